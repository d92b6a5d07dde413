/*
 * Generates the SQL that turns a column of the target database into the one the master definition
 * wants, with comments and warnings. AlterIBColumn runs Fb3AlterColumn or, for older servers,
 * AlterIBColumnOld, which also updates system tables directly. The steps share a TCtx and add
 * statements to the comparer's SQLExec in the order they are to run. A step that needs a dependant
 * dropped which nothing creates again throws TBlocked; Guarded then removes the statements added
 * so far and reports the change. AlterTypeAccepted, CastExists and TypeCompatibility decide how a
 * type can change, and the naming functions keep temporary objects recognisable for a later run.
 */
#include "engine/compare/dbcCompColumn.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/compare/dbcDBComparer.h"
#include "engine/compare/dbcSchemaDifferences.h"

namespace dbc {

namespace {

// A std::string and not a literal, so that an expression may begin with it and add a literal: two
// literals cannot be joined with +.
const std::string kCRLF = CRLF;

// A change that needs a dependant dropped that no phase creates again: the
// column's change is taken back and reported instead.
struct TBlocked {
    // In the words of DescribeDependant; ReportUnsupported joins them with commas.
    std::vector<std::string> dependants;
};

// One column change under way.
struct TCtx {
    TDBComparer& c;
    // T and C are the wanted table and column, C2 is the same column as the database has it.
    // Changes therefore go from C2 to C.
    TTblData* T;
    TFldData* C;
    TFldData* C2;
    // The caller's flag, by reference: ChangeComment raises it from any depth, and Guarded sets it
    // back when the change is blocked.
    bool& changed;

    TCustomSQLExec* exec() const { return c.SQLExec(); }
    std::string Q(const std::string& n) const { return c.QuoteIdentifier(n); }
    // Books a statement as an alteration of column C of table T. It belongs to no group; only
    // Fb3CopyThroughTemporary groups its statements, through a helper of its own.
    TStatement* Stmt(const std::string& sql) const {
        return exec()->AddStatement(sql, TStatementType::Statement, C->Name, okColumn, saAlter, T->Name);
    }
    // Writes a note and leaves changed alone, for remarks that go with a change or say why
    // something stays.
    void Comment(const std::string& text, const TFldData* by = nullptr) const {
        exec()->AddComment((by ? by : C)->FormatComment(text));
    }
    // Change comment: raises ColumnChanged.
    void ChangeComment(const std::string& text) const {
        Comment(text);
        changed = true;
    }
};

// For values compared with the contents of system tables; identifiers in DDL go through TCtx::Q
// instead.
std::string Lit(const std::string& s) { return QuoteString(s, dbInterBase); }

// For these servers AlterIBColumnOld changes types and lengths by updating the system tables and
// does not use ALTER COLUMN TYPE.
bool OldServer(const TDBComparer& c) { return c.ServerVersion() < st_InterBase_6x; }

bool IsChar(int t) { return t == dtChar || t == dtVarChar || t == dtCString; }
// Type code 9 counts with the floating-point types here, just as ShapeOf gives it the storage of a
// double.
bool IsFloatish(int t) { return t == dtFloat || t == dtDoublePrecision || t == 9; }
bool IsTemporal(int t) { return t == dtDate || t == dtTime || t == dtTimestamp; }
bool IsExactNumeric(int t) { return t == dtNumeric || t == dtDecimal; }

// The definition that types a column: its domain's, or its own; nil when
// the domain is missing.
const TFldData* Effective(const TFldData* f, const TCustomObjs* objs = nullptr) {
    // A field with a type of its own comes back unchanged, null included. Without objs the domain
    // is looked up in the set the field belongs to, so C resolves on the master side and C2 in the
    // database, where a domain of the same name may be defined differently. The domain keeps
    // ownership of the result.
    if (!f || f->TypeCode != dtDomain) return f;
    const TCustomObjs* o = objs ? objs : f->Objs;
    TDmnData* d = o ? o->FindDomain(f->DomainName) : nullptr;
    return d ? d->Definition.get() : nullptr;
}

// 0 stands for no text length: a missing domain, a computed column or a type that is not text.
// AlterColumnTypeX relies on this and compares two lengths only when both are above 0.
int CharLengthOf(const TFldData* f) {
    const TFldData* e = Effective(f);
    if (!e || e->IsComputed() || !IsChar(e->TypeCode)) return 0;
    return e->CharLength;
}

// Sees through a domain to its definition; a domain that is missing counts as no BLOB. f itself is
// read without a test and must not be null.
bool IsBlobDef(const TFldData* f) {
    const TFldData* e = Effective(f);
    return f->TypeCode == dtBlob || (e && e->TypeCode == dtBlob);
}

// Views that read T in the database and that the view routines cannot
// drop and create again.
std::vector<std::string> ViewsOf(TDBComparer& c, TTblData* T) {
    std::vector<std::string> r;
    for (TViwData* v : c.TargetViewsReading(T->Name))
        if (v->GetExists() && !c.RecreatesDependant(v)) r.push_back(DescribeDependant(v));
    return r;
}

// Marking views: views that read T are dropped and re-created later by the
// view routines.
void MarkViews(TCtx& x) {
    // Asked before anything is marked, so that a blocked change leaves the flags of table and
    // views as they were.
    std::vector<std::string> deps = ViewsOf(x.c, x.T);
    if (!deps.empty()) throw TBlocked{deps};
    x.T->MarkViewsForRecreate();
    for (TViwData* v : x.c.TargetViewsReading(x.T->Name))
        if (v->GetExists()) v->SetRecreate(true);
}

// C2's dependants are dropped first (views, computed columns, procedure
// bodies, trigger bodies, indices and constraints on the column).
void DropColumnDependants(TCtx& x) {
    // ColumnDependants lists only what no later phase creates again, so an empty list means that
    // whatever is dropped below comes back. Throwing before the first drop keeps the dependants
    // intact when the change is given up.
    std::vector<std::string> deps = ColumnDependants(x.c, x.C2);
    if (!deps.empty()) throw TBlocked{deps};
    DropDependantsOfColumn(x.c, x.C2);
}

// The primary key, unique constraints and foreign keys on C2 are dropped
// (with the foreign keys that reference them); the constraint phase adds
// them again. A run cut off in between leaves keys the next comparison adds.
void DropKeysOn(TCtx& x) {
    std::vector<TCtrData*> keys;
    std::vector<std::string> blocked;
    // A key can be reached through more than one dependency entry; the search in keys lets it in
    // once, so that it is dropped once. Inactive entries and keys that no longer exist are passed
    // over.
    for (TDependObj* d : x.C2->Dependents) {
        auto* k = As<TCtrData>(d->Target());
        if (!d->Active || !k || !k->GetExists() || std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
        // Check constraints and other kinds are left alone.
        if (k->ConstraintType != ctPrimaryKey && k->ConstraintType != ctUnique && k->ConstraintType != ctForeignKey)
            continue;
        keys.push_back(k);
        if (!x.c.RecreatesDependant(k)) blocked.push_back(DescribeDependant(k));
    }
    // Thrown after the loop, so that the report names all blocked keys together, and before the
    // first DoDrop, so that none is dropped for a change that is then given up.
    if (!blocked.empty()) throw TBlocked{blocked};
    for (TCtrData* k : keys) k->DoDrop();
}

// Uses the column's own type text and not that of its effective definition: for a column typed by
// a domain the statement ends with TYPE and the domain's name.
std::string AlterTypeText(TCtx& x) {
    return "ALTER TABLE " + x.Q(x.C->TableName) + " ALTER COLUMN " + x.Q(x.C->Name) + " TYPE " + x.C->GetTypeText();
}

// "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" ...
std::string WhereFieldSource(TCtx& x) {
    // Each column points through RDB$FIELD_SOURCE at a row of RDB$FIELDS that holds its type. For
    // a column declared without a domain that row is an implicit domain made by the server; a
    // named domain's row is shared by the columns that use it, so updating it affects them
    // together.
    return "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" + kCRLF +
           "  WHERE RDB$FIELD_NAME=" + Lit(x.C->Name) + " AND RDB$RELATION_NAME=" + Lit(x.T->Name) + ")";
}

// Selects the same row as WhereFieldSource, but ends with a line break, so callers add none.
std::string WhereFieldSourceSpaced(TCtx& x) {
    return "  WHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" + kCRLF +
           "  WHERE RDB$FIELD_NAME = " + Lit(x.C->Name) + " AND RDB$RELATION_NAME = " + Lit(x.T->Name) + ")" + kCRLF;
}

// ------------------------------------------------------------- Firebird 3

// Storage of a definition as Firebird 3 and 4 keep it.
enum class TStore {
    Small,
    Int,
    Big,
    Int128,
    Float,
    Double,
    DecFloat16,
    DecFloat34,
    Date,
    Time,
    Timestamp,
    TimeTz,
    TimestampTz,
    Char,
    Blob,
    Bool,
    Other
};

// What a type stores, apart from its name, so that INTEGER and NUMERIC(9,2) can be compared by
// width, digits and scale. Members that do not apply to a type stay 0; Other marks a type code
// that ShapeOf does not know.
struct TShape {
    TStore store = TStore::Other;
    int width = 0;      // bytes of an exact number
    int precision = 0;  // digits of an exact number (plain integers: their full range)
    // Digits after the point, counted positive; the system tables hold the negative number.
    int scale = 0;
    bool plainInt = false;  // SMALLINT, INTEGER, BIGINT (no precision of its own)
    int length = 0;         // characters
};

// Expects the definition that Effective returns. A column that only refers to a domain would fall
// to the default label and come out as Other, which AlterTypeAccepted and CastExists both turn
// down.
TShape ShapeOf(const TFldData& f) {
    TShape s;
    int code = f.TypeCode;
    auto exact = [&s](TStore st, int w, int p) {
        s.store = st;
        s.width = w;
        s.precision = p;
    };
    switch (code) {
        // The precision of a plain integer is the number of digits that fit whatever they are:
        // 9999 fits in two bytes, 99999 does not.
        case dtSmallInt:
            exact(TStore::Small, 2, 4);
            s.plainInt = true;
            break;
        case dtInteger:
            exact(TStore::Int, 4, 9);
            s.plainInt = true;
            break;
        case dtBigInt:
            exact(TStore::Big, 8, 18);
            s.plainInt = true;
            break;
        case dtInt128:
            exact(TStore::Int128, 16, 38);
            s.plainInt = true;
            break;
        case dtNumeric:
        case dtDecimal: {
            // Without a precision the number counts as one of 9 digits.
            const int p = f.Precision > 0 ? f.Precision : 9;
            int base = f.BaseTypeCode;
            // When the definition names no base type the storage follows from the precision:
            // NUMERIC(4,2) takes 2 bytes, DECIMAL(4,2) takes 4, NUMERIC(12,2) takes 8 and
            // NUMERIC(20,2) takes 16. Only NUMERIC goes down to a SMALLINT.
            if (base == 0)
                base = p <= 4 && code == dtNumeric ? dtSmallInt : p <= 9 ? dtInteger : p <= 18 ? dtBigInt : dtInt128;
            if (base == dtSmallInt)
                exact(TStore::Small, 2, p);
            else if (base == dtInteger)
                exact(TStore::Int, 4, p);
            else if (base == dtBigInt)
                exact(TStore::Big, 8, p);
            else if (base == dtInt128)
                exact(TStore::Int128, 16, p);
            else
                s.store = TStore::Double;  // dialect 1 storage
            s.scale = f.Scale;
            break;
        }
        case dtFloat: s.store = TStore::Float; break;
        case dtDoublePrecision:
        case 9: s.store = TStore::Double; break;
        case dtDate: s.store = TStore::Date; break;
        case dtTime: s.store = TStore::Time; break;
        case dtTimestamp: s.store = TStore::Timestamp; break;
        case dtTimeTz: s.store = TStore::TimeTz; break;
        case dtTimestampTz: s.store = TStore::TimestampTz; break;
        // A precision other than 16, an unset one included, counts as 34 digits.
        case dtDecFloat: s.store = f.Precision == 16 ? TStore::DecFloat16 : TStore::DecFloat34; break;
        case dtChar:
        case dtVarChar:
        case dtCString:
            s.store = TStore::Char;
            // A text type without a length holds one character, as CHAR does in SQL.
            s.length = f.CharLength > 0 ? f.CharLength : 1;
            break;
        case dtBlob: s.store = TStore::Blob; break;
        case dtBoolean: s.store = TStore::Bool; break;
        default: break;
    }
    return s;
}

// Covers NUMERIC and DECIMAL as well as the plain integers, except those that ShapeOf found stored
// as a double.
bool IsExact(TStore s) { return s == TStore::Small || s == TStore::Int || s == TStore::Big || s == TStore::Int128; }
bool IsDecFloat(TStore s) { return s == TStore::DecFloat16 || s == TStore::DecFloat34; }
bool IsNumber(TStore s) { return IsExact(s) || s == TStore::Float || s == TStore::Double || IsDecFloat(s); }
bool IsTime(TStore s) {
    return s == TStore::Date || s == TStore::Time || s == TStore::Timestamp || s == TStore::TimeTz ||
           s == TStore::TimestampTz;
}

// Characters Firebird 3 and 4 require of a text column that takes a value
// of this shape (measured on the servers); 0 when unknown.
int TextLengthRequired(const TShape& s) {
    // An INTEGER needs 11 characters, as in -2147483648; a NUMERIC(9,2) has the same storage and a
    // decimal point, so 12. Text gives its own length, which lets AlterTypeAccepted judge a longer
    // VARCHAR by the same test. BLOB, BOOLEAN and unknown types give 0, which is never accepted.
    switch (s.store) {
        case TStore::Small: return 6 + (s.scale > 0 ? 1 : 0);
        case TStore::Int: return 11 + (s.scale > 0 ? 1 : 0);
        case TStore::Big: return 20 + (s.scale > 0 ? 1 : 0);
        case TStore::Int128: return 47 + (s.scale > 0 ? 1 : 0);
        case TStore::Float: return 20;
        case TStore::Double: return 24;
        case TStore::DecFloat16: return 23;
        case TStore::DecFloat34: return 42;
        case TStore::Date: return 10;
        case TStore::Time: return 13;
        case TStore::Timestamp: return 25;
        case TStore::TimeTz: return 46;
        case TStore::TimestampTz: return 58;
        case TStore::Char: return s.length;
        default: return 0;
    }
}

// The character set or collation of the two definitions that type C and C2
// differ (an empty one is the database's default).
bool CharsetDiffers(const TCtx& x) {
    // With the option off a character set is no difference anywhere, and callers then go by the
    // type text alone.
    const TIBServerOptions* o = x.C->GetIBServerOptions();
    if (!o || !o->IBCompareOptions.FldCharsetCompare) return false;
    const TFldData* m = Effective(x.C);
    const TFldData* t = Effective(x.C2);
    // Both sides must be text or BLOB. When one of them is something else the type text differs
    // already, and a character set has nothing to compare with.
    if (!m || !t || !(IsChar(m->TypeCode) || m->TypeCode == dtBlob)) return false;
    if (!(IsChar(t->TypeCode) || t->TypeCode == dtBlob)) return false;
    // The default character set is taken from the database's side; without an object set it is
    // passed as empty.
    const TCustomObjs* target = x.C2->Objs;
    return CharsetOrCollationDiffers(*m, *t, target ? target->IBServerOptions.DBCharSet() : std::string());
}

// The rows a copy from C2's type into C's may fail on.
std::string RowsToCheck(TCtx& x, const TShape& from, const TShape& to) {
    const std::string T = x.Q(x.T->Name), C = x.Q(x.C->Name);
    // The starting condition lists the rows that have a value at all. It is narrowed where a
    // failing row can be told by its value: VARCHAR(50) into VARCHAR(20) asks for CHAR_LENGTH
    // above 20. The integer ranges apply only with scale 0, since NUMERIC(9,2) in an INTEGER holds
    // values a hundred times smaller than the bounds.
    std::string where = C + " IS NOT NULL";
    if (to.store == TStore::Char && from.store == TStore::Char && to.length < from.length)
        where = "CHAR_LENGTH(" + C + ") > " + std::to_string(to.length);
    else if (to.store == TStore::Small && to.scale == 0 && IsNumber(from.store))
        where = C + " NOT BETWEEN -32768 AND 32767";
    else if (to.store == TStore::Int && to.scale == 0 && IsNumber(from.store))
        where = C + " NOT BETWEEN -2147483648 AND 2147483647";
    else if (to.store == TStore::Big && to.scale == 0 && (from.store == TStore::Int128 || IsDecFloat(from.store)))
        where = C + " NOT BETWEEN -9223372036854775808 AND 9223372036854775807";
    return "SELECT * FROM " + T + " WHERE " + where;
}

// The temporary-column technique, one guarded group with its undo statements.
// The values are copied into a column named after C; C is then set aside
// under a name made from its own, the copy takes C's name, and only then is
// the old column dropped: after any statement the values are in a column a
// later run recognises (see RecoverBrokenCopies). The temporary column is an
// identity column when C is one: the server refuses it while the table has
// rows.
void Fb3CopyThroughTemporary(TCtx& x, const TFldData& oldDef, const TFldData& newDef) {
    // Comes first because it may throw TBlocked, and because dependants would keep the server from
    // dropping the old column. Its statements stay outside the group made below.
    DropColumnDependants(x);
    TDBComparer& c = x.c;
    TCustomSQLExec* exec = x.exec();
    const std::string T = x.Q(x.T->Name), C = x.Q(x.C->Name);
    // For a column PRICE the usual names are IBC$N_PRICE for the copy and IBC$O_PRICE for the old
    // column. The first name is handed on as taken, so the second cannot be equal to it.
    const std::string tmpName = FreeTempColumnName('N', *x.C2);
    const std::string tmp = x.Q(tmpName), aside = x.Q(FreeTempColumnName('O', *x.C2, {tmpName}));
    const TShape from = ShapeOf(oldDef), to = ShapeOf(newDef);
    const std::string column = x.T->Name + "." + x.C->Name;
    // Fb3ChangeType comes here only with a different type or character set. When both are the
    // same, the call is from Fb3ChangeIdentity to remove an identity: no value is converted, and
    // no warning is needed.
    const bool sameType = oldDef.GetTypeText() == newDef.GetTypeText() && !CharsetDiffers(x);
    std::string warning;
    // Tested before the type: with an identity to add, any row at all stops the change, whatever
    // its value, so this warning covers a type change as well.
    if (x.C->Identity())
        warning = "Data check: " + column +
                  " becomes an identity column through a copy; the server refuses a new "
                  "identity column while " +
                  x.T->Name +
                  " has rows and the change is undone. Rows to check: "
                  "SELECT COUNT(*) FROM " +
                  T;
    else if (!sameType)
        warning = "Data check: " + column + " changes from " + TypeWithCharset(oldDef, *x.C2, true, false) + " to " +
                  TypeWithCharset(newDef, *x.C, true, false) +
                  " through a copy; a row whose value does not convert makes the copy fail and the change is undone. "
                  "Rows to check: " +
                  RowsToCheck(x, from, to);
    // The removal of an identity gives only a comment. The other cases also go to DataWarnings,
    // which outlives the script text and can be shown by the caller.
    if (warning.empty()) {
        x.ChangeComment(column + " loses its identity through a copy; the values stay");
    } else {
        x.ChangeComment(warning);
        c.DataWarnings.push_back(warning);
    }

    // The statements from here on share one group number, the undo statements included, so that
    // they are handled as a unit.
    const int32_t group = exec->NewGroup();
    // An empty name stands for column C. The table name goes along only for column statements; a
    // trigger is booked under its own name. AddStatement may give null, so callers that need the
    // statement test the result.
    auto add = [&](const std::string& sql, TStatementObjectKind kind = okColumn, const std::string& name = "",
                   TStatementType type = TStatementType::Statement) {
        TStatement* st = exec->AddStatement(sql, type, name.empty() ? x.C->Name : name, kind, saAlter,
                                            kind == okColumn ? x.T->Name : std::string());
        if (st) st->Group = group;
        return st;
    };

    // The new column gets the plain type even when C is typed by a domain. The domain is assigned
    // after the UPDATE, when the values are in place.
    std::string addSql = "ALTER TABLE " + T + " ADD " + tmp + " " + TypeWithCharset(newDef, *x.C, true, false);
    const std::string def = x.C->GetDefault();
    // A column has either an identity or a default; SQL does not take both in one definition.
    if (x.C->Identity())
        addSql += x.C->IdentityClause();
    else if (!def.empty())
        addSql += " DEFAULT " + def;
    add(addSql);
    // The table's triggers are turned off around the UPDATE, so that copying a value does not set
    // off what a real change of the row would, such as a log entry. Only active triggers are
    // collected; one that was inactive before is not switched on afterwards.
    std::vector<TTrgData*> triggers;
    for (TTrgData* g : c.TargetTriggersOf(x.T->Name))
        if (g->GetExists() && g->Active) triggers.push_back(g);
    for (TTrgData* g : triggers) add("ALTER TRIGGER " + x.Q(g->Name) + " INACTIVE", okTrigger, g->Name);
    // The CAST takes a type text without a collation and, for a BLOB, without a segment size,
    // unlike the text of the ADD above.
    add("UPDATE " + T + " SET " + tmp + " = CAST(" + C + " AS " + TypeWithCharset(newDef, *x.C, false, true) + ")");
    if (x.C->TypeCode == dtDomain) add("ALTER TABLE " + T + " ALTER COLUMN " + tmp + " TYPE " + x.Q(x.C->DomainName));
    // NULLs under a new NOT NULL fail here, while the old column is untouched;
    // the NOT NULL itself is set once the copy has C's name (the server names
    // it after the column as it is then).
    const bool notNull = !x.C->Nullable && !x.C->Identity();
    // When the old column is NOT NULL already, its values hold no NULL that would have to be found
    // here.
    if (notNull && x.C2->Nullable) {
        add("ALTER TABLE " + T + " ALTER COLUMN " + tmp + " SET NOT NULL");
        add("ALTER TABLE " + T + " ALTER COLUMN " + tmp + " DROP NOT NULL");
    }
    for (TTrgData* g : triggers) add("ALTER TRIGGER " + x.Q(g->Name) + " ACTIVE", okTrigger, g->Name);
    // A NOT NULL of the old column would stay behind, named after C, when
    // the column is dropped under its other name.
    if (!x.C2->Nullable && !x.C2->Identity()) add("ALTER TABLE " + T + " ALTER COLUMN " + C + " DROP NOT NULL");
    add("ALTER TABLE " + T + " ALTER COLUMN " + C + " TO " + aside);
    add("ALTER TABLE " + T + " ALTER COLUMN " + tmp + " TO " + C);
    // The new column takes the old one's place; the old one, moved last, is
    // dropped without leaving a gap in the positions. The column's grants
    // name C: they stay with the new column.
    auto* T2 = As<TTblData>(x.T->Counterpart);
    // IndexOf counts from 0 and POSITION from 1; a column that is not found gives 0, and both
    // moves are left out. The table has one column more than T2 lists at this point: with 5
    // columns and C in third place, C goes to 3 and the old column to 6.
    const int pos = T2 ? T2->Fields.IndexOf(x.C2->Name) + 1 : 0;
    if (pos > 0) {
        add("ALTER TABLE " + T + " ALTER COLUMN " + C + " POSITION " + std::to_string(pos));
        add("ALTER TABLE " + T + " ALTER COLUMN " + aside + " POSITION " + std::to_string(T2->Fields.Count() + 1));
    }
    add("ALTER TABLE " + T + " DROP " + aside);
    if (notNull) add("ALTER TABLE " + T + " ALTER COLUMN " + C + " SET NOT NULL");
    // The description hangs on the old column and would go with it, so the text the database has
    // now is set again on the new one.
    if (!x.C2->Description.empty()) {
        const std::string text = "COMMENT ON COLUMN " + T + "." + C + " IS" + kCRLF + Lit(x.C2->Description);
        if (TStatement* st = add(text, okColumn, x.C->Name, TStatementType::Description)) {
            st->Action = saDescription;
            st->Description = x.C2->Description;
        }
    }
    // Undo: what a failed copy leaves behind (a failure after the old column
    // was set aside is finished by the next run).
    auto undo = [&](const std::string& sql, TStatementObjectKind kind, const std::string& name) {
        if (TStatement* st = add(sql, kind, name)) st->Undo = true;
    };
    // Removes the copy and turns on the triggers that a failed UPDATE would leave inactive. These
    // statements are flagged Undo and are no part of the normal sequence.
    undo("ALTER TABLE " + T + " DROP " + tmp, okColumn, x.C->Name);
    for (TTrgData* g : triggers) undo("ALTER TRIGGER " + x.Q(g->Name) + " ACTIVE", okTrigger, g->Name);
}

// Firebird 3: the type, the domain, the length, the character set, the
// collation or the BLOB sub-type differ. True when the change went through
// the temporary column (which also brings nullability and default).
bool Fb3ChangeType(TCtx& x) {
    TDBComparer& c = x.c;
    // The tests below go from no work to the most work: same type, ALTER in place, no CAST,
    // conversion switched off, copy. The in-place test has to stand before the one for
    // AllowDataTypeConversion, so that a mere widening goes through with that option off. False
    // lets the caller go on with nullability and default.
    const TFldData* newDef = Effective(x.C);
    const TFldData* oldDef = Effective(x.C2);
    if (!newDef || !oldDef) return false;  // reported by the table routines
    const bool charset = CharsetDiffers(x);
    const std::string newText = newDef->GetTypeText(), oldText = oldDef->GetTypeText();
    const std::string alter = AlterTypeText(x);

    // Catches arrays whose bounds differ and arrays whose element type differs; arrays that are
    // equal in both go on to the next test.
    if (TFldData::DimensionsDiffer(*newDef, *oldDef) || (!newDef->Dimensions().empty() && newText != oldText)) {
        x.ChangeComment("Array conversion not supported:" + kCRLF + alter);
        return false;
    }
    if (newText == oldText && !charset) {
        // Same type under another name (a domain moved to, from or between):
        // nothing to convert; only the keys on the column are in the way
        // (the server changes no segment of a constraint's index).
        if (x.C->GetTypeText() != x.C2->GetTypeText()) {
            DropKeysOn(x);
            x.Stmt(alter);
        }
        return false;
    }
    // AlterTypeAccepted looks at storage, digits and length and knows nothing of character sets,
    // so a difference there is kept away from it and leads to the copy.
    if (!charset && AlterTypeAccepted(*oldDef, *newDef, c.ServerVersion())) {
        DropColumnDependants(x);
        x.Stmt(alter);
        return false;
    }
    if (!CastExists(*oldDef, *newDef)) {
        x.ChangeComment("DataType conversion not supported (no CAST from " + oldText + " to " + newText + "):" + kCRLF +
                        alter);
        return false;
    }
    if (newDef->TypeCode == dtBlob && oldDef->TypeCode == dtBlob && newDef->SubType() == oldDef->SubType() &&
        !charset) {
        // Only the segment size differs: it has no effect on the data.
        x.ChangeComment("BLOB segment size not changed (no effect on the data): " + x.T->Name + "." + x.C->Name);
        return false;
    }
    if (!c.CompareOptions().AllowDataTypeConversion) {
        x.ChangeComment("DataType conversion not supported: " + kCRLF + alter);
        // Besides the comment in the script the change goes on the comparer's list of unsupported
        // ones, with both types written out.
        ReportLeftOut(c, x.T->Name + "." + x.C->Name + " changes from " + TypeWithCharset(*oldDef, *x.C2, true, false) +
                             " to " + TypeWithCharset(*newDef, *x.C, true, false));
        return false;
    }
    if (x.C2->Identity()) {
        // A copied column would lose its identity generator.
        x.ChangeComment("DataType conversion of an identity column not supported:" + kCRLF + alter);
        return false;
    }
    Fb3CopyThroughTemporary(x, *oldDef, *newDef);
    return true;
}

// Firebird 3 has no statement that adds or removes the identity of a
// column: the column is copied through a temporary one (the values stay;
// a new identity column is refused while the table has rows). START WITH
// is not compared: it counts only when the column is created.
void Fb3ChangeIdentity(TCtx& x) {
    const TFldData* newDef = Effective(x.C);
    const TFldData* oldDef = Effective(x.C2);
    if (!newDef || !oldDef) return;  // reported by the table routines
    const std::string change =
        std::string(x.C->Identity() ? "Adding" : "Removing") + " the identity of " + x.T->Name + "." + x.C->Name;
    // An array cannot go through the CAST of the copy; CastExists turns arrays down too, but is
    // not asked when the types are equal.
    if (!newDef->Dimensions().empty() || !oldDef->Dimensions().empty()) {
        x.ChangeComment(change + " not supported: array column");
        return;
    }
    // A type change that comes along has to meet the same two conditions as in Fb3ChangeType. With
    // equal types the copy goes ahead even when conversion is switched off, because no value is
    // converted.
    if (newDef->GetTypeText() != oldDef->GetTypeText() || CharsetDiffers(x)) {
        if (!CastExists(*oldDef, *newDef)) {
            x.ChangeComment(change + " not supported: no CAST from " + oldDef->GetTypeText() + " to " +
                            newDef->GetTypeText());
            return;
        }
        if (!x.c.CompareOptions().AllowDataTypeConversion) {
            x.ChangeComment("DataType conversion not supported: " + kCRLF + change);
            ReportLeftOut(x.c, std::string(x.C->Identity() ? "adding" : "removing") + " the identity of " + x.T->Name +
                                   "." + x.C->Name + " (from " + oldDef->GetTypeText() + " to " +
                                   newDef->GetTypeText() + ")");
            return;
        }
    }
    Fb3CopyThroughTemporary(x, *oldDef, *newDef);
}

// An identity column on both sides: Firebird 4 changes its kind (SET
// GENERATED) and increment (SET INCREMENT) in place; the current value
// stays. Neither server has a statement that changes the stored START WITH
// but RESTART WITH, which sets the current value: it stays, and says so.
void Fb3AlterIdentity(TCtx& x) {
    const std::string head = "ALTER TABLE " + x.Q(x.T->Name) + " ALTER COLUMN " + x.Q(x.C->Name);
    if (x.C->IdentityAlways() != x.C2->IdentityAlways()) {
        x.ChangeComment("Alter Field (Identity)...");
        x.Stmt(head + (x.C->IdentityAlways() ? " SET GENERATED ALWAYS" : " SET GENERATED BY DEFAULT"));
    }
    if (x.C->IdentityIncrement() != x.C2->IdentityIncrement()) {
        x.ChangeComment("Alter Field (Identity increment)...");
        x.Stmt(head + " SET INCREMENT BY " + std::to_string(x.C->IdentityIncrement()));
    }
    // Only a comment is added here, but through ChangeComment, so the column still counts as
    // changed.
    if (x.C->IdentityStart() != x.C2->IdentityStart())
        x.ChangeComment(x.T->Name + "." + x.C->Name + " keeps its identity start " +
                        std::to_string(x.C2->IdentityStart()) + " (the script starts it at " +
                        std::to_string(x.C->IdentityStart()) + "): a restart would set its current value, which stays");
}

// Asks the set C2 belongs to, that is the database and not the script. The key has to exist still,
// to be on the same table and to name the column.
bool InPrimaryKey(const TFldData* C2) {
    TCustomObjs* t = C2->Objs;
    if (!t) return false;
    for (TCtrData* k : t->Constraints)
        if (k->ConstraintType == ctPrimaryKey && k->GetExists() && k->TableName == C2->TableName &&
            std::find(k->Columns.begin(), k->Columns.end(), C2->Name) != k->Columns.end())
            return true;
    return false;
}

void Fb3Nullability(TCtx& x) {
    x.ChangeComment("Alter Field (Null / Not Null)...");
    const std::string head = "ALTER TABLE " + x.Q(x.T->Name) + " ALTER COLUMN " + x.Q(x.C->Name);
    // Rows are not looked at here: the query that finds NULLs goes into the script and into
    // DataWarnings, and the statement is added in any case. If a NULL is there when it runs, the
    // server refuses it.
    if (!x.C->Nullable) {
        const std::string warning = "Data check: rows with NULL in " + x.T->Name + "." + x.C->Name +
                                    " make SET NOT NULL fail: SELECT COUNT(*) FROM " + x.Q(x.T->Name) + " WHERE " +
                                    x.Q(x.C->Name) + " IS NULL";
        x.Comment(warning);
        x.c.DataWarnings.push_back(warning);
        x.Stmt(head + " SET NOT NULL");
        return;
    }
    // Towards nullable there are three reasons why the column stays NOT NULL: an identity, a
    // primary key and a domain. Each one ends with a comment that names it and adds no statement
    // that would fail or have no effect.
    if (x.C2->Identity()) {
        x.Comment(x.T->Name + "." + x.C->Name + " stays NOT NULL: the server keeps an identity column NOT NULL");
        return;
    }
    if (InPrimaryKey(x.C2)) {
        x.Comment(x.T->Name + "." + x.C->Name +
                  " stays NOT NULL: the server keeps the columns of a primary key NOT NULL");
        return;
    }
    const TFldData* d = x.C2->TypeCode == dtDomain ? Effective(x.C2) : nullptr;
    if (d && !d->Nullable) {
        x.Comment(x.T->Name + "." + x.C->Name + " stays NOT NULL: the NOT NULL comes from its domain " +
                  x.C2->DomainName + ", which DROP NOT NULL leaves in place");
        return;
    }
    x.Stmt(head + " DROP NOT NULL");
}

void Fb3AlterColumn(TCtx& x) {
    TFldData* C = x.C;
    TFldData* C2 = x.C2;
    // Source is the expression of a computed column. Two computed columns differ only in it and
    // are altered in place. When just one side is computed, the column is dropped and created
    // again, and the values of a stored column go with it.
    if (C->Source != C2->Source) {
        x.ChangeComment("Alter Field (Computed)...");
        if (C->IsComputed() && C2->IsComputed()) {
            DropColumnDependants(x);
            x.Stmt("ALTER TABLE " + x.Q(x.T->Name) + " ALTER COLUMN " + x.Q(C->Name) + " COMPUTED BY " + C->Source);
        } else {
            DropColumnDependants(x);
            C2->DoDrop();
            // C counts as existing because the database has its counterpart; with that one dropped
            // it is marked as missing before it is created.
            C->SetExists(false);
            C->DoCreate();
        }
        return;
    }
    // A computed column with the same expression is done: its type, nullability and default are
    // not compared.
    if (C->IsComputed()) return;
    const bool fb4 = x.c.ServerVersion() >= st_FireBird_4x;
    if (fb4 && C2->Identity() && !C->Identity()) {
        // Firebird 4 drops an identity in place, the values kept. The column
        // stays NOT NULL without the constraint a NOT NULL column has: that
        // goes too, and comes back through SET NOT NULL where the script says
        // NOT NULL (a primary key keeps its columns NOT NULL).
        x.ChangeComment(x.T->Name + "." + C->Name + " loses its identity; the values stay");
        const std::string head = "ALTER TABLE " + x.Q(x.T->Name) + " ALTER COLUMN " + x.Q(C->Name);
        x.Stmt(head + " DROP IDENTITY");
        // C2 is brought up to date with the statements just added, so that the comparisons below
        // see the column as it will be by then. The identities are equal now, which keeps the copy
        // away, and the raised Nullable brings SET NOT NULL back when C asks for it.
        C2->SetIdentity(false);
        if (!InPrimaryKey(C2)) {
            x.Stmt(head + " DROP NOT NULL");
            C2->Nullable = true;
        }
    }
    // The copy brings type, nullability and default along, and a change that was only reported
    // leaves the column as it is; in both cases nothing below applies.
    if (C->Identity() != C2->Identity()) {
        Fb3ChangeIdentity(x);
        return;
    }
    if (C->Identity()) Fb3AlterIdentity(x);
    // BLOB sub-type and segment size are compared only when both columns are declared as BLOB.
    // Fb3ChangeType sorts out later which of these differences needs work.
    const bool typeDiffers = C->GetTypeText() != C2->GetTypeText() || C->CharLength != C2->CharLength ||
                             CharsetDiffers(x) ||
                             (C->TypeCode == dtBlob && C2->TypeCode == dtBlob &&
                              (C->SubType() != C2->SubType() || C->SegmentLength() != C2->SegmentLength()));
    if (typeDiffers && Fb3ChangeType(x)) return;  // the copy brought nullability and default
    if (C->Nullable != C2->Nullable) Fb3Nullability(x);
    // An empty default means that there is none, so it turns into DROP DEFAULT.
    if (C->GetDefault() != C2->GetDefault()) {
        const std::string def = C->GetDefault();
        x.Stmt("ALTER TABLE " + x.Q(x.T->Name) + " ALTER COLUMN " + x.Q(C->Name) + " " +
               (def.empty() ? std::string("DROP DEFAULT") : "SET DEFAULT " + def));
    }
}

// ------------------------------------------------------- older servers

void ConvertBySystemTablesX(TCtx& x);
void AlterColumnTypeX(TCtx& x);

// The route for servers where Fb3() is false. The first four steps form one else-if chain, of
// which at most one branch acts in a call; the numbered steps after it are each tested on their
// own. Most branches also mark the views on the table, so that the view routines create them
// again.
void AlterIBColumnOld(TCtx& x) {
    TDBComparer& c = x.c;
    TFldData* C = x.C;
    TFldData* C2 = x.C2;
    TTblData* T = x.T;
    const bool old = OldServer(c);
    const bool allow = c.CompareOptions().AllowDataTypeConversion;
    const bool fldCharset = c.CompareOptions().FldCharsetCompare;
    const std::string TTC = C->GetTypeText(), TTC2 = C2->GetTypeText();

    // 1-4: alternatives. Two BLOBs differ only in sub-type or segment size
    // here, which steps 6 and 7 change.
    const bool blobs = C->TypeCode == dtBlob && C2->TypeCode == dtBlob;
    // A wanted domain is kept out of this branch: domain to domain is the next one, and a simple
    // type that becomes a domain waits for step 10.
    if (TTC != TTC2 && !C->IsComputed() && C->TypeCode != dtDomain && !blobs) {
        if (old) {
            if (allow || TypeCompatibility(C, C2) >= 0) ConvertBySystemTablesX(x);
        } else if ((IsFloatish(C->TypeCode) && C2->TypeCode == dtTimestamp) ||
                   (IsFloatish(C2->TypeCode) && C->TypeCode == dtTimestamp)) {
            ConvertBySystemTablesX(x);
        } else if (allow) {
            // The sign of TypeCompatibility picks the route. INTEGER into SMALLINT gives -1 and
            // goes through the system tables, SMALLINT into INTEGER gives 1 and takes ALTER.
            // Without the option only the second kind is carried out.
            if (TypeCompatibility(C, C2) < 0)
                ConvertBySystemTablesX(x);
            else
                AlterColumnTypeX(x);
        } else if (TypeCompatibility(C, C2) >= 0) {
            AlterColumnTypeX(x);
        }
    } else if (C->TypeCode == dtDomain && C2->TypeCode == dtDomain && C->DomainName != C2->DomainName) {
        if (old || allow)
            x.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_SOURCE=" + Lit(C->DomainName) +
                   " WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name) + kCRLF);
        else
            AlterColumnTypeX(x);
        MarkViews(x);
    } else if (C->Source != C2->Source) {
        x.ChangeComment("Alter Field (Computed)...");
        // The expression is not altered in place on this route: dependants go first, then the
        // column is dropped and created again from C.
        DropColumnDependants(x);
        C2->DoDrop();
        C->SetExists(false);
        C->DoCreate();
        MarkViews(x);
    } else if (C->CharLength != C2->CharLength && !C->IsComputed() && C->TypeCode == C2->TypeCode &&
               IsChar(C->TypeCode)) {
        x.ChangeComment("Alter Field (Length): from " + std::to_string(C2->CharLength) + " to " +
                        std::to_string(C->CharLength) + "...");
        // Two lengths are stored, bytes and characters, and both have to change together: 10
        // characters of UTF8 take 40 bytes.
        if (old)
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(C->Length) + ", " +
                   "RDB$CHARACTER_LENGTH=" + std::to_string(C->CharLength) + kCRLF +
                   "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" + kCRLF +
                   "  WHERE RDB$RELATION_NAME=" + Lit(T->Name) + " AND  RDB$FIELD_NAME=" + Lit(C->Name) + ")" + kCRLF);
        else
            AlterColumnTypeX(x);
        MarkViews(x);
    } else if (fldCharset && C->CharSet != C2->CharSet && (IsChar(C->TypeCode) || C->TypeCode == dtBlob)) {
        // An empty character set and NONE both mean none, which is stored as a NULL id; any other
        // name is turned into its id by a subselect. An empty wanted set against NONE fits neither
        // condition and adds nothing.
        if ((C->CharSet.empty() || C->CharSet == "NONE") && C2->CharSet != "NONE")
            x.Stmt("UPDATE RDB$FIELDS SET RDB$Character_Set_ID = NULL" + kCRLF +
                   "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" + kCRLF +
                   "  WHERE RDB$RELATION_NAME=" + Lit(T->Name) + " and RDB$FIELD_NAME=" + Lit(C->Name) + ")" + kCRLF);
        else if (!C->CharSet.empty() && C->CharSet != "NONE")
            x.Stmt("UPDATE RDB$FIELDS SET RDB$Character_Set_ID =" + kCRLF +
                   "(Select C.Rdb$Character_Set_ID from Rdb$Character_Sets C" + kCRLF +
                   "where C.Rdb$Character_Set_Name=" + Lit(C->CharSet) + ")" + kCRLF + WhereFieldSource(x) + kCRLF);
        MarkViews(x);
    }
    // 5. Collation.
    if (fldCharset && C->Collation() != C2->Collation() && IsChar(C->TypeCode) && !C->IsComputed()) {
        // The collation is kept with the column in RDB$RELATION_FIELDS, the character set with the
        // type in RDB$FIELDS; the two updates therefore address different rows.
        if (!C->Collation().empty())
            x.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID =" + kCRLF +
                   "(Select C.Rdb$Collation_ID from Rdb$Collations C" + kCRLF +
                   "where C.Rdb$Collation_Name=" + Lit(C->Collation()) + ")" + kCRLF +
                   "  WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name) + kCRLF);
        else
            x.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID = Null" + kCRLF +
                   "  WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name) + kCRLF);
        MarkViews(x);
    }
    // 6, 7. BLOB sub-type and segment size.
    if (C->TypeCode == dtBlob && C2->TypeCode == dtBlob) {
        if (C->SubType() != C2->SubType())
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = " + std::to_string(C->SubType()) + kCRLF +
                   WhereFieldSource(x) + kCRLF);
        if (C->SegmentLength() != C2->SegmentLength())
            x.Stmt("UPDATE RDB$FIELDS SET RDB$SEGMENT_LENGTH = " + std::to_string(C->SegmentLength()) + kCRLF +
                   WhereFieldSource(x) + kCRLF);
    }
    // 8. Nullability.
    if (C->Nullable != C2->Nullable && !C->IsComputed()) {
        x.ChangeComment("Alter Field (Null / Not Null)...");
        // RDB$NULL_FLAG is 1 for a NOT NULL column and NULL for one that takes NULLs.
        x.Stmt(std::string("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = ") + (C->Nullable ? "NULL" : "1") +
               " WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name) + kCRLF);
    }
    // 9. Default.
    if (C->GetDefault() != C2->GetDefault() && !C->IsComputed()) {
        // Only this server version gets the ALTER statement for a default; the other versions on
        // this route take the detour through a domain below.
        if (c.ServerVersion() == st_FireBird_2x) {
            DropColumnDependants(x);
            const std::string def = C->GetDefault();
            x.Stmt("ALTER TABLE " + x.Q(T->Name) + " ALTER COLUMN " + x.Q(C->Name) + " " +
                   (def.empty() ? std::string("DROP DEFAULT") : "SET DEFAULT " + def));
        } else {
            TObjs* m = c.MasterObjs();
            // RDB$DEFAULT_VALUE holds the default in compiled form, which only the server can
            // produce. So a domain IBCXXX with the column's type and default is created, its
            // source text and compiled value are copied to the column, and the domain is dropped;
            // the three statements need this order.
            auto D = std::make_unique<TFldData>(m);
            const TFldData* src = C;
            // For a column typed by a domain the definition behind it supplies the type, while the
            // default is still that of the column.
            if (C->TypeCode == dtDomain)
                if (const TFldData* e = Effective(C)) src = e;
            D->CopyFrom(*src);
            D->Name = "IBCXXX";
            D->Default = C->GetDefault();
            x.Stmt("CREATE DOMAIN " + D->GetCreateSQL());
            x.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=" + kCRLF +
                   "(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where RDB$FIELD_NAME='IBCXXX')," + kCRLF +
                   "RDB$DEFAULT_VALUE=" + kCRLF +
                   "(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where RDB$FIELD_NAME='IBCXXX')" + kCRLF +
                   "WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name));
            x.Stmt("DROP DOMAIN IBCXXX");
            // A column without a domain may also have a default in the RDB$FIELDS row behind it.
            // That one is cleared, so that it does not take effect where the column itself has
            // none.
            if (C->TypeCode != dtDomain)
                x.Stmt("UPDATE RDB$FIELDS SET RDB$DEFAULT_VALUE = NULL," + kCRLF +
                       "RDB$DEFAULT_SOURCE = '' WHERE RDB$FIELD_NAME =" + kCRLF +
                       "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS" + kCRLF +
                       "WHERE RDB$FIELD_NAME = " + Lit(C->Name) + " AND RDB$RELATION_NAME = " + Lit(T->Name) + ")");
        }
    }
    // 10. Simple type to domain.
    if (C->TypeCode == dtDomain && C2->TypeCode != dtDomain && c.MasterObjs()->FindDomain(C->DomainName)) {
        // The domain was found in the master by the condition above, so the definition is compared
        // with the simple type of C2. ALTER is used only for compatible types on a server that has
        // it; incompatible types go through the system tables when conversion is allowed and are
        // otherwise only reported.
        const TFldData* def = Effective(C);
        const int compat = TypeCompatibility(def, C2);
        if (allow || compat >= 0) {
            if (allow && compat < 0)
                ConvertBySystemTablesX(x);
            else if (old)
                ConvertBySystemTablesX(x);
            else
                AlterColumnTypeX(x);
        } else {
            x.Comment("DataType conversion not supported: " + kCRLF + AlterTypeText(x), C2);
        }
    }
}

}  // namespace

// ------------------------------------------------------------ temporaries

namespace {

// Bytes of the name in UTF-8, the server's metadata character set (a
// Windows-1252 letter above 127 takes two or three).
size_t MetadataBytes(const std::string& s) {
    // Bytes from 0x80 to 0x9F are counted as three, the most any of them takes in UTF-8, though
    // some need two. Counting high only makes a temporary name shorter, never too long.
    size_t n = 0;
    for (unsigned char ch : s) n += ch < 0x80 ? 1 : ch < 0xA0 ? 3 : 2;
    return n;
}

// The longest start of s that takes at most limit bytes.
std::string HeadOf(const std::string& s, size_t limit) {
    // Goes character by character, so none is cut in the middle, and stops at the first that does
    // not fit: with a limit of 3, an A followed by a euro sign gives A, since 1 + 3 is more than
    // 3.
    std::string r;
    size_t n = 0;
    for (char ch : s) {
        const size_t b = MetadataBytes(std::string(1, ch));
        if (n + b > limit) break;
        n += b;
        r += ch;
    }
    return r;
}

// 32-bit FNV-1a of the name, in hexadecimal.
std::string HashOf(const std::string& s) {
    // A fixed algorithm, because the name must come out the same in another run of the program for
    // its leftovers to be recognised; std::hash promises no such thing.
    uint32_t h = 2166136261u;
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 16777619u;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string r(8, '0');
    // Fills the text from the right, four bits at a time. Zeros in front stay, so the result
    // always has eight characters: a hash of 0x1A gives 0000001A.
    for (int i = 7; i >= 0; --i, h >>= 4) r[static_cast<size_t>(i)] = kHex[h & 15];
    return r;
}

// The limit for a name in Firebird before version 4, in bytes of the metadata character set.
constexpr size_t kNameBytes = 31;

// A short name stays readable behind its prefix. With the six bytes of IBC$N_ a name of 25 plain
// letters just fits the 31. A longer one gets a hash and an underscore, 15 bytes together, and its
// first 16 bytes after them. Later variants always have the hash form, even for short names.
std::string TempName(const std::string& prefix, const std::string& name, int variant) {
    if (variant == 0 && MetadataBytes(prefix) + MetadataBytes(name) <= kNameBytes) return prefix + name;
    // The variant goes into the hashed text and not into the visible part: variant 1 of PRICE
    // hashes PRICE#1, which gives another name of the same form.
    const std::string fixed = prefix + HashOf(variant == 0 ? name : name + "#" + std::to_string(variant)) + "_";
    return fixed + HeadOf(name, kNameBytes - fixed.size());
}

// The first variant of a temporary name that no name in use is, and that
// stands for no other name (in any variant and role).
template <typename Used, typename Other>
std::string FreeName(const std::function<std::string(const std::string&, int)>& name, const std::string& owner,
                     Used used, Other others) {
    std::string n;
    for (int k = 0; k < kTempNameVariants; ++k) {
        n = name(owner, k);
        bool free = !used(n);
        others([&](const std::string& other) {
            // The owner is left out, as a name may well stand for the owner itself. For every
            // other name all variants of both column roles and of the domain form are compared;
            // free in the loop condition ends the search at the first clash.
            for (int j = 0; free && j < kTempNameVariants; ++j)
                free = other == owner || (TempColumnName('N', other, j) != n && TempColumnName('O', other, j) != n &&
                                          TempDomainName(other, j) != n);
        });
        if (free) return n;
    }
    return n;
}

}  // namespace

// The roles in use are N for the new copy and O for the old column set aside; TempColumnRole reads
// the letter back from the name.
std::string TempColumnName(char role, const std::string& column, int variant) {
    return TempName(std::string("IBC$") + role + "_", column, variant);
}

// Has no role letter, since a domain has one kind of temporary; the name therefore has two more
// bytes for the domain's own name.
std::string TempDomainName(const std::string& domain, int variant) { return TempName("IBC$", domain, variant); }

std::string FreeTempColumnName(char role, const TFldData& column, const std::vector<std::string>& taken) {
    // The table and its counterpart are both searched, so that the name clashes neither with a
    // column the database has nor with one the script wants. A column without a parent table is
    // checked against taken alone.
    std::vector<const TTblData*> tables;
    if (auto* t = As<TTblData>(column.Parent)) {
        tables.push_back(t);
        if (auto* twin = As<TTblData>(t->Counterpart)) tables.push_back(twin);
    }
    return FreeName([role](const std::string& n, int k) { return TempColumnName(role, n, k); }, column.Name,
                    [&](const std::string& n) {
                        if (std::find(taken.begin(), taken.end(), n) != taken.end()) return true;
                        for (const TTblData* t : tables)
                            if (t->Fields.Find(n)) return true;
                        return false;
                    },
                    [&](const std::function<void(const std::string&)>& each) {
                        for (const TTblData* t : tables)
                            for (const TFldData* f : t->Fields) each(f->Name);
                    });
}

std::string FreeTempDomainName(const std::string& domain, const TCustomObjs* master, const TCustomObjs* target) {
    return FreeName([](const std::string& n, int k) { return TempDomainName(n, k); }, domain,
                    [&](const std::string& n) {
                        // Either set may be null and is then passed over; a name used on one side
                        // only is refused as well.
                        for (const TCustomObjs* o : {master, target})
                            if (o && o->FindDomain(n)) return true;
                        return false;
                    },
                    [&](const std::function<void(const std::string&)>& each) {
                        for (const TCustomObjs* o : {master, target})
                            if (o)
                                for (const TDmnData* d : o->Domains) each(d->Name);
                    });
}

// More than six characters means that something follows the prefix: IBC$N_A gives N, while a bare
// IBC$N_ gives 0, as does any name of another form.
char TempColumnRole(const std::string& name) {
    if (name.size() > 6 && name.compare(0, 4, "IBC$") == 0 && name[5] == '_' && (name[4] == 'N' || name[4] == 'O'))
        return name[4];
    return 0;
}

// --------------------------------------------------------------- dependants

std::string DescribeDependant(const TDbObj* obj) {
    if (!obj) return "";
    // A column that depends on another one does so through its expression, hence the fixed
    // wording.
    if (auto* f = As<TFldData>(obj)) return "computed column " + f->TableName + "(" + f->Name + ")";
    if (auto* k = As<TCtrData>(obj)) {
        // A kind that is not primary key, unique or check is worded as a foreign key.
        const char* kind = k->ConstraintType == ctPrimaryKey ? "primary key "
                           : k->ConstraintType == ctUnique   ? "unique constraint "
                           : k->ConstraintType == ctCheck    ? "check constraint "
                                                             : "foreign key ";
        // A constraint without a name of its own is shown under its system name.
        return kind + (k->Name.empty() ? k->SystemName() : k->Name) + " on " + k->TableName;
    }
    switch (obj->ObjType) {
        case otView: return "view " + obj->Name;
        case otIndex: return "index " + obj->Name;
        case otProcedure: return "procedure " + obj->Name;
        case otTrigger: return "trigger " + obj->Name;
        case otFunction: return "external function " + obj->Name;
        case otDomain: return "domain " + obj->Name;
        default: return obj->GetDisplayName();
    }
}

// Lists what would be lost if the column's dependants were dropped, that is those existing ones
// that no phase creates again. An empty result is the go-ahead for DropDependantsOfColumn, so the
// two have to look at the same sources.
std::vector<std::string> ColumnDependants(TDBComparer& c, TFldData* C2) {
    std::vector<std::string> r;
    // A view can turn up among the dependants and again among the views that read the table; it is
    // named once.
    auto push = [&r](const std::string& s) {
        if (std::find(r.begin(), r.end(), s) == r.end()) r.push_back(s);
    };
    for (TDependObj* d : C2->Dependents) {
        TDbObj* t = d->Target();
        // The column itself and its own table are not in the way of the change.
        if (!d->Active || !t || t == C2 || t == C2->Parent) continue;
        // Grants are passed over: they never block a change.
        if (t->ObjType == otGrant || !t->GetExists() || c.RecreatesDependant(t)) continue;
        push(DescribeDependant(t));
    }
    for (TViwData* v : c.TargetViewsReading(C2->TableName))
        if (v->GetExists() && !c.RecreatesDependant(v)) push(DescribeDependant(v));
    return r;
}

void DropViewsReading(TDBComparer& c, const std::string& table) {
    for (TViwData* v : c.TargetViewsReading(table))
        if (v->GetExists()) v->DoDrop();
}

// Drops the dependants recorded on the column, then the existing views that read its table,
// including those that do not use this column. It asks nothing, so callers first make sure that
// ColumnDependants is empty.
void DropDependantsOfColumn(TDBComparer& c, TFldData* C2) {
    C2->DropDependents();
    DropViewsReading(c, C2->TableName);
}

// def supplies the type and column may override its character set and collation, so a domain's
// definition can be written out as it applies to one column. An example is VARCHAR(20) CHARACTER
// SET WIN1252, followed by COLLATE and its name when asked for; the server wants them in this
// order.
std::string TypeWithCharset(const TFldData& def, const TFldData& column, bool withCollation, bool forCast) {
    std::string t;
    // In a CAST only the sub-type of a BLOB is written, as the segment size is no part of a type
    // there.
    if (def.TypeCode == dtBlob && forCast)
        t = def.SubType() != 0 ? "BLOB SUB_TYPE " + std::to_string(def.SubType()) : "BLOB";
    else
        t = def.GetTypeText();
    const TIBServerOptions* o = column.GetIBServerOptions();
    // When character sets are not compared they are not written either, and the new column takes
    // the database's default.
    if (!o || !o->IBCompareOptions.FldCharsetCompare) return t;
    const std::string& cs = !column.CharSet.empty() ? column.CharSet : def.CharSet;
    if (!cs.empty() && (IsChar(def.TypeCode) || def.TypeCode == dtBlob)) t += " CHARACTER SET " + column.QuoteName(cs);
    const std::string& coll = !column.Collation().empty() ? column.Collation() : def.Collation();
    if (withCollation && !coll.empty() && IsChar(def.TypeCode)) t += " COLLATE " + column.QuoteName(coll);
    return t;
}

void ReportUnsupported(TDBComparer& c, const std::string& change, const std::vector<std::string>& dependants) {
    std::string names;
    for (const auto& d : dependants) names += (names.empty() ? "" : ", ") + d;
    const std::string text =
        "not yet supported: " + change + " needs " + names + " dropped and re-created; the change is not generated";
    // Without an SQLExec there is no script to comment, and the change goes on the unsupported
    // list alone.
    if (TCustomSQLExec* exec = c.SQLExec()) exec->AddComment("/* " + text + " */");
    c.AddUnsupported(text);
}

void ReportLeftOut(TDBComparer& c, const std::string& change) {
    c.AddUnsupported("left out without type conversion: " + change + ", which needs a copy of the data");
}

// ------------------------------------------------------------- entry points

int TypeCompatibility(const TFldData* C, const TFldData* C2) {
    // A negative result means that values may be lost or not convert, zero or more that the change
    // is a compatible one. d is what the database has and m what is wanted: INTEGER into SMALLINT
    // gives -1, VARCHAR(20) into VARCHAR(50) gives 1 and the way back -1.
    const TFldData* m = Effective(C);
    const TFldData* d = Effective(C2);
    // With a missing domain there is nothing to compare, and the change counts as compatible.
    if (!m || !d) return 1;
    int a = d->TypeCode, b = m->TypeCode;
    int r = 0;
    if (a != b || d->BaseTypeCode != m->BaseTypeCode) {
        // An exact number is judged by its storage: a NUMERIC(9,2) kept in an INTEGER is treated
        // as an INTEGER in the cases below.
        if (IsExactNumeric(a) && d->BaseTypeCode != 0) a = d->BaseTypeCode;
        if (IsExactNumeric(b) && m->BaseTypeCode != 0) b = m->BaseTypeCode;
        switch (a) {
            case dtInteger: r = b == dtSmallInt ? -1 : 1; break;
            case dtBigInt: r = b == dtInteger || b == dtSmallInt ? -1 : 1; break;
            case dtFloat: r = b == dtDoublePrecision ? 1 : -1; break;
            case dtDoublePrecision: r = -1; break;
            case dtVarChar:
            case dtChar: r = b == dtVarChar || b == dtChar ? 1 : -1; break;
            case dtBlob: r = -1; break;
            case dtSmallInt: r = b == dtInteger || b == dtBigInt ? 1 : -1; break;
            default: r = 1; break;
        }
    } else if (a == dtVarChar || a == dtChar) {
        r = d->CharLength < m->CharLength ? 1 : d->CharLength > m->CharLength ? -1 : 0;
    }
    // Comes last because it overrides the rest: arrays with other bounds are incompatible even
    // when the element types would fit.
    if (TFldData::DimensionsDiffer(*m, *d)) r = -1;
    return r;
}

bool Fb3AlterTypeAccepted(const TFldData& from, const TFldData& to) {
    return AlterTypeAccepted(from, to, st_FireBird_3x);
}

bool AlterTypeAccepted(const TFldData& from, const TFldData& to, TIBSQLServerVersionType version) {
    // An array on either side is refused, even when both sides are equal.
    if (!from.Dimensions().empty() || !to.Dimensions().empty()) return false;
    const TShape f = ShapeOf(from), t = ShapeOf(to);
    const bool fb4 = version >= st_FireBird_4x;
    // Types Firebird 3 does not have are never accepted there.
    if (!fb4 && (f.store == TStore::Int128 || t.store == TStore::Int128 || IsDecFloat(f.store) || IsDecFloat(t.store) ||
                 f.store == TStore::TimeTz || t.store == TStore::TimeTz || f.store == TStore::TimestampTz ||
                 t.store == TStore::TimestampTz))
        return false;
    if (IsExact(f.store) && IsExact(t.store)) {
        // Fewer bytes are never accepted, whatever the declared precision.
        if (t.width < f.width) return false;
        // Into an INT128 Firebird 4 takes any exact number, whatever its
        // precision and scale.
        if (f.plainInt || t.store == TStore::Int128) return true;
        // Neither the digits in all nor those before the point may shrink. NUMERIC(9,2) into
        // NUMERIC(18,4) passes with 18 against 9 and 14 against 7; into NUMERIC(10,4) it fails, as
        // 6 digits before the point are fewer than 7.
        return t.precision >= f.precision && (t.precision - t.scale) >= (f.precision - f.scale);
    }
    // A double holds whole numbers exactly up to 53 bits, which covers 4 bytes but not 8; a float
    // has 24 bits and covers 2 bytes. Wider sources are refused.
    if (IsExact(f.store) && t.store == TStore::Double) return f.width <= 4;
    if (IsExact(f.store) && t.store == TStore::Float) return f.width <= 2;
    if (f.store == TStore::Float && t.store == TStore::Double) return true;
    // Firebird 4's DECFLOAT takes every exact number up to its digits, and
    // the binary floating-point types; never the other way.
    if (IsExact(f.store) && t.store == TStore::DecFloat16) return f.width <= 4;
    // An exact number into DecFloat16 was settled by the line before, so this lets exact numbers
    // into DecFloat34 and binary floating-point numbers into either.
    if ((IsExact(f.store) || f.store == TStore::Float || f.store == TStore::Double) && IsDecFloat(t.store)) return true;
    if (f.store == TStore::DecFloat16 && t.store == TStore::DecFloat34) return true;
    if (t.store == TStore::Char) {
        // INTEGER needs 11 characters, so VARCHAR(11) is accepted and VARCHAR(10) is not. From
        // text to text the need is the old length, which makes this a test against shortening.
        const int need = TextLengthRequired(f);
        return need > 0 && t.length >= need && f.store != TStore::Blob && f.store != TStore::Bool;
    }
    if (f.store == TStore::Date) return t.store == TStore::Timestamp;
    if (f.store == TStore::TimestampTz) return t.store == TStore::TimeTz;
    if (f.store == TStore::Timestamp) return t.store == TStore::Date || t.store == TStore::Time;
    // Of two equal kinds that get this far only BOOLEAN is accepted. A DATE into a DATE has
    // already been answered with false, so callers sort out equal types before they ask.
    return f.store == t.store && f.store == TStore::Bool;
}

bool CastExists(const TFldData& from, const TFldData& to) {
    // Together with the next line this turns down every array, with equal bounds or not.
    if (from.Dimensions() != to.Dimensions()) return false;
    if (!from.Dimensions().empty()) return false;
    const TShape f = ShapeOf(from), t = ShapeOf(to);
    const TStore a = f.store, b = t.store;
    // A type code unknown to ShapeOf is refused before the rule for text, which would otherwise
    // let it pass.
    if (a == TStore::Other || b == TStore::Other) return false;
    if (IsNumber(a) && IsNumber(b)) return true;
    if (a == TStore::Char || b == TStore::Char) return true;  // text takes and gives every other kind
    // Every time type casts to every other, but a date to a time of day or back.
    auto timeOfDay = [](TStore s) { return s == TStore::Time || s == TStore::TimeTz; };
    if (IsTime(a) && IsTime(b)) return !((a == TStore::Date && timeOfDay(b)) || (timeOfDay(a) && b == TStore::Date));
    // A BLOB casts as text does, to and from numbers and times.
    if (a == TStore::Blob || b == TStore::Blob) {
        // Works the same in both directions. BOOLEAN is the known kind left out here; text was
        // already accepted above.
        const TStore other = a == TStore::Blob ? b : a;
        return other == TStore::Blob || IsNumber(other) || IsTime(other);
    }
    // What is left is BOOLEAN, alone or beside another kind, and a number beside a time; only
    // BOOLEAN with itself is equal.
    return a == b;
}

namespace {

// Changes a column's type by writing to the system tables, for cases where ALTER is missing or
// refuses. A domain on one side is handled first and ends the function; below that, each pair of
// types has its own condition, and a pair that meets none adds no statement.
void ConvertBySystemTablesX(TCtx& x) {
    TDBComparer& c = x.c;
    TTblData* T = x.T;
    TFldData* C = x.C;
    TFldData* C2 = x.C2;
    const bool cDomain = C->TypeCode == dtDomain, c2Domain = C2->TypeCode == dtDomain;
    // The column is pointed at the domain by name and takes its whole definition.
    if (cDomain && !c2Domain) {
        x.Stmt("Update rdb$Relation_Fields set Rdb$Field_Source = " + Lit(C->DomainName) + kCRLF +
               "WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name));
        MarkViews(x);
        return;
    }
    if (c2Domain && !cDomain) {
        // The server makes an implicit domain for each column declared without one. A column
        // IBCTEMP with the wanted type is added for the sake of that domain, C is pointed at it,
        // and IBCTEMP is dropped again; the update has to come between the two.
        auto tmp = std::make_unique<TFldData>(c.MasterObjs());
        tmp->CopyFrom(*C);
        tmp->Name = "IBCTEMP";
        tmp->TableName = T->Name;
        x.Stmt("Alter Table " + x.Q(T->Name) + " ADD " + tmp->GetCreateSQL());
        x.Stmt("Update Rdb$Relation_Fields Set Rdb$Field_Source=" + kCRLF +
               "(Select R.Rdb$Field_Source from Rdb$Relation_Fields R" + kCRLF +
               "where R.Rdb$Relation_Name = " + Lit(T->Name) + " and R.Rdb$Field_Name=" + Lit("IBCTEMP") + ")" + kCRLF +
               "WHERE RDB$FIELD_NAME=" + Lit(C->Name) + " AND RDB$RELATION_NAME=" + Lit(T->Name));
        x.Stmt("Alter Table " + x.Q(T->Name) + " DROP " + "IBCTEMP");
        tmp.reset();
        MarkViews(x);
        return;
    }
    // A change from one domain to another is not handled here; AlterIBColumnOld does it itself.
    if (cDomain || c2Domain) return;
    if (C->GetTypeText() == C2->GetTypeText() || C->IsComputed()) return;

    // m is the wanted type code and d the one the database has, as in TypeCompatibility.
    const int m = C->TypeCode, d = C2->TypeCode;
    const std::string where = kCRLF + WhereFieldSource(x);
    // Length and type code have to change together, as they describe the same stored value: 8
    // bytes for a double, 4 for a float.
    const std::string toDouble = "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=8, RDB$FIELD_TYPE=27" + where;
    const std::string toFloat = "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=10" + where;
    if (m == dtDoublePrecision && d == dtFloat) {
        x.ChangeComment("Alter Field (Float -> Double Precision)...");
        x.Stmt(toDouble);
    }
    if (m == dtFloat && d == dtDoublePrecision) {
        x.ChangeComment("Alter Field (Double Precision -> Float)...");
        x.Stmt(toFloat);
    }
    if (m == dtInteger && d == dtSmallInt) {
        x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=8" + where);
        MarkViews(x);
    }
    if (m == dtSmallInt && d == dtInteger) {
        x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=2, RDB$FIELD_TYPE=7" + where);
        MarkViews(x);
    }
    // A wanted length of 0 is left out, since the update would write it as the size of the column.
    if ((m == dtVarChar || m == dtChar) && (d == dtInteger || d == dtVarChar || d == dtChar) && C->Length != 0) {
        x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(C->Length) + "," +
               "RDB$CHARACTER_LENGTH=" + std::to_string(C->CharLength) + "," + kCRLF +
               (m == dtVarChar ? " RDB$FIELD_TYPE=37" : " RDB$FIELD_TYPE=14") + where + kCRLF);
        MarkViews(x);
    }
    if (IsTemporal(d) && m == dtFloat) {
        x.ChangeComment("Alter Field (Date/Time/TimeStamp -> Float)...");
        x.Stmt(toFloat);
        MarkViews(x);
    }
    if (IsTemporal(d) && m == dtDoublePrecision) {
        x.ChangeComment("Alter Field (Date/Time/TimeStamp -> Double Precision)...");
        x.Stmt(toDouble);
        MarkViews(x);
    }
    // Only in dialect 3 are DATE, TIME and TIMESTAMP three separate types; in dialect 1 DATE holds
    // both date and time.
    if (IsTemporal(m) && (IsFloatish(d) || IsTemporal(d)) && c.IBServerOptions().SQLDialect() == 3) {
        const char* code = m == dtDate ? "12" : m == dtTime ? "13" : "35";
        x.Stmt(std::string("UPDATE RDB$FIELDS SET RDB$FIELD_TYPE = ") + code + kCRLF + WhereFieldSourceSpaced(x));
        MarkViews(x);
    }
    if (IsExactNumeric(m) && IsExactNumeric(d)) {
        if (C->Scale != C2->Scale) {
            // The server keeps the scale as a negative power of ten: two digits after the point
            // are stored as -2.
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = " + std::to_string(-C->Scale) + kCRLF +
                   WhereFieldSourceSpaced(x));
            MarkViews(x);
        }
        if (C->Precision != C2->Precision) {
            x.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = " + std::to_string(C->Precision) + kCRLF +
                   WhereFieldSourceSpaced(x));
            MarkViews(x);
        }
    }
    if (TFldData::DimensionsDiffer(*C, *C2)) {
        if (C->Dimensions().size() == C2->Dimensions().size()) {
            // Only bounds that differ are written, one statement for each. RDB$DIMENSION counts
            // from 0, as i does. With another number of dimensions rows would have to be added or
            // removed, which ends in a comment instead.
            for (size_t i = 0; i < C->Dimensions().size(); ++i) {
                if (C->Dimensions()[i] == C2->Dimensions()[i]) continue;
                x.Stmt("update rdb$field_dimensions set rdb$lower_bound = " + std::to_string(C->Dimensions()[i].Lower) +
                       ", rdb$upper_bound = " + std::to_string(C->Dimensions()[i].Upper) + kCRLF +
                       "where rdb$field_name = (select rdb$field_source from rdb$relation_fields" + kCRLF +
                       "where rdb$relation_name = " + Lit(T->Name) + " and rdb$field_name = " + Lit(C->Name) + ")" +
                       kCRLF + "and rdb$dimension = " + std::to_string(i));
            }
            MarkViews(x);
        } else {
            x.Comment("Array conversion - not supported: " + x.Q(T->Name) + "(" + x.Q(C->Name) + ")", C2);
        }
    }
}

// Changes the type with ALTER COLUMN TYPE and passes to the system tables what that statement
// would refuse. BLOBs and shortened texts are settled before the dependants are dropped, so a
// change that is only commented there drops nothing.
void AlterColumnTypeX(TCtx& x) {
    TDBComparer& c = x.c;
    TFldData* C = x.C;
    TFldData* C2 = x.C2;
    if (C->GetTypeText() == C2->GetTypeText()) return;
    const int a = CharLengthOf(C), b = CharLengthOf(C2);
    if (IsBlobDef(C) || IsBlobDef(C2)) {
        x.Comment("BLOB-datatype conversion not supported:" + kCRLF + AlterTypeText(x));
        return;
    }
    // Both above 0 means text on both sides, so this is a shortening, for example from 50
    // characters to 20. The server refuses it through ALTER, which leaves the system tables when
    // conversion is allowed and a comment when it is not.
    if (a > 0 && b > 0 && a < b) {
        if (c.CompareOptions().AllowDataTypeConversion)
            ConvertBySystemTablesX(x);
        else
            x.Comment("String-length truncation not supported:" + kCRLF + AlterTypeText(x));
        return;
    }
    DropColumnDependants(x);
    // INTEGER into SMALLINT narrows the column, which ALTER does not do either.
    if (c.CompareOptions().AllowDataTypeConversion && C->TypeCode == dtSmallInt && C2->TypeCode == dtInteger) {
        ConvertBySystemTablesX(x);
        return;
    }
    if (TFldData::DimensionsDiffer(*C, *C2))
        x.Comment("Array conversion not supported:" + kCRLF + AlterTypeText(x));
    else
        x.Stmt(AlterTypeText(x));
}

// Runs one column change; a change blocked by a dependant of a kind not
// compared yet is taken back and reported.
template <class F>
void Guarded(TDBComparer& c, TTblData* T, TFldData* C, TFldData* C2, bool& changed, F run) {
    TCustomSQLExec* exec = c.SQLExec();
    // The number of statements before the change; after TBlocked the list is cut back to it from
    // its end, so statements of earlier columns stay.
    const int start = exec->Count();
    const bool changedBefore = changed;
    TCtx x{c, T, C, C2, changed};
    try {
        run(x);
    } catch (const TBlocked& b) {
        while (exec->Count() > start) exec->DeleteStatement(exec->Count() - 1);
        // A blocked change may already have raised the flag through a comment that has just been
        // removed.
        changed = changedBefore;
        // Added after the cut, so that this comment is what remains of the change in the script.
        ReportUnsupported(c, "the change of " + T->Name + "(" + C->Name + ")", b.dependants);
    }
}

}  // namespace

// For callers that keep no change flag: it is held in a local variable and dropped afterwards. A
// blocked change is still taken back and reported.
void ConvertBySystemTables(TDBComparer& c, TTblData* T, TFldData* C, TFldData* C2) {
    bool changed = false;
    Guarded(c, T, C, C2, changed, [](TCtx& x) { ConvertBySystemTablesX(x); });
}

void AlterColumnType(TDBComparer& c, TTblData* T, TFldData* C, TFldData* C2) {
    bool changed = false;
    Guarded(c, T, C, C2, changed, [](TCtx& x) { AlterColumnTypeX(x); });
}

// ColumnChanged is only ever raised by the change or set back to its value on entry, so one flag
// can be carried through several columns.
void AlterIBColumn(TDBComparer& c, TTblData* T, TFldData* C, bool& ColumnChanged, TFldData* C2) {
    Guarded(c, T, C, C2, ColumnChanged, [&c](TCtx& x) {
        if (c.Fb3())
            Fb3AlterColumn(x);
        else
            AlterIBColumnOld(x);
    });
}

}  // namespace dbc
