// Columns and tables.
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcText.h"

#include <algorithm>

namespace dbc {

namespace {
// The type code is the index into this table, so the order of the names is binding: code 13 gives
// VARCHAR and code 67 gives VARBINARY. A name put in the middle shifts the codes after it. TIME
// and TIMESTAMP stand twice because two codes share each name. Entry 0 is the answer for unknown
// codes.
const char* const kTypeNames[DataTypeNameCount] = {"? DataType",
                                                   "INTEGER",
                                                   "BIGINT",
                                                   "FLOAT",
                                                   "DOUBLE PRECISION",
                                                   "FLOAT4",
                                                   "FLOAT8",
                                                   "TINYINT",
                                                   "REAL",
                                                   "DOUBLE",
                                                   "NUMBER",
                                                   "LONG",
                                                   "LONG RAW",
                                                   "VARCHAR",
                                                   "CHAR",
                                                   "LONG VARCHAR",
                                                   "VARCHAR2",
                                                   "DATE",
                                                   "TIME",
                                                   "TIMESTAMP",
                                                   "TIME",
                                                   "TIMESTAMP",
                                                   "SMALLDATETIME",
                                                   "Geometry",
                                                   "Point",
                                                   "Curve",
                                                   "LineString",
                                                   "Surface",
                                                   "Polygon",
                                                   "GeometryCollection",
                                                   "MultiPoint",
                                                   "MultiCurve",
                                                   "MultiLineString",
                                                   "MultiSurface",
                                                   "MultiPolygon",
                                                   "BLOB",
                                                   "CLOB",
                                                   "BINARY",
                                                   "LONG BINARY",
                                                   "NUMERIC",
                                                   "DECIMAL",
                                                   "TEXT",
                                                   "NCHAR",
                                                   "NVARCHAR",
                                                   "NVARCHAR2",
                                                   "NTEXT",
                                                   "NCLOB",
                                                   "SMALLINT",
                                                   "QUAD",
                                                   "CSTRING",
                                                   "NATIONAL CHAR",
                                                   "RAW",
                                                   "ROWID",
                                                   "MEDIUMINT",
                                                   "YEAR",
                                                   "DATETIME",
                                                   "TINYBLOB",
                                                   "MEDIUMBLOB",
                                                   "LONGBLOB",
                                                   "TINYTEXT",
                                                   "MEDIUMTEXT",
                                                   "LONGTEXT",
                                                   "ENUM",
                                                   "SET",
                                                   "BIT",
                                                   "MONEY",
                                                   "SMALLMONEY",
                                                   "VARBINARY",
                                                   "IMAGE",
                                                   "BFILE",
                                                   "UNIQUEIDENTIFIER",
                                                   "SYSNAME",
                                                   "SQL_VARIANT",
                                                   "CURSOR",
                                                   "CURSOR VARYING",
                                                   "TABLE",
                                                   "INTERVAL YEAR TO MONTH",
                                                   "INTERVAL DAY TO SECOND",
                                                   "SERIAL",
                                                   "BIGSERIAL",
                                                   "BYTEA",
                                                   "INTERVAL",
                                                   "INT2",
                                                   "INT4",
                                                   "INT8",
                                                   "OID",
                                                   "BOOLEAN"};

// The codes are indexes into kTypeNames, not the server's field type numbers: 13 is VARCHAR, 14
// CHAR, 37 BINARY, 42 NCHAR, 49 CSTRING. GetTypeText writes a length in brackets just for the
// codes listed here, so a new type with a length has to be added.
bool HasCharLength(int code) {
    switch (code) {
        case 13:
        case 14:
        case 16:
        case 37:
        case 42:
        case 43:
        case 49:
        case 67: return true;
        default: return false;
    }
}
}  // namespace

// The two newer types are tested by code before the range check and so need no table entry. A
// negative code, or one at or past DataTypeNameCount, gives the text of entry 0 instead of reading
// outside the array.
const char* DataTypeName(int code) {
    if (code == dtInt128) return "INT128";
    if (code == dtDecFloat) return "DECFLOAT";
    return code >= 0 && code < DataTypeNameCount ? kTypeNames[code] : kTypeNames[0];
}

// ------------------------------------------------------------------ TFldData

TFldData::TFldData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otField; }

// The kind is checked before the static_cast, which itself checks nothing. The result is null both
// for a column without a parent and for one owned by another kind of object, such as a view or a
// procedure.
TTblData* TFldData::ParentTable() const {
    return Parent && Parent->ObjType == otTable ? static_cast<TTblData*>(Parent) : nullptr;
}

TViwData* TFldData::ParentView() const {
    return Parent && Parent->ObjType == otView ? static_cast<TViwData*>(Parent) : nullptr;
}

// A default held in double quotes is turned into a string literal by QuoteString; other text is
// returned as it stands. The size test keeps a lone quote character, which is both front and back,
// from reaching substr with a negative length.
std::string TFldData::GetDefault() const {
    if (Default.size() >= 2 && Default.front() == '"' && Default.back() == '"')
        return QuoteString(Default.substr(1, Default.size() - 2), dbInterBase);
    return Default;
}

// Translates the server's field type number into the program's own type code. The two number
// ranges overlap with different meanings: server type 8 is an integer, while entry 8 of kTypeNames
// is REAL, so the numbers must not be mixed. Numbers not listed give dtUnknown.
uint8_t TFldData::TypeCodeOf(int32_t fieldType) const {
    switch (fieldType) {
        case 7: return dtSmallInt;
        case 8: return dtInteger;
        case 9: return dtQuad;
        case 10: return dtFloat;
        case 12: return dtDate;
        case 13: return dtTime;
        case 14: return dtChar;
        case 16: return dtBigInt;
        case 17: return dtBoolean;
        case 24:
        case 25: return dtDecFloat;
        case 26: return dtInt128;
        case 28: return dtTimeTz;
        case 29: return dtTimestampTz;
        case 27: return dtDoublePrecision;
        case 35: {
            const TIBServerOptions* o = GetIBServerOptions();
            // Type 35 holds date and time together. In dialect 3 that is TIMESTAMP, in the older
            // dialects it is called DATE. Without server options dialect 3 is assumed.
            return !o || o->SQLDialect() == 3 ? dtTimestamp : dtDate;
        }
        case 37: return dtVarChar;
        case 40: return dtCString;
        case 261: return dtBlob;
        default: return dtUnknown;
    }
}

// Reads TypeCode, SubType() and IsComputed(), so these must be set before the call. What equals a
// default is stored as empty text and id 0, so that later code can take an empty value as "nothing
// to state".
void TFldData::SetCharSetInfo(int32_t charSetId, const std::string& charSetName, const std::string& collationName,
                              int32_t collationId) {
    // A blob counts as text only with sub type 1; other blobs have no character set.
    const bool textual = TypeCode == dtVarChar || TypeCode == dtChar || TypeCode == dtNChar || TypeCode == dtCString ||
                         (TypeCode == dtBlob && SubType() == 1);
    if (textual) {
        SetCharSetId(charSetId);
        CharSet = charSetName;
        // A collation named as its character set is the default one.
        const bool named = collationName != CharSet;
        SetCollation(named ? collationName : std::string());
        SetCollationId(named ? collationId : 0);
        const TIBServerOptions* o = GetIBServerOptions();
        const std::string dbCharSet = o ? o->DBCharSet() : std::string();
        // This must come after the collation is settled: with CharSet already cleared, a collation
        // named as the character set would no longer be recognised as the default one. In a
        // database on UTF8, a UTF8 column ends with an empty CharSet but keeps a collation of its
        // own.
        if (CharSet == dbCharSet || (CharSet == "NONE" && dbCharSet.empty())) {
            CharSet.clear();
            SetCharSetId(0);
        }
    } else {
        SetCollation("");
        SetCollationId(0);
    }
    // A computed column takes its type from its expression, so even a textual one keeps neither
    // character set nor collation.
    if (IsComputed()) {
        CharSet.clear();
        SetCharSetId(0);
        SetCollation("");
        SetCollationId(0);
    }
}

// The first form that applies wins: returned parameter, type of another column, domain, computed
// expression, and last the built-in type with its length, precision and array bounds. The early
// returns leave out the built-in type, although TypeCode may be filled in.
std::string TFldData::GetTypeText() const {
    if (ReturnParameter() != 0) return "PARAMETER " + std::to_string(ReturnParameter());
    if (!TypeOfColumn().empty()) return "TYPE OF COLUMN " + QuoteName(TypeOfTable()) + "." + QuoteName(TypeOfColumn());
    if (TypeCode == dtDomain) return (TypeOf() ? "TYPE OF " : "") + QuoteName(DomainName);
    if (!Source.empty()) return "COMPUTED BY " + Source;
    std::string s = DataTypeName(TypeCode);
    if (HasCharLength(TypeCode)) {
        // A varying type keeps its length 1: the server refuses VARCHAR alone.
        const bool varying = TypeCode == dtVarChar || TypeCode == dtCString || TypeCode == 16 ||
                             TypeCode == dtNVarChar || TypeCode == 44 || TypeCode == 67;
        // With length 20 the text is VARCHAR(20). With length 1 it is VARCHAR(1) but plain CHAR,
        // since CHAR alone already means one character. Length -1 gives (MAX), and length 0 adds
        // nothing.
        if (CharLength > 1 || (CharLength == 1 && varying))
            s += "(" + std::to_string(CharLength) + ")";
        else if (CharLength == -1)
            s += "(MAX)";
    }
    // Sub type 0 is the default and is not written. The segment size is also left out for an
    // argument of a function.
    if (TypeCode == dtBlob) {
        if (SubType() != 0) s += " SUB_TYPE " + std::to_string(SubType());
        if (SegmentLength() != 0 && !(Parent && Parent->ObjType == otFunction))
            s += " SEGMENT SIZE " + std::to_string(SegmentLength());
    }
    if (TypeCode == dtTimeTz || TypeCode == dtTimestampTz) s += " WITH TIME ZONE";
    // DECFLOAT comes in two precisions; whatever is not 16 is written as 34.
    if (TypeCode == dtDecFloat) s += Precision == 16 ? "(16)" : "(34)";
    // Precision 15 and scale 2 give NUMERIC(15,2); with scale 0 it is NUMERIC(15). Precision 0
    // means none was stated, and then the scale is not written either. Code 10 is NUMBER in
    // kTypeNames.
    if ((TypeCode == 10 || TypeCode == dtNumeric || TypeCode == dtDecimal) && Precision != 0) {
        s += "(" + std::to_string(Precision);
        if (Scale != 0) s += "," + std::to_string(Scale);
        s += ")";
    }
    const TIBServerOptions* o = GetIBServerOptions();
    // Outside dialect 3 the name is replaced, not extended. This must stay before the array
    // bounds, which would otherwise be lost with the old text.
    if (o && o->SQLDialect() != 3 && (TypeCode == dtTime || TypeCode == dtTimestamp)) s = "DATE";
    const TDatabaseType db = GetDatabaseType();
    const std::vector<TArrayBound>& dims = Dimensions();
    // Bounds are written as lower:upper for each dimension, for example " [1:5, 0:3]" for two
    // dimensions.
    if (!dims.empty() && (db == dbInterBase || db == dbAbstract)) {
        s += " [";
        for (size_t i = 0; i < dims.size(); ++i) {
            if (i) s += ", ";
            s += std::to_string(dims[i].Lower) + ":" + std::to_string(dims[i].Upper);
        }
        s += "]";
    }
    return s;
}

// Returns the clause with a leading space, or empty text for a column that is no identity, so the
// caller can append it unconditionally. Start 10 and increment 5 give " (START WITH 10 INCREMENT
// BY 5)" after the GENERATED part, if 10 is not the default start.
std::string TFldData::IdentityClause(bool withStart) const {
    if (!Identity()) return {};
    const TIBServerOptions* o = GetIBServerOptions();
    const int version = o ? o->SQLServerVersion : st_FireBird_3x;
    std::string s = IdentityAlways() ? " GENERATED ALWAYS AS IDENTITY" : " GENERATED BY DEFAULT AS IDENTITY";
    std::string options;
    // The default start value depends on the server version, so a start is stated just when it
    // differs from that version's default. Callers that must ignore the start pass false for
    // withStart.
    if (withStart && IdentityStart() != TGnrData::DefaultInitialValue(version))
        options = "START WITH " + std::to_string(IdentityStart());
    if (IdentityIncrement() != 1)
        options += (options.empty() ? "" : " ") + std::string("INCREMENT BY ") + std::to_string(IdentityIncrement());
    if (!options.empty()) s += " (" + options + ")";
    return s;
}

// Appends the clauses in the order the server's grammar expects: type, identity, character set,
// default, NOT NULL, CHECK and COLLATE. Moving one of them can make the statement invalid.
std::string TFldData::GetDefinition(bool identityStart) const {
    std::string s = GetTypeText();
    // A returned parameter is given by its position alone, and no further clause may follow it.
    if (ReturnParameter() != 0) return s;
    s += IdentityClause(identityStart);
    if (ByDescriptor()) s += " BY DESCRIPTOR";
    if (ByValue()) s += " BY VALUE";
    const TIBServerOptions* o = GetIBServerOptions();
    const bool fldCharset = o && o->IBCompareOptions.FldCharsetCompare;
    // A domain, a computed expression or TYPE OF COLUMN brings its own character set, so CHARACTER
    // SET is considered just for a type written out in place.
    const bool ownType = DomainName.empty() && Source.empty() && TypeOfColumn().empty();
    // fldCharset can be true only when the options are present, which is why o is used here
    // without a test of its own. The database's own character set is still named when a collation
    // follows.
    if (!CharSet.empty() && ownType && fldCharset && (CharSet != o->DBCharSet() || !Collation().empty()))
        s += " CHARACTER SET " + QuoteName(CharSet);
    std::string domainDefault, domainCollation;
    // The domain's default and collation are fetched to tell an inherited value from one set on
    // the column. If the domain is not found both stay empty, and the column's own default is then
    // written.
    if (!DomainName.empty() && Objs)
        if (TDmnData* d = Objs->FindDomain(DomainName)) {
            domainDefault = d->Definition->GetDefault();
            domainCollation = d->Definition->Collation();
        }
    const std::string def = GetDefault();
    // A default equal to the domain's is inherited and would only repeat it. Parameters of
    // procedures and functions take " = value", columns take " DEFAULT value".
    if (!def.empty() && def != domainDefault)
        s += (Parent && (Parent->ObjType == otProcedure || Parent->ObjType == otFunction) ? " = " : " DEFAULT ") + def;
    if (!Nullable) s += " NOT NULL";
    // Nothing is put between the keyword and the text, so Check() has to bring its own opening
    // bracket or space.
    if (!Check().empty()) s += " CHECK" + Check();
    // A column on a domain may have a collation of its own.
    const bool ownCollation = DomainName.empty() || (Parent && Parent->ObjType == otTable && !TypeOf() &&
                                                     !SameText(Collation(), domainCollation));
    if (!Collation().empty() && ownCollation && TypeOfColumn().empty() && fldCharset)
        s += " COLLATE " + QuoteName(Collation());
    return s;
}

// Copies what describes the column but leaves Parent, TableName and Objs alone, so the target
// stays in its own list and table. A property added to the class has to be added here too if
// copies are to carry it.
void TFldData::CopyFrom(const TFldData& o) {
    Name = o.Name;
    TypeCode = o.TypeCode;
    Length = o.Length;
    CharLength = o.CharLength;
    FieldType = o.FieldType;
    Precision = o.Precision;
    Scale = o.Scale;
    Nullable = o.Nullable;
    SeqNo = o.SeqNo;
    // Takes the converted default, so a value in double quotes arrives in the copy as the literal
    // made by QuoteString.
    Default = o.GetDefault();
    Matched = o.Matched;
    Unchanged = o.Unchanged;
    DomainName = o.DomainName;
    CharSet = o.CharSet;
    SetCharSetId(o.CharSetId());
    Source = o.Source;
    SetCheck(o.Check());
    SetCollation(o.Collation());
    SetCollationId(o.CollationId());
    Description = o.Description;
    SetSubType(o.SubType());
    SetSubTypeName(o.SubTypeName());
    SetSegmentLength(o.SegmentLength());
    SetByValue(o.ByValue());
    SetByDescriptor(o.ByDescriptor());
    SetReturnParameter(o.ReturnParameter());
    SetTypeOf(o.TypeOf());
    SetTypeOfTable(o.TypeOfTable());
    SetTypeOfColumn(o.TypeOfColumn());
    SetIdentity(o.Identity());
    SetIdentityStart(o.IdentityStart());
    SetIdentityAlways(o.IdentityAlways());
    SetIdentityIncrement(o.IdentityIncrement());
}

bool TFldData::DimensionsDiffer(const TFldData& a, const TFldData& b) { return a.Dimensions() != b.Dimensions(); }

std::string TFldData::GetDisplayName() const { return Name; }

std::string TFldData::GetCreateSQL() const {
    // An argument without a name, as a function may have, consists of its definition alone;
    // quoting an empty name would spoil the statement.
    if (Name.empty()) return GetDefinition();
    std::string s = QuoteName(Name);
    s += ' ';
    s += GetDefinition();
    return s;
}

// A call from a computed column may be filed on the column itself or on its table with the
// column's name in FieldName(), so both lists are searched. AppendTableText uses the answer to
// leave such columns out when WithoutPackageCalls is set.
bool TFldData::CallsPackage() const {
    if (!IsComputed()) return false;
    for (TDependObj* d : Dependencies)
        if (d->Target() && d->Target()->ObjType == otPackage) return true;
    if (TTblData* t = ParentTable())
        for (TDependObj* d : t->Dependencies)
            if (d->FieldName() == Name && d->Target() && d->Target()->ObjType == otPackage) return true;
    return false;
}

// Needs TableName, which TFieldList::Add fills from the owning table when it is empty.
std::string TFldData::GetAddSQL() const { return "ALTER TABLE " + QuoteName(TableName) + " ADD " + GetCreateSQL(); }

std::string TFldData::GetDropSQL() const { return "ALTER TABLE " + QuoteName(TableName) + " DROP " + QuoteName(Name); }

// Builds one of three forms according to the option: an update of the system tables, DESCRIBE, or
// COMMENT ON. An empty result means there is no such statement, as for other databases, unnamed
// function arguments or a function under udDescribe. An empty Description still gives a statement,
// which is how a description is removed.
std::string TFldData::GetDescriptionSQL() const {
    if (GetDatabaseType() != dbInterBase || !Parent) return "";
    // Objs is used without a test, so a column that has a Parent must also have its Objs set.
    const TUpdateDescriptionType mode = Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode;
    // The capital letters hold names quoted as identifiers, the small n and p the same names as
    // string literals. System tables are searched by literal, while DESCRIBE and COMMENT ON need
    // identifiers; D is the description as a literal.
    const std::string D = QuoteString(Description, dbInterBase);
    const std::string N = QuoteName(Name);
    const std::string n = QuoteString(Name, dbInterBase);
    const std::string P = QuoteName(Parent->Name);
    const std::string p = QuoteString(Parent->Name, dbInterBase);
    if (Parent->ObjType == otTable || Parent->ObjType == otView) {
        switch (mode) {
            case udSysTables:
                return std::string("UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = ") + CRLF + D + CRLF +
                       "WHERE RDB$RELATION_NAME = " + p + " AND RDB$FIELD_NAME = " + n;
            case udDescribe:
                return "DESCRIBE FIELD " + N + (Parent->ObjType == otView ? " VIEW " : " TABLE ") + P + CRLF + D;
            case udComment: return "COMMENT ON COLUMN " + P + "." + N + " IS" + CRLF + D;
        }
    }
    if (Parent->ObjType == otFunction && !Name.empty()) {
        switch (mode) {
            case udSysTables:
                return std::string("UPDATE RDB$FUNCTION_ARGUMENTS SET RDB$DESCRIPTION = ") + CRLF + D + CRLF +
                       "WHERE RDB$FUNCTION_NAME = " + p + " AND RDB$ARGUMENT_NAME = " + n;
            case udDescribe: return "";
            case udComment: return "COMMENT ON PARAMETER " + P + "." + N + " IS" + CRLF + D;
        }
    }
    if (Parent->ObjType == otProcedure) {
        switch (mode) {
            case udSysTables:
                return std::string("UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = ") + CRLF + D + CRLF +
                       "WHERE RDB$PROCEDURE_NAME = " + p + " AND RDB$PARAMETER_NAME = " + n;
            case udDescribe: return "DESCRIBE PARAMETER " + N + " PROCEDURE " + P + CRLF + D;
            case udComment: return "COMMENT ON PARAMETER " + P + "." + N + " IS" + CRLF + D;
        }
    }
    return "";
}

// parentName is written only together with okColumn or okParameter. On okNone it keeps what the
// caller had in it.
TStatementObjectKind TFldData::DescriptionKind(std::string& parentName) const {
    if (!Parent) return okNone;
    if (Parent->ObjType == otTable || Parent->ObjType == otView) {
        parentName = Parent->Name;
        return okColumn;
    }
    if (Parent->ObjType == otProcedure || Parent->ObjType == otFunction) {
        parentName = Parent->Name;
        return okParameter;
    }
    return okNone;
}

// A new column has no description yet, so an empty one needs no statement here, although
// GetDescriptionSQL would build one.
void TFldData::AddCreateDescriptions() {
    if (!Description.empty()) AddDescriptionStatement(this);
}

bool TFldData::OnUsedObjectDrop(TDbObj* dropped) {
    // A computed column goes with the view it reads.
    if (dropped->ObjType != otView || !IsComputed()) return false;
    // The result true tells the caller that the drop of the view has been dealt with by dropping
    // this column.
    DoDrop();
    return true;
}

// Clears away what uses the column before the column itself can go. Each kind has its own way:
// procedures are emptied, computed columns, indices and constraints are dropped, and a package
// handles it itself. Setting Active to false marks a dependency as settled, so that later passes
// skip it.
void TFldData::DropDependents() {
    const std::string self = TableName + "(" + Name + ")";
    // Counts by index and asks Count() again in each round, because the drops made inside can
    // reach the same lists.
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        if (!d->Active || !d->Target()) continue;
        TDbObj* t = d->Target();
        // The procedure keeps its header and gets a stub body, so its callers can stay. The
        // comparison with the stub keeps one that is already empty from being emptied again.
        if (auto* prc = As<TPrcData>(t); prc && prc->Source != prc->GetStubBody()) {
            AddComment(FormatComment("Empty " + prc->Name + " for drop " + self));
            prc->EmptyProcedureBody(true);
            d->Active = false;
        } else if (auto* fld = As<TFldData>(t); fld && fld->IsComputed()) {
            AddComment(FormatComment("Drop " + fld->TableName + "(" + fld->Name + ") for drop " + self));
            fld->DoDrop();
            d->Active = false;
        } else if (t->ObjType == otIndex || As<TCtrData>(t) || As<TPblData>(t)) {
            t->DoDrop();
            d->Active = false;
        } else if (auto* pkg = As<TPkgData>(t)) {
            pkg->OnUsedObjectDrop(this);  // the body goes; the body phase writes it again
            d->Active = false;
        }
    }
    if (TCustomObjs* target = Objs ? Objs->GetTarget() : nullptr) {
        // Views are matched by table name, not by column, so a view on this table goes even if it
        // does not read the column.
        for (TViwData* v : target->ViewsReferring(TableName)) {
            for (TDependObj* d : v->Dependencies) {
                if (d->Active && d->Name() == TableName) {
                    // The entry is settled before the view is dropped, so that a drop leading back
                    // here does not meet it again. The break then leaves the list, which the drop
                    // may have changed; one drop per view is enough.
                    d->Active = false;
                    v->DoDrop();
                    break;
                }
            }
        }
    }
    TDbObj::DropDependents();
}

// Tells the master side that its column of the same name is gone, so that it can be created again;
// TTblData::DoCreate looks for just such computed columns. A column added back lands at the end of
// the table, hence the changed positions.
void TFldData::AfterDrop() {
    TDbObj::AfterDrop();
    TCustomObjs* master = Objs ? Objs->GetMaster() : nullptr;
    if (!master) return;
    if (TFldData* mc = master->FindTableColumn(TableName, Name)) mc->SetExists(false);
    if (TTblData* mt = master->FindTable(TableName)) mt->SetPositionsChanged(true);
}

void TFldData::CreateDependencies() {
    TDbObj::CreateDependencies();
    if (!DomainName.empty() && Objs) {
        // The domain to create is the one on the master side. Without a master the column's own
        // objects serve instead.
        TCustomObjs* master = Objs->GetMaster();
        if (!master) master = Objs;
        if (TDmnData* d = master->FindDomain(DomainName); d && !d->GetExists()) d->DoCreate();
    }
    // The expression can be accepted only once the functions it calls exist, so they are created
    // first. Each dependency is then switched off, so a second call does not ask for the same
    // function again.
    if (IsComputed()) {
        for (int i = 0; i < Dependencies.Count(); ++i) {
            TDependObj* d = Dependencies[i];
            if (d->Active && d->Target() && d->Target()->ObjType == otFunction) {
                d->Target()->DoCreate();
                d->Active = false;
            }
        }
    }
}

// ---------------------------------------------------------------- TFieldList

namespace {
// Up to this many fields are found by a plain scan and slots_ stays empty. The 17th field builds
// the hash index.
constexpr size_t kScanLimit = 16;
// Folds the letters a to z alone; bytes above 127 are compared as they are. HashText must fold in
// the same way when ci is set, or names equal under SameName would land in different chains.
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

// A list without an owner compares names exactly.
bool TFieldList::CaseInsensitive() const { return owner_ && owner_->GetDatabaseType() == dbMSSQL; }

bool TFieldList::SameName(const std::string& a, const std::string& b, bool ci) const {
    if (!ci) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

size_t TFieldList::HashOf(const std::string& name, bool ci) const { return HashText(name, ci); }

// Puts one index into the table by linear probing; an occupied slot sends it to the next, and the
// mask wraps from the last slot to 0. This needs a slot count that is a power of two and at least
// one free slot, or the loop would not end. Add and Reindex see to both.
void TFieldList::Insert(int index) const {
    const size_t mask = slots_.size() - 1;
    size_t i = HashOf(items_[static_cast<size_t>(index)]->Name, CaseInsensitive()) & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = index;
}

// The list takes ownership; the pointer returned is borrowed and ends with the field. Name should
// be final before the call: once the index exists, a field renamed later is still filed under its
// old name until the next Reindex. A table name or Objs already set is kept.
TFldData* TFieldList::Add(std::unique_ptr<TFldData> f) {
    if (!f) return nullptr;
    TFldData* p = f.get();
    p->Parent = owner_;
    if (owner_) {
        if (p->TableName.empty()) p->TableName = owner_->Name;
        if (!p->Objs) p->Objs = owner_->Objs;
    }
    items_.push_back(std::move(f));
    if (!slots_.empty()) {
        // Keeps the table at most half full, so probing stays short. With 128 slots the 64th field
        // is still inserted, while the 65th (130 > 128) rebuilds the index with 512 slots.
        if (items_.size() * 2 > slots_.size())
            Reindex();
        else
            Insert(static_cast<int>(items_.size() - 1));
    } else if (items_.size() > kScanLimit) {
        Reindex();
    }
    return p;
}

TFldData* TFieldList::Find(const std::string& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

// Returns -1 when the name is missing. With duplicate names both ways find the lowest index: the
// scan by its order, the hash because equal names share a chain and were filed in index order.
int TFieldList::IndexOf(const std::string& name) const {
    const bool ci = CaseInsensitive();
    if (slots_.empty()) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (SameName(items_[i]->Name, name, ci)) return static_cast<int>(i);
        return -1;
    }
    const size_t mask = slots_.size() - 1;
    // A free slot ends the chain. Removing a single entry would cut chains in two, which is why
    // removal goes through Reindex.
    for (size_t i = HashOf(name, ci) & mask; slots_[i] >= 0; i = (i + 1) & mask)
        if (SameName(items_[static_cast<size_t>(slots_[i])]->Name, name, ci)) return slots_[i];
    return -1;
}

// Hands ownership to the caller, or null for an index out of range. Parent is cleared, while
// TableName and Objs stay. The fields behind it have moved down by one, so the stored indexes must
// be rebuilt.
std::unique_ptr<TFldData> TFieldList::Extract(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<TFldData> f = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    f->Parent = nullptr;
    Reindex();
    return f;
}

// The target is the position in the finished list: moving 0 to 2 in A, B, C, D gives B, C, A, D.
// SeqNo is not touched.
void TFieldList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto f = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(f));
    Reindex();
}

void TFieldList::Clear() {
    items_.clear();
    // The slots must go with the fields, or a lookup would use indexes past the end of the empty
    // list.
    slots_.clear();
}

// Builds the index anew, or leaves it empty when the list is small enough to scan, so a shrinking
// list returns to scanning. The size doubles from 64 until it is at least four times the count: 17
// fields need 68 and get 128 slots.
void TFieldList::Reindex() {
    slots_.clear();
    if (items_.size() <= kScanLimit) return;
    size_t n = 64;
    while (n < items_.size() * 4) n *= 2;
    slots_.assign(n, -1);
    for (size_t i = 0; i < items_.size(); ++i) Insert(static_cast<int>(i));
}

// ------------------------------------------------------------------ TTblData

TTblData::TTblData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otTable; }

TTblData::~TTblData() = default;

namespace {

// "TABLE name (columns)" and what follows, appended to s.
void AppendTableText(const TTblData& t, std::string& s) {
    const TDatabaseType db = t.GetDatabaseType();
    if (t.GlobalTemporary) s += "GLOBAL TEMPORARY ";
    s += "TABLE ";
    s += t.QuoteName(t.Name);
    if (db == dbInterBase && !t.ExternalFile.empty()) {
        s.append(CRLF).append("EXTERNAL FILE ");
        s.append(QuoteString(t.ExternalFile, dbInterBase)).append(CRLF);
    }
    if (!t.Fields.Empty()) {
        s += '(';
        // Columns can be skipped, so the position in the list does not tell whether a comma is
        // due.
        bool first = true;
        for (TFldData* f : t.Fields) {
            // A computed column left out here is added later by TTblData::DoCreate, once
            // WithoutComputed is off.
            if (t.WithoutComputed && f->IsComputed()) continue;
            if (t.WithoutPackageCalls && f->CallsPackage()) continue;
            if (!first) s.append(",").append(CRLF);
            first = false;
            s += f->GetCreateSQL();
        }
        s += ')';
    }
    if (t.OnCommit == 1 && db != dbSybase) s.append(CRLF).append(" ON COMMIT DELETE ROWS");
    if (t.OnCommit == 2 && db != dbSybase) s.append(CRLF).append(" ON COMMIT PRESERVE ROWS");
    // The text is taken from the clause's second character on; the line break stands in for the
    // first.
    if (t.SqlSecurity != TSqlSecurity::None) s.append(CRLF).append(SqlSecurityClause(t.SqlSecurity) + 1);
}

std::string TableText(const TTblData& t, const char* prefix) {
    std::string s = prefix;
    // About a line per column: one growth at most for the usual table.
    s.reserve(64 + 48 * t.Fields.Count());
    AppendTableText(t, s);
    return s;
}

}  // namespace

std::string TTblData::GetTableText() const { return TableText(*this, ""); }

void TTblData::SetPositionsChanged(bool value) {
    PositionsChanged = value;
    // Writes the counterpart's field directly. Calling its setter instead could bounce back and
    // forth between the two tables without end.
    if (auto* c = As<TTblData>(Counterpart)) c->PositionsChanged = value;
}

// Sets a mark and drops nothing; the views are recreated by whoever acts on it.
void TTblData::MarkViewsForRecreate() {
    for (TDependObj* d : Dependents)
        if (auto* v = As<TViwData>(d->Target())) v->SetRecreate(true);
}

bool TTblData::GetExists() const { return TDbObj::GetExists(); }

std::string TTblData::GetCreateSQL() const { return TableText(*this, "CREATE "); }

std::string TTblData::GetAddSQL() const { return TableText(*this, "CREATE "); }

std::string TTblData::GetDropSQL() const { return "DROP TABLE " + QuoteName(Name); }

// Works in two ways: a table not yet there is created whole, while one that exists merely gets the
// computed columns it still lacks. The guard turns a call that comes back to this table through
// its dependencies into a no-op.
void TTblData::DoCreate() {
    ReentryGuard guard(creating_);
    if (!guard.Entered()) return;
    if (GetExists()) {
        if (!WithoutComputed) {
            for (TFldData* f : Fields) {
                // A column whose dependencies are still missing is passed over and can be added by
                // a later call. What is added lands at the end, so the positions are marked as
                // changed.
                if (f->IsComputed() && !f->GetExists() && !f->HasMissingDependency()) {
                    f->DoCreate();
                    SetPositionsChanged(true);
                }
            }
        }
        return;
    }
    CreateDependencies();
    // Asked again because creating the dependencies can have changed the answer; a second CREATE
    // TABLE would fail.
    if (GetExists()) return;
    AddStatement(GetAddSQL(), TStatementType::Statement, Name, okTable, saCreate);
    AddComment(CRLF);
    // The table is marked as existing before AfterCreate, so that work started from there finds it
    // present.
    SetExists(true);
    AfterCreate();
}

// The columns come with CREATE TABLE and are therefore marked as existing at once. Computed ones
// held back by WithoutComputed stay unmarked, which is how DoCreate recognises them later. The
// rest have the functions they call created first.
void TTblData::CreateDependencies() {
    for (TFldData* f : Fields) {
        if (WithoutComputed && f->IsComputed()) continue;
        f->SetExists(true);
        if (!WithoutComputed && f->IsComputed()) f->CreateDependencies();
    }
}

void TTblData::AfterCreate() { TDbObj::AfterCreate(); }

// The columns went with the table and need no DROP of their own; they are just marked, so that
// creating the table again starts from a clean state.
void TTblData::MarkPartsDropped() {
    for (TFldData* f : Fields) f->SetExists(false);
}

// Works from outside in: triggers and indices on the table, then what is filed on the table
// itself, then what is filed on its columns, and last the general handling of the base class. The
// table can be dropped only when nothing refers to it.
void TTblData::DropDependents() {
    if (TCustomObjs* target = Objs ? Objs->GetTarget() : nullptr) {
        for (TTrgData* t : target->TriggersOn(Name))
            if (t->GetExists()) t->DoDrop();
        for (TIdxData* i : target->IndicesOn(Name)) i->DoDrop();
    }
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        // A table can refer to itself. Such an entry is settled without a drop, or the table would
        // be dropped from within its own drop.
        if (d->Target() == this) {
            d->Active = false;
            continue;
        }
        if (!d->Active || !d->Target()) continue;
        TDbObj* t = d->Target();
        if (As<TCtrData>(t)) {
            t->DoDrop();
            d->Active = false;
        } else if (auto* f = As<TFldData>(t); f && f->IsComputed()) {
            f->DoDrop();
        } else if (As<TPblData>(t)) {
            t->DoDrop();
            d->Active = false;
        }
    }
    // Computed columns are freed of their dependents before the plain ones, since they may
    // themselves read plain columns.
    for (TFldData* f : Fields)
        if (f->IsComputed() && f->GetExists()) f->DropDependents();
    // References by column are filed on the columns: what reads a single
    // column (a view, a trigger of another table, a procedure) goes too.
    for (TFldData* f : Fields)
        if (!f->IsComputed() && !f->Dependents.Empty()) f->DropDependents();
    TDbObj::DropDependents();
}

}  // namespace dbc
