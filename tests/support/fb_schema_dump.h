// A canonical text of a Firebird 3 database's user schema, read straight from
// the server's system tables (never through the engine's reader), so that two
// databases holding the same schema compare with a plain string equality.
//
// One line per fact, sorted: "<kind> <object>: <attribute> = <value>" (or a
// bare "<kind> <object>" for the object itself). Names the server generates
// (RDB$<n> field sources, INTEG_<n> constraints, RDB$PRIMARY<n>, RDB$FOREIGN<n>
// and RDB$<n> indices, CHECK_<n> triggers, identity generators) never appear:
// such objects are named by what they are (relation, type, columns).
// Sources have their line breaks made LF and are written on one line with
// "\n" and "\\" escapes; CHAR values lose their trailing blanks; texts keep
// their Windows-1252 bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <cctype>
#include <string>
#include <vector>

#include "fb_test_env.h"

namespace fb_schema_dump {

// Each option adds or drops whole lines, so two dumps compare meaningfully just when both were
// made with the same options. The defaults give the full type information and leave generator
// values out, since those change with use and not with the schema.
struct TOptions {
    // Character set and collation names; without them the byte length of
    // CHAR and VARCHAR values (which follows the character set) is left out
    // too, the character length stays.
    bool CharSets = true;
    // The current value of every generator.
    bool GeneratorValues = false;
};

namespace detail {

// One row of a result, read by column name.
class TRow {
public:
    // A view of the query's current row, not a copy of it: after the query moves on, the same TRow
    // answers for the next row. Callbacks therefore take strings out of it and don't keep the
    // object.
    explicit TRow(dbc::TDBCQuery& q) : q_(q) {}
    bool Null(const char* name) const { return q_.FieldByName(name)->IsNull(); }
    // CHAR values without their trailing blanks.
    std::string Name(const char* name) const {
        // For a value of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // everything is erased and the result is "". For "EMP  " the last non-blank is at 2 and
        // the erase starts at 3, which leaves "EMP".
        std::string s = q_.FieldByName(name)->AsString();
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Text and blob values as stored, line breaks made LF.
    std::string Text(const char* name) const {
        // A CR followed by LF becomes one LF, because the extra ++i skips the LF, and a CR alone
        // becomes LF as well: "a\r\nb\rc" turns into "a\nb\nc". Scripts saved with different line
        // ends then give equal sources.
        const std::string s = q_.FieldByName(name)->AsString();
        std::string r;
        r.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r') {
                r += '\n';
                if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            } else {
                r += s[i];
            }
        }
        return r;
    }
    // Numbers as text; "<null>" when null.
    std::string Num(const char* name) const { return Null(name) ? "<null>" : q_.FieldByName(name)->AsString(); }
    // Makes no null check of its own. Where a null has a meaning, ask Null first, as TypeName and
    // Relations do, or let the statement replace it with coalesce.
    int64_t Int(const char* name) const { return q_.FieldByName(name)->AsInt64(); }

private:
    // Not owned: ForEachRow holds the query and keeps it alive for as long as the row is in use.
    dbc::TDBCQuery& q_;
};

// All reading of the system tables goes through here. The callback runs once for each row, in the
// order the statement returns them, and not at all for an empty result.
inline void ForEachRow(dbc::TDBCConnectionFB& conn, const std::string& sql,
                       const std::function<void(const TRow&)>& fn) {
    auto q = conn.CreateQuery(nullptr);
    // The statements here carry no parameters, so parameter parsing is switched off before the
    // text is set. A quoted generator name from Generators may hold a colon that is part of the
    // name.
    q->SetParamCheck(false);
    q->GetSQL().SetText(sql);
    // One TRow serves the whole loop, because it reads whatever row the query stands on.
    TRow row(*q);
    for (q->Open(); !q->GetEof(); q->Next()) fn(row);
    q->Close();
}

// A text on one line: "\" and LF escaped.
inline std::string OneLine(const std::string& s) {
    // The backslash has to be escaped too, or a source holding the two characters "\" and "n"
    // would look like one holding a line break. With it, the first is written as "\\n" and the
    // second as "\n". Keeping a value on one line also lets Run sort the lines without tearing a
    // source apart.
    std::string r;
    for (char ch : s) {
        if (ch == '\\')
            r += "\\\\";
        else if (ch == '\n')
            r += "\\n";
        else
            r += ch;
    }
    return r;
}

// The range check makes an empty tail fail: "RDB$" with from = 4 is not a generated name, while
// "RDB$12" is. It also keeps the iterator arithmetic within the string when the name is shorter
// than the prefix.
inline bool AllDigits(const std::string& s, size_t from) {
    return from < s.size() && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                                          [](char ch) { return ch >= '0' && ch <= '9'; });
}
// rfind with position 0 can match at index 0 only, so it tests the prefix without searching the
// rest of the string.
inline bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// RDB$<n>: a field source or index name the server made up.
inline bool GeneratedFieldSource(const std::string& s) { return StartsWith(s, "RDB$") && AllDigits(s, 4); }
// The offsets are the prefix lengths: "RDB$" has 4 characters, "RDB$PRIMARY" and "RDB$FOREIGN" 11
// each. "RDB$PRIMARY3" fails the first test, since "PRIMARY3" is not all digits, and passes the
// second. A new prefix needs its own matching offset.
inline bool GeneratedIndexName(const std::string& s) {
    return GeneratedFieldSource(s) || (StartsWith(s, "RDB$PRIMARY") && AllDigits(s, 11)) ||
           (StartsWith(s, "RDB$FOREIGN") && AllDigits(s, 11));
}
// "INTEG_" is 6 characters long, so "INTEG_25" counts as generated and a user's "INTEG_PK" does
// not.
inline bool GeneratedConstraintName(const std::string& s) { return StartsWith(s, "INTEG_") && AllDigits(s, 6); }

// Turns an RDB$FIELD_TYPE code into a word for the dump. A code without a case here comes out as
// "type <n>", so a type of a newer server still shows up and compares instead of stopping the
// dump. Sub-type, precision and scale are not folded in; TypeLines writes them as separate facts.
inline std::string TypeName(const TRow& r, const char* col) {
    if (r.Null(col)) return "<null>";
    switch (r.Int(col)) {
        case 7: return "SMALLINT";
        case 8: return "INTEGER";
        case 9: return "QUAD";
        case 10: return "FLOAT";
        case 12: return "DATE";
        case 13: return "TIME";
        case 14: return "CHAR";
        case 16: return "BIGINT";
        case 23: return "BOOLEAN";
        case 27: return "DOUBLE PRECISION";
        case 35: return "TIMESTAMP";
        case 37: return "VARCHAR";
        case 40: return "CSTRING";
        case 45: return "BLOB_ID";
        case 261: return "BLOB";
        default: return "type " + r.Num(col);
    }
}

// Privileges uses this for both sides of a grant, the one who receives it and the object it is on.
// Codes without a case stay visible as "type <n>".
inline std::string ObjectTypeName(int64_t t) {
    switch (t) {
        case 0: return "relation";
        case 1: return "view";
        case 2: return "trigger";
        case 5: return "procedure";
        case 7: return "exception";
        case 8: return "user";
        case 9: return "domain";
        case 13: return "role";
        case 14: return "generator";
        case 15: return "function";
        case 18: return "package";
        default: return "type " + std::to_string(t);
    }
}

// Collects the facts of one database. Each reader method runs its queries and appends finished
// lines to lines_; Run then sorts and joins them. An instance is good for one Run: lines_ is not
// cleared, and ReadNames appends to the texts already in dims_ and indexSegments_, so a second Run
// would repeat them.
class TDumper {
public:
    // Keeps a reference to the connection, which must outlive the dumper, but a copy of the
    // options, so a temporary may be passed for those.
    TDumper(dbc::TDBCConnectionFB& conn, const TOptions& opt) : c_(conn), o_(opt) {}

    // Two steps have a fixed place. ReadNames comes first, as it fills the maps the others look
    // names up in, and Database comes before Relations and the rest, as it sets ods_, which
    // decides the columns they select. The order of the remaining calls doesn't matter, because
    // the lines are sorted afterwards.
    std::string Run() {
        ReadNames();
        Database();
        Relations();
        Fields();
        Indices();
        Constraints();
        Procedures();
        Triggers();
        Generators();
        Exceptions();
        Packages();
        Functions();
        Collations();
        Roles();
        Privileges();
        // A bytewise sort makes the text independent of the order in which the server returns
        // rows, so most statements need no "order by". Equal lines are kept, not merged: two
        // unnamed constraints with the same description give two lines, and a database with just
        // one of them compares as different.
        std::sort(lines_.begin(), lines_.end());
        std::string out;
        for (const auto& l : lines_) out += l + "\n";
        return out;
    }

private:
    dbc::TDBCConnectionFB& c_;
    TOptions o_;
    std::vector<std::string> lines_;
    std::map<std::string, std::string> charsets_;                            // id -> name
    std::map<std::pair<std::string, std::string>, std::string> collations_;  // (charset id, collation id)
    std::map<std::string, std::string> dims_;                                // field source -> "l:u,l:u"
    std::set<std::pair<int64_t, std::string>> userObjects_;                  // (privilege object type, name)
    std::map<std::string, std::string> indexSegments_;                       // index -> "A,B"
    std::map<std::string, std::string> indexRelation_;                       // index -> relation
    int64_t ods_ = 0;                                                        // ODS major version

    // The object goes through OneLine as well as the value: a quoted identifier can hold unusual
    // characters, and the object of an unnamed CHECK contains its whole condition, often over
    // several lines.
    void Add(const std::string& kind, const std::string& object) { lines_.push_back(kind + " " + OneLine(object)); }
    void Add(const std::string& kind, const std::string& object, const std::string& attr, const std::string& value) {
        lines_.push_back(kind + " " + OneLine(object) + ": " + attr + " = " + OneLine(value));
    }
    // Only when the value is not null.
    void AddText(const std::string& kind, const std::string& object, const std::string& attr, const TRow& r,
                 const char* col) {
        // A null gives no line at all, while an empty text gives a line with nothing after "=".
        // The two cases therefore compare as different.
        if (!r.Null(col)) Add(kind, object, attr, r.Text(col));
    }
    // A default source as its value: the word DEFAULT (in whatever letter
    // case the script wrote it) or a parameter's "=" left out.
    void AddDefault(const std::string& kind, const std::string& object, const TRow& r, const char* col) {
        // A missing default leaves no line, so adding or dropping a default shows up as a line
        // gained or lost.
        if (r.Null(col)) return;
        std::string t = r.Text(col);
        auto trim = [](std::string& x) {
            size_t b = x.find_first_not_of(" \t\r\n");
            size_t e = x.find_last_not_of(" \t\r\n");
            x = b == std::string::npos ? std::string() : x.substr(b, e - b + 1);
        };
        // Leading blanks must go before the first 7 characters are compared with DEFAULT. As an
        // example, " default  'x'" becomes "default  'x'", loses the word and is left as "  'x'",
        // and the second trim gives "'x'". A parameter's "= 5" ends as "5" in the same way.
        trim(t);
        // The upper-case copy is used for the comparison alone. The value itself keeps its letter
        // case, which matters inside string literals.
        std::string head = t.substr(0, 7);
        for (auto& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (head == "DEFAULT")
            t.erase(0, 7);
        else if (!t.empty() && t[0] == '=')
            t.erase(0, 1);
        trim(t);
        Add(kind, object, "default", t);
    }
    // A check source as its condition: the word CHECK, in whatever letter
    // case and spacing the script wrote it, left out.
    static std::string CheckText(std::string t) {
        // Blanks are removed in front, then the word, then the blanks after it: " Check  (A > 0)"
        // gives "(A > 0)". A text that doesn't start with the word loses just its leading blanks,
        // and blanks at the end stay part of the value in both cases.
        size_t b = t.find_first_not_of(" \t\r\n");
        t = b == std::string::npos ? std::string() : t.substr(b);
        std::string head = t.substr(0, 5);
        for (auto& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (head == "CHECK") {
            t.erase(0, 5);
            b = t.find_first_not_of(" \t\r\n");
            t = b == std::string::npos ? std::string() : t.substr(b);
        }
        return t;
    }
    void ForEach(const std::string& sql, const std::function<void(const TRow&)>& fn) { ForEachRow(c_, sql, fn); }
    // A packaged routine is written as "PKG.NAME" and one outside a package as "NAME", so routines
    // of the same name in different packages keep their facts apart.
    static std::string Qualified(const TRow& r, const char* pkg, const char* name) {
        return r.Null(pkg) ? r.Name(name) : r.Name(pkg) + "." + r.Name(name);
    }

    // Loads the lookup tables the later methods use, system objects included where user objects
    // may refer to them, such as character sets and collations. The ids are kept as the text Num
    // gives, so lookups must pass ids made by Num too.
    void ReadNames() {
        ForEach("select rdb$character_set_id ID, rdb$character_set_name N from rdb$character_sets",
                [&](const TRow& r) { charsets_[r.Num("ID")] = r.Name("N"); });
        ForEach("select rdb$character_set_id CS, rdb$collation_id ID, rdb$collation_name N from rdb$collations",
                [&](const TRow& r) {
                    // The key needs both ids, because collation ids are numbered within each
                    // character set and the same id occurs in many of them.
                    collations_[{r.Num("CS"), r.Num("ID")}] = r.Name("N");
                });
        ForEach(
            "select rdb$field_name F, rdb$lower_bound L, rdb$upper_bound U from rdb$field_dimensions "
            "order by rdb$field_name, rdb$dimension",
            [&](const TRow& r) {
                // Rows arrive in dimension order, so the bounds can simply be appended. A field
                // with the rows 1 to 5 and 0 to 2 ends as "1:5,0:2"; without the "order by" the
                // dimensions could change places.
                std::string& d = dims_[r.Name("F")];
                d += (d.empty() ? "" : ",") + r.Num("L") + ":" + r.Num("U");
            });
        ForEach(
            "select s.rdb$index_name I, s.rdb$field_name F, i.rdb$relation_name R from rdb$index_segments s "
            "join rdb$indices i on i.rdb$index_name = s.rdb$index_name order by s.rdb$index_name, s.rdb$field_position",
            [&](const TRow& r) {
                // Built up in key order thanks to the sort on the field position, which matters
                // since an index on A,B is not the same as one on B,A. An index on an expression
                // has no segment rows and so gets no entry here.
                std::string& s = indexSegments_[r.Name("I")];
                s += (s.empty() ? "" : ",") + r.Name("F");
                indexRelation_[r.Name("I")] = r.Name("R");
            });
        // The user's objects privileges may name, by the privilege object type.
        const std::pair<int64_t, const char*> kinds[] = {
            {0, "select rdb$relation_name N from rdb$relations where coalesce(rdb$system_flag, 0) = 0"},
            {2, "select rdb$trigger_name N from rdb$triggers where coalesce(rdb$system_flag, 0) = 0"},
            {5, "select rdb$procedure_name N from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"},
            {7, "select rdb$exception_name N from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0"},
            {9, "select rdb$field_name N from rdb$fields where coalesce(rdb$system_flag, 0) = 0"},
            {13, "select rdb$role_name N from rdb$roles where coalesce(rdb$system_flag, 0) = 0"},
            {14, "select rdb$generator_name N from rdb$generators where coalesce(rdb$system_flag, 0) = 0"},
            {15, "select rdb$function_name N from rdb$functions where coalesce(rdb$system_flag, 0) = 0"},
            {18, "select rdb$package_name N from rdb$packages where coalesce(rdb$system_flag, 0) = 0"},
        };
        // Views need no statement of their own, because RDB$RELATIONS lists them together with the
        // tables. The copy "type = type" is there because C++17 doesn't let a lambda capture a
        // structured binding directly.
        for (const auto& [type, sql] : kinds)
            ForEach(sql, [&, type = type](const TRow& r) {
                // Field sources made up by the server sit in RDB$FIELDS beside the real domains
                // and often have a system flag of 0, so the name has to tell them apart.
                if (type == 9 && GeneratedFieldSource(r.Name("N"))) return;
                userObjects_.insert({type, r.Name("N")});
                // Tables and views are entered under both 0 and 1, so that Privileges finds the
                // name whichever of the two codes a privilege row uses.
                if (type == 0) userObjects_.insert({1, r.Name("N")});
            });
    }

    // An id without a name gives "id <n>" instead of an error. The lookup uses find, as operator[]
    // would not compile in a const method and would add empty entries.
    std::string CharSet(const std::string& id) const {
        auto it = charsets_.find(id);
        return it == charsets_.end() ? "id " + id : it->second;
    }
    // Takes the character set id first, in the same order as the key built in ReadNames. An
    // unknown pair shows as "id <n>", where n is the collation id alone.
    std::string Collation(const std::string& cs, const std::string& id) const {
        auto it = collations_.find({cs, id});
        return it == collations_.end() ? "id " + id : it->second;
    }

    // The data type attributes of a row with the columns FT (type), FST,
    // FLEN, CLEN, FPREC, FSCALE, CS (character set id), COLL (collation id)
    // and SRC (field source).
    void TypeLines(const std::string& kind, const std::string& obj, const TRow& r) {
        // Every statement whose rows come here must select all the columns named above, under
        // those aliases. Numbers that are null are written as "<null>" and not skipped, so a value
        // missing on one side is seen.
        Add(kind, obj, "type", TypeName(r, "FT"));
        Add(kind, obj, "sub-type", r.Num("FST"));
        // These three are the text types, whose stored length counts bytes. A VARCHAR(10) takes 40
        // bytes in UTF8 and 10 in WIN1252, but its character length is 10 in both, so without
        // CharSets the two columns can still compare equal. Other types keep their length line in
        // either mode.
        const bool text = !r.Null("FT") && (r.Int("FT") == 14 || r.Int("FT") == 37 || r.Int("FT") == 40);
        if (o_.CharSets || !text) Add(kind, obj, "length", r.Num("FLEN"));
        Add(kind, obj, "character length", r.Num("CLEN"));
        Add(kind, obj, "precision", r.Num("FPREC"));
        Add(kind, obj, "scale", r.Num("FSCALE"));
        if (o_.CharSets && !r.Null("CS")) {
            Add(kind, obj, "character set", CharSet(r.Num("CS")));
            // A null collation id is looked up as 0, the default collation of the character set,
            // so a field that states the default and one that leaves it out give the same line.
            Add(kind, obj, "collation", Collation(r.Num("CS"), r.Null("COLL") ? "0" : r.Num("COLL")));
        }
        if (!r.Null("SRC")) {
            const std::string src = r.Name("SRC");
            // For a domain the source is its own name, which is already the object of the line. A
            // generated source is dropped because its number depends on the order of creation; the
            // type lines above describe it instead.
            if (!GeneratedFieldSource(src) && kind != "domain") Add(kind, obj, "domain", src);
            // The lookup goes by the field source and not by the column, and generated sources
            // take part in it: an array column declared without a domain has its bounds stored
            // under such a name.
            auto d = dims_.find(src);
            if (d != dims_.end()) Add(kind, obj, "dimensions", d->second);
        }
    }

    void Database() {
        // Must run before any statement that SqlSecurityColumn adds to is built, since ods_ is 0
        // until then. Major version 13 is Firebird 4, the first with the columns asked for under
        // that condition.
        ForEach("select mon$ods_major O from mon$database", [&](const TRow& r) { ods_ = r.Int("O"); });
        ForEach("select rdb$description D, coalesce(rdb$linger, 0) L from rdb$database", [&](const TRow& r) {
            // The database has no object name, so these lines are put together by hand and not
            // through Add. Their values still need OneLine.
            if (!r.Null("D")) lines_.push_back("database: description = " + OneLine(r.Text("D")));
            lines_.push_back("database: linger = " + r.Num("L"));
        });
        // INVOKER is what the server takes when none is set
        if (ods_ >= 13)
            ForEach("select iif(rdb$sql_security, 'DEFINER', 'INVOKER') S from rdb$database", [&](const TRow& r) {
                // With a null flag, iif takes its last result, so "not set" and "set to INVOKER"
                // are written alike.
                lines_.push_back("database: default sql security = " + (r.Null("S") ? "INVOKER" : r.Name("S")));
            });
        // Firebird 4's publication and the tables in it (global temporary
        // tables left out: which of them are in it follows the order they
        // were created in, and no statement names them).
        bool publications = false;
        // Looks for the system table by name before querying it, because a statement on a table
        // the database doesn't have would fail and end the whole dump.
        ForEach("select count(*) C from rdb$relations where rdb$relation_name = 'RDB$PUBLICATIONS'",
                [&](const TRow& r) { publications = r.Int("C") > 0; });
        // Leaves the method on databases without publications. A new fact that doesn't concern
        // them belongs above this point, or older databases would lose it.
        if (!publications) return;
        ForEach(
            "select rdb$active_flag A, rdb$auto_enable E from rdb$publications "
            "where rdb$publication_name = 'RDB$DEFAULT'",
            [&](const TRow& r) {
                lines_.push_back("database: publication active = " + r.Num("A"));
                lines_.push_back("database: publication auto enable = " + r.Num("E"));
            });
        // Types 4 and 5 are the two kinds of global temporary table, as in the list in Relations.
        // The coalesce is needed because "null not in (4, 5)" is not true, which would drop a
        // table with no type stored.
        ForEach(
            "select p.rdb$table_name N from rdb$publication_tables p "
            "join rdb$relations r on r.rdb$relation_name = p.rdb$table_name "
            "where p.rdb$publication_name = 'RDB$DEFAULT' and coalesce(r.rdb$relation_type, 0) not in (4, 5)",
            [&](const TRow& r) { Add("relation", r.Name("N"), "publication", "RDB$DEFAULT"); });
    }

    // Firebird 4: RDB$SQL_SECURITY of a relation, routine, trigger or package.
    std::string SqlSecurityColumn() const {
        // The text starts with a comma because callers append it right after their last column;
        // before Firebird 4 it is empty and the statement stays valid. The case has no else, so an
        // unset flag stays null and is told apart from INVOKER. The column name is unqualified, so
        // it suits statements that read a single table having it, as its callers do.
        return ods_ >= 13
                   ? ", case when rdb$sql_security then 'DEFINER' when not rdb$sql_security then 'INVOKER' end SQLSEC"
                   : "";
    }
    void AddSqlSecurity(const std::string& kind, const std::string& object, const TRow& r) {
        if (ods_ >= 13) Add(kind, object, "sql security", r.Null("SQLSEC") ? "<none>" : r.Name("SQLSEC"));
    }

    void Relations() {
        // Tables, views and temporary tables alike come from here; their columns are written by
        // Fields.
        ForEach(
            "select rdb$relation_name N, rdb$relation_type T, rdb$view_blr VB, rdb$external_file X, "
            "rdb$view_source VS, rdb$description D" +
                SqlSecurityColumn() + " from rdb$relations where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                AddSqlSecurity("relation", n, r);
                // Indexed directly by RDB$RELATION_TYPE, so the order of the words must stay as it
                // is. The range test below guards the access, and a number outside 0 to 5 is
                // written as "type <n>".
                static const char* const types[] = {
                    "TABLE", "VIEW", "EXTERNAL", "VIRTUAL", "GTT ON COMMIT PRESERVE ROWS", "GTT ON COMMIT DELETE ROWS"};
                std::string type;
                // Without a stored type the compiled view definition decides: a relation that has
                // one is a view, one without is a table.
                if (r.Null("T"))
                    type = r.Null("VB") ? "TABLE" : "VIEW";
                else if (r.Int("T") >= 0 && r.Int("T") < 6)
                    type = types[r.Int("T")];
                else
                    type = "type " + r.Num("T");
                Add("relation", n, "type", type);
                AddText("relation", n, "external file", r, "X");
                AddText("relation", n, "view source", r, "VS");
                AddText("relation", n, "description", r, "D");
            });
    }

    void Fields() {
        // One row for each column of a user's relation, the type taken from its field source. The
        // generator is joined with a left join because just identity columns have one; an inner
        // join would drop all the others. A column's own collation goes before that of its domain.
        ForEach(
            "select rf.rdb$relation_name REL, rf.rdb$field_name N, rf.rdb$field_position POS, "
            "rf.rdb$field_source SRC, rf.rdb$null_flag NF, rf.rdb$default_source DEF, rf.rdb$description D, "
            "rf.rdb$identity_type IDT, g.rdb$initial_value IDSTART, g.rdb$generator_increment IDINC, "
            "f.rdb$field_type FT, f.rdb$field_sub_type FST, "
            "f.rdb$field_length FLEN, f.rdb$character_length CLEN, f.rdb$field_precision FPREC, "
            "f.rdb$field_scale FSCALE, f.rdb$character_set_id CS, "
            "coalesce(rf.rdb$collation_id, f.rdb$collation_id) COLL, f.rdb$computed_source COMP "
            "from rdb$relation_fields rf "
            "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
            "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "left join rdb$generators g on g.rdb$generator_name = rf.rdb$generator_name "
            "where coalesce(r.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                // Gives objects such as "EMP.ID", under which all facts of a column sort together.
                // The same column name in another table stays apart through the relation name.
                const std::string obj = r.Name("REL") + "." + r.Name("N");
                Add("column", obj, "position", r.Num("POS"));
                TypeLines("column", obj, r);
                // Null and 0 both mean that nulls are allowed, so they are written alike; the same
                // is done for domains and parameters.
                Add("column", obj, "null flag", r.Null("NF") ? "0" : r.Num("NF"));
                // Just the column's own default. One inherited from a domain appears with the
                // domain, and the column's "domain" line is the link between them.
                AddDefault("column", obj, r, "DEF");
                AddText("column", obj, "computed", r, "COMP");
                // Start and increment are stored with the generator behind the identity column.
                // They are written here, under the column, because that generator has a name made
                // up by the server and doesn't appear by itself.
                if (!r.Null("IDT")) {
                    Add("column", obj, "identity type", r.Num("IDT"));
                    Add("column", obj, "identity start", r.Num("IDSTART"));
                    Add("column", obj, "identity increment", r.Num("IDINC"));
                }
                AddText("column", obj, "description", r, "D");
            });
        ForEach(
            "select f.rdb$field_name SRC, f.rdb$field_type FT, f.rdb$field_sub_type FST, f.rdb$field_length FLEN, "
            "f.rdb$character_length CLEN, f.rdb$field_precision FPREC, f.rdb$field_scale FSCALE, "
            "f.rdb$character_set_id CS, f.rdb$collation_id COLL, f.rdb$null_flag NF, f.rdb$default_source DEF, "
            "f.rdb$computed_source COMP, f.rdb$validation_source CHK, f.rdb$description D "
            "from rdb$fields f where coalesce(f.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("SRC");
                // The type of a generated source has already been written with the column,
                // parameter or argument that uses it, so nothing is lost by skipping it.
                if (GeneratedFieldSource(n)) return;
                Add("domain", n);
                TypeLines("domain", n, r);
                Add("domain", n, "null flag", r.Null("NF") ? "0" : r.Num("NF"));
                AddDefault("domain", n, r, "DEF");
                AddText("domain", n, "computed", r, "COMP");
                if (!r.Null("CHK")) Add("domain", n, "check", CheckText(r.Text("CHK")));
                AddText("domain", n, "description", r, "D");
            });
    }

    // Gives "" for an index without segments, as one on an expression is, and adds no entry to the
    // map for it.
    std::string Segments(const std::string& index) const {
        auto it = indexSegments_.find(index);
        return it == indexSegments_.end() ? std::string() : it->second;
    }

    void Indices() {
        // The left join keeps indices that belong to no constraint, with CT null.
        ForEach(
            "select i.rdb$index_name N, i.rdb$relation_name REL, i.rdb$unique_flag U, i.rdb$index_type T, "
            "i.rdb$index_inactive INA, i.rdb$expression_source EXPR, i.rdb$description D, "
            "rc.rdb$constraint_type CT "
            "from rdb$indices i join rdb$relations r on r.rdb$relation_name = i.rdb$relation_name "
            "left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name "
            "where coalesce(r.rdb$system_flag, 0) = 0 and coalesce(i.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                std::string obj = n;
                // RDB$FOREIGN7 on the column DEPT_ID of EMP becomes "EMP(DEPT_ID) of FOREIGN KEY".
                // The number can differ between two databases with the same schema, while
                // relation, columns and constraint type cannot.
                if (GeneratedIndexName(n))
                    obj = r.Name("REL") + "(" + Segments(n) + ") of " + (r.Null("CT") ? "no constraint" : r.Name("CT"));
                Add("index", obj, "relation", r.Name("REL"));
                Add("index", obj, "unique", r.Null("U") ? "0" : r.Num("U"));
                Add("index", obj, "descending", r.Null("T") ? "0" : r.Num("T"));
                Add("index", obj, "inactive", r.Null("INA") ? "0" : r.Num("INA"));
                // Looked up by the real name n and not by obj, which may be the description made
                // above. An expression index has nothing here and its text in the next line.
                Add("index", obj, "segments", Segments(n));
                AddText("index", obj, "expression", r, "EXPR");
                AddText("index", obj, "description", r, "D");
            });
    }

    void Constraints() {
        // A NOT NULL constraint's column, and a CHECK constraint's source,
        // come through RDB$CHECK_CONSTRAINTS (a CHECK has two triggers with
        // one source).
        std::map<std::string, std::string> notNullField;
        // A set, so the equal sources of a constraint's two triggers become one entry, in a fixed
        // order.
        std::map<std::string, std::set<std::string>> checkSource;
        // For a NOT NULL constraint the trigger name column holds the name of the table column
        // instead. The left join then finds no trigger and IST is 0, which is how the callback
        // tells the two kinds apart.
        ForEach(
            "select cc.rdb$constraint_name N, cc.rdb$trigger_name T, t.rdb$trigger_source S, "
            "case when t.rdb$trigger_name is null then 0 else 1 end IST "
            "from rdb$check_constraints cc left join rdb$triggers t on t.rdb$trigger_name = cc.rdb$trigger_name",
            [&](const TRow& r) {
                if (r.Int("IST") == 0)
                    notNullField[r.Name("N")] = r.Name("T");
                else if (!r.Null("S"))
                    checkSource[r.Name("N")].insert(CheckText(r.Text("S")));
            });
        // A foreign key is followed in steps: its row in RDB$REF_CONSTRAINTS names the unique or
        // primary key constraint it refers to, whose index UI gives the target table and columns.
        // Both joins are left joins, so other constraints stay in the result with UR, DR and UI
        // null.
        ForEach(
            "select rc.rdb$constraint_name N, rc.rdb$constraint_type T, rc.rdb$relation_name REL, "
            "rc.rdb$index_name I, ref.rdb$update_rule UR, ref.rdb$delete_rule DR, uq.rdb$index_name UI "
            "from rdb$relation_constraints rc join rdb$relations r on r.rdb$relation_name = rc.rdb$relation_name "
            "left join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
            "left join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq "
            "where coalesce(r.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N"), type = r.Name("T");
                std::string checks;
                // Empty for constraints that are not checks. Different sources under one name are
                // joined with " | ".
                for (const auto& s : checkSource[n]) checks += (checks.empty() ? "" : " | ") + s;
                // The object text is built from type and contents, with the name added if the user
                // chose it: "EMP PRIMARY KEY (ID) named PK_EMP", or "EMP NOT NULL (NAME)" for an
                // unnamed one. An unnamed check has its condition in the object, as in "EMP CHECK
                // (SALARY > 0)", since nothing else tells it from other checks on the table.
                std::string obj = r.Name("REL") + " " + type;
                if (type == "NOT NULL")
                    obj += " (" + notNullField[n] + ")";
                else if (type == "CHECK")
                    obj += GeneratedConstraintName(n) ? " " + checks : "";
                else
                    obj += " (" + Segments(r.Name("I")) + ")";
                if (!GeneratedConstraintName(n)) obj += " named " + n;
                Add("constraint", obj);
                // A named check is known by its name, so its condition is a value: a changed
                // condition shows as one changed line under the same object. For unnamed checks
                // the condition is already in the object.
                if (type == "CHECK" && !GeneratedConstraintName(n)) Add("constraint", obj, "check", checks);
                if (!r.Null("UI")) {
                    const std::string ui = r.Name("UI");
                    // Names the target by its table and columns, for example "DEPT (ID)", because
                    // the referenced constraint and its index may both have generated names.
                    Add("constraint", obj, "references", indexRelation_[ui] + " (" + Segments(ui) + ")");
                    Add("constraint", obj, "on update", r.Name("UR"));
                    Add("constraint", obj, "on delete", r.Name("DR"));
                }
                // Written when the index has a name that isn't generated, since that name is then
                // part of the schema. For the others the columns in the object say enough.
                if (!r.Null("I") && !GeneratedIndexName(r.Name("I"))) Add("constraint", obj, "index", r.Name("I"));
            });
    }

    void Procedures() {
        // Covers procedures in packages too. The engine line is written for those that name an
        // external engine and joins the engine with its entry point.
        ForEach(
            "select p.rdb$package_name PKG, p.rdb$procedure_name N, p.rdb$procedure_type T, "
            "p.rdb$procedure_source S, p.rdb$description D, p.rdb$engine_name ENG, p.rdb$entrypoint E " +
                SqlSecurityColumn() + " from rdb$procedures p where coalesce(p.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = Qualified(r, "PKG", "N");
                AddSqlSecurity("procedure", n, r);
                Add("procedure", n, "type", r.Num("T"));
                if (!r.Null("ENG")) Add("procedure", n, "engine", r.Name("ENG") + " " + r.Name("E"));
                AddText("procedure", n, "source", r, "S");
                AddText("procedure", n, "description", r, "D");
            });
        // "is not distinct from" treats two nulls as equal. With a plain "=" the comparison of two
        // null package names would not be true, and the parameters of all procedures outside
        // packages would be missing.
        ForEach(
            "select pp.rdb$package_name PKG, pp.rdb$procedure_name N, pp.rdb$parameter_name PN, "
            "pp.rdb$parameter_type PT, pp.rdb$parameter_number NUM, pp.rdb$field_source SRC, "
            "pp.rdb$parameter_mechanism MECH, pp.rdb$null_flag NF, pp.rdb$relation_name TREL, "
            "pp.rdb$field_name TFLD, pp.rdb$default_source DEF, pp.rdb$description D, "
            "f.rdb$field_type FT, f.rdb$field_sub_type FST, f.rdb$field_length FLEN, f.rdb$character_length CLEN, "
            "f.rdb$field_precision FPREC, f.rdb$field_scale FSCALE, f.rdb$character_set_id CS, "
            "coalesce(pp.rdb$collation_id, f.rdb$collation_id) COLL "
            "from rdb$procedure_parameters pp "
            "join rdb$procedures p on p.rdb$procedure_name = pp.rdb$procedure_name "
            "and p.rdb$package_name is not distinct from pp.rdb$package_name "
            "left join rdb$fields f on f.rdb$field_name = pp.rdb$field_source "
            "where coalesce(p.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                // The object carries direction, number and name, as in "GET_EMP input 0 ID". Two
                // parameters that change places therefore give different lines, and an input and
                // an output with the same number don't mix.
                const std::string obj = Qualified(r, "PKG", "N") + (r.Int("PT") == 0 ? " input " : " output ") +
                                        r.Num("NUM") + " " + r.Name("PN");
                TypeLines("parameter", obj, r);
                Add("parameter", obj, "mechanism", r.Null("MECH") ? "0" : r.Num("MECH"));
                Add("parameter", obj, "null flag", r.Null("NF") ? "0" : r.Num("NF"));
                // For a parameter declared with TYPE OF COLUMN the column it follows is recorded,
                // because the type lines alone would equal those of a parameter with the type
                // spelled out.
                if (!r.Null("TREL")) Add("parameter", obj, "type of column", r.Name("TREL") + "." + r.Name("TFLD"));
                AddDefault("parameter", obj, r, "DEF");
                AddText("parameter", obj, "description", r, "D");
            });
    }

    void Triggers() {
        // The system flag condition also keeps out the triggers the server makes for CHECK
        // constraints; their conditions are reported by Constraints.
        ForEach(
            "select rdb$trigger_name N, rdb$relation_name REL, rdb$trigger_type T, rdb$trigger_sequence SEQ, "
            "rdb$trigger_inactive INA, rdb$trigger_source S, rdb$description D, rdb$engine_name ENG, "
            "rdb$entrypoint E" +
                SqlSecurityColumn() + " from rdb$triggers where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                AddSqlSecurity("trigger", n, r);
                if (!r.Null("ENG")) Add("trigger", n, "engine", r.Name("ENG") + " " + r.Name("E"));
                Add("trigger", n, "relation", r.Null("REL") ? "<none>" : r.Name("REL"));
                Add("trigger", n, "type", r.Num("T"));
                Add("trigger", n, "sequence", r.Null("SEQ") ? "0" : r.Num("SEQ"));
                Add("trigger", n, "inactive", r.Null("INA") ? "0" : r.Num("INA"));
                AddText("trigger", n, "source", r, "S");
                AddText("trigger", n, "description", r, "D");
            });
    }

    void Generators() {
        // The names are gathered in the first pass and the values read in a second, after the
        // first query has been closed.
        std::vector<std::string> names;
        ForEach(
            "select rdb$generator_name N, rdb$initial_value IV, rdb$generator_increment INC, rdb$description D "
            "from rdb$generators where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                names.push_back(n);
                Add("generator", n, "initial value", r.Num("IV"));
                Add("generator", n, "increment", r.Num("INC"));
                AddText("generator", n, "description", r, "D");
            });
        if (!o_.GeneratorValues) return;
        for (const auto& n : names) {
            // Quoting keeps the exact letter case and allows any character in the name; a quote
            // inside is doubled, so A"B becomes "A""B".
            std::string quoted = "\"";
            for (char ch : n) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            quoted += "\"";
            // A step of 0 returns the current value without moving the generator. RDB$DATABASE has
            // one row, so the function is called once. Generators stand outside transactions, so
            // the value is that of the moment of reading, not of the snapshot Dump works in.
            ForEach("select gen_id(" + quoted + ", 0) V from rdb$database",
                    [&](const TRow& r) { Add("generator", n, "value", r.Num("V")); });
        }
    }

    void Exceptions() {
        ForEach(
            "select rdb$exception_name N, rdb$message M, rdb$description D from rdb$exceptions "
            "where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                // Goes through Add and not AddText, so the message line is there for every
                // exception, whereas the description appears just when it is set.
                Add("exception", n, "message", r.Text("M"));
                AddText("exception", n, "description", r, "D");
            });
    }

    // Header and body texts without the blanks around them; a body the
    // server invalidated is no body.
    void Packages() {
        // CR is not in the list of blanks because Text has already turned every CR into LF.
        auto trimmed = [](std::string t) {
            const size_t b = t.find_first_not_of(" \t\n");
            const size_t e = t.find_last_not_of(" \t\n");
            return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        };
        ForEach(
            "select rdb$package_name N, rdb$package_header_source H, rdb$package_body_source B, "
            "rdb$valid_body_flag V, rdb$description D" +
                SqlSecurityColumn() + " from rdb$packages where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                AddSqlSecurity("package", n, r);
                Add("package", n, "header", r.Null("H") ? "<null>" : trimmed(r.Text("H")));
                // The stored body counts just when its valid flag is 1. With a flag of 0 or null
                // the source may still be in the table, but the package is written as having no
                // body.
                const bool body = !r.Null("B") && !r.Null("V") && r.Int("V") == 1;
                Add("package", n, "body", body ? trimmed(r.Text("B")) : "<none>");
                AddText("package", n, "description", r, "D");
            });
    }

    // User collations: their ids are the server's choice, their names what
    // columns and domains show.
    void Collations() {
        // Written whatever the CharSets option says: it governs the character sets of columns,
        // domains, parameters and arguments, not the collations the user created.
        ForEach(
            "select rdb$collation_name N, rdb$character_set_id CS, rdb$collation_attributes A, "
            "rdb$base_collation_name B, rdb$specific_attributes SA, rdb$description D from rdb$collations "
            "where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = r.Name("N");
                Add("collation", n, "character set", charsets_[r.Num("CS")]);
                Add("collation", n, "attributes", r.Num("A"));
                Add("collation", n, "base", r.Null("B") ? "<none>" : r.Name("B"));
                AddText("collation", n, "specific attributes", r, "SA");
                AddText("collation", n, "description", r, "D");
            });
    }

    void Functions() {
        // Covers external functions, PSQL functions and those in packages together. Module, entry
        // point and engine are written when present, so the lines themselves show which kind it
        // is.
        ForEach(
            "select rdb$package_name PKG, rdb$function_name N, rdb$module_name M, rdb$entrypoint E, "
            "rdb$return_argument RA, rdb$function_source S, rdb$description D, rdb$engine_name ENG, "
            "rdb$deterministic_flag DET" +
                SqlSecurityColumn() +
                " from rdb$functions "
                "where coalesce(rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                const std::string n = Qualified(r, "PKG", "N");
                AddSqlSecurity("function", n, r);
                Add("function", n, "return argument", r.Num("RA"));
                if (!r.Null("ENG")) Add("function", n, "engine", r.Name("ENG"));
                Add("function", n, "deterministic", r.Null("DET") ? "0" : r.Num("DET"));
                if (!r.Null("M")) Add("function", n, "module", r.Name("M"));
                if (!r.Null("E")) Add("function", n, "entry point", r.Name("E"));
                AddText("function", n, "source", r, "S");
                AddText("function", n, "description", r, "D");
            });
        // UDF arguments carry their type themselves; PSQL ones through a field source.
        ForEach(
            "select a.rdb$package_name PKG, a.rdb$function_name N, a.rdb$argument_position POS, "
            "a.rdb$argument_name AN, a.rdb$mechanism MECH, a.rdb$argument_mechanism AMECH, a.rdb$null_flag NF, "
            "a.rdb$field_source SRC, a.rdb$relation_name TREL, a.rdb$field_name TFLD, "
            "a.rdb$default_source DEF, a.rdb$description D, "
            "coalesce(a.rdb$field_type, f.rdb$field_type) FT, "
            "coalesce(a.rdb$field_sub_type, f.rdb$field_sub_type) FST, "
            "coalesce(a.rdb$field_length, f.rdb$field_length) FLEN, "
            "coalesce(a.rdb$character_length, f.rdb$character_length) CLEN, "
            "coalesce(a.rdb$field_precision, f.rdb$field_precision) FPREC, "
            "coalesce(a.rdb$field_scale, f.rdb$field_scale) FSCALE, "
            "coalesce(a.rdb$character_set_id, f.rdb$character_set_id) CS, "
            "coalesce(a.rdb$collation_id, f.rdb$collation_id) COLL "
            "from rdb$function_arguments a "
            "join rdb$functions fn on fn.rdb$function_name = a.rdb$function_name "
            "and fn.rdb$package_name is not distinct from a.rdb$package_name "
            "left join rdb$fields f on f.rdb$field_name = a.rdb$field_source "
            "where coalesce(fn.rdb$system_flag, 0) = 0",
            [&](const TRow& r) {
                // The position comes first and the name is added if there is one, as in "ADD_DAYS
                // 1 N". A return value or an argument of an external function can lack a name, and
                // the position still keeps its lines apart from the others.
                std::string obj = Qualified(r, "PKG", "N") + " " + r.Num("POS");
                if (!r.Null("AN")) obj += " " + r.Name("AN");
                // The statement has already chosen between the argument's own type and that of its
                // field source, column by column, so TypeLines needs no knowledge of the kind of
                // function.
                TypeLines("argument", obj, r);
                // A null mechanism is left as "<null>" here, unlike for procedure parameters,
                // where it becomes 0.
                Add("argument", obj, "mechanism", r.Num("MECH"));
                if (!r.Null("AMECH")) Add("argument", obj, "argument mechanism", r.Num("AMECH"));
                Add("argument", obj, "null flag", r.Null("NF") ? "0" : r.Num("NF"));
                if (!r.Null("TREL")) Add("argument", obj, "type of column", r.Name("TREL") + "." + r.Name("TFLD"));
                AddDefault("argument", obj, r, "DEF");
                AddText("argument", obj, "description", r, "D");
            });
    }

    void Roles() {
        // Firebird 4's system privileges: the bit string in hexadecimal
        const std::string privileges = ods_ >= 13 ? ", hex_encode(rdb$system_privileges) SP" : "";
        ForEach("select rdb$role_name N, rdb$description D" + privileges +
                    " from rdb$roles where coalesce(rdb$system_flag, 0) = 0",
                [&](const TRow& r) {
                    // A line for the role itself, since a role without a description would
                    // otherwise leave no trace on Firebird 3.
                    Add("role", r.Name("N"));
                    AddText("role", r.Name("N"), "description", r, "D");
                    if (ods_ >= 13) Add("role", r.Name("N"), "system privileges", r.Num("SP"));
                });
    }

    // Privileges on the user's objects only (the server grants many on its own).
    void Privileges() {
        // All privileges are read and sorted out in the callback, because the test needs the set
        // of user objects gathered by ReadNames.
        ForEach(
            "select rdb$user U, rdb$user_type UT, rdb$privilege P, rdb$grant_option G, rdb$relation_name REL, "
            "rdb$object_type OT, rdb$field_name F, rdb$grantor GR from rdb$user_privileges",
            [&](const TRow& r) {
                const int64_t ot = r.Int("OT");
                const std::string rel = r.Name("REL");
                // DDL privileges name a class of objects ("SQL$TABLES", type 20 to 32)
                const bool ddl = ot >= 20 && ot <= 32 && rel.rfind("SQL$", 0) == 0;
                // a membership of a server's role (RDB$ADMIN) someone granted
                const bool granted = ot == 13 && !r.Null("GR");
                // Any one of three reasons keeps a row: a DDL privilege, a granted role
                // membership, or an object the user made. A grant on EMP passes because (0, "EMP")
                // is in the set; one on RDB$RELATIONS is dropped, as system tables were not put
                // there.
                if (!ddl && !granted && !userObjects_.count({ot, rel})) return;
                // Gives, for example, "JOE (user) S on relation EMP". The grantor is left out on
                // purpose of comparison: the same grant made by two users gives two equal lines,
                // whoever they are.
                std::string obj = r.Name("U") + " (" + ObjectTypeName(r.Int("UT")) + ") " + r.Name("P") + " on " +
                                  ObjectTypeName(ot) + " " + rel;
                // A privilege limited to one column names it, as in "EMP.SALARY", and stays
                // distinct from the same privilege on the whole table.
                if (!r.Null("F")) obj += "." + r.Name("F");
                Add("privilege", obj, "grant option", r.Null("G") ? "0" : r.Num("G"));
            });
    }
};

}  // namespace detail

// The user schema of the database conn is attached to (connected here when
// it is not). It reads in a snapshot of its own: an implicit transaction left
// open by earlier queries is committed first so that committed DDL shows;
// inside an explicitly started transaction it reads that one. Throws
// dbc::EDBCError when a query fails.
inline std::string Dump(fb_test::TFbConn& conn, const TOptions& options = {}) {
    dbc::TDBCConnectionFB& c = conn.Conn;
    if (!c.GetConnected()) c.SetConnected(true);
    // Asked a second time because a failed connect may be reported through the connection's
    // messages; those are put into the exception, so the test shows the cause.
    if (!c.GetConnected()) throw dbc::EDBCError("fb_schema_dump: not connected: " + conn.AllErrors());
    // Decides who ends the transaction. When the caller started one, it is neither committed nor
    // rolled back here, and the dump sees the caller's uncommitted changes too.
    const bool own = !c.InTransaction();
    if (own) {
        c.StartTransaction();  // joins any implicit transaction: end it for a fresh snapshot
        // Uncommitted work the caller did in an implicit transaction becomes permanent at this
        // point. The next StartTransaction then opens the one all statements of the dump share.
        c.Commit();
        c.StartTransaction();
    }
    try {
        // A fresh TDumper for each call, since its lists and maps are filled by one Run.
        std::string text = detail::TDumper(c, options).Run();
        if (own) c.Commit();
        return text;
    } catch (...) {
        // Ends just the transaction begun above, so the connection isn't left inside it, and
        // passes the error on unchanged.
        if (own) c.Rollback();
        throw;
    }
}

}  // namespace fb_schema_dump
