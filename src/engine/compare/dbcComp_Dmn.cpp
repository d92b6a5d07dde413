#include "engine/compare/dbcComp_Dmn.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "engine/compare/dbcCompColumn.h"
#include "engine/compare/dbcDBComparer.h"
#include "engine/compare/dbcSchemaDifferences.h"

namespace dbc {

namespace {

const std::string kCRLF = CRLF;

std::string Lit(const std::string& s) { return QuoteString(s, dbInterBase); }

bool IsChar(int t) { return t == dtChar || t == dtVarChar || t == dtCString; }

// InterBase 4.x and 5.x.
bool OldServer(const TDBComparer& c) { return c.ServerVersion() < st_InterBase_6x; }

// A change that would drop or empty a dependant no phase of this comparison
// gives back: the domain's change is left out and reported.
struct TBlocked {
    std::vector<std::string> dependants;
};

// Keeps first-seen order and drops repeats, so a view that reads two columns of the domain is
// reported once.
void AddName(std::vector<std::string>& r, const std::string& s) {
    if (std::find(r.begin(), r.end(), s) == r.end()) r.push_back(s);
}

// Whether the phases of this comparison give back what dropping or emptying
// obj takes away.
bool ComesBack(TDBComparer& c, const TDbObj* obj) {
    // The comparer's own answer comes first. Otherwise a view, procedure or trigger counts as
    // restored when its kind takes part in this comparison, since its phase then writes it again;
    // other kinds count as lost.
    if (c.RecreatesDependant(obj)) return true;
    switch (obj->ObjType) {
        case otView:
        case otProcedure:
        case otTrigger: {
            return c.CompareObjects.Contains(obj->CmpObjType());
        }
        default: return false;
    }
}

// Null, already dropped objects and grants do not block a change; anything else is named unless a
// phase restores it.
void CollectOf(TDBComparer& c, TDbObj* o, std::vector<std::string>& r) {
    if (!o || !o->GetExists() || o->ObjType == otGrant) return;
    if (!ComesBack(c, o)) AddName(r, DescribeDependant(o));
}

void CollectColumn(TDBComparer& c, TFldData* col, std::vector<std::string>& r) {
    for (TDependObj* d : col->Dependents)
        if (d->Active && d->Target() != col && d->Target() != col->Parent) CollectOf(c, d->Target(), r);
    for (TViwData* v : c.TargetViewsReading(col->TableName)) CollectOf(c, v, r);
}

// The table column a dependency record of the domain stands for, if any.
TFldData* ColumnOf(TDBComparer& c, const TDependObj* d) {
    auto* col = As<TFldData>(d->Target());
    if (!col && d->Target() && d->Target()->ObjType == otTable && !d->FieldName().empty())
        col = c.TargetObjs()->FindTableColumn(d->Target()->Name, d->FieldName());
    return col && col->ParentTable() ? col : nullptr;
}

// What T's DropDependents drops or empties that no phase gives back.
std::vector<std::string> DomainDependants(TDBComparer& c, TDmnData* T) {
    std::vector<std::string> r;
    for (TDependObj* d : T->Dependents) {
        if (!d->Active || !d->Target()) continue;
        if (TFldData* col = ColumnOf(c, d)) {
            if (col->GetExists()) CollectColumn(c, col, r);
            continue;
        }
        if (d->Target()->ObjType == otField) continue;  // a parameter or a view's column
        CollectOf(c, d->Target(), r);
    }
    return r;
}

// Whether an identifier of the text names the domain (bodies declare
// variables of a domain, or TYPE OF it). String literals and comments are
// skipped.
bool Mentions(const std::string& text, const std::string& name) {
    const size_t n = text.size();
    auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'; };
    for (size_t i = 0; i < n;) {
        const char ch = text[i];
        if (ch == '\'') {
            const size_t e = text.find('\'', i + 1);
            i = e == std::string::npos ? n : e + 1;
        } else if (ch == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
        } else if (ch == '-' && i + 1 < n && text[i + 1] == '-') {
            const size_t e = text.find('\n', i);
            i = e == std::string::npos ? n : e + 1;
        } else if (ch == '"') {
            // A quoted name ends at a quote that is not doubled.
            std::string quoted;
            size_t e = i + 1;
            for (; e < n; ++e) {
                if (text[e] != '"') {
                    quoted += text[e];
                } else if (e + 1 < n && text[e + 1] == '"') {
                    quoted += '"';
                    ++e;
                } else {
                    break;
                }
            }
            if (e >= n) return false;
            if (quoted == name) return true;
            i = e + 1;
        } else if (word(ch)) {
            size_t e = i;
            while (e < n && word(text[e])) ++e;
            if (e - i == name.size()) {
                if (UpperCase(text.substr(i, e - i)) == name) return true;
            }
            i = e;
        } else {
            ++i;
        }
    }
    return false;
}

// Looks at declared parameters, which Mentions cannot see in a body. ReplaceThroughNewDomain uses
// the answer twice: to find the procedure, and to decide whether its header must be rewritten too.
bool ParamsUse(const TPrcData* p, const std::string& domain) {
    for (const TFieldList* l : {&p->InputParams, &p->OutputParams})
        for (TFldData* f : *l)
            if (f->TypeCode == dtDomain && f->DomainName == domain) return true;
    return false;
}

// One pair under comparison.
struct TDmnCtx {
    // M is the script's domain and T the database's; m() and t() are their definitions. The
    // accessors return mutable references although they are const, and createNullable relies on
    // that to change the master for a moment.
    TDBComparer& c;
    TDmnData* M;
    TDmnData* T;

    TFldData& m() const { return *M->Definition; }
    TFldData& t() const { return *T->Definition; }
    TCustomSQLExec* exec() const { return c.SQLExec(); }
    std::string N() const { return c.QuoteIdentifier(M->Name); }
    TStatement* Stmt(const std::string& sql) const {
        return exec()->AddStatement(sql, TStatementType::Statement, M->Name, okDomain, saAlter);
    }
    void Comment(const std::string& text) const { exec()->AddComment(M->FormatComment(text)); }
    bool Allow() const { return c.CompareOptions().AllowDataTypeConversion; }
    bool CharsetCompare() const { return c.CompareOptions().FldCharsetCompare; }
};

// T's dependants are dropped (to be created again by their own phases), or
// the change is left out when one of them would not come back.
void DropDomainDependants(TDmnCtx& x) {
    // The check must come before DropDependents: AlterIBDomain can take back statements, but it
    // does not restore what a drop changed in the objects themselves.
    std::vector<std::string> deps = DomainDependants(x.c, x.T);
    if (!deps.empty()) throw TBlocked{deps};
    x.T->DropDependents();
}

// ------------------------------------------------------------ the Parts' routines

void AlterDomainType(TDmnCtx& x) {
    // Two BLOB types are left to AlterDomainBlob, which writes their sub-type and segment length
    // separately.
    if (x.m().TypeCode == dtBlob && x.t().TypeCode == dtBlob) return;
    DropDomainDependants(x);
    if (x.m().GetTypeText() != x.t().GetTypeText()) x.Stmt("ALTER DOMAIN " + x.N() + " TYPE " + x.m().GetTypeText());
}

// The conversion for servers before InterBase 6, written straight into RDB$FIELDS. Just date/time
// pairs in dialect 3 and NUMERIC/DECIMAL pairs are handled; other pairs add no statement.
void ConvertDomainType(TDmnCtx& x) {
    const TFldData& m = x.m();
    const TFldData& t = x.t();
    const std::string where = kCRLF + "  WHERE RDB$FIELD_NAME = " + Lit(x.M->Name);
    auto temporal = [](int k) { return k == dtDate || k == dtTime || k == dtTimestamp; };
    auto exact = [](int k) { return k == dtNumeric || k == dtDecimal; };
    if (temporal(m.TypeCode) && temporal(t.TypeCode) && x.c.IBServerOptions().SQLDialect() == 3) {
        const char* code = m.TypeCode == dtDate ? "12" : m.TypeCode == dtTime ? "13" : "35";
        x.Stmt(std::string("UPDATE RDB$FIELDS SET RDB$FIELD_TYPE=") + code + where);
    } else if (exact(m.TypeCode) && exact(t.TypeCode)) {
        if (m.Scale != t.Scale) {
            x.Comment("Alter Domain: " + x.N() + " - scale conversion");
            // The system table stores the scale negated: a script type of NUMERIC(9,2) writes -2.
            // Scale and precision are compared separately, so a change of both gives two updates.
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = " + std::to_string(-m.Scale) + where);
        }
        if (m.Precision != t.Precision) {
            x.Comment("Alter Domain: " + x.N() + " - precision conversion");
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = " + std::to_string(m.Precision) + where);
        }
    }
}

// RDB$FIELD_LENGTH counts bytes and RDB$CHARACTER_LENGTH characters. They are written in one
// statement because they would contradict each other if just one changed.
void AlterDomainLength(TDmnCtx& x) {
    x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(x.m().Length) + ", " + "RDB$CHARACTER_LENGTH=" +
           std::to_string(x.m().CharLength) + kCRLF + "  WHERE RDB$FIELD_NAME=" + Lit(x.M->Name));
}

// No character set in the script and NONE in the database count as the same, so that pair writes
// nothing. A named set is looked up by the server when the statement runs, so its ID need not be
// known here.
void AlterDomainCharSet(TDmnCtx& x) {
    const std::string& cs = x.m().CharSet;
    const std::string where = kCRLF + "where Rdb$Field_Name=" + Lit(x.M->Name);
    if (cs.empty() && x.t().CharSet != "NONE")
        x.Stmt("Update Rdb$Fields set Rdb$Character_Set_ID = NULL" + where);
    else if (!cs.empty() && cs != "NONE")
        x.Stmt("Update Rdb$Fields set Rdb$Character_Set_ID =" + kCRLF +
               "(Select C.Rdb$Character_Set_ID from Rdb$Character_Sets C" + kCRLF +
               "where C.Rdb$Character_Set_Name=" + Lit(cs) + ")" + where);
}

void AlterDomainCollation(TDmnCtx& x) {
    const std::string& coll = x.m().Collation();
    if (!coll.empty())
        x.Stmt("Update Rdb$Fields set Rdb$Collation_ID =" + kCRLF + "(Select C.Rdb$Collation_ID from Rdb$Collations C" +
               kCRLF + "where C.Rdb$Collation_Name=" + Lit(coll) + ")" + kCRLF +
               "where Rdb$Field_Name=" + Lit(x.M->Name));
    else
        x.Stmt("Update Rdb$Fields set Rdb$Collation_ID = NULL" + kCRLF + "where Rdb$Field_Name = " + Lit(x.M->Name));
}

void AlterDomainBlob(TDmnCtx& x) {
    const std::string where = kCRLF + "where Rdb$Field_Name=" + Lit(x.M->Name);
    if (x.m().SubType() != x.t().SubType())
        x.Stmt("Update Rdb$Fields set RDB$FIELD_SUB_TYPE = " + std::to_string(x.m().SubType()) + where);
    if (x.m().SegmentLength() != x.t().SegmentLength())
        x.Stmt("Update Rdb$Fields set RDB$SEGMENT_LENGTH = " + std::to_string(x.m().SegmentLength()) + where);
}

void AlterDomainCheck(TDmnCtx& x) {
    x.Comment("Alter Domain: " + x.N() + " - Check(...)");
    if (!x.t().Check().empty()) x.Stmt("ALTER DOMAIN " + x.N() + " DROP CONSTRAINT");
    if (!x.m().Check().empty()) x.Stmt("ALTER DOMAIN " + x.N() + " ADD CHECK" + x.m().Check());
}

// The master's definition under the name IBC$TEMP, for the copy of one of
// its system-table values.
std::string TempDomainSQL(TDmnCtx& x) {
    // GetCreateSQL takes the name from the object, so the master is renamed for the call. The real
    // name has to be put back, since later statements for this domain are built from it.
    const std::string name = x.M->Name;
    x.M->Name = "IBC$TEMP";
    std::string sql = x.M->GetCreateSQL();
    x.M->Name = name;
    return sql;
}

// The server compiles the check or default itself when the temporary domain is created; source and
// compiled form are then copied together so that they stay in step. If the script has none, the
// copied values are NULL and clear the old ones. The temporary domain is dropped at once, which
// frees its name for a second call: a domain whose check and default both differ can come through
// here twice.
void ReplaceThroughTemp(TDmnCtx& x, const char* source, const char* value) {
    x.Stmt(TempDomainSQL(x));
    x.Stmt(std::string("Update RDB$Fields set ") + source + " =" + kCRLF + "(Select " + source +
           " from Rdb$Fields where Rdb$Field_Name='IBC$TEMP')," + kCRLF + value + " =" + kCRLF + "(Select " + value +
           " from Rdb$Fields where Rdb$Field_Name='IBC$TEMP')" + kCRLF + "where RDB$FIELD_NAME=" + Lit(x.M->Name));
    x.Stmt("DROP DOMAIN IBC$TEMP");
}

void ReplaceDomainCheck(TDmnCtx& x) {
    x.Comment("Alter Domain: " + x.N() + " - Check(...)");
    ReplaceThroughTemp(x, "Rdb$Validation_Source", "Rdb$Validation_BLR");
}

void ReplaceDomainDefault(TDmnCtx& x) { ReplaceThroughTemp(x, "Rdb$Default_Source", "Rdb$Default_Value"); }

// Servers before InterBase 6 get no statement here; AlterOlder sends them to ReplaceDomainDefault
// instead. An empty default in the script means the database's default is dropped.
void AlterDomainDefault(TDmnCtx& x) {
    if (x.c.ServerVersion() < st_InterBase_6x) return;
    const std::string def = x.m().GetDefault();
    x.Stmt("ALTER DOMAIN " + x.N() + (def.empty() ? std::string(" DROP DEFAULT") : " SET DEFAULT " + def));
}

// In RDB$NULL_FLAG, 1 means NOT NULL and NULL means that nulls are allowed.
void AlterDomainNullFlag(TDmnCtx& x) {
    x.Stmt(std::string("Update Rdb$Fields set Rdb$Null_Flag = ") + (x.m().Nullable ? "NULL" : "1") + kCRLF +
           "where Rdb$Field_Name=" + Lit(x.M->Name));
}

bool AlterOlder(TDmnCtx& x) {
    const TFldData& m = x.m();
    const TFldData& t = x.t();
    const bool old = OldServer(x.c);
    if (m.CharLength != t.CharLength && IsChar(m.TypeCode) && t.TypeCode == m.TypeCode) {
        DropDomainDependants(x);
        if (old)
            AlterDomainLength(x);
        else if (m.CharLength >= t.CharLength || !x.Allow())
            AlterDomainType(x);
        else
            AlterDomainLength(x);
    } else if (m.GetDefinition() != t.GetDefinition()) {
        DropDomainDependants(x);
        if (old)
            ConvertDomainType(x);
        else
            AlterDomainType(x);
    }
    if (x.CharsetCompare()) {
        if (m.CharSet != t.CharSet) AlterDomainCharSet(x);
        if (m.Collation() != t.Collation()) AlterDomainCollation(x);
    }
    if (m.TypeCode == dtBlob && t.TypeCode == dtBlob) AlterDomainBlob(x);
    if (m.Check() != t.Check()) {
        if (x.c.ServerVersion() < st_FireBird_1x)
            ReplaceDomainCheck(x);
        else
            AlterDomainCheck(x);
    }
    if (m.GetDefault() != t.GetDefault()) {
        if (old)
            ReplaceDomainDefault(x);
        else
            AlterDomainDefault(x);
    }
    if (m.Nullable != t.Nullable) AlterDomainNullFlag(x);
    return false;
}

// ------------------------------------------------------------------ Firebird 3

// The table columns of the database that use the domain, in table and
// column order.
std::vector<TFldData*> ColumnsUsing(TDBComparer& c, const std::string& domain) {
    // Columns already dropped are left out, and so are computed columns, whose type follows from
    // their expression and which cannot be copied or assigned.
    std::vector<TFldData*> r;
    for (TTblData* tb : c.TargetObjs()->Tables) {
        if (!tb->GetExists()) continue;
        for (TFldData* f : tb->Fields)
            if (f->TypeCode == dtDomain && f->DomainName == domain && f->GetExists() && !f->IsComputed())
                r.push_back(f);
    }
    return r;
}

const TFldData* IdentityColumnUsing(TDBComparer& c, const std::string& domain) {
    for (TFldData* f : ColumnsUsing(c, domain))
        if (f->Identity()) return f;
    return nullptr;
}

// The stub of a procedure whose parameters use the domain: the parameters
// take the domain's new type itself, so that neither the old domain nor the
// temporary one is in use by the procedure while they are dropped.
std::string StubWithPlainParams(TDmnCtx& x, TPrcData* p) {
    TPrcData stub(p->Objs);
    stub.Name = p->Name;
    for (auto [from, to] : {std::pair{&p->InputParams, &stub.InputParams}, {&p->OutputParams, &stub.OutputParams}})
        for (TFldData* f : *from) {
            auto g = std::make_unique<TFldData>(p->Objs);
            g->CopyFrom(*f);
            g->TableName = p->Name;
            if (f->TypeCode == dtDomain && f->DomainName == x.T->Name) {
                const TFldData& m = x.m();
                g->TypeCode = m.TypeCode;
                g->Length = m.Length;
                g->CharLength = m.CharLength;
                g->Precision = m.Precision;
                g->Scale = m.Scale;
                g->SetSubType(m.SubType());
                g->SetSegmentLength(m.SegmentLength());
                g->CharSet = m.CharSet;
                g->SetCollation(m.Collation());
                g->SetDimensions(m.Dimensions());
                g->DomainName.clear();
                g->SetTypeOf(false);
                g->SetCheck("");
            }
            to->Add(std::move(g));
        }
    return stub.GetStubAlterSQL();
}

// Builds the query a user can run beforehand. For a character type of length 10 it counts values
// with CHAR_LENGTH over 10; for other types it counts every non-null value, because whether a
// value converts cannot be told from the type alone.
std::string RowsNotFitting(TDBComparer& c, const TFldData* col, const TFldData& m) {
    const std::string tbl = c.QuoteIdentifier(col->TableName), name = c.QuoteIdentifier(col->Name);
    if (IsChar(m.TypeCode) && m.CharLength > 0)
        return "SELECT COUNT(*) FROM " + tbl + " WHERE CHAR_LENGTH(" + name + ") > " + std::to_string(m.CharLength);
    return "SELECT COUNT(*) FROM " + tbl + " WHERE " + name + " IS NOT NULL";
}

// The domain's new type through a temporary domain: the columns are copied
// into columns of it in one guarded group, the old domain is dropped and
// created again with the new definition, the columns are moved onto it and
// the temporary domain is dropped. Procedures and triggers that use the
// domain are emptied first; their phases give them their bodies back.
void ReplaceThroughNewDomain(TDmnCtx& x) {
    TDBComparer& c = x.c;
    TCustomSQLExec* exec = x.exec();
    TObjs* target = c.TargetObjs();
    const std::string& name = x.T->Name;

    const std::vector<TFldData*> columns = ColumnsUsing(c, name);
    std::vector<TPrcData*> procedures;
    std::vector<TTrgData*> triggers;
    for (TPrcData* p : target->Procedures)
        if (p->GetExists() && (ParamsUse(p, name) || Mentions(p->Source, name))) procedures.push_back(p);
    for (TTrgData* g : target->Triggers)
        if (g->GetExists() && Mentions(g->Source, name)) triggers.push_back(g);

    std::vector<std::string> deps = DomainDependants(c, x.T);
    for (TFldData* f : columns) CollectColumn(c, f, deps);
    for (TPrcData* p : procedures) CollectOf(c, p, deps);
    for (TTrgData* g : triggers) CollectOf(c, g, deps);
    if (!deps.empty()) throw TBlocked{deps};

    const std::string from = TypeWithCharset(x.t(), x.t(), true, false),
                      to = TypeWithCharset(x.m(), x.m(), true, false);
    std::string warning = "Data check: domain " + name + " changes from " + from + " to " + to +
                          " through a new domain; a value that does not convert makes the copy fail and the "
                          "change is undone.";
    for (TFldData* f : columns) warning += " Rows to check: " + RowsNotFitting(c, f, x.m());
    x.Comment(warning);
    c.DataWarnings.push_back(warning);

    for (TPrcData* p : procedures) {
        x.Comment("Empty " + p->Name + " for the change of domain " + name);
        if (!ParamsUse(p, name)) {
            p->EmptyProcedureBody(true);
            continue;
        }
        const std::string stub = StubWithPlainParams(x, p);
        p->EmptyProcedureBody(false);
        exec->AddStatement(stub, TStatementType::Procedure, p->Name, okProcedure, saEmptyBody);
        p->SetCurrentSQL(stub);
    }
    for (TTrgData* g : triggers) g->EmptyTriggerBody();
    x.T->DropDependents();
    for (TFldData* f : columns) f->DropDependents();

    const std::string tmpDomain = FreeTempDomainName(name, c.MasterObjs(), target);
    const std::string D = x.N(), TD = c.QuoteIdentifier(tmpDomain);
    const int32_t group = exec->NewGroup();
    auto add = [&](const std::string& sql, TStatementObjectKind kind, const std::string& object,
                   const std::string& parent) {
        TStatement* st = exec->AddStatement(sql, TStatementType::Statement, object, kind, saAlter, parent);
        if (st) st->Group = group;
        return st;
    };
    auto undo = [&](const std::string& sql, TStatementObjectKind kind, const std::string& object,
                    const std::string& parent) {
        if (TStatement* st = add(sql, kind, object, parent)) st->Undo = true;
    };

    // The new definition without NOT NULL: columns of it are added to tables
    // with rows first and filled afterwards.
    auto createNullable = [&](const std::string& as) {
        const bool nullable = x.m().Nullable;
        const std::string saved = x.M->Name;
        x.m().Nullable = true;
        x.M->Name = as;
        add(x.M->GetCreateSQL(), okDomain, as, "");
        x.M->Name = saved;
        x.m().Nullable = nullable;
    };
    createNullable(tmpDomain);
    // Each column is copied into one named after it, and set aside under a
    // name made from its own until the copy holds its name: after any
    // statement a later run knows where every value is (RecoverBrokenCopies).
    struct TMove {
        TFldData* col;
        std::string tbl, name, tmp, aside;  // quoted
    };
    std::vector<TMove> moves;
    std::vector<std::string> tables;
    for (TFldData* f : columns) {
        moves.push_back({f, c.QuoteIdentifier(f->TableName), c.QuoteIdentifier(f->Name),
                         c.QuoteIdentifier(FreeTempColumnName('N', *f)),
                         c.QuoteIdentifier(FreeTempColumnName('O', *f, {FreeTempColumnName('N', *f)}))});
        if (std::find(tables.begin(), tables.end(), f->TableName) == tables.end()) tables.push_back(f->TableName);
    }
    for (const TMove& mv : moves) {
        std::string sql = "ALTER TABLE " + mv.tbl + " ADD " + mv.tmp + " " + TD;
        const std::string def = mv.col->GetDefault();
        if (!def.empty()) sql += " DEFAULT " + def;
        add(sql, okColumn, mv.col->Name, mv.col->TableName);
    }
    std::vector<TTrgData*> inactive;
    for (const std::string& tb : tables)
        for (TTrgData* g : c.TargetTriggersOf(tb))
            if (g->GetExists() && g->Active) inactive.push_back(g);
    for (TTrgData* g : inactive)
        add("ALTER TRIGGER " + c.QuoteIdentifier(g->Name) + " INACTIVE", okTrigger, g->Name, "");
    for (const std::string& tb : tables) {
        std::string sets;
        std::string first;
        for (const TMove& mv : moves) {
            if (mv.col->TableName != tb) continue;
            sets += (sets.empty() ? "" : ", ") + mv.tmp + " = " + mv.name;
            if (first.empty()) first = mv.col->Name;
        }
        add("UPDATE " + c.QuoteIdentifier(tb) + " SET " + sets, okColumn, first, tb);
    }
    // NULLs under a new NOT NULL domain fail here, before any column is set aside.
    if (!x.m().Nullable) add("ALTER DOMAIN " + TD + " SET NOT NULL", okDomain, tmpDomain, "");
    for (TTrgData* g : inactive) add("ALTER TRIGGER " + c.QuoteIdentifier(g->Name) + " ACTIVE", okTrigger, g->Name, "");
    // Columns in each table now: its own and the copies not yet moved.
    std::map<std::string, int> count;
    for (const TMove& mv : moves)
        if (auto* table = mv.col->ParentTable(); table && !count.count(mv.col->TableName))
            count[mv.col->TableName] = table->Fields.Count();
    for (const TMove& mv : moves) ++count[mv.col->TableName];
    for (const TMove& mv : moves) {
        const std::string head = "ALTER TABLE " + mv.tbl + " ALTER COLUMN ";
        // A NOT NULL of the old column would stay behind, named after it.
        if (!mv.col->Nullable) add(head + mv.name + " DROP NOT NULL", okColumn, mv.col->Name, mv.col->TableName);
        add(head + mv.name + " TO " + mv.aside, okColumn, mv.col->Name, mv.col->TableName);
        add(head + mv.tmp + " TO " + mv.name, okColumn, mv.col->Name, mv.col->TableName);
        // The copy takes the column's place; the old column, moved last, is
        // dropped without leaving a gap in the positions. The column's
        // grants name it: they stay with the copy.
        auto* table = mv.col->ParentTable();
        const int pos = table ? table->Fields.IndexOf(mv.col->Name) + 1 : 0;
        if (pos > 0) {
            add(head + mv.name + " POSITION " + std::to_string(pos), okColumn, mv.col->Name, mv.col->TableName);
            add(head + mv.aside + " POSITION " + std::to_string(count[mv.col->TableName]), okColumn, mv.col->Name,
                mv.col->TableName);
        }
        add("ALTER TABLE " + mv.tbl + " DROP " + mv.aside, okColumn, mv.col->Name, mv.col->TableName);
        --count[mv.col->TableName];
    }
    // The domain is created again and the columns moved onto it (a change of
    // domain name only): a domain renamed with ALTER DOMAIN ... TO keeps no
    // USAGE privilege of its owner. A column's own NOT NULL is set once it
    // has its name: the server names the NOT NULL after the column as it is
    // then.
    add("DROP DOMAIN " + D, okDomain, name, "");
    createNullable(name);
    for (const TMove& mv : moves) {
        const std::string head = "ALTER TABLE " + mv.tbl + " ALTER COLUMN " + mv.name;
        add(head + " TYPE " + D, okColumn, mv.col->Name, mv.col->TableName);
        if (!mv.col->Nullable) add(head + " SET NOT NULL", okColumn, mv.col->Name, mv.col->TableName);
    }
    if (!x.m().Nullable) add("ALTER DOMAIN " + D + " SET NOT NULL", okDomain, name, "");
    add("DROP DOMAIN " + TD, okDomain, tmpDomain, "");
    // What went with the dropped columns: their descriptions.
    for (const TMove& mv : moves)
        if (!mv.col->Description.empty())
            if (TStatement* st = exec->AddDescription(mv.col)) st->Group = group;
    if (!x.M->Description.empty() && c.CompareObjects.Contains(coDescription))
        if (TStatement* st = exec->AddDescription(x.M)) st->Group = group;
    // Undo: what a failed copy leaves behind (a failure after a column was
    // set aside is finished by the next run).
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        undo("ALTER TABLE " + it->tbl + " DROP " + it->tmp, okColumn, it->col->Name, it->col->TableName);
    for (TTrgData* g : inactive)
        undo("ALTER TRIGGER " + c.QuoteIdentifier(g->Name) + " ACTIVE", okTrigger, g->Name, "");
    undo("DROP DOMAIN " + TD, okDomain, tmpDomain, "");
}

// Firebird 3 widens a domain with its columns, indices, views and procedures
// in place, but not the columns of a key. What the server derived from the
// old type is brought up to date:
// a computed column on a column of the domain keeps its old type until its
// expression is set again, and a view that reads such a table is created
// again by the view phases.
void WidenInPlace(TDmnCtx& x, const std::string& alter) {
    TDBComparer& c = x.c;
    // The server changes no column of a key's index: the keys on the
    // domain's columns are dropped first and added again by their phase.
    std::vector<TCtrData*> keys;
    std::vector<std::string> blocked;
    for (TFldData* f : ColumnsUsing(c, x.T->Name))
        for (TDependObj* d : f->Dependents) {
            auto* k = As<TCtrData>(d->Target());
            if (!k || !k->GetExists() || k->ConstraintType == ctCheck || k->ConstraintType == ctNotNull ||
                k->ConstraintType == ctDefault || std::find(keys.begin(), keys.end(), k) != keys.end())
                continue;
            keys.push_back(k);
            if (!ComesBack(c, k)) AddName(blocked, DescribeDependant(k));
        }
    // A view that casts to the domain keeps the old type in its column: it
    // is created again by the view phases.
    std::vector<TViwData*> casting;
    for (TDependObj* d : x.T->Dependents)
        if (auto* v = As<TViwData>(d->Target()); v && d->Active && v->GetExists()) {
            if (!ComesBack(c, v)) AddName(blocked, DescribeDependant(v));
            casting.push_back(v);
        }
    if (!blocked.empty()) throw TBlocked{blocked};
    for (TCtrData* k : keys) k->DoDrop();
    x.Stmt(alter);
    for (TViwData* v : casting) v->SetRecreate(true);
    std::vector<TFldData*> computed;
    auto add = [&computed](TFldData* g) {
        if (g->IsComputed() && g->GetExists() && std::find(computed.begin(), computed.end(), g) == computed.end())
            computed.push_back(g);
    };
    for (TFldData* f : ColumnsUsing(c, x.T->Name)) {
        for (TDependObj* d : f->Dependents)
            if (auto* g = As<TFldData>(d->Target()); g && g->ParentTable()) add(g);
        // A computed column written before the column it reads has no record.
        for (TFldData* g : f->ParentTable()->Fields)
            if (g->IsComputed() && Mentions(g->Source, f->Name)) add(g);
        for (TViwData* v : c.TargetViewsReading(f->TableName))
            if (v->GetExists() && ComesBack(c, v)) v->SetRecreate(true);
    }
    for (TFldData* g : computed)
        x.exec()->AddStatement("ALTER TABLE " + c.QuoteIdentifier(g->TableName) + " ALTER COLUMN " +
                                   c.QuoteIdentifier(g->Name) + " COMPUTED BY " + g->Source,
                               TStatementType::Statement, g->Name, okColumn, saAlter, g->TableName);
}

bool CharsetDiffers(const TDmnCtx& x) {
    if (!x.CharsetCompare() || !(IsChar(x.m().TypeCode) || x.m().TypeCode == dtBlob)) return false;
    if (!(IsChar(x.t().TypeCode) || x.t().TypeCode == dtBlob)) return false;
    return CharsetOrCollationDiffers(x.m(), x.t(), x.c.TargetObjs()->IBServerOptions.DBCharSet());
}

// Firebird 3: no statement writes a system table. True when the domain was
// replaced by a new one.
bool AlterFb3(TDmnCtx& x) {
    TFldData& m = x.m();
    TFldData& t = x.t();
    const bool blobs = m.TypeCode == dtBlob && t.TypeCode == dtBlob;
    const bool charset = CharsetDiffers(x);
    const bool typeDiffers = m.GetTypeText() != t.GetTypeText() || charset ||
                             (blobs && (m.SubType() != t.SubType() || m.SegmentLength() != t.SegmentLength()));
    if (typeDiffers) {
        const std::string alter = "ALTER DOMAIN " + x.N() + " TYPE " + m.GetTypeText();
        if (blobs && m.SubType() == t.SubType() && !charset) {
            x.Comment("BLOB segment size of domain " + x.M->Name + " not changed (no effect on the data)");
        } else if (!charset && !blobs && AlterTypeAccepted(t, m, x.c.ServerVersion())) {
            WidenInPlace(x, alter);
        } else if (!x.Allow()) {
            if (m.GetTypeText() != t.GetTypeText()) {
                DropDomainDependants(x);
                x.Stmt(alter);
            } else {
                x.Comment("Character set, collation or BLOB sub-type change of domain " + x.M->Name +
                          " not supported without data-type conversion");
                ReportLeftOut(x.c, "the character set, collation or BLOB sub-type of domain " + x.M->Name);
            }
        } else if (!CastExists(t, m)) {
            x.Comment("DataType conversion not supported (no CAST from " + t.GetTypeText() + " to " + m.GetTypeText() +
                      "):" + kCRLF + alter);
        } else if (const TFldData* id = IdentityColumnUsing(x.c, x.T->Name)) {
            // The copy would leave the column without its identity (and its
            // generator); the server refuses a new identity column on rows.
            x.Comment("DataType conversion of domain " + x.M->Name + " not supported: identity column " +
                      id->TableName + "." + id->Name + " uses it:" + kCRLF + alter);
        } else {
            ReplaceThroughNewDomain(x);
            return true;
        }
    }
    if (m.Check() != t.Check()) AlterDomainCheck(x);
    if (m.GetDefault() != t.GetDefault()) AlterDomainDefault(x);
    if (m.Nullable != t.Nullable) {
        if (!m.Nullable) {
            std::string warning =
                "Data check: rows with NULL in a column of domain " + x.M->Name + " make SET NOT NULL fail:";
            for (TFldData* f : ColumnsUsing(x.c, x.T->Name))
                warning += " SELECT COUNT(*) FROM " + x.c.QuoteIdentifier(f->TableName) + " WHERE " +
                           x.c.QuoteIdentifier(f->Name) + " IS NULL;";
            x.Comment(warning);
            x.c.DataWarnings.push_back(warning);
        }
        x.Stmt("ALTER DOMAIN " + x.N() + (m.Nullable ? " DROP NOT NULL" : " SET NOT NULL"));
    }
    return false;
}

bool IsDomainDialect(const TDBComparer& c) { return c.DatabaseType == dbInterBase; }

const char* CreateComment(const TDBComparer& c) {
    switch (c.DatabaseType) {
        case dbMSSQL: return "/* Create User datatypes... */";
        case dbOracle: return "/* Create types... */";
        default: return "/* Create Domains... */";
    }
}

const char* DropComment(const TDBComparer& c) {
    switch (c.DatabaseType) {
        case dbMSSQL: return "/* Drop user datatypes... */";
        case dbOracle: return "/* Drop types... */";
        default: return "/* Drop domains... */";
    }
}

}  // namespace

// Returns true when the domain was replaced by a new one, which tells AlterDomains that the
// description is already written. The statement count at entry marks how far a blocked change is
// rolled back.
bool AlterIBDomain(TDBComparer& c, TDmnData* Master, TDmnData* Target) {
    TCustomSQLExec* exec = c.SQLExec();
    const int start = exec->Count();
    TDmnCtx x{c, Master, Target};
    try {
        return c.Fb3() ? AlterFb3(x) : AlterOlder(x);
    } catch (const TBlocked& b) {
        while (exec->Count() > start) exec->DeleteStatement(exec->Count() - 1);
        ReportUnsupported(c, "the change of domain " + Master->Name, b.dependants);
        return false;
    }
}

void CreateDomains(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TDmnData* D : c.MasterObjs()->Domains) {
        // Domains with a counterpart belong to AlterDomains. The heading is written with the first
        // domain created, so an empty phase leaves no trace in the script.
        if (D->Counterpart || D->GetExists()) continue;
        if (!any) exec->AddComment(CreateComment(c));
        any = true;
        D->DoCreate();
        if (descriptions && (!D->Description.empty() || !D->Definition->Description.empty())) {
            // AddDescription takes the domain object, so a description held just by the definition
            // is copied up to it first.
            if (D->Description.empty()) D->Description = D->Definition->Description;
            exec->AddDescription(D);
        }
    }
}

void AlterDomains(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    for (TDmnData* M : c.MasterObjs()->Domains) {
        auto* T = As<TDmnData>(M->Counterpart);
        if (!T) continue;
        // A replaced domain got its description inside the change.
        const bool replaced = IsDomainDialect(c) && AlterIBDomain(c, M, T);
        if (descriptions && !replaced && M->Description != T->Description) exec->AddDescription(M);
    }
}

void DropDomains(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    TObjs* t = c.TargetObjs();
    for (TDmnData* D : t->Domains) {
        if (D->Counterpart || !D->GetExists()) continue;
        for (TDependObj* d : D->Dependents)
            if (auto* v = As<TViwData>(d->Target()); v && m->FindView(v->Name)) v->SetRecreate(true);
    }
    bool any = false;
    for (TDmnData* D : t->Domains) {
        if (D->Counterpart || !D->GetExists()) continue;
        if (!any) exec->AddComment(DropComment(c));
        any = true;
        D->DoDrop();
    }
    for (TViwData* v : t->Views) {
        if (!v->Recreate) continue;
        v->DoDrop();
        if (auto* mv = As<TViwData>(v->Counterpart)) {
            mv->DoCreate();
            v->SetCurrentSQL(mv->CurrentSQL());
            mv->Recreate = false;
        }
        v->Recreate = false;
    }
}

}  // namespace dbc
