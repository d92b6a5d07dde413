// The schema object kinds: columns and tables, and the records of every
// other kind (domains, constraints, indices, views, triggers, procedures,
// generators, exceptions, external functions, roles, grants).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbcClasses.h"

namespace dbc {

// Data-type codes (TFldData::TypeCode); the index into the type-name table.
enum TDataTypeCode : uint8_t {
    // Also the result of TypeCodeOf for a server type number it does not know. Gaps between the
    // values are codes that have a name in the table but no constant here.
    dtUnknown = 0,
    dtInteger = 1,
    dtBigInt = 2,
    dtFloat = 3,
    dtDoublePrecision = 4,
    dtVarChar = 13,
    dtChar = 14,
    dtVarChar2 = 16,
    dtDate = 17,
    dtTime = 18,
    dtTimestamp = 19,
    dtBlob = 35,
    dtBinary = 37,
    dtNumeric = 39,
    dtDecimal = 40,
    dtNChar = 42,
    dtNVarChar = 43,
    dtSmallInt = 47,
    dtQuad = 48,
    dtCString = 49,
    dtVarBinary = 67,
    dtBoolean = 86,
    // One past the last name, so GetTypeText has to treat it before it looks up a name.
    dtDomain = 87,  // typed by a user domain; no name of its own
};
// Has to match the list of names: with more strings than this the table does not compile, and with
// fewer the remaining entries would be null pointers.
constexpr int DataTypeNameCount = 87;
// The type name of a code; "? DataType" outside the table and for code 87.
const char* DataTypeName(int code);

// One array dimension.
struct TArrayBound {
    // Written to the DDL as Lower:Upper; the default 1:1 describes a single element.
    int32_t Lower = 1;
    int32_t Upper = 1;
    // Needed by DimensionsDiffer, which compares whole vectors of bounds.
    bool operator==(const TArrayBound&) const = default;
};

class TFieldList;

// One typed item: a table or view column, a parameter, the type behind a domain or the return
// value of an external function. Which of these it is shows in Parent, whose ObjType decides
// details such as how a default is written and which description statement applies. Source, when
// filled, makes it a computed column.
class TFldData : public TDbObj {
public:
    explicit TFldData(TCustomObjs* objs);
    std::string ClassName() const override { return "TFldData"; }

    // The raw text as read; use GetDefault for comparing or writing, since it converts
    // double-quoted values.
    std::string Default;
    // Selects the type name and the clauses that go with it. With dtDomain the text comes from
    // DomainName instead.
    uint8_t TypeCode = dtUnknown;
    uint8_t BaseTypeCode = 0;
    int32_t Length = 0;
    int32_t CharLength = 0;  // -1 = MAX (other dialects)
    int32_t FieldType = 0;
    // Zero means not given; GetTypeText then writes neither precision nor scale.
    int32_t Precision = 0;
    int32_t Scale = 0;
    // False adds NOT NULL to the definition.
    bool Nullable = true;
    int32_t SeqNo = 0;
    int32_t CounterpartSeqNo = -1;
    int32_t Position = 0;
    bool Unsigned = false;  // MySQL
    bool ZeroFill = false;
    bool Binary = false;
    bool AutoIncrement = false;
    bool Matched = false;
    bool Unchanged = false;
    // While this is set, GetDefinition writes no character set or collation and leaves out a
    // default equal to the domain's.
    std::string DomainName;
    // A copy of the table's name, filled by TFieldList::Add when empty. The ALTER TABLE statements
    // and the lookups after a drop rely on it rather than on Parent.
    std::string TableName;
    // Set by TFieldList::Add and cleared by Extract. It must not be followed after the owner is
    // gone.
    TDbObj* Parent = nullptr;  // not owned
    // Empty stands for the database's default character set, with CharSetId 0.
    std::string CharSet;
    int32_t CharSetId = 0;
    // The condition including its parentheses, because it is written directly after the word
    // CHECK.
    std::string Check;
    // Empty stands for the default collation of the character set, with CollationId 0.
    std::string Collation;
    int32_t CollationId = 0;
    // For a blob, 1 means text, and only then does SetCharSetInfo keep a character set. Zero is
    // not written to the DDL.
    int32_t SubType = 0;
    std::string SubTypeName;
    // Zero leaves the SEGMENT SIZE clause out.
    int32_t SegmentLength = 0;
    std::vector<TArrayBound> Dimensions;
    uint8_t ParamMode = 0;
    bool ByValue = false;
    bool ByDescriptor = false;
    // When not zero, the whole definition shrinks to PARAMETER and this number, and the other
    // attributes are ignored.
    int32_t ReturnParameter = 0;
    TStringList EnumValues;  // MySQL ENUM/SET

    std::string GetDefault() const;
    // The type code of a server type number (RDB$FIELD_TYPE); TIMESTAMP is
    // DATE unless the collection is in SQL dialect 3.
    uint8_t TypeCodeOf(int32_t fieldType) const;
    // Character set and collation as read from a database: only deviations
    // from the database default and the character set's default remain.
    void SetCharSetInfo(int32_t charSetId, const std::string& charSetName, const std::string& collationName,
                        int32_t collationId);
    std::string GetTypeText() const;
    std::string GetDefinition() const;
    void CopyFrom(const TFldData& other);
    // A separate test, because CopyFrom does not bring the array bounds along.
    static bool DimensionsDiffer(const TFldData& a, const TFldData& b);
    // A column counts as computed as soon as it has an expression, whatever its TypeCode says.
    bool IsComputed() const { return !Source.empty(); }
    // The table or view this column belongs to, when it is one.
    TTblData* ParentTable() const;
    TViwData* ParentView() const;

    std::string GetDisplayName() const override;
    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void AfterDrop() override;
    void CreateDependencies() override;
    std::string GetAddSQL() const override;
    std::string GetDropSQL() const override;
};

// Owned columns or parameters in their order, with a name index.
class TFieldList {
public:
    // Stores the pointer and nothing more, so a list can be a member initialised with "this" while
    // its owner is still under construction.
    explicit TFieldList(TDbObj* owner) : owner_(owner) {}
    // The fields are owned singly and point back to one owner, so a copied list would have no
    // meaning.
    TFieldList(const TFieldList&) = delete;
    TFieldList& operator=(const TFieldList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // No range check: i must lie between 0 and Count() - 1, unlike for Extract and Move, which
    // tolerate bad indexes.
    TFldData* operator[](int i) const { return items_[static_cast<size_t>(i)].get(); }
    // Appends the column; it gets the owner as Parent and, when it has none,
    // the owner's name as TableName. A name already present stays found
    // under its first column.
    TFldData* Add(std::unique_ptr<TFldData> f);
    // Null when the name is absent. The pointer stays good while the list grows, since the fields
    // live on the heap and only their owning pointers move; it ends with Delete or Clear.
    TFldData* Find(const std::string& name) const;
    // The position in the list, or -1. Positions shift with Extract and Move, so don't keep them
    // across such calls.
    int IndexOf(const std::string& name) const;
    std::unique_ptr<TFldData> Extract(int index);
    // The extracted field is destroyed at once, because nobody takes the result. An index out of
    // range does nothing.
    void Delete(int index) { Extract(index); }
    // Here to is the position the column has afterwards, so no correction is needed when it moves
    // towards the end.
    void Move(int from, int to);
    void Clear();
    // Call after renaming a column.
    void Reindex();

    // Lets range-for deliver plain pointers while the list keeps ownership. It wraps an iterator
    // of the vector, so adding, extracting or moving a column inside such a loop invalidates it;
    // loop by index in that case.
    class iterator {
    public:
        using It = std::vector<std::unique_ptr<TFldData>>::const_iterator;
        explicit iterator(It it) : it_(it) {}
        TFldData* operator*() const { return it_->get(); }
        iterator& operator++() { ++it_; return *this; }
        bool operator!=(const iterator& o) const { return it_ != o.it_; }
        bool operator==(const iterator& o) const { return it_ == o.it_; }
    private:
        It it_;
    };
    iterator begin() const { return iterator(items_.begin()); }
    iterator end() const { return iterator(items_.end()); }

private:
    bool CaseInsensitive() const;
    bool SameName(const std::string& a, const std::string& b, bool ci) const;
    size_t HashOf(const std::string& name, bool ci) const;
    // Expects a table with a free slot and an item that is already in items_; it never enlarges
    // the table itself.
    void Insert(int index) const;
    // Supplies the case rule for names and the values Add hands to new fields. May be null, in
    // which case names are case-sensitive and fields get no defaults.
    TDbObj* owner_;
    // The order of this vector is the order of the columns in the DDL.
    std::vector<std::unique_ptr<TFldData>> items_;
    // Open-addressing table of item indexes (-1 = free), built once the list
    // is longer than a short scan; empty below that.
    mutable std::vector<int32_t> slots_;
};

// MySQL table options (other dialects).
class TMySQLTableOptions {
public:
    std::string Engine;
    std::string PackKeys;
    std::string DefaultCharSet;
};

// A table with its columns. Its statements are built from Fields at the time of the call, so a
// later change of a column shows in the next text. Creation can run in two phases through
// WithoutComputed, and dropping first clears the triggers, indices and other dependents.
class TTblData : public TDbObj {
public:
    explicit TTblData(TCustomObjs* objs);
    ~TTblData() override;
    std::string ClassName() const override { return "TTblData"; }

    // While true, computed columns are left out of the table text and are not marked as existing.
    // This allows tables to be created before the functions or tables that the expressions use.
    bool WithoutComputed = false;
    // Signals that the column order may no longer match, for instance after a column was dropped
    // or added by ALTER TABLE. SetPositionsChanged keeps it equal on the counterpart; a direct
    // assignment does not.
    bool PositionsChanged = false;
    TTableSpace TableSpace;
    TMySQLTableOptions MySQLOptions;
    TFieldList Fields{this};
    bool Matched = false;
    bool Unchanged = false;
    // Written for InterBase only; for other databases the value has no effect on the text.
    std::string ExternalFile;
    bool GlobalTemporary = false;
    uint8_t OnCommit = 0;  // 1 DELETE ROWS, 2 PRESERVE ROWS

    // The text without the leading CREATE, which GetCreateSQL adds to the same body.
    std::string GetTableText() const;
    void SetWithoutComputed(bool value) { WithoutComputed = value; }
    void SetPositionsChanged(bool value);
    // Reaches only the views filed in this table's dependents, not views built on those views.
    void MarkViewsForRecreate();

    bool GetExists() const override;
    std::string GetCreateSQL() const override;
    void DoCreate() override;
    void DropDependents() override;
    void CreateDependencies() override;
    void AfterCreate() override;
    std::string GetAddSQL() const override;
    std::string GetDropSQL() const override;
};

// A domain, whose type, default and checks live in a nameable field of their own. Columns refer to
// it by name and look it up when they need its default or have to create it first.
class TDmnData : public TDbObj {
public:
    explicit TDmnData(TCustomObjs* objs);
    std::string ClassName() const override { return "TDmnData"; }

    // TFldData::GetDefinition follows this pointer without a test, so it has to stay set for as
    // long as the domain can be found by name.
    std::unique_ptr<TFldData> Definition;  // owned, never nil

    std::string GetDisplayName() const override;
    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void AfterDrop() override;
    void CreateDependencies() override;
    std::string GetDropSQL() const override;
};

// Constraint types (TCtrData::ConstraintType).
constexpr uint8_t ctPrimaryKey = 0;
// The numbers are not contiguous: 4 is unassigned, so they can't serve as an index into a dense
// table.
constexpr uint8_t ctUnique = 1;
constexpr uint8_t ctForeignKey = 2;
constexpr uint8_t ctCheck = 3;
constexpr uint8_t ctDefault = 5;
constexpr uint8_t ctNotNull = 6;
constexpr uint8_t ctReference = 7;

// Foreign-key actions.
constexpr uint8_t faNone = 0;
// Kept apart from faNone, so a stated RESTRICT can be told from no action at all.
constexpr uint8_t faRestrict = 1;
constexpr uint8_t faCascade = 2;
constexpr uint8_t faSetDefault = 3;
constexpr uint8_t faSetNull = 4;

// A table constraint of the kind given by ConstraintType, naming its table by text rather than by
// pointer. When a column or table it depends on is dropped, the constraint is dropped first.
class TCtrData : public TDbObj {
public:
    explicit TCtrData(TCustomObjs* objs);
    std::string ClassName() const override { return "TCtrData"; }

    // A new constraint is a foreign key until told otherwise, so other kinds have to be set
    // explicitly.
    uint8_t ConstraintType = ctForeignKey;
    TTableSpace TableSpace;
    std::string TableName;
    TStringList Columns;
    std::string RefTable;
    std::string RefOwner;
    std::string RefKeyName;
    TStringList RefColumns;
    uint8_t OnUpdate = faNone;
    uint8_t OnDelete = faNone;
    bool IndexDescending = false;
    std::string IndexName;
    bool CheckOnCommit = false;
    bool Clustered = false;
    int32_t FillFactor = 0;
    bool Deferrable = false;

    void SetConstraintType(uint8_t value);
    std::string GetConstraintClause() const;
    std::string GetUsingIndexClause() const;

    std::string GetDisplayName() const override;
    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void CreateDependencies() override;
    std::string GetDropSQL() const override;
    std::string GetKey() const override;
};

// An index, tied to its table by TableName. Dropping the table drops its indices first, and
// dropping a column drops those filed among the column's dependents.
class TIdxData : public TDbObj {
public:
    explicit TIdxData(TCustomObjs* objs);
    std::string ClassName() const override { return "TIdxData"; }

    TTableSpace TableSpace;
    bool Unique = false;
    bool Descending = false;
    std::string TableName;
    TStringList Columns;
    bool Active = true;
    bool Clustered = false;
    std::string FileGroup;
    std::string IndexTypeName;
    std::string IndexParameters;
    bool NoLogging = false;
    std::string TablespaceName;
    bool Compress = false;
    bool NoCompress = false;
    int32_t FillFactor = 0;
    TStringList WithOptions;
    bool FullText = false;
    bool Spatial = false;

    std::string GetColumnList() const;

    std::string GetCreateSQL() const override;
    void DropDependents() override;
    std::string GetDropSQL() const override;
};

// A view with its columns. Dropping a column or changing a table can force views that read it to
// be dropped or marked for recreation, so a view's state also changes from outside.
class TViwData : public TDbObj {
public:
    explicit TViwData(TCustomObjs* objs);
    std::string ClassName() const override { return "TViwData"; }

    // Set through SetRecreate by the table a view depends on; see TTblData::MarkViewsForRecreate.
    bool Recreate = false;
    // These columns have the view as Parent, so ParentTable gives null for them and ParentView
    // gives the view.
    TFieldList Columns{this};

    void SetRecreate(bool value);

    std::string GetCreateSQL() const override;
    void DoCreate() override;
    void DropDependents() override;
    void AfterDrop() override;
    void CreateDependencies() override;
    void AfterCreate() override;
    std::string GetDropSQL() const override;
};

class TTrgData : public TDbObj {
public:
    explicit TTrgData(TCustomObjs* objs);
    std::string ClassName() const override { return "TTrgData"; }

    std::string RelationName;
    // A pointer beside RelationName, which holds the same link as text; it must not outlive the
    // object it points to.
    TDbObj* Relation = nullptr;  // not owned
    bool NeedsBody = false;
    // Mutable, so it can be filled or changed even through a const trigger object.
    mutable std::string OriginalSource;
    std::string CreatedSource;
    bool Active = true;
    uint8_t Moment = 0;
    uint8_t Events = 0;
    int32_t Position = 0;
    int32_t TriggerType = 0;
    TStringList UpdateColumns;
    std::string NewAlias;
    std::string OldAlias;
    std::string RemoteAlias;
    bool ForEachRow = false;
    bool ForEachStatement = false;

    void SetRelationName(const std::string& value);
    void SetNeedsBody(bool value);
    std::string GetTriggerTypeText() const;
    std::string GetStubBody() const;
    std::string GetStubCreateSQL() const;
    void EmptyTriggerBody();

    void SetExists(bool value) override;
    std::string GetCreateSQL() const override;
    void DoDrop() override;
    void DropDependents() override;
    std::string GetDropSQL() const override;
    std::string GetAlterSQL() const override;
    std::string GetOriginalSQL() const override;

private:
    std::string CreateText(const std::string& body) const;
};

// A stored procedure with its parameters. When a column it uses is to be dropped, its body is
// replaced by a stub, which removes the dependency while the procedure itself and its callers
// remain.
class TPrcData : public TDbObj {
public:
    explicit TPrcData(TCustomObjs* objs);
    std::string ClassName() const override { return "TPrcData"; }

    bool NeedsBody = false;
    // Input and output parameters are separate lists, each with its own index, so a name is
    // searched in one of them at a time.
    TFieldList InputParams{this};
    TFieldList OutputParams{this};
    bool IsFunction = false;

    void SetNeedsBody(bool value);
    std::string GetParamsText() const;
    // TFldData::DropDependents compares Source with this text to see whether the body has been
    // emptied already, so the result must be the same on each call for an unchanged procedure.
    std::string GetStubBody() const;
    std::string GetStubCreateSQL() const;
    std::string GetStubAlterSQL() const;
    void EmptyProcedureBody(bool withStatement);
    void AddParamDescriptions();

    std::string GetDisplayName() const override;
    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void CreateDependencies() override;
    std::string GetAddSQL() const override;
    std::string GetDropSQL() const override;
    std::string GetAlterSQL() const override;
    std::string GetKey() const override;

private:
    std::string Text(const char* verb, const std::string& body) const;
};

class TGnrData : public TDbObj {
public:
    explicit TGnrData(TCustomObjs* objs);
    std::string ClassName() const override { return "TGnrData"; }

    // Oracle sequence attributes.
    std::string MaxValue;
    // Kept as text like the other sequence numbers; 20 is also what Oracle uses when no cache size
    // is stated.
    std::string CacheSize = "20";
    bool NoCache = false;
    // Oracle sequence bounds can have more digits than a 64-bit integer holds, so converting them
    // to a number could lose part of the value.
    std::string MinValue;
    std::string StartWith;
    std::string IncrementBy;
    bool NoMaxValue = true;
    bool Ordered = false;
    bool Cycle = false;

    void SetMaxValue(const std::string& value);
    void SetCacheSize(const std::string& value);
    void SetNoCache(bool value);

    std::string GetCreateSQL() const override;
    std::string GetDropSQL() const override;
};

class TExcData : public TDbObj {
public:
    explicit TExcData(TCustomObjs* objs);
    std::string ClassName() const override { return "TExcData"; }

    std::string Message;

    std::string GetCreateSQL() const override;
    std::string GetAlterSQL() const override;
};

class TUdfData : public TDbObj {
public:
    explicit TUdfData(TCustomObjs* objs);
    std::string ClassName() const override { return "TUdfData"; }

    // Arguments in call order. Their blobs are written without a segment size, and a nameless
    // argument gets no description statement.
    TFieldList Params{this};
    // Not part of Params, so TFieldList::Add does not give it a Parent, TableName or Objs.
    std::unique_ptr<TFldData> Returns;  // owned, never nil
    std::string EntryPoint;
    std::string ModuleName;
    bool FreeIt = false;

    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void AfterDrop() override;
};

class TRolData : public TDbObj {
public:
    explicit TRolData(TCustomObjs* objs);
    std::string ClassName() const override { return "TRolData"; }

    std::string Owner;
    bool IsUser = false;
    bool IsAppRole = false;
    std::string LoginName;

    std::string GetCreateSQL() const override;
    std::string GetAddSQL() const override;
    std::string GetDropSQL() const override;
};

// Grant privileges (bits of TGntData::Privileges).
enum TGrantPrivilege : uint8_t {
    // A bit number of its own and not a mask of the others: Has(gpAll) tests bit 0 and says
    // nothing about the single privileges.
    gpAll = 0,
    gpInsert = 1,
    gpUpdate = 2,
    gpDelete = 3,
    gpSelect = 4,
    gpExecute = 5,
    gpReferences = 6,
};
// The constant is widened to 64 bits before the shift, since a plain int could not reach the upper
// bits of the mask. gpSelect is 4 and gives 16; together with gpInsert, which gives 2, the mask is
// 18.
constexpr uint64_t PrivilegeBit(TGrantPrivilege p) { return uint64_t{1} << p; }

// Grantee and object types of a grant.
constexpr int32_t gtView = 1;
constexpr int32_t gtTrigger = 2;
constexpr int32_t gtProcedure = 5;
constexpr int32_t gtUser = 8;
constexpr int32_t gtRole = 13;

class TGntData : public TDbObj {
public:
    explicit TGntData(TCustomObjs* objs);
    ~TGntData() override;
    std::string ClassName() const override { return "TGntData"; }

    std::string RawText;
    // Zero means no privilege has been included yet.
    uint64_t Privileges = 0;  // 40 bits used
    std::string Grantee;
    int32_t GranteeType = gtUser;
    std::string ObjectName;
    // Starts at -1, which matches none of the type constants above.
    int32_t ObjectType = -1;
    int32_t GrantOption = 0;
    TStringList FieldNames;
    uint8_t GrantKind = coGrant;

    bool Has(TGrantPrivilege p) const { return (Privileges & PrivilegeBit(p)) != 0; }
    // Adds a bit and leaves the others alone, so repeating a privilege does no harm.
    void Include(TGrantPrivilege p) { Privileges |= PrivilegeBit(p); }

    std::string GetCreateSQL() const override;
    std::string GetDropSQL() const override;
    std::string GetKey() const override;

private:
    std::string GranteeText() const;
    bool AllFive() const;
};

// Kinds of the other dialects; filed by the collection, never generated here.
class TSchData : public TDbObj {
public:
    // ObjType is left as the base class sets it, unlike in the rule, default and package records
    // below.
    explicit TSchData(TCustomObjs* objs) : TDbObj(objs) {}
    std::string ClassName() const override { return "TSchData"; }
};
class TRulData : public TDbObj {
public:
    explicit TRulData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otRule; }
    std::string ClassName() const override { return "TRulData"; }
};
class TDefData : public TDbObj {
public:
    explicit TDefData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otDefault; }
    std::string ClassName() const override { return "TDefData"; }
};
class TPkgData : public TDbObj {
public:
    // A package reacts to the drop of a column it uses through OnUsedObjectDrop, which
    // TFldData::DropDependents calls in place of DoDrop.
    explicit TPkgData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otPackage; }
    std::string ClassName() const override { return "TPkgData"; }
};
class TPblData : public TDbObj {
public:
    // ObjType is not set here; the code that drops dependents recognises this kind by its class
    // and drops it along with the column or table.
    explicit TPblData(TCustomObjs* objs) : TDbObj(objs) {}
    std::string ClassName() const override { return "TPblData"; }
};
class TOprData : public TDbObj {
public:
    explicit TOprData(TCustomObjs* objs) : TDbObj(objs) {}
    std::string ClassName() const override { return "TOprData"; }
};
class TOpcData : public TDbObj {
public:
    explicit TOpcData(TCustomObjs* objs) : TDbObj(objs) {}
    std::string ClassName() const override { return "TOpcData"; }
};

}  // namespace dbc
