/*
 * Reads the schema of an InterBase or Firebird database from its system tables into the object
 * structure. ExtractDatabase attaches, copies the server's settings and runs ReadObjects, which
 * probes for optional system columns and then calls the readers in turn. A reader loads a whole
 * result into a row set, groups detail rows by their owner's name and hands the finished objects
 * to the structure, where later readers look them up. So domains come before tables, tables before
 * views and keys, views before grants, and bodies are parsed last. Cancelling and errors unwind to
 * ExtractDatabase, which reports them and detaches.
 */
#include "engine/database/dbcIBDatabaseExtract.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/model/dbcCompObj.h"
#include "engine/script/dbcIbExParser.h"

namespace dbc {

// ----------------------------------------------------------------- row sets

// Every row of a query, read at once: the cells as text (or null), with the
// columns found by name without regard to case.
struct TNameHash {
    using is_transparent = void;
    // Together with is_transparent and the equal_to<> of the map, this lets Col search with a
    // string_view without building a string for each cell that is read.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Load copies the complete result and closes the query, so the rows stay readable while the same
// query runs another statement. Readers address rows by index and columns by name or position.
class TIBRowSet {
public:
    // A binary blob that is not null has Null false and an empty Text, because Load does not read
    // its content.
    struct Cell {
        bool Null = true;
        std::string Text;
    };

    // Works in two passes over the columns before it reads rows: the first records the names, the
    // second decides how each column is to be read. The second needs the complete name map, since
    // a companion column may stand after its blob.
    void Load(TDBCQuery& q) {
        rows_.clear();
        cols_.clear();
        q.Open();
        TDBCFields* fields = q.GetFields();
        const int n = fields ? fields->Count() : 0;
        // emplace keeps the first column of a name. A query that selects F.* and then names one of
        // its columns again is therefore read through the F.* column, while the companion ending
        // in $S is still found by its own name.
        for (int i = 0; i < n; ++i) cols_.emplace(UpperCase(fields->Field(i).FieldName()), i);
        std::vector<TDBCField*> fs(static_cast<size_t>(n));
        // Binary blobs (the server's BLR) are only tested for null: reading
        // them would cost a round trip each.
        std::vector<bool> nullOnly(static_cast<size_t>(n));
        // A text blob may come with a companion NAME$S holding it as text
        // when short (Short()): then the blob itself is not read.
        std::vector<int> shortOf(static_cast<size_t>(n), -1);
        for (int i = 0; i < n; ++i) {
            fs[static_cast<size_t>(i)] = &fields->Field(i);
            nullOnly[static_cast<size_t>(i)] = fields->Field(i).DataType() == TDBCFieldType::ftBlob;
            if (fields->Field(i).DataType() == TDBCFieldType::ftMemo) {
                auto it = cols_.find(UpperCase(fields->Field(i).FieldName()) + "$S");
                if (it != cols_.end()) shortOf[static_cast<size_t>(i)] = it->second;
            }
        }
        for (; !q.GetEof(); q.Next()) {
            std::vector<Cell> row(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                Cell& c = row[static_cast<size_t>(i)];
                c.Null = fs[static_cast<size_t>(i)]->IsNull();
                if (c.Null || nullOnly[static_cast<size_t>(i)]) continue;
                const int sh = shortOf[static_cast<size_t>(i)];
                // The companion is null when the text was too long for it, and then the blob
                // itself is read. With a limit of 255, a default of 40 characters comes from the
                // companion and a source of 300 characters from the blob.
                if (sh >= 0 && !fs[static_cast<size_t>(sh)]->IsNull())
                    c.Text = fs[static_cast<size_t>(sh)]->AsString();
                else
                    c.Text = fs[static_cast<size_t>(i)]->AsString();
            }
            rows_.push_back(std::move(row));
        }
        q.Close();
    }

    size_t Count() const { return rows_.size(); }

    // Names are looked up as given first (the readers ask in upper case).
    int Col(std::string_view name) const {
        // The map holds upper-case names, so an upper-case name is found at the first try and
        // other spellings at the second. A name that is in neither form throws, which is why
        // columns some servers lack must be guarded by a Has flag before they are asked for.
        auto it = cols_.find(name);
        if (it == cols_.end()) it = cols_.find(UpperCase(std::string(name)));
        if (it == cols_.end()) throw EDBCError("Field \"" + std::string(name) + "\" not found in the result.");
        return it->second;
    }

    // There is no range check: row must be below Count() and col must be a position of the result,
    // such as Col returns.
    const Cell& At(size_t row, int col) const { return rows_[row][static_cast<size_t>(col)]; }

    // Row indexes grouped by the right-trimmed text of a column, in row order.
    std::unordered_map<std::string, std::vector<size_t>> Group(const std::string& name) const;

private:
    // Each row holds as many cells as the result has columns, in column order, which is what makes
    // the positions in cols_ valid for every row.
    std::vector<std::vector<Cell>> rows_;
    std::unordered_map<std::string, int, TNameHash, std::equal_to<>> cols_;
};

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Line breaks of any kind become CR LF.
std::string ToCRLF(const std::string& s) {
    // The reserve leaves room for one added character in sixteen, so that texts with single line
    // feeds seldom need to grow again.
    std::string r;
    r.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            // A CR LF pair counts as one break. The text a, CR, b, LF, c, CR LF, d comes out with
            // three breaks, each CR LF.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            r += "\r\n";
        } else if (c == '\n') {
            r += "\r\n";
        } else {
            r += c;
        }
    }
    return r;
}

// Reads the leading number of a text and ignores what follows it. "12.7" gives 12 at once; ".5"
// has no leading integer, so it goes through strtod and is cut to 0. Text without a number, the
// empty text of a null cell included, gives 0.
int64_t ToInt(const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) {
        double d = std::strtod(p, &end);
        if (end == p) return 0;
        return static_cast<int64_t>(d);
    }
    return v;
}

// One row of a row set, read by column name.
class TRow {
public:
    // Holds a reference, not a copy: the row set must outlive the row and must not be loaded again
    // while it is in use.
    TRow(const TIBRowSet& s, size_t r) : s_(s), r_(r) {}
    bool Null(std::string_view name) const { return s_.At(r_, s_.Col(name)).Null; }
    // The text as stored (CHAR keeps its blanks).
    const std::string& Raw(std::string_view name) const { return s_.At(r_, s_.Col(name)).Text; }
    // A name: trailing blanks removed.
    std::string Name(std::string_view name) const { return TrimRight(Raw(name)); }
    // Strips both ends; the system tables pad their CHAR names with blanks, and the structure is
    // searched by the bare name.
    std::string Trimmed(std::string_view name) const { return Trim(Raw(name)); }
    // Null reads as 0, the same as a stored 0. Where the two differ in meaning the caller has to
    // ask Null first.
    int32_t Int(std::string_view name) const {
        const auto& c = s_.At(r_, s_.Col(name));
        return c.Null ? 0 : static_cast<int32_t>(ToInt(Trim(c.Text)));
    }
    // For columns whose values can exceed 32 bits, such as the type of a DDL trigger.
    int64_t Int64(std::string_view name) const {
        const auto& c = s_.At(r_, s_.Col(name));
        return c.Null ? 0 : ToInt(Trim(c.Text));
    }
    // Positional access.
    const TIBRowSet::Cell& Cell(int col) const { return s_.At(r_, col); }

private:
    const TIBRowSet& s_;
    size_t r_;
};

// The numbers are those sqlSecurityColumn writes into the query. With read false the column was
// not selected, and asking for it would throw, so the caller passes hasSqlSecurity() here.
TSqlSecurity SqlSecurityOf(const TRow& r, bool read) {
    if (!read) return TSqlSecurity::None;
    switch (r.Int("SQL_SECURITY_CODE")) {
        case 1: return TSqlSecurity::Definer;
        case 2: return TSqlSecurity::Invoker;
        default: return TSqlSecurity::None;
    }
}

bool IsTextType(uint8_t code) { return code == dtVarChar || code == dtChar || code == dtCString; }

// Type code of a server type number; Firebird 3 numbers BOOLEAN 23.
uint8_t TypeCodeFor(const TFldData& f, int32_t fieldType) {
    if (fieldType == 23) return dtBoolean;
    return f.TypeCodeOf(fieldType);
}

// What segments() returns for an index it does not know. It returns a reference, so the empty list
// has to outlive the call.
const std::vector<std::string> kNoSegments;

// The text blob expr as column alias, with its companion alias$S: the text
// itself when it has at most chars characters. Reading a blob costs the
// client library round trips and a buffer each; most sources are short.
std::string Short(const std::string& expr, const std::string& alias, int chars) {
    // Short("F.X", "X", 255) gives: F.X X, iif(char_length(F.X) <= 255, cast(F.X as varchar(255)),
    // null) X$S. The alias with $S is the name TIBRowSet::Load looks for. The text has no comma at
    // either end, so callers add their own.
    const std::string n = std::to_string(chars);
    return expr + " " + alias + ", iif(char_length(" + expr + ") <= " + n + ", cast(" + expr + " as varchar(" + n +
           ")), null) " + alias + "$S";
}

}  // namespace

// Cells that differ only in trailing blanks fall into one group. Within a group the indexes
// ascend, so the ORDER BY of the query is also the order of the members: columns by position,
// parameters by number.
std::unordered_map<std::string, std::vector<size_t>> TIBRowSet::Group(const std::string& name) const {
    std::unordered_map<std::string, std::vector<size_t>> g;
    const int c = Col(name);
    for (size_t i = 0; i < rows_.size(); ++i) g[TrimRight(rows_[i][static_cast<size_t>(c)].Text)].push_back(i);
    return g;
}

// ---------------------------------------------------------------- component

TIBDBExtract::TIBDBExtract() {
    // The number of entries in the step table of ReadObjects; the two have to change together.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbInterBase;
}

TIBDBExtract::~TIBDBExtract() { MainQuery.reset(); }

void TIBDBExtract::SetDBStructure(TCustomDBStructure* value) { TCustomExtract::SetDBStructure(value); }

TCustomObjs* TIBDBExtract::objs() const { return DBStructure()->Objs; }

void TIBDBExtract::log(const std::string& text) {
    if (OnLogNextLine) OnLogNextLine(this, text);
}

void TIBDBExtract::logObject(const std::string& text) {
    if (ShowFullLog) log(text);
}

std::string TIBDBExtract::hidePassword(std::string text) const {
    // A password of a character or two would mangle the text, not hide anything.
    if (password_.size() < 3) return text;
    // The search goes on behind the three asterisks just written, so a password made of asterisks
    // cannot be found again in its own replacement and keep the loop going.
    for (size_t p = text.find(password_); p != std::string::npos; p = text.find(password_, p + 3))
        text.replace(p, password_.size(), "***");
    return text;
}

// The flag is tested after Pulse, so a cancel that is set during it takes effect at once. The
// exception leaves the current reader and is caught in ExtractDatabase. Readers call this between
// objects, when the finished one has already been handed to the structure.
void TIBDBExtract::poll() {
    Pulse();
    if (cancelled_) throw TReadCancelled{};
}

void TIBDBExtract::reportError(const std::string& text) { DoErrorMessage(hidePassword(text)); }

// A warning goes to the message list, the diagnostic sink and the log, and does not change the
// result of the run.
void TIBDBExtract::reportWarning(const std::string& text) {
    Messages.AddMessage(text, mlWarning, nullptr);
    Report(Diagnostics, {text, mlWarning, this, nullptr, "", 0, 0, false});
    log(text);
}

// The clauses passed in begin with "and", so they may only be put behind an existing condition.
std::string TIBDBExtract::ignoreIBE(const std::string& clause) const {
    return objs()->IBServerOptions.IBCompareOptions.IgnoreIBEObjects ? clause : std::string();
}

// ODS 13 is the structure of Firebird 4, which brought the RDB$SQL_SECURITY columns. The value is
// that of the attached database once ExtractDatabase has copied the options.
bool TIBDBExtract::hasSqlSecurity() const { return objs()->IBServerOptions.DatabaseOptions.ODSMajorVersion >= 13; }

// Starts with a comma, so it follows at least one other column, and is empty for servers without
// the column. The server's value is a boolean that may be null, which becomes 1 for true, 2 for
// false and 0 for null, to be read back by SqlSecurityOf. An alias is needed where the query joins
// tables.
std::string TIBDBExtract::sqlSecurityColumn(const std::string& alias) const {
    if (!hasSqlSecurity()) return std::string();
    const std::string c = (alias.empty() ? std::string() : alias + ".") + "RDB$SQL_SECURITY";
    return ", CASE WHEN " + c + " THEN 1 WHEN NOT " + c + " THEN 2 ELSE 0 END SQL_SECURITY_CODE";
}

// Reuses the one query of the run. That is possible because rows holds the complete result when
// this returns; nothing refers to the query any more.
void TIBDBExtract::runMain(const std::string& text, TIBRowSet& rows) {
    MainQuery->Close();
    MainQuery->GetSQL().SetText(text);
    rows.Load(*MainQuery);
    MainQuery->GetSQL().Clear();
}

// Uses a query that lives for this call only, so whatever MainQuery holds is left alone.
void TIBDBExtract::runOwn(const std::string& text, TIBRowSet& rows) {
    auto q = connection_->CreateQuery(nullptr);
    if (!q) throw EDBCError("TIBDBExtract: the connection gives no query.");
    q->GetSQL().SetText(text);
    rows.Load(*q);
    q->GetSQL().Clear();
}

// Runs one complete reading. The checks come first and leave the structure untouched when they
// fail; after them it is cleared, so an earlier content is lost even if the attachment then fails.
// The result is false after an error or a cancel, and true when the steps ran through, with or
// without warnings.
bool TIBDBExtract::ExtractDatabase() {
    Messages.Clear();
    cancelled_ = false;
    ProgressMax = 16;
    ProgressPos = 0;
    DoProgress(0, 16);
    if (!connection_) {
        DoErrorMessage("TIBDBExtract.ExtractDatabase(): Connection property not assigned.");
        return false;
    }
    if (connection_->ConnectionType() == 0) {
        DoErrorMessage("TIBDBExtract.ExtractDatabase(): ConnectionType in Connection not specified.");
        return false;
    }
    if (!DBStructure() || !DBStructure()->Objs) {
        DoErrorMessage("TIBDBExtract.ExtractDatabase(): DBStructure not assigned.");
        return false;
    }
    TCustomObjs* o = objs();
    DBStructure()->Clear();
    o->SetDatabaseType(dbInterBase);
    o->ConnectionOptions.Assign(connection_->ConnectionOptions);
    // The index columns are cached for one run; a second run may read another database.
    segments_.clear();
    segmentsRead_ = false;

    MainQuery = connection_->CreateQuery(this);
    bool result = true;
    try {
        poll();
        // Detached first, so that the options assigned next take part in a new attachment.
        connection_->SetConnected(false);
        connection_->IBServerOptions.Assign(o->IBServerOptions);
        // A failed attachment is reported once, by this component: the
        // connection's own report is taken over for the run.
        std::string connectError;
        TErrorMessageEvent saved = connection_->OnErrorMessage;
        TDiagnosticSink* savedSink = std::exchange(connection_->Diagnostics, nullptr);
        // Only the first text is kept; later ones of the same attempt do not replace it.
        connection_->OnErrorMessage = [&connectError](TObject*, const std::string& text) {
            if (connectError.empty()) connectError = text;
        };
        try {
            connection_->SetConnected(true);
        } catch (...) {
            // The handler refers to connectError, a local variable, so it must not stay on the
            // connection when this block is left, by an exception either.
            connection_->OnErrorMessage = saved;
            connection_->Diagnostics = savedSink;
            throw;
        }
        connection_->OnErrorMessage = saved;
        connection_->Diagnostics = savedSink;
        // reportError replaces this text with asterisks from here on; it is emptied at the end of
        // the run.
        password_ = connection_->ConnectionOptions.Password;
        if (!connection_->GetConnected()) {
            reportError(connectError.empty() ? "Cannot connect to the database." : connectError);
            result = false;
        } else if (!MainQuery) {
            reportError("TIBDBExtract.ExtractDatabase(): the connection gives no query.");
            result = false;
        } else {
            // CopyConnectionSettings
            o->ConnectionOptions.Assign(connection_->ConnectionOptions);
            // The settings now come from the attached database. The readers depend on them: the
            // ODS number decides which columns and grant types are asked for, the character set
            // whether ReadExceptions switches.
            o->IBServerOptions.DatabaseOptions.Assign(connection_->IBServerOptions.DatabaseOptions);
            o->IBServerOptions.SetDBCharSet(connection_->IBServerOptions.DBCharSet());
            o->IBServerOptions.SetSQLDialect(connection_->IBServerOptions.SQLDialect());
            // The server version follows the on-disk structure: ODS 11 is
            // Firebird 2.x, 12 Firebird 3, 13 and later Firebird 4. One newer
            // than the newest known is read as Firebird 4, with a warning.
            const int32_t ods = o->IBServerOptions.DatabaseOptions.ODSMajorVersion;
            const int32_t odsMinor = o->IBServerOptions.DatabaseOptions.ODSMinorVersion;
            // Below ODS 11 the version set in the options beforehand stays.
            if (ServerVersionFromODS && ods >= 11) o->IBServerOptions.SQLServerVersion = ServerVersionOfODS(ods);
            if (IsNewerThanKnownODS(ods, odsMinor)) reportWarning(NewerODSWarning(ods, odsMinor));
            connection_->IBServerOptions.SQLServerVersion = o->IBServerOptions.SQLServerVersion;
            poll();
            ReadObjects();
            ProgressPos = 16;
            DoProgress(16, 16);
        }
    } catch (const TReadCancelled&) {
        // What was read before the cancel remains in the structure; only the result tells that it
        // is incomplete.
        reportError(ReadingCancelledText);
        result = false;
    } catch (const std::exception& e) {
        reportError(e.what());
        result = false;
    }
    // Closing can fail when the connection has gone. The outcome is already settled and reported
    // by then, so such an error is dropped.
    if (MainQuery) {
        try {
            MainQuery->Close();
        } catch (const std::exception&) {}
    }
    // Reached after success, error and cancel alike: the run does not leave the connection open.
    connection_->SetConnected(false);
    MainQuery.reset();
    segments_.clear();
    password_.clear();
    return result;
}

// Probes the server, then goes through the table of steps. A step whose kind is not among the
// objects to extract is passed over, yet still counts for the progress, so the display reaches 16
// for any selection.
void TIBDBExtract::ReadObjects() {
    ProbeCapabilities();
    struct Step {
        std::optional<TCmpObjType> kind;  // none: always
        const char* text;
        void (TIBDBExtract::*read)();
    };
    // The order is part of the logic. Columns look up domains, views look up tables and domains,
    // keys look up tables, and grants look up views to tell them from tables. The last entry has
    // no kind and runs in any case, because it parses and links whatever the others have read.
    static const Step steps[] = {
        {coFunction, "Extracting functions...", &TIBDBExtract::ReadFunctions},
        {coDomain, "Extracting domains...", &TIBDBExtract::ReadDomains},
        {coTable, "Extracting tables...", &TIBDBExtract::ReadTables},
        {coView, "Extracting views...", &TIBDBExtract::ReadViews},
        {coGenerator, "Extracting generators...", &TIBDBExtract::ReadGenerators},
        {coProcedure, "Extracting procedures...", &TIBDBExtract::ReadProcedures},
        {coTrigger, "Extracting triggers...", &TIBDBExtract::ReadTriggers},
        {coIndex, "Extracting indices...", &TIBDBExtract::ReadIndices},
        {coException, "Extracting exceptions...", &TIBDBExtract::ReadExceptions},
        {coUnique, "Extracting unique constraints...", &TIBDBExtract::ReadUniques},
        {coPrimaryKey, "Extracting primary keys...", &TIBDBExtract::ReadPrimaryKeys},
        {coForeignKey, "Extracting foreign keys...", &TIBDBExtract::ReadForeignKeys},
        {coCheck, "Extracting check constraints...", &TIBDBExtract::ReadChecks},
        {coRole, "Extracting roles...", &TIBDBExtract::ReadRoles},
        {coGrant, "Extracting grants...", &TIBDBExtract::ReadGrants},
        {std::nullopt, nullptr, &TIBDBExtract::ParseBodies},
    };
    const TCmpObjSetType set = GetExtractObjects();
    for (const Step& s : steps) {
        if (!s.kind || set.Contains(*s.kind)) {
            if (s.text) log(s.text);
            (this->*s.read)();
        }
        ++ProgressPos;
        DoProgress(ProgressPos, 16);
        // Tested here as well, since a reader that finds no rows returns without having called
        // poll.
        if (cancelled_) throw TReadCancelled{};
    }
}

void TIBDBExtract::ProbeCapabilities() {
    // Cleared at the start, as the same component may have read a server with more columns before.
    HasRoles = HasFieldPrecision = HasArgumentPrecision = HasGeneratorDescription = false;
    HasRoleDescription = HasRoleSystemFlag = HasRelationType = HasUpdateRule = HasDeleteRule = false;
    HasLegacyFlag = HasPackages = HasParamDefault = HasIdentity = false;
    HasPublications = false;
    // typ is the key between this table and the switch below: a row that comes back with number n
    // sets the flag of case n. A new entry needs both, with a number not yet used; 1 is taken by
    // the character set row.
    struct Member {
        int typ;
        const char* relation;
        const char* field;  // nullptr: the relation only
    };
    static const Member members[] = {
        {2, "RDB$FIELDS", "RDB$FIELD_PRECISION"},
        {6, "RDB$RELATIONS", "RDB$RELATION_TYPE"},
        {7, "RDB$GENERATORS", "RDB$DESCRIPTION"},
        {8, "RDB$ROLES", "RDB$DESCRIPTION"},
        {9, "RDB$ROLES", "RDB$SYSTEM_FLAG"},
        {10, "RDB$ROLES", nullptr},
        {11, "RDB$REF_CONSTRAINTS", "RDB$UPDATE_RULE"},
        {12, "RDB$REF_CONSTRAINTS", "RDB$DELETE_RULE"},
        {13, "RDB$FUNCTION_ARGUMENTS", "RDB$FIELD_PRECISION"},
        {14, "RDB$FUNCTIONS", "RDB$LEGACY_FLAG"},
        {15, "RDB$PROCEDURES", "RDB$PACKAGE_NAME"},
        {16, "RDB$PROCEDURE_PARAMETERS", "RDB$DEFAULT_SOURCE"},
        {17, "RDB$RELATION_FIELDS", "RDB$IDENTITY_TYPE"},
        {40, "RDB$PUBLICATIONS", "RDB$AUTO_ENABLE"},
    };
    // Asks everything in one statement. The first member returns the database character set; the
    // others return a row only if the server has the system column or table in question, so a
    // missing row leaves its flag false. The casts give all members of the union the same column
    // types.
    std::string text =
        " select cast(1 as integer) Typ, cast(d.rdb$character_set_name as varchar(64)) Val1, "
        "cast(c.rdb$default_collate_name as varchar(64)) Val2  from rdb$database d left join rdb$character_sets c "
        "ON (d.rdb$character_set_name = c.rdb$character_set_name)";
    for (const Member& m : members) {
        text += " union ";
        if (m.field)
            text += "select cast(" + std::to_string(m.typ) +
                    " as integer) Typ, cast(rdb$relation_name as varchar(64)) Val1, cast(rdb$field_name as "
                    "varchar(64)) Val2 from rdb$relation_fields where rdb$relation_name = '" +
                    m.relation + "' and rdb$field_name = '" + m.field + "'";
        else
            text += "select cast(" + std::to_string(m.typ) +
                    " as integer) Typ, cast(rdb$relation_name as varchar(64)) Val1, cast(' ' as varchar(64)) Val2 "
                    "from rdb$relations where rdb$relation_name = '" +
                    m.relation + "'";
    }
    TIBRowSet rows;
    runMain(text, rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        // The columns are read by position here: 0 is the number, 1 and 2 are the two values.
        switch (static_cast<int>(ToInt(r.Cell(0).Text))) {
            case 1: objs()->IBServerOptions.SetDBCharSet(Trim(r.Cell(1).Text)); break;
            case 2: HasFieldPrecision = true; break;
            case 6: HasRelationType = true; break;
            case 7: HasGeneratorDescription = true; break;
            case 8: HasRoleDescription = true; break;
            case 9: HasRoleSystemFlag = true; break;
            case 10: HasRoles = true; break;
            case 11: HasUpdateRule = true; break;
            case 12: HasDeleteRule = true; break;
            case 13: HasArgumentPrecision = true; break;
            case 14: HasLegacyFlag = true; break;
            // The package column of the procedures came with Firebird 3. The flag therefore also
            // stands for that version where other readers ask for things it introduced, such as
            // engine names and the linger setting.
            case 15: HasPackages = true; break;
            case 16: HasParamDefault = true; break;
            // Generators use this flag too, for their initial value and increment.
            case 17: HasIdentity = true; break;
            case 40: HasPublications = true; break;
            default: break;
        }
    }
}

// ------------------------------------------------------------ shared rules

std::string TIBDBExtract::CleanDefault(const std::string& source) {
    // Reduces a stored default to its bare expression. "DEFAULT 'A'" and "= 'A'" both become 'A',
    // so that defaults read from columns, domains and parameters can be compared. Empty input
    // stays empty.
    std::string s = ToCRLF(Trim(source));
    // The word DEFAULT (or a parameter's "="), followed by anything that is
    // not part of a name: DEFAULT'A' keeps no blank in the system tables.
    auto namePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    // The size test comes first, because a source of exactly seven letters has no eighth character
    // to look at. "DEFAULT_X" is left whole, as the underscore makes it a longer name.
    if (StartsWith(UpperCase(s), "DEFAULT") && (s.size() == 7 || !namePart(s[7])))
        s.erase(0, 7);
    else if (StartsWith(s, "="))
        s.erase(0, 1);
    return Trim(s);
}

// Works out precision, scale and the NUMERIC or DECIMAL kind from the stored numbers. FieldType
// and TypeCode must be set before the call. The server stores the scale as zero or negative: an
// integer with subtype 1, precision 9 and scale -2 leaves here as NUMERIC with precision 9 and
// scale 2, its integer kind kept in BaseTypeCode.
void TIBDBExtract::SetNumericType(TFldData* fld, int32_t subType, bool precisionNull, int32_t precision, int32_t scale,
                                  bool argument) const {
    // Columns and function arguments have their precision in different system tables, and a server
    // may have it in one and not in the other.
    const bool hasPrecision = argument ? HasArgumentPrecision : HasFieldPrecision;
    if (fld->TypeCode == dtDecFloat) {
        // RDB$FIELD_TYPE 24 is DECFLOAT(16), 25 DECFLOAT(34).
        fld->Precision = fld->FieldType == 24 ? 16 : 34;
        fld->Scale = 0;
        return;
    }
    if (hasPrecision) {
        fld->Precision = precisionNull ? 0 : precision;
        if ((fld->TypeCode == dtInteger || fld->TypeCode == dtBigInt || fld->TypeCode == dtSmallInt ||
             fld->TypeCode == dtInt128) &&
            fld->Precision > 0) {
            // Keeps the integer kind the value is stored as, before TypeCode is replaced by the
            // declared kind.
            fld->BaseTypeCode = fld->TypeCode;
            if (subType == 1 || subType == 2) {
                fld->TypeCode = subType == 1 ? dtNumeric : dtDecimal;
                fld->Scale = -scale;
                return;
            }
        }
    } else {
        fld->Precision = 0;
    }
    // Reached when no subtype settled the kind. A negative scale still means a scaled number, and
    // its precision is taken from the width of the storage: 4 digits for type 7, 9 for type 8, 15
    // for type 27. Type 27 with scale -2 and subtype 0 thus becomes NUMERIC with precision 15 and
    // scale 2.
    if (scale < 0) {
        if (fld->FieldType == 7)
            fld->Precision = 4;
        else if (fld->FieldType == 8)
            fld->Precision = 9;
        else if (fld->FieldType == 27)
            fld->Precision = 15;
        fld->Scale = -scale;
        if (subType == 0) fld->TypeCode = fld->BaseTypeCode = dtNumeric;
    }
}

// Reads the columns of all indices with the first request and answers later ones from memory,
// which saves a query for each index and key. The names come in field position order. The
// reference stays valid until ExtractDatabase empties the cache; names must be passed without
// trailing blanks.
const std::vector<std::string>& TIBDBExtract::segments(const std::string& indexName) {
    if (!segmentsRead_) {
        TIBRowSet rows;
        runOwn(
            "select rdb$index_name, rdb$field_name from rdb$index_segments "
            "order by rdb$index_name, rdb$field_position",
            rows);
        for (size_t i = 0; i < rows.Count(); ++i) {
            TRow r(rows, i);
            segments_[TrimRight(r.Cell(0).Text)].push_back(TrimRight(r.Cell(1).Text));
        }
        // The flag marks the cache as filled, rather than the map being non-empty, so a database
        // without index columns is not asked again.
        segmentsRead_ = true;
    }
    auto it = segments_.find(indexName);
    return it == segments_.end() ? kNoSegments : it->second;
}

// ------------------------------------------------------- external functions

void TIBDBExtract::ReadFunctions() {
    // Reads the external functions and, on servers that have them, the stored ones first. Both
    // kinds go to the same list of the structure.
    TCustomObjs* o = objs();
    // Firebird 3 keeps PSQL and packaged functions here too; only external
    // (legacy) functions are DECLARE EXTERNAL FUNCTION.
    const std::string legacy = HasLegacyFlag ? "and rdb$package_name is null and rdb$legacy_flag = 1 " : "";
    if (HasLegacyFlag) ReadStoredFunctions();
    TIBRowSet fns;
    runMain("select * from rdb$Functions where (rdb$system_flag<>1 or rdb$system_flag is null) " + legacy +
                "order by Rdb$Function_Name ",
            fns);
    if (fns.Count() == 0) return;
    TIBRowSet args;
    // One query fetches the arguments of all functions. It may also bring arguments of functions
    // that were not selected above; these are not looked up and do no harm.
    runOwn(std::string("Select A.Rdb$Function_Name, A.Rdb$Field_Type, A.Rdb$Field_Length, A.Rdb$Field_Scale,\r\n"
                       "A.Rdb$Field_Sub_Type, A.Rdb$Character_Set_ID, A.Rdb$Mechanism,\r\n"
                       "A.Rdb$Argument_Position,\r\n") +
               (HasArgumentPrecision ? "A.Rdb$Field_Precision,\r\n" : "") +
               "(Select C.RDB$Character_Set_Name from Rdb$Character_Sets C\r\n"
               "where C.Rdb$Character_Set_ID=A.Rdb$Character_Set_ID) RDB$Character_Set_Name,\r\n"
               "(Select C.RDB$Bytes_Per_Character from Rdb$Character_Sets C\r\n"
               "where C.Rdb$Character_Set_ID=A.Rdb$Character_Set_ID) RDB$Bytes_Per_Character\r\n"
               "from Rdb$Function_Arguments A\r\n" +
               (HasLegacyFlag ? "where A.Rdb$Package_Name is null\r\n" : "") +
               "Order by A.Rdb$Function_Name, A.Rdb$Argument_Position",
           args);
    auto byFunction = args.Group("RDB$FUNCTION_NAME");

    auto fillType = [&](TFldData* f, const TRow& a) {
        // The order of these assignments counts: the type code is derived from the field type, and
        // SetNumericType needs both.
        f->FieldType = static_cast<int16_t>(a.Int("RDB$FIELD_TYPE"));
        f->TypeCode = TypeCodeFor(*f, f->FieldType);
        f->Length = a.Int("RDB$FIELD_LENGTH");
        f->CharLength = f->Length;
        if (IsTextType(f->TypeCode)) {
            int32_t bpc = a.Int("RDB$BYTES_PER_CHARACTER");
            // An argument without a character set gives 0 bytes per character, which would be a
            // division by zero. A length of 40 bytes in a set of 4 bytes per character makes 10
            // characters.
            if (bpc < 1) bpc = 1;
            f->CharLength = f->Length / bpc;
        }
        // The first half of the test keeps Null from being asked for a column that was not
        // selected, which would throw. The same pattern recurs in the other readers.
        const bool pNull = !HasArgumentPrecision || a.Null("RDB$FIELD_PRECISION");
        SetNumericType(f, a.Int("RDB$FIELD_SUB_TYPE"), pNull, pNull ? 0 : a.Int("RDB$FIELD_PRECISION"),
                       a.Int("RDB$FIELD_SCALE"), true);
        f->SetSubType(a.Int("RDB$FIELD_SUB_TYPE"));
        f->SetCharSetInfo(a.Int("RDB$CHARACTER_SET_ID"), a.Trimmed("RDB$CHARACTER_SET_NAME"), "", 0);
    };

    for (size_t i = 0; i < fns.Count(); ++i) {
        TRow r(fns, i);
        auto udf = std::make_unique<TUdfData>(o);
        udf->Name = r.Name("RDB$FUNCTION_NAME");
        udf->EntryPoint = r.Name("RDB$ENTRYPOINT");
        udf->ModuleName = r.Name("RDB$MODULE_NAME");
        udf->Description = r.Raw("RDB$DESCRIPTION");
        // The position of the argument that carries the result; 0 is the separate return value.
        const int32_t ret = r.Int("RDB$RETURN_ARGUMENT");
        auto g = byFunction.find(udf->Name);
        if (g != byFunction.end()) {
            for (size_t ai : g->second) {
                TRow a(args, ai);
                const int32_t pos = a.Int("RDB$ARGUMENT_POSITION");
                const int32_t mech = a.Int("RDB$MECHANISM");
                // An argument at a position other than 0 that is also the result is entered twice:
                // here as the return value, with its number as the return parameter, and below
                // among the parameters. Position 0 describes the return value alone.
                if (pos == ret) {
                    TFldData* f = udf->Returns.get();
                    fillType(f, a);
                    // The sign and the number of the mechanism carry the passing rule: negative
                    // means the caller frees the result, 0 is by value, 2 is by descriptor.
                    if (mech < 0) udf->FreeIt = true;
                    if (mech == 0) f->SetByValue(true);
                    if (mech == 2) f->SetByDescriptor(true);
                    if (ret != 0) f->SetReturnParameter(ret);
                    f->Parent = udf.get();
                    f->TableName = udf->Name;
                }
                if (pos != 0) {
                    auto f = std::make_unique<TFldData>(o);
                    fillType(f.get(), a);
                    if (mech == 2) f->SetByDescriptor(true);
                    f->Parent = udf.get();
                    f->TableName = udf->Name;
                    udf->Params.Add(std::move(f));
                }
            }
        }
        logObject("---" + udf->Name);
        std::unique_ptr<TDbObj> p = std::move(udf);
        // The key is taken while p still holds the object; after Add it is not used again.
        const std::string key = p->GetKey();
        o->Functions.Add(key, p);
        poll();
    }
}

// ------------------------------------------------------------------ domains

void TIBDBExtract::ReadDomains() {
    // Reads the named domains. Tables, views and parameters refer to them by name, and ReadTables
    // looks them up to compare defaults.
    TCustomObjs* o = objs();
    // User collations go with the domains: domains and columns use them.
    if (HasPackages) {
        // These settings have no step of their own. They are read along with the domains, so a run
        // that leaves domains out does not read them.
        ReadDatabaseSettings();
        ReadCollations();
    }
    TIBRowSet rows;
    // The explicit blob columns repeat some of F.*; they are there for their short companions,
    // which spare the reading of the blobs. Names beginning with RDB$ are left out because the
    // server creates such a field for every column declared with a plain type.
    runMain("select F.*, " + Short("F.RDB$DEFAULT_SOURCE", "RDB$DEFAULT_SOURCE", 255) + ", " +
                Short("F.RDB$VALIDATION_SOURCE", "RDB$VALIDATION_SOURCE", 255) + ", " +
                Short("F.RDB$COMPUTED_SOURCE", "RDB$COMPUTED_SOURCE", 255) + ", " +
                Short("F.RDB$DESCRIPTION", "RDB$DESCRIPTION", 255) +
                ", (Select C.Rdb$Character_Set_Name from Rdb$Character_Sets C where "
                "C.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID) RDB$CHARACTER_SET_NAME, (Select C1.Rdb$Collation_Name "
                "from Rdb$Collations C1 where C1.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID and "
                "C1.Rdb$Collation_ID=F.Rdb$Collation_ID) RDB$COLLATION_NAME from RDB$fields F where "
                "(F.rdb$system_flag<>1 or F.rdb$system_flag is null) and (F.rdb$field_name not like 'RDB$%') order by "
                "F.rdb$field_name ",
            rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto dmn = std::make_unique<TDmnData>(o);
        dmn->SetExists(true);
        TFldData* d = dmn->Definition.get();
        dmn->Name = r.Trimmed("RDB$FIELD_NAME");
        d->SetSystemName(dmn->Name);
        d->FieldType = static_cast<int16_t>(r.Int("RDB$FIELD_TYPE"));
        d->TypeCode = TypeCodeFor(*d, d->FieldType);
        d->Default = CleanDefault(r.Raw("RDB$DEFAULT_SOURCE"));
        d->Length = r.Int("RDB$FIELD_LENGTH");
        d->CharLength = r.Int("RDB$CHARACTER_LENGTH");
        d->Source = ToCRLF(r.Trimmed("RDB$COMPUTED_SOURCE"));
        // The flag is null for a domain that allows nulls, and Int reads that as 0.
        d->Nullable = r.Int("RDB$NULL_FLAG") == 0;
        const bool pNull = !HasFieldPrecision || r.Null("RDB$FIELD_PRECISION");
        SetNumericType(d, r.Int("RDB$FIELD_SUB_TYPE"), pNull, pNull ? 0 : r.Int("RDB$FIELD_PRECISION"),
                       r.Int("RDB$FIELD_SCALE"), false);
        d->SetSubType(r.Int("RDB$FIELD_SUB_TYPE"));
        if (d->SubType() == 1) d->SetSubTypeName("TEXT");
        if (d->SubType() == 2) d->SetSubTypeName("BLR");
        d->SetSegmentLength(r.Int("RDB$SEGMENT_LENGTH"));
        d->SetCharSetInfo(r.Int("RDB$CHARACTER_SET_ID"), r.Trimmed("RDB$CHARACTER_SET_NAME"),
                          r.Trimmed("RDB$COLLATION_NAME"), r.Int("RDB$COLLATION_ID"));
        dmn->Description = r.Raw("RDB$DESCRIPTION");
        std::string check = ToCRLF(r.Trimmed("RDB$VALIDATION_SOURCE"));
        // Leaves the bare condition: "CHECK (VALUE > 0)" is stored as "(VALUE > 0)". The word
        // CONSTRAINT has 10 letters and CHECK 5, hence the numbers.
        if (StartsWith(UpperCase(check), "CONSTRAINT")) check = Trim(check.substr(10));
        if (StartsWith(UpperCase(check), "CHECK")) check.erase(0, 5);
        d->SetCheck(Trim(check));
        // Copied, because dmn is empty after the move while the name is still needed for the list
        // and the log.
        const std::string name = dmn->Name;
        std::unique_ptr<TDbObj> p = std::move(dmn);
        o->Domains.Add(name, p);
        logObject("---" + name);
        poll();
    }
}

// -------------------------------------------------------- tables and columns

void TIBDBExtract::ReadTables() {
    // Works in three stages: the tables themselves, the mark of the published ones, and then the
    // columns of all tables from a single query, handed out by table name.
    TCustomObjs* o = objs();
    TIBRowSet tables;
    // A relation with a view BLR is a view and is left to ReadViews.
    runOwn(std::string(" select rdb$Relation_Name, Rdb$Description, rdb$External_File,\r\n") +
               (HasRelationType ? " rdb$Relation_Type, \r\n" : "") + " rdb$System_Flag, rdb$View_BLR" +
               sqlSecurityColumn("") +
               "\r\n"
               " from rdb$relations \r\n"
               " where (rdb$system_flag <> 1 or Rdb$System_Flag is null) \r\n"
               " and Rdb$View_BLR is null \r\n" +
               ignoreIBE(" and rdb$relation_name not like 'IBE$%' \r\n") + " order by rdb$relation_name ",
           tables);
    if (tables.Count() == 0) return;

    // Borrowed pointers in name order; the structure owns the tables. A table the list did not
    // take is left out and gets no columns.
    std::vector<TTblData*> order;
    order.reserve(tables.Count());
    for (size_t i = 0; i < tables.Count(); ++i) {
        TRow r(tables, i);
        auto tbl = std::make_unique<TTblData>(o);
        tbl->Name = r.Trimmed("RDB$RELATION_NAME");
        if (!r.Raw("RDB$DESCRIPTION").empty()) tbl->Description = r.Raw("RDB$DESCRIPTION");
        tbl->ExternalFile = r.Trimmed("RDB$EXTERNAL_FILE");
        tbl->SqlSecurity = SqlSecurityOf(r, hasSqlSecurity());
        if (HasRelationType) {
            // InterBase stores words; Firebird the relation type number
            // (4: GTT preserve rows, 5: GTT delete rows).
            const std::string t = r.Trimmed("RDB$RELATION_TYPE");
            // OnCommit is 1 when the rows are deleted at commit and 2 when they are preserved. A
            // type that says neither leaves it at its initial value.
            if (t == "GLOBAL TEMPORARY") {
                tbl->GlobalTemporary = true;
            } else if (t == "GLOBAL TEMPORARY DELETE" || t == "5") {
                tbl->GlobalTemporary = true;
                tbl->OnCommit = 1;
            } else if (t == "GLOBAL TEMPORARY PRESERVE" || t == "4") {
                tbl->GlobalTemporary = true;
                tbl->OnCommit = 2;
            }
        }
        const std::string name = tbl->Name;
        std::unique_ptr<TDbObj> p = std::move(tbl);
        if (TTblData* added = o->Tables.Add(name, p)) order.push_back(added);
    }
    // Comes after the loop, since it looks the tables up and needs to know which of them are
    // temporary.
    ReadPublishedTables();

    // The columns of every table, in table, position and name order.
    TIBRowSet cols;
    // R is the column, F the field definition behind it, T the table. Type, length, check and
    // computed source come from F; default, null flag, collation and description from R. Where
    // both tables have a value, the alias with F_ in front is the one of the definition.
    runOwn(std::string("Select R.Rdb$Relation_Name, R.Rdb$Field_Name, R.rdb$field_position,\r\n"
                       "R.Rdb$default_Value," +
                       Short("R.Rdb$default_source", "RDB$DEFAULT_SOURCE", 255) +
                       ",\r\n"
                       " R.Rdb$null_flag, R.Rdb$collation_ID,\r\n"
                       "F.Rdb$Character_Set_ID F_Character_Set_ID,\r\n" +
                       Short("R.Rdb$DESCRIPTION", "RDB$DESCRIPTION", 255) +
                       ",\r\n"
                       "F.Rdb$field_name F_Fld_Name,\r\n"
                       "F.Rdb$field_type,\r\n"
                       "F.Rdb$field_length F_Fld_length,\r\n"
                       "F.Rdb$character_length F_chr_length,\r\n"
                       "F.Rdb$field_sub_type F_Fld_sub_type,\r\n"
                       "F.Rdb$Segment_Length F_Segment_Length,\r\n" +
                       Short("F.Rdb$VALIDATION_Source", "F_VALIDATION_SOURCE", 255) +
                       ",\r\n"
                       "F.Rdb$default_Value F_DEFAULT_VALUE,\r\n" +
                       Short("F.Rdb$default_Source", "F_DEFAULT_SOURCE", 255) + ",\r\n" +
                       Short("F.Rdb$COMPUTED_Source", "RDB$COMPUTED_SOURCE", 255) + ",\r\n") +
               (HasFieldPrecision ? "F.RDB$FIELD_PRECISION,\r\n" : "") +
               (HasIdentity ? "R.RDB$IDENTITY_TYPE, (select G.RDB$INITIAL_VALUE from RDB$GENERATORS G\r\n"
                              "where G.RDB$GENERATOR_NAME = R.RDB$GENERATOR_NAME) IDENTITY_START,\r\n"
                              "(select G.RDB$GENERATOR_INCREMENT from RDB$GENERATORS G\r\n"
                              "where G.RDB$GENERATOR_NAME = R.RDB$GENERATOR_NAME) IDENTITY_INCREMENT,\r\n"
                            : "") +
               "F.Rdb$Field_Scale F_Field_Scale,\r\n"
               "F.Rdb$Dimensions,\r\n"
               "(Select C1.Rdb$Collation_Name from Rdb$Collations C1\r\n"
               "where C1.Rdb$Collation_ID=R.Rdb$Collation_ID\r\n"
               "and C1.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID) Rdb$Collation_Name,\r\n"
               "(Select C2.Rdb$Character_Set_Name from Rdb$Character_Sets C2\r\n"
               "where C2.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID) Rdb$Character_Set_Name\r\n"
               "from rdb$Relation_Fields R, RDB$FIELDS F, rdb$relations T\r\n"
               "where T.rdb$relation_name = R.rdb$relation_name and T.rdb$view_blr is null\r\n"
               "and (T.rdb$system_flag <> 1 or T.rdb$system_flag is null)\r\n"
               "and F.rdb$field_name=R.Rdb$field_source\r\n"
               "order by R.rdb$relation_name, R.rdb$field_position, R.rdb$field_name",
           cols);
    auto byTable = cols.Group("RDB$RELATION_NAME");

    bool dimsRead = false;
    std::unordered_map<std::string, std::vector<TArrayBound>> dims;
    auto readDimensions = [&](TFldData* f, const std::string& fieldSource) {
        // Array columns are rare, so the bounds are read when the first one turns up, and then for
        // all fields at once.
        if (!dimsRead) {
            TIBRowSet d;
            runOwn(
                "Select dm.rdb$field_name, dm.rdb$lower_bound, dm.rdb$upper_bound\r\n"
                "from rdb$field_dimensions dm\r\n"
                "order by dm.rdb$field_name, dm.rdb$dimension",
                d);
            for (size_t i = 0; i < d.Count(); ++i) {
                TRow r(d, i);
                TArrayBound b;
                b.Lower = r.Int("RDB$LOWER_BOUND");
                b.Upper = r.Int("RDB$UPPER_BOUND");
                dims[r.Name("RDB$FIELD_NAME")].push_back(b);
            }
            dimsRead = true;
        }
        f->SetDimensions({});
        // The bounds belong to the field definition, so they are filed under its name and not
        // under that of the column.
        auto it = dims.find(fieldSource);
        if (it != dims.end()) f->SetDimensions(it->second);
    };

    for (TTblData* tbl : order) {
        auto g = byTable.find(tbl->Name);
        if (g != byTable.end()) {
            // SeqNo numbers the columns 0, 1, 2 without gaps in the order read, whereas Position
            // keeps the stored number, which may have gaps after columns were dropped.
            int32_t seq = 0;
            for (size_t ci : g->second) {
                TRow r(cols, ci);
                auto f = std::make_unique<TFldData>(o);
                f->Name = r.Trimmed("RDB$FIELD_NAME");
                const std::string fieldSource = r.Trimmed("F_FLD_NAME");
                f->SetSystemName(fieldSource);
                f->TableName = tbl->Name;
                f->Parent = tbl;
                f->Position = static_cast<int16_t>(r.Int("RDB$FIELD_POSITION"));
                f->SeqNo = seq++;
                f->FieldType = static_cast<int16_t>(r.Int("RDB$FIELD_TYPE"));
                f->TypeCode = TypeCodeFor(*f, f->FieldType);
                f->Description = r.Raw("RDB$DESCRIPTION");
                // The binary default tells whether the column has a default of its own. If not,
                // that of the field definition is taken, which for a column typed by a domain is
                // removed again further down.
                f->Default = r.Null("RDB$DEFAULT_VALUE") ? CleanDefault(r.Raw("F_DEFAULT_SOURCE"))
                                                         : CleanDefault(r.Raw("RDB$DEFAULT_SOURCE"));
                // This is the flag of the column alone; a NOT NULL of its domain is not merged
                // into it.
                f->Nullable = r.Int("RDB$NULL_FLAG") == 0;
                const bool pNull = !HasFieldPrecision || r.Null("RDB$FIELD_PRECISION");
                SetNumericType(f.get(), r.Int("F_FLD_SUB_TYPE"), pNull, pNull ? 0 : r.Int("RDB$FIELD_PRECISION"),
                               r.Int("F_FIELD_SCALE"), false);
                f->SetCheck(ToCRLF(r.Trimmed("F_VALIDATION_SOURCE")));
                f->Source = ToCRLF(r.Trimmed("RDB$COMPUTED_SOURCE"));
                f->SetSubType(r.Int("F_FLD_SUB_TYPE"));
                f->SetSegmentLength(r.Int("F_SEGMENT_LENGTH"));
                f->SetCharSetInfo(r.Int("F_CHARACTER_SET_ID"), r.Trimmed("RDB$CHARACTER_SET_NAME"),
                                  r.Trimmed("RDB$COLLATION_NAME"), r.Int("RDB$COLLATION_ID"));
                f->Length = r.Int("F_FLD_LENGTH");
                // The length in characters can be missing for a text type; the length in bytes
                // then stands in for it. For other types the stored value is taken as it is.
                const int32_t chr = r.Int("F_CHR_LENGTH");
                if (IsTextType(f->TypeCode))
                    f->CharLength = chr != 0 ? chr : f->Length;
                else
                    f->CharLength = chr;
                // Cuts the five letters of CHECK and leaves the condition. A text of five
                // characters or fewer has no condition to keep.
                if (f->Check().size() > 5) f->SetCheck(Trim(f->Check().substr(5)));
                // A field source named RDB$ and a number was made by the server for a type written
                // in the column itself. Any other name is a domain the column was declared with.
                if (!StartsWith(fieldSource, "RDB$")) {
                    f->DomainName = fieldSource;
                    TDmnData* dmn = o->FindDomain(fieldSource);
                    if (!dmn) {
                        reportError("Domain: " + fieldSource + " not found for: " + tbl->Name + "(" + f->Name + ").");
                    } else if (!f->Default.empty() && f->Default == dmn->Definition->Default) {
                        f->Default.clear();
                    }
                    // Set after SetNumericType, which still needed the plain type code. The check
                    // is cleared because it is the domain's.
                    f->TypeCode = dtDomain;
                    f->SetCheck("");
                }
                if (HasIdentity && !r.Null("RDB$IDENTITY_TYPE")) {
                    f->SetIdentity(true);
                    // Type 0 is GENERATED ALWAYS, type 1 is BY DEFAULT. The start and increment
                    // come from the generator that serves the column.
                    f->SetIdentityAlways(ToInt(r.Trimmed("RDB$IDENTITY_TYPE")) == 0);
                    f->SetIdentityStart(ToInt(r.Trimmed("IDENTITY_START")));
                    f->SetIdentityIncrement(ToInt(r.Trimmed("IDENTITY_INCREMENT")));
                }
                if (!r.Null("RDB$DIMENSIONS")) readDimensions(f.get(), fieldSource);
                tbl->Fields.Add(std::move(f));
            }
        }
        logObject("---" + tbl->Name);
        poll();
    }
}

// -------------------------------------------------------------------- views

void TIBDBExtract::ReadViews() {
    // Reads the views with their columns and links each column to the table column or domain it
    // comes from, as far as the system tables tell.
    TCustomObjs* o = objs();
    TIBRowSet views;
    runOwn("select R.Rdb$Relation_Name, " + Short("R.Rdb$View_Source", "RDB$VIEW_SOURCE", 8000) + ", " +
               Short("R.Rdb$Description", "RDB$DESCRIPTION", 255) +
               " \r\n"
               "from Rdb$Relations R \r\n"
               "where (R.Rdb$System_Flag <> 1 or R.Rdb$System_Flag is Null) \r\n"
               "and not R.Rdb$View_BLR is null and R.Rdb$Flags = 1 \r\n" +
               ignoreIBE(" and R.Rdb$relation_name not like 'IBE$%' \r\n") + "Order by R.Rdb$Relation_Name ",
           views);
    if (views.Count() == 0) return;
    TIBRowSet cols;
    runOwn(
        "Select R.Rdb$Relation_Name, R.Rdb$Field_Name, R.Rdb$Field_Position, R.Rdb$Field_Source, "
        "R.Rdb$Description\r\n"
        "from Rdb$Relation_Fields R join Rdb$Relations V on V.Rdb$Relation_Name = R.Rdb$Relation_Name\r\n"
        "where V.Rdb$View_BLR is not null and (V.Rdb$System_Flag <> 1 or V.Rdb$System_Flag is Null)\r\n"
        "order by R.Rdb$Relation_Name, R.Rdb$Field_Position, R.Rdb$Field_Name",
        cols);
    auto byView = cols.Group("RDB$RELATION_NAME");
    // Table columns by their field source: where a view column comes from.
    TIBRowSet sources;
    // A view column taken directly from a table column shares its server-made field source, so the
    // same RDB$ name on both sides reveals the origin. The list is limited to sources that some
    // view uses.
    runOwn(
        "Select F.Rdb$Field_Source, F.Rdb$Relation_Name, F.Rdb$Field_Name\r\n"
        "from Rdb$Relation_Fields F join Rdb$Relations T on T.Rdb$Relation_Name = F.Rdb$Relation_Name\r\n"
        "where F.Rdb$Field_Source starting with 'RDB$' and T.Rdb$View_BLR is null\r\n"
        "and (T.Rdb$System_Flag <> 1 or T.Rdb$System_Flag is Null)\r\n"
        "and F.Rdb$Field_Source in (select VF.Rdb$Field_Source from Rdb$Relation_Fields VF\r\n"
        "join Rdb$Relations V on V.Rdb$Relation_Name = VF.Rdb$Relation_Name where V.Rdb$View_BLR is not null)",
        sources);
    auto bySource = sources.Group("RDB$FIELD_SOURCE");

    for (size_t i = 0; i < views.Count(); ++i) {
        TRow r(views, i);
        auto view = std::make_unique<TViwData>(o);
        view->Name = r.Trimmed("RDB$RELATION_NAME");
        view->Description = r.Raw("RDB$DESCRIPTION");
        view->Source = ToCRLF(r.Trimmed("RDB$VIEW_SOURCE"));
        // Completes a view text that ends after CHECK: a source ending in "with check" gets "WITH
        // CHECK OPTION" in place of its last 10 characters.
        if (view->Source.size() >= 10 && UpperCase(view->Source.substr(view->Source.size() - 10)) == "WITH CHECK")
            view->Source = view->Source.substr(0, view->Source.size() - 10) + "WITH CHECK OPTION";
        logObject("---" + view->Name);
        auto g = byView.find(view->Name);
        if (g != byView.end()) {
            for (size_t ci : g->second) {
                TRow c(cols, ci);
                auto f = std::make_unique<TFldData>(o);
                f->Name = c.Trimmed("RDB$FIELD_NAME");
                f->TableName = view->Name;
                f->Parent = view.get();
                f->Description = c.Raw("RDB$DESCRIPTION");
                view->Columns.Add(std::move(f));
                const std::string s = c.Trimmed("RDB$FIELD_SOURCE");
                if (s.find("RDB$") != std::string::npos) {
                    auto src = bySource.find(s);
                    if (src != bySource.end())
                        for (size_t si : src->second) {
                            TRow sr(sources, si);
                            // Takes the first table that the structure knows and stops there, so
                            // one view column gives at most one such link.
                            if (TTblData* tbl = o->FindTable(sr.Trimmed("RDB$RELATION_NAME"))) {
                                TDbObj::AddDependency(o, view.get(), tbl, -1, -1, sr.Trimmed("RDB$FIELD_NAME"));
                                break;
                            }
                        }
                } else if (TDmnData* dmn = o->FindDomain(s)) {
                    // A domain can serve columns of many tables, so it does not reveal the origin;
                    // the link goes to the domain itself.
                    TDbObj::AddDependency(o, view.get(), dmn);
                }
            }
        }
        const std::string name = view->Name;
        std::unique_ptr<TDbObj> p = std::move(view);
        o->Views.Add(name, p);
        poll();
    }
}

// --------------------------------------------------------------- generators

void TIBDBExtract::ReadGenerators() {
    // The query selects every column the server has, so the reader must not ask for one that older
    // servers lack; the two flags below see to that.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    // Firebird 3 flags the generators of identity columns 6: they are the
    // columns', not the schema's.
    runMain(
        "select * from rdb$generators \r\n"
        "where (Rdb$System_Flag = 0 or Rdb$System_Flag is Null) \r\n" +
            ignoreIBE(" and rdb$generator_name not like 'IBE$%' \r\n") + "order by rdb$generator_name ",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto g = std::make_unique<TGnrData>(o);
        g->Name = r.Trimmed("RDB$GENERATOR_NAME");
        if (HasGeneratorDescription) g->Description = r.Raw("RDB$DESCRIPTION");
        if (HasIdentity) {  // Firebird 3 brought both columns with identity columns
            // A null value gives an empty text, which ToInt turns into 0.
            g->InitialValue = ToInt(r.Trimmed("RDB$INITIAL_VALUE"));
            g->Increment = ToInt(r.Trimmed("RDB$GENERATOR_INCREMENT"));
        }
        const std::string name = g->Name;
        std::unique_ptr<TDbObj> p = std::move(g);
        o->Generators.Add(name, p);
        logObject("---" + name);
        poll();
    }
}

// --------------------------------------------------------------- procedures

// The type columns of a routine argument (procedure parameter or function
// argument) from its RDB$FIELDS row F, with its character set's name.
static std::string ArgumentTypeColumns(bool withPrecision) {
    // The aliases are the names that ReadArgumentType and its callers ask for, so they change
    // together. The text expects the definition under the alias F and ends without a comma. When
    // the precision column is left out, the caller must not read F_FLD_PRECISION.
    return std::string(
               "F.RDB$FIELD_TYPE F_FLD_TYPE, F.RDB$FIELD_LENGTH F_FLD_LENGTH, F.RDB$CHARACTER_LENGTH F_CHR_LENGTH,\r\n"
               "F.RDB$FIELD_SUB_TYPE F_FLD_SUB_TYPE, F.RDB$SEGMENT_LENGTH F_SEGMENT_LENGTH,\r\n") +
           (withPrecision ? "F.RDB$FIELD_PRECISION F_FLD_PRECISION,\r\n" : "") +
           "F.RDB$FIELD_SCALE F_FLD_SCALE,\r\n"
           "F.RDB$Character_Set_ID,\r\n"
           "(Select C2.Rdb$Character_Set_Name from Rdb$Character_Sets C2\r\n"
           "where C2.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID) Rdb$Character_Set_Name";
}

// Reads the type columns ArgumentTypeColumns selects (the numeric kind is the
// extractor's SetNumericType).
static void ReadArgumentType(TFldData& f, const TRow& a) {
    // Character set, precision and scale are left to the caller. SetNumericType has to come after
    // this, since it works on the type code set here.
    f.FieldType = static_cast<int16_t>(a.Int("F_FLD_TYPE"));
    f.TypeCode = TypeCodeFor(f, f.FieldType);
    f.Length = a.Int("F_FLD_LENGTH");
    f.CharLength = a.Int("F_CHR_LENGTH");
    f.SetSubType(a.Int("F_FLD_SUB_TYPE"));
    f.SetSegmentLength(a.Int("F_SEGMENT_LENGTH"));
}

// A parameter's domain, TYPE OF and NOT NULL (Firebird 2.1 and later). The
// type fields stay as read: a TYPE OF COLUMN parameter keeps its column's type.
static void ReadParamReference(TFldData& f, const TRow& a) {
    // Needs the columns with P_ in front in the query. It must run after SetCharSetInfo, because
    // it clears the character set for a domain. Three cases: a relation name means TYPE OF COLUMN,
    // a domain name means the domain or TYPE OF it, and a server-made source means a type written
    // out, where only NOT NULL is looked at.
    const std::string source = a.Trimmed("P_FIELD_SOURCE");
    const std::string relation = a.Trimmed("P_RELATION_NAME");
    // Mechanism 1 marks TYPE OF, which takes the type of the domain without its checks and
    // default.
    const bool typeOf = a.Int("P_MECHANISM") == 1;
    if (!relation.empty()) {
        f.SetTypeOfTable(relation);
        f.SetTypeOfColumn(a.Trimmed("P_FIELD_NAME"));
    } else if (!source.empty() && !StartsWith(source, "RDB$")) {
        f.TypeCode = dtDomain;
        f.DomainName = source;
        f.SetTypeOf(typeOf);
        // The domain brings its own character set, so the parameter must not state one as well.
        f.CharSet.clear();
        f.SetCharSetId(0);
    }
    // Only switches nulls off; a null or 0 flag leaves Nullable as it was.
    if (a.Int("P_NULL_FLAG") == 1) f.Nullable = false;
}

void TIBDBExtract::ReadProcedures() {
    // Reads the procedures outside packages, then the parameters of all of them in one query, and
    // hands these out by procedure name.
    TCustomObjs* o = objs();
    const std::string noPackage = HasPackages ? " and rdb$package_name is null \r\n" : "";
    TIBRowSet prcs;
    runOwn(
        " Select rdb$Procedure_Name, rdb$System_Flag, rdb$Description, \r\n"
        " " +
            Short("rdb$Procedure_Source", "RDB$PROCEDURE_SOURCE", 8000) + ", rdb$Procedure_BLR" +
            (HasPackages ? ", rdb$Engine_Name, rdb$Entrypoint" : "") + sqlSecurityColumn("") +
            " \r\n"
            " from rdb$procedures \r\n"
            " where (Rdb$System_Flag <> 1 or Rdb$System_Flag is Null) \r\n" +
            noPackage + ignoreIBE(" and rdb$procedure_name not like 'IBE$%' \r\n") + " order by rdb$procedure_name ",
        prcs);
    if (prcs.Count() == 0) return;
    TIBRowSet params;
    // Which columns are asked for depends on the server. Where parameters have no default column,
    // the default is taken from the field definition behind them.
    runOwn(
        std::string("select P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NAME,\r\n"
                    "P.RDB$PARAMETER_TYPE,\r\n"
                    "P.RDB$PARAMETER_NUMBER,\r\n" +
                    Short("P.RDB$DESCRIPTION", "RDB$DESCRIPTION", 255) + ",\r\n") +
            (HasParamDefault ? Short("P.RDB$DEFAULT_SOURCE", "P_DEFAULT_SOURCE", 255) +
                                   ",\r\nP.RDB$FIELD_SOURCE P_FIELD_SOURCE, P.RDB$PARAMETER_MECHANISM P_MECHANISM,\r\n"
                                   "P.RDB$NULL_FLAG P_NULL_FLAG, P.RDB$RELATION_NAME P_RELATION_NAME,\r\n"
                                   "P.RDB$FIELD_NAME P_FIELD_NAME,\r\n"
                             : "") +
            ArgumentTypeColumns(HasFieldPrecision) +
            ",\r\n"
            "F.RDB$Collation_ID, " +
            Short("F.RDB$DEFAULT_SOURCE", "RDB$DEFAULT_SOURCE", 255) +
            ",\r\n"
            "(Select C1.Rdb$Collation_Name from Rdb$Collations C1\r\n"
            "where C1.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID\r\n"
            "and C1.Rdb$Collation_ID=F.Rdb$Collation_ID) Rdb$Collation_Name\r\n"
            "from rdb$procedure_parameters P, rdb$fields F\r\n"
            "where F.rdb$field_name=P.rdb$field_source\r\n" +
            (HasPackages ? "and P.rdb$package_name is null\r\n" : "") +
            "Order by P.rdb$procedure_name, P.rdb$parameter_type, P.rdb$parameter_number",
        params);
    auto byProcedure = params.Group("RDB$PROCEDURE_NAME");

    for (size_t i = 0; i < prcs.Count(); ++i) {
        TRow r(prcs, i);
        auto prc = std::make_unique<TPrcData>(o);
        prc->Name = r.Trimmed("RDB$PROCEDURE_NAME");
        prc->SqlSecurity = SqlSecurityOf(r, hasSqlSecurity());
        prc->Description = r.Raw("RDB$DESCRIPTION");
        prc->Source = Trim(ToCRLF(r.Raw("RDB$PROCEDURE_SOURCE")));
        // A procedure with an engine name has its code in an external module, so its source is put
        // together from entry point, engine and stored text. Without packages the engine column is
        // not in the query, hence the order of the test.
        if (HasPackages && !r.Null("RDB$ENGINE_NAME"))
            prc->Source =
                ExternalRoutineText(r.Trimmed("RDB$ENTRYPOINT"), r.Trimmed("RDB$ENGINE_NAME"), prc->Source.str());
        auto g = byProcedure.find(prc->Name);
        if (g != byProcedure.end()) {
            for (size_t pi : g->second) {
                TRow a(params, pi);
                auto f = std::make_unique<TFldData>(o);
                f->Name = a.Trimmed("RDB$PARAMETER_NAME");
                f->TableName = prc->Name;
                f->Parent = prc.get();
                f->Description = a.Raw("RDB$DESCRIPTION");
                ReadArgumentType(*f, a);
                const bool pNull = !HasFieldPrecision || a.Null("F_FLD_PRECISION");
                SetNumericType(f.get(), a.Int("F_FLD_SUB_TYPE"), pNull, pNull ? 0 : a.Int("F_FLD_PRECISION"),
                               a.Int("F_FLD_SCALE"), false);
                // Firebird keeps a parameter's default on the parameter.
                // (a domain's default is the domain's, not the parameter's).
                if (HasParamDefault)
                    f->Default = a.Null("P_DEFAULT_SOURCE") ? std::string() : CleanDefault(a.Raw("P_DEFAULT_SOURCE"));
                else
                    f->Default = CleanDefault(a.Raw("RDB$DEFAULT_SOURCE"));
                // A parameter's own COLLATE is kept on its field source; one
                // typed by a domain or a column has the collation of that.
                f->SetCharSetInfo(a.Int("RDB$CHARACTER_SET_ID"), a.Trimmed("RDB$CHARACTER_SET_NAME"),
                                  a.Trimmed("RDB$COLLATION_NAME"), a.Int("RDB$COLLATION_ID"));
                // The columns this call reads are only selected under the same flag.
                if (HasParamDefault) ReadParamReference(*f, a);
                // The collation set above is withdrawn where it is not the parameter's own: for a
                // domain, for TYPE OF COLUMN, and on servers that keep no field source per
                // parameter in the query.
                if (!HasParamDefault || !f->DomainName.empty() || !f->TypeOfColumn().empty()) {
                    f->SetCollation("");
                    f->SetCollationId(0);
                }
                // Type 0 is an input parameter. The rows are sorted by type and number, so both
                // lists come out in declared order.
                if (a.Int("RDB$PARAMETER_TYPE") == 0)
                    prc->InputParams.Add(std::move(f));
                else
                    prc->OutputParams.Add(std::move(f));
            }
        }
        logObject("---" + prc->Name);
        std::unique_ptr<TDbObj> p = std::move(prc);
        const std::string key = p->GetKey();
        o->Procedures.Add(key, p);
        poll();
    }
}

// Firebird 3 functions outside packages: PSQL bodies and external engines'
// routines; their arguments' types come through RDB$FIELD_SOURCE, the return
// is argument 0.
void TIBDBExtract::ReadStoredFunctions() {
    // Stored functions use the same class as external ones; Form tells them apart, and ParseBodies
    // relies on it to parse only those written in PSQL.
    TCustomObjs* o = objs();
    TIBRowSet fns;
    runOwn(" select rdb$Function_Name, rdb$Description, rdb$Engine_Name, rdb$Entrypoint, rdb$Deterministic_Flag,\r\n " +
               Short("rdb$Function_Source", "RDB$FUNCTION_SOURCE", 8000) + sqlSecurityColumn("") +
               "\r\n from rdb$functions\r\n"
               " where (rdb$System_Flag <> 1 or rdb$System_Flag is null) and rdb$package_name is null\r\n"
               " and (rdb$legacy_flag = 0 or rdb$legacy_flag is null)\r\n"
               " order by rdb$function_name ",
           fns);
    if (fns.Count() == 0) return;
    TIBRowSet args;
    // The join with the functions repeats the conditions of the first query, so that arguments of
    // legacy and packaged functions stay out.
    runOwn("select A.RDB$FUNCTION_NAME, A.RDB$ARGUMENT_NAME, A.RDB$ARGUMENT_POSITION,\r\n" +
               Short("A.RDB$DESCRIPTION", "RDB$DESCRIPTION", 255) + ",\r\n" +
               Short("A.RDB$DEFAULT_SOURCE", "P_DEFAULT_SOURCE", 255) +
               ",\r\nA.RDB$FIELD_SOURCE P_FIELD_SOURCE, A.RDB$ARGUMENT_MECHANISM P_MECHANISM,\r\n"
               "A.RDB$NULL_FLAG P_NULL_FLAG, A.RDB$RELATION_NAME P_RELATION_NAME, A.RDB$FIELD_NAME P_FIELD_NAME,\r\n" +
               ArgumentTypeColumns(true) +
               ",\r\nF.RDB$Collation_ID, (Select C1.Rdb$Collation_Name from Rdb$Collations C1\r\n"
               "where C1.Rdb$Character_Set_ID=F.Rdb$Character_Set_ID\r\n"
               "and C1.Rdb$Collation_ID=F.Rdb$Collation_ID) Rdb$Collation_Name"
               "\r\nfrom rdb$function_arguments A join rdb$fields F on F.rdb$field_name = A.rdb$field_source\r\n"
               "join rdb$functions N on N.rdb$function_name = A.rdb$function_name and N.rdb$package_name is null\r\n"
               "where A.rdb$package_name is null and (N.rdb$legacy_flag = 0 or N.rdb$legacy_flag is null)\r\n"
               "order by A.rdb$function_name, A.rdb$argument_position",
           args);
    auto byFunction = args.Group("RDB$FUNCTION_NAME");
    for (size_t i = 0; i < fns.Count(); ++i) {
        TRow r(fns, i);
        auto fn = std::make_unique<TUdfData>(o);
        fn->Name = r.Trimmed("RDB$FUNCTION_NAME");
        fn->Description = r.Raw("RDB$DESCRIPTION");
        fn->Deterministic = r.Int("RDB$DETERMINISTIC_FLAG") == 1;
        fn->SqlSecurity = SqlSecurityOf(r, hasSqlSecurity());
        // A function without an engine name has a PSQL body. One with a name lives in an external
        // engine; its text is kept as stored, without trimming or changed line breaks.
        if (r.Null("RDB$ENGINE_NAME")) {
            fn->Form = TUdfForm::Psql;
            fn->Source = Trim(ToCRLF(r.Raw("RDB$FUNCTION_SOURCE")));
        } else {
            fn->Form = TUdfForm::Engine;
            fn->EngineName = r.Trimmed("RDB$ENGINE_NAME");
            fn->EntryPoint = r.Trimmed("RDB$ENTRYPOINT");
            fn->Source = r.Null("RDB$FUNCTION_SOURCE") ? std::string() : r.Raw("RDB$FUNCTION_SOURCE");
        }
        // Set before the arguments are looked at, so the return value has its owner even if no
        // argument row is found.
        fn->Returns->Parent = fn.get();
        fn->Returns->TableName = fn->Name;
        auto g = byFunction.find(fn->Name);
        if (g != byFunction.end()) {
            for (size_t ai : g->second) {
                TRow a(args, ai);
                const bool ret = a.Int("RDB$ARGUMENT_POSITION") == 0;
                // For the return value nothing is allocated: f then points to the object the
                // function already has and owned stays null. For the other arguments f points into
                // owned, which is moved to the list at the end of the loop, so f must not be used
                // after that.
                auto owned = ret ? std::unique_ptr<TFldData>() : std::make_unique<TFldData>(o);
                TFldData* f = ret ? fn->Returns.get() : owned.get();
                f->Name = ret ? std::string() : a.Trimmed("RDB$ARGUMENT_NAME");
                f->TableName = fn->Name;
                f->Parent = fn.get();
                f->Description = ret ? std::string() : a.Raw("RDB$DESCRIPTION");
                ReadArgumentType(*f, a);
                const bool pNull = a.Null("F_FLD_PRECISION");
                SetNumericType(f, a.Int("F_FLD_SUB_TYPE"), pNull, pNull ? 0 : a.Int("F_FLD_PRECISION"),
                               a.Int("F_FLD_SCALE"), false);
                f->Default = a.Null("P_DEFAULT_SOURCE") ? std::string() : CleanDefault(a.Raw("P_DEFAULT_SOURCE"));
                // An argument's own COLLATE is kept on its field source.
                f->SetCharSetInfo(a.Int("RDB$CHARACTER_SET_ID"), a.Trimmed("RDB$CHARACTER_SET_NAME"),
                                  a.Trimmed("RDB$COLLATION_NAME"), a.Int("RDB$COLLATION_ID"));
                ReadParamReference(*f, a);
                if (!f->DomainName.empty() || !f->TypeOfColumn().empty()) {
                    f->SetCollation("");
                    f->SetCollationId(0);
                }
                if (owned) {
                    // The number of parameters so far, so they count 0, 1, 2; it must be taken
                    // before the parameter is added.
                    owned->SeqNo = fn->Params.Count();
                    fn->Params.Add(std::move(owned));
                }
            }
        }
        logObject("---" + fn->Name);
        std::unique_ptr<TDbObj> p = std::move(fn);
        const std::string key = p->GetKey();
        o->Functions.Add(key, p);
        poll();
    }
}

// ----------------------------------------------------------------- triggers

void TIBDBExtract::ReadTriggers() {
    // Reads triggers of user tables and views, and those without a relation: database and DDL
    // triggers.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    // The left join keeps triggers that have no relation; their types start at 8192. Triggers
    // behind check constraints are left out because ReadChecks turns them into constraints, and so
    // are those without source that the server made for a view's WITH CHECK OPTION.
    runMain(
        " select T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, " +
            Short("T.RDB$TRIGGER_SOURCE", "RDB$TRIGGER_SOURCE", 8000) + ", " +
            Short("T.RDB$DESCRIPTION", "RDB$DESCRIPTION", 255) +
            ",\r\n"
            " T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_BLR, T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_INACTIVE,\r\n"
            " T.RDB$SYSTEM_FLAG" +
            (HasPackages ? ", T.RDB$ENGINE_NAME, T.RDB$ENTRYPOINT" : "") + sqlSecurityColumn("T") +
            " \r\n"
            " from rdb$triggers T \r\n"
            " left join rdb$relations R on R.rdb$relation_name = T.rdb$relation_name\r\n"
            " where ((R.rdb$relation_name is not null and (R.rdb$system_flag <> 1 or R.rdb$system_flag is Null))\r\n"
            // database triggers (ON CONNECT ... ON TRANSACTION ROLLBACK) and DDL triggers
            "   or (T.rdb$relation_name is null and T.rdb$trigger_type >= 8192\r\n"
            "       and (T.rdb$system_flag = 0 or T.rdb$system_flag is null))) \r\n"
            " and NOT EXISTS (SELECT * FROM RDB$CHECK_CONSTRAINTS CHK WHERE \r\n"
            " T.RDB$TRIGGER_NAME = CHK.RDB$TRIGGER_NAME) \r\n"
            " and not (R.rdb$view_blr is not null\r\n"
            " and T.rdb$trigger_name like 'CHECK_%' \r\n"
            " and T.rdb$trigger_source is null)\r\n" +
            ignoreIBE(" and T.rdb$trigger_name not like 'IBE$%' \r\n") + " order by T.rdb$trigger_name ",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto trg = std::make_unique<TTrgData>(o);
        trg->Name = r.Trimmed("RDB$TRIGGER_NAME");
        trg->SetRelationName(r.Trimmed("RDB$RELATION_NAME"));
        trg->Position = r.Int("RDB$TRIGGER_SEQUENCE");
        trg->Source = ToCRLF(r.Trimmed("RDB$TRIGGER_SOURCE"));
        if (HasPackages && !r.Null("RDB$ENGINE_NAME"))
            trg->Source =
                ExternalRoutineText(r.Trimmed("RDB$ENTRYPOINT"), r.Trimmed("RDB$ENGINE_NAME"), trg->Source.str());
        // Copied after an external trigger's text has been put together, so both fields start out
        // equal.
        trg->OriginalSource = trg->Source;
        trg->Active = r.Int("RDB$TRIGGER_INACTIVE") == 0;
        trg->Description = r.Raw("RDB$DESCRIPTION");
        // Read as 64 bits: the type of a DDL trigger is a set of event bits that goes beyond 32.
        trg->TriggerType = r.Int64("RDB$TRIGGER_TYPE");
        trg->SqlSecurity = SqlSecurityOf(r, hasSqlSecurity());
        // The simple types run in pairs: odd numbers fire before (Moment 1), even ones after
        // (Moment 2). Events has one bit for each action: 2 for insert, 4 for update, 8 for
        // delete. Type 4, AFTER UPDATE, thus gives Moment 2 and Events 4.
        switch (trg->TriggerType) {
            case 1:
                trg->Moment = 1;
                trg->Events = 2;
                break;
            case 2:
                trg->Moment = 2;
                trg->Events = 2;
                break;
            case 3:
                trg->Moment = 1;
                trg->Events = 4;
                break;
            case 4:
                trg->Moment = 2;
                trg->Events = 4;
                break;
            case 5:
                trg->Moment = 1;
                trg->Events = 8;
                break;
            case 6:
                trg->Moment = 2;
                trg->Events = 8;
                break;
            // Triggers for several events, such as type 17 for BEFORE INSERT OR UPDATE, as well as
            // database and DDL triggers leave Moment and Events at their initial values;
            // TriggerType alone describes them.
            default: break;
        }
        const std::string name = trg->Name;
        std::unique_ptr<TDbObj> p = std::move(trg);
        o->Triggers.Add(name, p);
        logObject("---" + name);
        poll();
    }
}

// ------------------------------------------------------------------ indices

void TIBDBExtract::ReadIndices() {
    // Reads the indices that were created as such. Those that carry a constraint are excluded here
    // and reach the structure as part of their key.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    runOwn(
        "Select I.* from RDB$Indices I \r\n"
        "where Not Exists \r\n"
        "(select RC.Rdb$Constraint_Name from Rdb$Relation_Constraints RC \r\n"
        "where RC.Rdb$Index_Name=I.Rdb$Index_Name) \r\n"
        "and I.rdb$index_name not like 'RDB$%' \r\n" +
            ignoreIBE(" and I.rdb$index_name not like 'IBE$%' \r\n") + "Order By I.rdb$index_name ",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto idx = std::make_unique<TIdxData>(o);
        idx->Name = r.Trimmed("RDB$INDEX_NAME");
        idx->Unique = r.Int("RDB$UNIQUE_FLAG") != 0;
        idx->TableName = r.Trimmed("RDB$RELATION_NAME");
        idx->Description = r.Raw("RDB$DESCRIPTION");
        idx->Active = r.Int("RDB$INDEX_INACTIVE") == 0;
        // Type 1 is descending; ascending indices have 0 or null.
        idx->Descending = r.Int("RDB$INDEX_TYPE") == 1;
        // Filled for an index on an expression, empty for one on columns. ParseBodies uses this to
        // tell which indices have something to parse.
        idx->Source = ToCRLF(r.Trimmed("RDB$EXPRESSION_SOURCE"));
        const int32_t count = r.Int("RDB$SEGMENT_COUNT");
        const std::string name = idx->Name;
        std::unique_ptr<TDbObj> p = std::move(idx);
        // The columns are added through the returned pointer, since idx has been moved away. It is
        // tested because an index that the list did not take has no object to fill.
        TIdxData* added = o->Indices.Add(name, p);
        if (added && count > 0)
            for (const auto& s : segments(name)) added->Columns.push_back(s);
        logObject("---" + name);
        poll();
    }
}

// --------------------------------------------------------------- exceptions

void TIBDBExtract::ReadExceptions() {
    TCustomObjs* o = objs();
    // The messages are read under the character set NONE, which means the server passes their
    // bytes on without conversion. If the database has no character set or uses NONE, there is
    // nothing to switch.
    const std::string dbCharSet = o->IBServerOptions.DBCharSet();
    const bool switchCharSet = !dbCharSet.empty() && dbCharSet != "NONE";
    if (switchCharSet) connection_->SetCharSet("NONE");
    TIBRowSet rows;
    runMain(
        "select * from rdb$exceptions\r\n"
        "where (rdb$system_flag = 0 or rdb$system_flag is null)\r\n"
        "order by rdb$exception_name",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto exc = std::make_unique<TExcData>(o);
        exc->Name = r.Trimmed("RDB$EXCEPTION_NAME");
        exc->Message = r.Raw("RDB$MESSAGE");
        exc->Description = r.Raw("RDB$DESCRIPTION");
        logObject("---" + exc->Name);
        o->AddObject(std::move(exc));
        poll();
    }
    // Set back for the readers that follow.
    if (switchCharSet) connection_->SetCharSet(dbCharSet);
}

// -------------------------------------------------------------- constraints

namespace {

// Firebird 3 declares constraints on its own system tables: only those of
// user relations are read.
std::string UserRelation(const std::string& column) {
    // A fragment that begins with "and", to be put behind a condition. column is the SQL name,
    // with its alias, of the relation to test.
    return " and not exists (select * from rdb$relations SR where SR.rdb$relation_name = " + column +
           " and SR.rdb$system_flag = 1) \r\n";
}
// For the queries that select from the relation constraints under the alias C. Checks find their
// relation through the trigger and build their own fragment.
const std::string kUserRelation = UserRelation("C.rdb$relation_name");

// A name the server generated moves to SystemName.
void SetConstraintName(TCtrData* ctr, const std::string& name) {
    // A constraint declared without a name is called INTEG_ and a number by the server. INTEG_12
    // ends up with an empty Name and the SystemName INTEG_12, so it can be told from one the
    // schema names.
    if (StartsWith(name, "INTEG_")) {
        ctr->SetSystemName(name);
        ctr->Name.clear();
    } else {
        ctr->Name = name;
    }
}

}  // namespace

// Records the index of a key only where a script would have to state it. Names with RDB$ are the
// server's choice and are passed over. A key UQ_A with an ascending index UQ_A records nothing, as
// that is what the server does unasked; with a descending one, or an index of another name, both
// name and direction are kept. SetConstraintName must have run before, because the names are
// compared.
void TIBDBExtract::indexRule(TCtrData* ctr, const std::string& indexName, int32_t indexType) {
    if (StartsWith(indexName, "RDB$")) return;
    if (indexName != ctr->Name) {
        ctr->SetIndexName(indexName);
        ctr->SetIndexDescending(indexType != 0);
    } else if (indexType != 0) {
        ctr->SetIndexName(indexName);
        ctr->SetIndexDescending(true);
    }
}

void TIBDBExtract::ReadUniques() {
    // Reads the unique constraints; the columns come from the index that carries each one.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    // The left join keeps a constraint whose index row is not found; its index type then reads as
    // 0, ascending.
    runOwn(
        "Select C.Rdb$Constraint_Name, C.Rdb$Relation_Name, C.Rdb$Index_Name, \r\n"
        "I.Rdb$Index_Type \r\n"
        "from Rdb$Relation_Constraints C \r\n"
        "left Join rdb$indices I on I.Rdb$Index_Name = C.Rdb$Index_Name \r\n"
        "where C.Rdb$Constraint_Type = 'UNIQUE' \r\n" +
            kUserRelation + ignoreIBE(" and C.rdb$constraint_name not like 'IBE$%' \r\n") +
            "order by C.Rdb$Constraint_Name",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto ctr = std::make_unique<TCtrData>(o);
        ctr->SetConstraintType(ctUnique);
        SetConstraintName(ctr.get(), r.Trimmed("RDB$CONSTRAINT_NAME"));
        ctr->TableName = r.Trimmed("RDB$RELATION_NAME");
        const std::string index = r.Trimmed("RDB$INDEX_NAME");
        indexRule(ctr.get(), index, r.Int("RDB$INDEX_TYPE"));
        for (const auto& s : segments(index)) ctr->Columns.push_back(s);
        // The statement is composed only if the full log is wanted, and before the constraint is
        // moved into the structure.
        if (ShowFullLog) log(ctr->GetCreateSQL());
        o->AddObject(std::move(ctr));
        poll();
    }
}

void TIBDBExtract::ReadPrimaryKeys() {
    // Reads the primary keys. In contrast to unique constraints they are also linked here to their
    // table and its columns.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    runMain(
        "Select C.*, I.Rdb$Index_Type\r\n"
        "from Rdb$Relation_Constraints C\r\n"
        "Left Join Rdb$Indices I on I.RDB$Index_Name = C.Rdb$Index_Name\r\n"
        "where C.Rdb$Constraint_Type='PRIMARY KEY'\r\n" +
            kUserRelation + ignoreIBE(" and C.rdb$constraint_name not like 'IBE$%' \r\n") +
            "Order by C.rdb$relation_name",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto ctr = std::make_unique<TCtrData>(o);
        ctr->SetConstraintType(ctPrimaryKey);
        ctr->TableName = r.Trimmed("RDB$RELATION_NAME");
        TTblData* tbl = o->FindTable(ctr->TableName);
        TDbObj::AddDependency(o, ctr.get(), tbl);
        const std::string index = r.Trimmed("RDB$INDEX_NAME");
        // The columns are entered in index order, which is the order they have in the key, each
        // with a link of its own to the table's column.
        for (const auto& s : segments(index)) {
            ctr->Columns.push_back(s);
            TDbObj::AddDependency(o, ctr.get(), tbl, -1, -1, s);
        }
        SetConstraintName(ctr.get(), r.Trimmed("RDB$CONSTRAINT_NAME"));
        indexRule(ctr.get(), index, r.Int("RDB$INDEX_TYPE"));
        // Composed before the move, as ctr is empty afterwards; it is logged once the key is in
        // the structure.
        const std::string text = ShowFullLog ? "---" + ctr->GetCreateSQL() : std::string();
        o->AddObject(std::move(ctr));
        logObject(text);
        poll();
    }
}

void TIBDBExtract::ReadForeignKeys() {
    // Reads the foreign keys with both sides of the reference. Tables are looked up by name, so
    // ReadTables has to have run before.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    // I1 is the index of the foreign key itself. Its Rdb$foreign_key names the index of the
    // referenced key, which is I2 and leads to the other table. The rule columns are asked for
    // only where the server has them.
    runOwn(std::string("Select C.rdb$constraint_name, C.rdb$constraint_type, C.rdb$relation_name FK_RELATION_NAME, "
                       "C.rdb$index_name FK_INDEX_NAME, ") +
               (HasUpdateRule ? "R.rdb$UPDATE_RULE, " : "") + (HasDeleteRule ? "R.rdb$DELETE_RULE, " : "") +
               "I2.rdb$relation_name PK_RELATION_NAME, " + "I2.RDB$Index_Name PK_INDEX_NAME, " +
               "I1.RDB$Index_Type FK_INDEX_TYPE, " + "I2.RDB$Index_Type PK_INDEX_TYPE " +
               "from Rdb$Relation_Constraints C, rdb$ref_constraints R, " + "rdb$indices I1, rdb$indices I2 " +
               "where C.Rdb$Constraint_Type='FOREIGN KEY' " + kUserRelation +
               "and I1.Rdb$index_name = C.Rdb$index_name " + "and I2.Rdb$index_name=I1.Rdb$foreign_key " +
               "and R.rdb$constraint_name=C.rdb$constraint_name " +
               ignoreIBE(" and C.rdb$constraint_name not like 'IBE$%' ") +
               "Order by C.rdb$relation_name, C.rdb$constraint_name ",
           rows);
    // Other texts, RESTRICT and NO ACTION among them, leave the action the constraint was created
    // with.
    auto rule = [](const std::string& text, uint8_t initial) -> uint8_t {
        if (text == "CASCADE") return faCascade;
        if (text == "SET DEFAULT") return faSetDefault;
        if (text == "SET NULL") return faSetNull;
        return initial;
    };
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto ctr = std::make_unique<TCtrData>(o);
        ctr->SetConstraintType(ctForeignKey);
        ctr->TableName = r.Trimmed("FK_RELATION_NAME");
        TTblData* tbl = o->FindTable(ctr->TableName);
        TDbObj::AddDependency(o, ctr.get(), tbl);
        ctr->RefTable = r.Trimmed("PK_RELATION_NAME");
        TTblData* ref = o->FindTable(ctr->RefTable);
        TDbObj::AddDependency(o, ctr.get(), ref);
        SetConstraintName(ctr.get(), r.Trimmed("RDB$CONSTRAINT_NAME"));
        const std::string index = r.Trimmed("FK_INDEX_NAME");
        indexRule(ctr.get(), index, r.Int("FK_INDEX_TYPE"));
        for (const auto& s : segments(index)) {
            ctr->Columns.push_back(s);
            TDbObj::AddDependency(o, ctr.get(), tbl, -1, -1, s);
        }
        // Both lists follow the field position of their index, so the column at one place in
        // Columns refers to the one at the same place in RefColumns.
        for (const auto& s : segments(r.Trimmed("PK_INDEX_NAME"))) {
            ctr->RefColumns.push_back(s);
            TDbObj::AddDependency(o, ctr.get(), ref, -1, -1, s);
        }
        if (HasUpdateRule) ctr->OnUpdate = rule(r.Trimmed("RDB$UPDATE_RULE"), ctr->OnUpdate);
        if (HasDeleteRule) ctr->OnDelete = rule(r.Trimmed("RDB$DELETE_RULE"), ctr->OnDelete);
        const std::string text = ShowFullLog ? "---" + ctr->GetCreateSQL() : std::string();
        o->AddObject(std::move(ctr));
        logObject(text);
        poll();
    }
}

void TIBDBExtract::ReadChecks() {
    // The server carries out a check constraint with triggers, one before insert and one before
    // update, both with the same source. Type 1 picks the one before insert; without it a
    // constraint would be read twice.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    runMain("select C.Rdb$Constraint_Name, C.Rdb$Trigger_Name, \r\n" +
                Short("T.Rdb$Trigger_Source", "RDB$TRIGGER_SOURCE", 255) +
                ", T.Rdb$Relation_Name \r\n"
                "from Rdb$Check_Constraints C, \r\n"
                "Rdb$Triggers T \r\n"
                "where T.Rdb$Trigger_Name=C.Rdb$Trigger_Name \r\n"
                "and T.Rdb$Trigger_Type=1 \r\n" +
                UserRelation("T.rdb$relation_name") + ignoreIBE(" and C.rdb$constraint_name not like 'IBE$%' \r\n") +
                "Order by C.Rdb$Constraint_Name ",
            rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto ctr = std::make_unique<TCtrData>(o);
        ctr->SetConstraintType(ctCheck);
        ctr->TableName = r.Trimmed("RDB$RELATION_NAME");
        std::string src = r.Trimmed("RDB$TRIGGER_SOURCE");
        // The source begins with the word CHECK, whose five letters are cut: "CHECK (A > 0)"
        // leaves "(A > 0)". The minimum covers a source shorter than that, an empty one included.
        src.erase(0, std::min<size_t>(5, src.size()));
        ctr->Source = Trim(ToCRLF(src));
        SetConstraintName(ctr.get(), r.Trimmed("RDB$CONSTRAINT_NAME"));
        if (ShowFullLog) log(ctr->GetCreateSQL());
        o->AddObject(std::move(ctr));
        poll();
    }
}

// -------------------------------------------------------------------- roles

void TIBDBExtract::ReadRoles() {
    // Servers without the roles table have nothing to read, and the query would fail there.
    if (!HasRoles) return;
    TCustomObjs* o = objs();
    TIBRowSet rows;
    // The description and the system flag came to this table later than the roles themselves, so
    // both are used only under their flags.
    runMain(std::string("Select R.* from RDB$Roles R\r\n") +
                (HasRoleSystemFlag ? "where (Rdb$System_Flag <> 1 or Rdb$System_Flag is Null)\r\n" : "") +
                "Order By R.Rdb$Role_Name",
            rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto rol = std::make_unique<TRolData>(o);
        rol->Name = r.Trimmed("RDB$ROLE_NAME");
        // The owner is whoever created the role, not part of the schema a
        // script states: left out, so that both readings give one text.
        if (HasRoleDescription) rol->Description = r.Raw("RDB$DESCRIPTION");
        // Firebird 4: the system privileges, a bit string of 8 bytes, lowest first
        if (hasSqlSecurity() && !r.Null("RDB$SYSTEM_PRIVILEGES")) {
            const std::string& bits = r.Raw("RDB$SYSTEM_PRIVILEGES");
            // Byte b supplies the bits from 8 * b upwards: the bytes 1 and 2 give 1 + 2 * 256 =
            // 513. The cast to unsigned char matters, since a negative char would set all the
            // higher bits. Bytes beyond the eighth would not fit and are ignored.
            for (size_t b = 0; b < bits.size() && b < 8; ++b)
                rol->SystemPrivileges |= uint64_t{static_cast<unsigned char>(bits[b])} << (8 * b);
        }
        const std::string name = rol->Name;
        std::unique_ptr<TDbObj> p = std::move(rol);
        o->Roles.Add(name, p);
        logObject("--- " + name);
        poll();
    }
}

// ------------------------------------------------------------------- grants

// The union members of the rights only Firebird 3 grants: USAGE on
// generators and exceptions, EXECUTE on functions and packages (given to
// others than the owner), and the DDL privileges on the "SQL$..." classes
// (object types 20 to 32; Firebird 4 numbers them one higher, ddlShift 1).
std::string TIBDBExtract::Fb3GrantMembers(const std::string& head, const std::string& ibe, int ddlShift) {
    // Describes one kind of object: the table that lists it, the column with its name, the object
    // type and the privilege letter its grants carry, and an extra condition.
    struct TOwned {
        const char* table;
        const char* nameColumn;
        int type;
        const char* privilege;
        const char* extra;
    };
    // The packaged functions are left out by the extra condition, because rights are given on
    // their package as a whole.
    static const TOwned owned[] = {
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", 14, "G", ""},
        {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", 7, "G", ""},
        {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", 15, "X", "  OBJ.RDB$PACKAGE_NAME IS NULL AND \r\n"},
        {"RDB$PACKAGES", "RDB$PACKAGE_NAME", 18, "X", ""},
    };
    std::string sql;
    // Each member begins with UNION and the common column list, so the result has to be appended
    // to a complete select with the same columns. Rights of the owner are skipped, as the owner
    // holds them without a grant.
    for (const TOwned& t : owned)
        sql += " UNION\r\n" + head + " FROM RDB$USER_PRIVILEGES PRV, " + t.table +
               " OBJ\r\n"
               " WHERE\r\n"
               "  PRV.RDB$OBJECT_TYPE = " +
               std::to_string(t.type) + " AND \r\n  PRV.RDB$RELATION_NAME = OBJ." + t.nameColumn +
               " AND \r\n  PRV.RDB$PRIVILEGE = '" + t.privilege + "' AND \r\n" + t.extra +
               "  (OBJ.RDB$SYSTEM_FLAG = 0 OR OBJ.RDB$SYSTEM_FLAG IS NULL) AND \r\n"
               "  OBJ.RDB$OWNER_NAME <> PRV.RDB$USER \r\n" +
               ibe;
    // The DDL privileges are filed on names beginning with SQL$, with the letters C, L and O for
    // create, alter and drop. The object types are 20 to 32 without the shift and 21 to 33 with a
    // shift of 1.
    sql += " UNION\r\n" + head +
           " FROM RDB$USER_PRIVILEGES PRV\r\n"
           " WHERE\r\n"
           "  PRV.RDB$OBJECT_TYPE BETWEEN " +
           std::to_string(20 + ddlShift) + " AND " + std::to_string(32 + ddlShift) +
           " AND \r\n"
           "  PRV.RDB$RELATION_NAME STARTING WITH 'SQL$' AND \r\n"
           "  PRV.RDB$PRIVILEGE IN ('C', 'L', 'O') \r\n";
    return sql;
}

void TIBDBExtract::ReadGrants() {
    // Reads the rights in a single union and folds neighbouring rows into grants. Views must have
    // been read before, as the object type of a view is found by looking its name up.
    TCustomObjs* o = objs();
    const std::string head =
        " SELECT PRV.RDB$USER, PRV.RDB$GRANTOR, PRV.RDB$PRIVILEGE,\r\n"
        " PRV.RDB$GRANT_OPTION, PRV.RDB$RELATION_NAME, PRV.RDB$FIELD_NAME,\r\n"
        " PRV.RDB$USER_TYPE, PRV.RDB$OBJECT_TYPE, Cast(0 as integer) SRT\r\n";
    const std::string ibe = ignoreIBE(" and PRV.RDB$RELATION_NAME not like 'IBE$%' \r\n");
    // Firebird 4 files grants of its own: rights of the system privileges
    // (grantee type 20) and memberships of its system roles (RDB$ADMIN to
    // the owner), every one without a grantor. None is the schema's.
    const bool serverGrants = o->IBServerOptions.DatabaseOptions.ODSMajorVersion >= 13;
    // Firebird 4 put its system privileges at object type 20: the DDL
    // classes moved one up, and are read back to the numbers of the model.
    const int ddlShift = serverGrants ? 1 : 0;
    // With a shift of 1 the stored types 21 to 33 become 20 to 32, while 20 itself stays as it is.
    // With a shift of 0 the stored number is returned unchanged.
    auto objectTypeOf = [ddlShift](int32_t stored) {
        return ddlShift && stored >= 20 + ddlShift && stored <= 32 + ddlShift ? stored - ddlShift : stored;
    };
    TIBRowSet rows;
    // The members are, in this order: role memberships, rights on user relations, rights on system
    // relations, rights on procedures and, from Firebird 3 on, those of Fb3GrantMembers. They
    // share the column list in head. The final order is by position: the constant column, then
    // user, field name and grant option. The loop below compares a row only with the grant it is
    // building, so this order decides which rows can fold.
    runMain(std::string(serverGrants ? " SELECT * FROM (\r\n" : "") + head +
                " FROM RDB$USER_PRIVILEGES PRV\r\n"
                " WHERE \r\n"
                "  PRV.RDB$OBJECT_TYPE = 13 AND \r\n" +
                // Firebird 4 grants roles to roles too
                (serverGrants ? "  PRV.RDB$USER_TYPE IN (8, 13) AND \r\n" : "  PRV.RDB$USER_TYPE = 8 AND \r\n") +
                "  PRV.RDB$PRIVILEGE = 'M' \r\n" + ibe + " UNION\r\n" + head +
                " FROM RDB$USER_PRIVILEGES PRV, RDB$RELATIONS REL\r\n"
                " WHERE\r\n"
                "  PRV.RDB$RELATION_NAME = REL.RDB$RELATION_NAME and\r\n"
                "  PRV.RDB$PRIVILEGE <> 'M' AND\r\n"
                "  REL.RDB$OWNER_NAME <> PRV.RDB$USER AND\r\n"
                "  REL.RDB$SECURITY_CLASS STARTING WITH 'SQL$' \r\n"
                "  and (REL.RDB$SYSTEM_FLAG <> 1 or REL.RDB$SYSTEM_FLAG is null) \r\n" +
                ibe + " UNION\r\n" + head +
                // rights a schema gives on system relations (the monitoring
                // tables, say); the server's own rights go to PUBLIC
                " FROM RDB$USER_PRIVILEGES PRV, RDB$RELATIONS REL\r\n"
                " WHERE\r\n"
                "  PRV.RDB$RELATION_NAME = REL.RDB$RELATION_NAME and\r\n"
                "  PRV.RDB$PRIVILEGE <> 'M' AND\r\n"
                "  REL.RDB$SYSTEM_FLAG = 1 AND\r\n"
                "  PRV.RDB$USER <> 'PUBLIC' AND\r\n"
                "  REL.RDB$OWNER_NAME <> PRV.RDB$USER \r\n"
                " UNION\r\n" +
                head +
                " FROM RDB$USER_PRIVILEGES PRV, RDB$PROCEDURES PRC\r\n"
                " WHERE\r\n"
                "  PRV.RDB$OBJECT_TYPE = 5 AND \r\n"
                "  PRV.RDB$RELATION_NAME = PRC.RDB$PROCEDURE_NAME AND \r\n"
                "  PRV.RDB$PRIVILEGE = 'X' AND \r\n"
                "  PRC.RDB$OWNER_NAME <> PRV.RDB$USER \r\n" +
                ibe + (HasPackages ? Fb3GrantMembers(head, ibe, ddlShift) : std::string()) +
                (serverGrants ? " ) PRV\r\n"
                                " WHERE PRV.RDB$GRANTOR IS NOT NULL AND PRV.RDB$USER_TYPE <> 20\r\n"
                              : "") +
                " ORDER BY  9, 1, 6, 4",
            rows);

    // Letters without an entry give 0, and M for a role membership is one of them: such a grant
    // has no privilege bits.
    auto privilegeOf = [](const std::string& letter) -> uint64_t {
        if (letter == "S") return PrivilegeBit(gpSelect);
        if (letter == "I") return PrivilegeBit(gpInsert);
        if (letter == "U") return PrivilegeBit(gpUpdate);
        if (letter == "D") return PrivilegeBit(gpDelete);
        if (letter == "X") return PrivilegeBit(gpExecute);
        if (letter == "R") return PrivilegeBit(gpReferences);
        if (letter == "G") return PrivilegeBit(gpUsage);
        if (letter == "C") return PrivilegeBit(gpCreate);
        if (letter == "L") return PrivilegeBit(gpAlter);
        if (letter == "O") return PrivilegeBit(gpDrop);
        return 0;
    };
    // The grant under construction. It is kept out of the structure until a row no longer fits it,
    // because it may still gain privileges or columns.
    std::unique_ptr<TGntData> g;
    auto finish = [&]() {
        if (!g) return;
        // A grant without a grantee is dropped.
        if (g->Grantee.empty())
            g.reset();
        else
            o->AddGrant(std::move(g));
    };
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        const std::string user = r.Trimmed("RDB$USER");
        const std::string object = r.Trimmed("RDB$RELATION_NAME");
        // Firebird 3 files WITH ADMIN OPTION of a role membership as 2.
        const int32_t option = r.Int("RDB$GRANT_OPTION") != 0 ? 1 : 0;
        // a role membership's field 'D': the grantee's default role (Firebird 4)
        const bool membership = r.Int("RDB$OBJECT_TYPE") == gtRole;
        const bool defaultRole = membership && r.Trimmed("RDB$FIELD_NAME") == "D";
        // For a membership the field column holds the default role mark, not a column name.
        const std::string field = membership ? std::string() : r.Trimmed("RDB$FIELD_NAME");
        const uint64_t priv = privilegeOf(r.Trimmed("RDB$PRIVILEGE"));
        // DDL privileges are granted one a statement: their rows never fold
        const bool same = g && g->Grantee == user && g->ObjectName == object && g->GrantOption == option &&
                          !DdlGrantClassOf(objectTypeOf(r.Int("RDB$OBJECT_TYPE")));
        if (same && field.empty() && g->FieldNames.empty()) {
            g->Privileges |= priv;
        } else if (same && !field.empty() && !g->FieldNames.empty() && g->Privileges == priv) {
            // (a column row after the whole-object row of the same privilege
            // is a grant of its own: both are held)
            bool found = false;
            // Column rights fold only for the same privilege, so U on A and U on B become one
            // grant with two columns. A column that is already there is not added again.
            for (const auto& f : g->FieldNames) found = found || f == field;
            if (!found) g->FieldNames.push_back(field);
        } else {
            // The row does not fit, so the finished grant is handed over and a new one begins with
            // this row.
            finish();
            g = std::make_unique<TGntData>(o);
            g->Grantee = user;
            g->ObjectName = object;
            g->GranteeType = r.Int("RDB$USER_TYPE");
            g->ObjectType = objectTypeOf(r.Int("RDB$OBJECT_TYPE"));
            // The server files rights on views as on tables (type 0); a
            // script names them views, and so does the structure.
            if (g->ObjectType == 0 && o->FindView(object)) g->ObjectType = gtView;
            g->GrantOption = option;
            g->DefaultRole = defaultRole;
            if (!field.empty()) g->FieldNames.push_back(field);
            // The kind follows from the grantee: a user, a role, or another object such as a
            // procedure.
            g->GrantKind = g->GranteeType == gtUser ? coUserGrant : g->GranteeType == gtRole ? coRoleGrant : coObjGrant;
            g->Privileges = priv;
        }
        poll();
    }
    // The last grant has no following row to push it out.
    finish();
    // The columns get a fixed order that does not depend on the server. The keys are rebuilt
    // afterwards, since the column lists of grants already in the structure have just changed.
    for (TGntData* gr : o->Grants) std::sort(gr->FieldNames.begin(), gr->FieldNames.end());
    o->RebuildGrantKeys();
}

// ------------------------------------------------------- bodies and links

void TIBDBExtract::ReadDatabaseSettings() {
    // Reads the settings that hold for the whole database. It is called from ReadDomains, under
    // the flag for Firebird 3, which brought the linger column.
    TIBRowSet rows;
    runMain("select rdb$linger" + sqlSecurityColumn("") + " from rdb$database", rows);
    TIBDatabaseOptions& d = objs()->IBServerOptions.DatabaseOptions;
    if (rows.Count() == 1) {
        d.Linger = TRow(rows, 0).Int("RDB$LINGER");  // NULL reads 0
        // INVOKER is what the server takes when none is set
        const TSqlSecurity s = SqlSecurityOf(TRow(rows, 0), hasSqlSecurity());
        // INVOKER is stored as none, so a database that states the default and one that is silent
        // read the same.
        d.DefaultSqlSecurity = s == TSqlSecurity::Definer ? s : TSqlSecurity::None;
    }
    if (!HasPublications) return;
    TIBRowSet pub;
    runMain(
        "select rdb$active_flag, rdb$auto_enable from rdb$publications "
        "where rdb$publication_name = 'RDB$DEFAULT'",
        pub);
    // A server with publications gets a definite 0 or 1 here, even if the row is missing. Without
    // them this place is not reached and the fields keep their values.
    d.PublicationActive = d.PublicationAutoEnable = 0;
    if (pub.Count() == 1) {
        d.PublicationActive = TRow(pub, 0).Int("RDB$ACTIVE_FLAG") != 0 ? 1 : 0;
        d.PublicationAutoEnable = TRow(pub, 0).Int("RDB$AUTO_ENABLE") != 0 ? 1 : 0;
    }
}

void TIBDBExtract::ReadPublishedTables() {
    if (!HasPublications) return;
    TIBRowSet rows;
    // Reads the names in the default publication. A name the structure does not know is passed
    // over, and so is a temporary table.
    runMain("select rdb$table_name from rdb$publication_tables where rdb$publication_name = 'RDB$DEFAULT'", rows);
    for (size_t i = 0; i < rows.Count(); ++i)
        if (TTblData* t = objs()->FindTable(TRow(rows, i).Trimmed("RDB$TABLE_NAME")))
            if (!t->GlobalTemporary) t->Published = true;  // the server names none in INCLUDE or EXCLUDE
}

void TIBDBExtract::ReadCollations() {
    // Reads the collations defined by users; the server's own have a system flag other than 0. The
    // attributes are cast to varchar, so that they come with the row and not as a blob.
    TCustomObjs* o = objs();
    TIBRowSet rows;
    runMain(
        "select C.rdb$collation_name, S.rdb$character_set_name, C.rdb$collation_attributes,\r\n"
        " C.rdb$base_collation_name, cast(C.rdb$specific_attributes as varchar(8000)) rdb$specific_attributes,\r\n"
        " C.rdb$description\r\n"
        "from rdb$collations C\r\n"
        "join rdb$character_sets S on S.rdb$character_set_id = C.rdb$character_set_id\r\n"
        "where coalesce(C.rdb$system_flag, 0) = 0\r\n"
        "order by C.rdb$collation_name",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto c = std::make_unique<TCllData>(o);
        c->Name = r.Trimmed("RDB$COLLATION_NAME");
        c->CharSet = r.Trimmed("RDB$CHARACTER_SET_NAME");
        c->Attributes = r.Int("RDB$COLLATION_ATTRIBUTES");
        c->BaseCollation = r.Trimmed("RDB$BASE_COLLATION_NAME");
        c->SpecificAttributes = TCllData::CleanSpecificAttributes(r.Raw("RDB$SPECIFIC_ATTRIBUTES"));
        c->Description = r.Raw("RDB$DESCRIPTION");
        logObject("---" + c->Name);
        o->AddObject(std::move(c));
    }
}

void TIBDBExtract::ReadPackages() {
    // Called from ParseBodies and not from the step table, so it writes its own log line and has
    // no progress step.
    TCustomObjs* o = objs();
    log("Extracting packages...");
    // A body the server invalidated (its header changed since) is no body.
    TIBRowSet rows;
    runMain(
        "select rdb$package_name, rdb$package_header_source, rdb$description,\r\n"
        "iif(rdb$valid_body_flag = 1, rdb$package_body_source, null) rdb$package_body_source" +
            sqlSecurityColumn("") +
            "\r\n"
            "from rdb$packages\r\n"
            "where (rdb$system_flag = 0 or rdb$system_flag is null)\r\n"
            "order by rdb$package_name",
        rows);
    for (size_t i = 0; i < rows.Count(); ++i) {
        TRow r(rows, i);
        auto pkg = std::make_unique<TPkgData>(o);
        pkg->Name = r.Trimmed("RDB$PACKAGE_NAME");
        pkg->Source = Trim(ToCRLF(r.Raw("RDB$PACKAGE_HEADER_SOURCE")));
        // An invalidated body comes as null from the query and ends as an empty text, the same as
        // a package without a body.
        pkg->BodySource = Trim(ToCRLF(r.Raw("RDB$PACKAGE_BODY_SOURCE")));
        pkg->Description = r.Raw("RDB$DESCRIPTION");
        pkg->SqlSecurity = SqlSecurityOf(r, hasSqlSecurity());
        logObject("---" + pkg->Name);
        o->AddObject(std::move(pkg));
        poll();
    }
    // The descriptions of the routines inside and of their parameters.
    TIBRowSet notes;
    // Collects four kinds of description in one result: procedures, their parameters, functions,
    // their arguments. fnc is 0 for procedures and 1 for functions; prm is null when the
    // description is that of the routine itself. The return value of a function has no argument
    // name and is left out.
    runMain(
        "select cast(0 as integer) fnc, rdb$package_name, rdb$procedure_name rtn, cast(null as char(63)) prm,\r\n"
        " rdb$description from rdb$procedures\r\n"
        " where rdb$package_name is not null and rdb$description is not null\r\n"
        "union all select 0, rdb$package_name, rdb$procedure_name, rdb$parameter_name, rdb$description\r\n"
        " from rdb$procedure_parameters\r\n"
        " where rdb$package_name is not null and rdb$description is not null\r\n"
        "union all select 1, rdb$package_name, rdb$function_name, null, rdb$description from rdb$functions\r\n"
        " where rdb$package_name is not null and rdb$description is not null\r\n"
        "union all select 1, rdb$package_name, rdb$function_name, rdb$argument_name, rdb$description\r\n"
        " from rdb$function_arguments\r\n"
        " where rdb$package_name is not null and rdb$argument_name is not null and rdb$description is not null",
        notes);
    for (size_t i = 0; i < notes.Count(); ++i) {
        TRow r(notes, i);
        // Packages are looked up by name, so this runs after the loop above has added them. A null
        // parameter name arrives as an empty text, meaning the routine itself.
        if (TPkgData* pkg = o->FindPackage(r.Trimmed("RDB$PACKAGE_NAME")))
            pkg->SetRoutineDescription(r.Int("FNC") == 1, r.Trimmed("RTN"), r.Trimmed("PRM"), r.Raw("RDB$DESCRIPTION"));
    }
}

void TIBDBExtract::ParseBodies() {
    // Runs as the last step, when the objects that bodies can refer to are in the structure. It
    // parses the texts, links what they name and turns the parser's messages into warnings.
    TCustomObjs* o = objs();
    // Packages (Firebird 3) are read here, before the bodies that use them.
    if (HasPackages && GetExtractObjects().Contains(coPackage)) ReadPackages();
    log("Parsing bodies...");
    TIbExParser parser;
    parser.Objs = DBStructure()->Objs;
    // The parser works under the options of the server that was read, so this assignment has to
    // precede the first body.
    parser.ServerOptions.Assign(o->IBServerOptions);
    // A body the recogniser cannot read is the server's own text: it is
    // reported as a warning naming the object (its dependencies stay unknown),
    // never as a failure of the reading.
    parser.OnError = [](TObject*, const std::string&) {};
    struct : TDiagnosticSink {
        void Message(const TDiagnostic&) override {}
    } quiet;
    parser.Diagnostics = &quiet;  // not the run's sink: the parser's messages become the warnings below
    parser.ShowProgress = false;  // the run's progress stays at its steps
    for (auto* p : o->Procedures) parser.ParseObjectBody(p);
    // External functions have no PSQL text to parse.
    for (auto* f : o->Functions)
        if (f->Form == TUdfForm::Psql) parser.ParseObjectBody(f);
    poll();
    for (auto* t : o->Triggers) parser.ParseObjectBody(t);
    poll();
    for (auto* v : o->Views) parser.ParseObjectBody(v);
    poll();
    for (auto* p : o->Packages) parser.ParsePackageTexts(p);
    // Of the indices, columns and constraints only those with an expression take part: expression
    // indices, computed columns and check conditions. Keys have no source text.
    for (auto* i : o->Indices)
        if (!i->Source.empty()) parser.ParseObjectBody(i);
    for (auto* t : o->Tables)
        for (auto* f : t->Fields)
            if (!f->Source.empty()) parser.ParseObjectBody(f);
    for (auto* c : o->Constraints)
        if (c->ConstraintType == ctCheck && !c->Source.empty()) parser.ParseObjectBody(c);
    log("Linking dependencies...");
    // Called once, after the last body, since it completes the work for all of them. Its messages
    // count too, so they are gathered only after this call.
    parser.FinishParse();
    for (size_t i = 0; i < parser.Messages.Count(); ++i) {
        // The warning carries the object the message belongs to, so that a reader of the list can
        // find the body whose dependencies are missing.
        const TMsgData& m = parser.Messages[i];
        const std::string text = "Body not read, its dependencies are unknown: " + m.Text;
        Messages.AddMessage(text, mlWarning, m.Object);
        Report(Diagnostics, {text, mlWarning, this, m.Object, "", 0, 0, false});
        log(text);
    }
}

}  // namespace dbc
