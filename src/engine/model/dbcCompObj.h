// The schema object kinds: columns and tables, and the records of every
// other kind (domains, constraints, indices, views, triggers, procedures,
// generators, exceptions, external functions, roles, grants).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/dbcClasses.h"

namespace dbc {

// Data-type codes (TFldData::TypeCode); the index into the type-name table.
enum TDataTypeCode : uint8_t {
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
    dtTimeTz = 20,       // TIME WITH TIME ZONE (Firebird 4)
    dtTimestampTz = 21,  // TIMESTAMP WITH TIME ZONE (Firebird 4)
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
    dtDomain = 87,  // typed by a user domain; no name of its own
    // Firebird 4's own types, after the shared table.
    dtInt128 = 88,
    dtDecFloat = 89,  // Precision 16 or 34
};
// Has to match the list of names: with more strings than this the table does not compile, and with
// fewer the remaining entries would be null pointers.
constexpr int DataTypeNameCount = 87;
// The type name of a code; "? DataType" outside the table and for code 87;
// "INT128" and "DECFLOAT" for Firebird 4's codes after it.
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

class TFldData : public TDbObj {
public:
    explicit TFldData(TCustomObjs* objs);
    std::string ClassName() const override { return "TFldData"; }
    TFldData* AsField() override { return this; }

    // Texts many columns repeat, shared between equal ones.
    TSharedText Default;
    TSharedText DomainName;
    // The table, view or routine the column belongs to.
    TSharedText TableName;
    TSharedText CharSet;
    TDbObj* Parent = nullptr;  // not owned
    int32_t Length = 0;
    int32_t CharLength = 0;  // -1 = MAX (other dialects)
    int32_t Precision = 0;
    int32_t Scale = 0;
    int32_t SeqNo = 0;
    int32_t CounterpartSeqNo = -1;
    // As read from a database (RDB$FIELD_TYPE, RDB$FIELD_POSITION: SMALLINT).
    int16_t FieldType = 0;
    int16_t Position = 0;
    uint8_t TypeCode = dtUnknown;
    uint8_t BaseTypeCode = 0;
    bool Nullable = true;
    bool Matched : 1 = false;
    bool Unchanged : 1 = false;

    // Values most columns leave empty (or at their default); kept in a record
    // made on the first write of a value other than the default.
    // RDB$FIELD_SUB_TYPE; a blob's SUB_TYPE.
    int32_t SubType() const { return rare_.Get().SubType; }
    void SetSubType(int32_t value) { rare_.Set(&TRareData::SubType, value); }
    int32_t CharSetId() const { return rare_.Get().CharSetId; }
    void SetCharSetId(int32_t value) { rare_.Set(&TRareData::CharSetId, value); }
    int32_t CollationId() const { return rare_.Get().CollationId; }
    void SetCollationId(int32_t value) { rare_.Set(&TRareData::CollationId, value); }
    int32_t SegmentLength() const { return rare_.Get().SegmentLength; }
    void SetSegmentLength(int32_t value) { rare_.Set(&TRareData::SegmentLength, value); }
    // An external function's RETURNS PARAMETER n; 0: none.
    int32_t ReturnParameter() const { return rare_.Get().ReturnParameter; }
    void SetReturnParameter(int32_t value) { rare_.Set(&TRareData::ReturnParameter, value); }
    bool ByValue() const { return rare_.Get().ByValue; }
    void SetByValue(bool value) { rare_.Set(&TRareData::ByValue, value); }
    bool ByDescriptor() const { return rare_.Get().ByDescriptor; }
    void SetByDescriptor(bool value) { rare_.Set(&TRareData::ByDescriptor, value); }
    // PSQL parameters typed by reference: TYPE OF domain (TypeOf with
    // DomainName), or TYPE OF COLUMN table.column (TypeOfTable and
    // TypeOfColumn; the column's type is kept in the type fields as well).
    bool TypeOf() const { return rare_.Get().TypeOf; }
    void SetTypeOf(bool value) { rare_.Set(&TRareData::TypeOf, value); }
    // GENERATED {BY DEFAULT | ALWAYS} AS IDENTITY; IdentityStart is its
    // stored initial value (the server's own where none is given: 0 on
    // Firebird 3, 1 on Firebird 4), IdentityIncrement its INCREMENT BY
    // (Firebird 4). The server makes such a column NOT NULL.
    bool Identity() const { return rare_.Get().Identity; }
    void SetIdentity(bool value) { rare_.Set(&TRareData::Identity, value); }
    bool IdentityAlways() const { return rare_.Get().IdentityAlways; }
    void SetIdentityAlways(bool value) { rare_.Set(&TRareData::IdentityAlways, value); }
    int64_t IdentityIncrement() const { return rare_.Get().IdentityIncrement; }
    void SetIdentityIncrement(int64_t value) { rare_.Set(&TRareData::IdentityIncrement, value); }
    // A domain's CHECK condition.
    const std::string& Check() const { return rare_.Get().Check; }
    void SetCheck(const std::string& value) { rare_.Set(&TRareData::Check, value); }
    const std::string& Collation() const { return rare_.Get().Collation; }
    void SetCollation(const std::string& value) { rare_.Set(&TRareData::Collation, value); }
    const std::string& SubTypeName() const { return rare_.Get().SubTypeName; }
    void SetSubTypeName(const std::string& value) { rare_.Set(&TRareData::SubTypeName, value); }
    const std::string& TypeOfTable() const { return rare_.Get().TypeOfTable; }
    void SetTypeOfTable(const std::string& value) { rare_.Set(&TRareData::TypeOfTable, value); }
    const std::string& TypeOfColumn() const { return rare_.Get().TypeOfColumn; }
    void SetTypeOfColumn(const std::string& value) { rare_.Set(&TRareData::TypeOfColumn, value); }
    int64_t IdentityStart() const { return rare_.Get().IdentityStart; }
    void SetIdentityStart(int64_t value) { rare_.Set(&TRareData::IdentityStart, value); }
    // Array bounds, one per dimension; empty: no array.
    const std::vector<TArrayBound>& Dimensions() const { return rare_.Get().Dimensions; }
    void SetDimensions(const std::vector<TArrayBound>& value) { rare_.Set(&TRareData::Dimensions, value); }
    void AddDimension(const TArrayBound& bound) { rare_.Edit().Dimensions.push_back(bound); }

    // " GENERATED {BY DEFAULT | ALWAYS} AS IDENTITY [(START WITH n [INCREMENT BY m])]",
    // or empty; withStart false leaves the START WITH out.
    std::string IdentityClause(bool withStart = true) const;

    std::string GetDefault() const;
    // The type code of a server type number (RDB$FIELD_TYPE); TIMESTAMP is
    // DATE unless the collection is in SQL dialect 3.
    uint8_t TypeCodeOf(int32_t fieldType) const;
    // Character set and collation as read from a database: only deviations
    // from the database default and the character set's default remain.
    void SetCharSetInfo(int32_t charSetId, const std::string& charSetName, const std::string& collationName,
                        int32_t collationId);
    std::string GetTypeText() const;
    std::string GetDefinition() const { return GetDefinition(true); }
    // The definition without an identity's START WITH (which no upgrade changes).
    std::string GetDefinition(bool identityStart) const;
    void CopyFrom(const TFldData& other);
    static bool DimensionsDiffer(const TFldData& a, const TFldData& b);
    bool IsComputed() const { return !Source.empty(); }
    // A computed column whose expression calls a routine of a package.
    bool CallsPackage() const;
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
    std::string GetDescriptionSQL() const override;
    const std::string* ColumnOwnerName() const override { return &TableName.str(); }
    void AddCreateDescriptions() override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;
    TStatementObjectKind DescriptionKind(std::string& parentName) const override;

private:
    struct TRareData {
        TSparseText Check;
        TSparseText Collation;
        TSparseText SubTypeName;
        TSparseText TypeOfTable;
        TSparseText TypeOfColumn;
        std::vector<TArrayBound> Dimensions;
        int64_t IdentityStart = 0;
        int64_t IdentityIncrement = 1;
        int32_t CharSetId = 0;
        int32_t CollationId = 0;
        int32_t SegmentLength = 0;
        int32_t ReturnParameter = 0;
        int32_t SubType = 0;
        bool ByValue = false;
        bool ByDescriptor = false;
        bool TypeOf = false;
        bool Identity = false;
        bool IdentityAlways = false;
    };
    TSideRecord<TRareData> rare_;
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

    class iterator {
    public:
        using It = std::vector<std::unique_ptr<TFldData>>::const_iterator;
        explicit iterator(It it) : it_(it) {}
        TFldData* operator*() const { return it_->get(); }
        iterator& operator++() {
            ++it_;
            return *this;
        }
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
    TSparseText Engine;
    TSparseText PackKeys;
    TSparseText DefaultCharSet;
};

class TTblData : public TDbObj {
public:
    explicit TTblData(TCustomObjs* objs);
    ~TTblData() override;
    std::string ClassName() const override { return "TTblData"; }
    TTblData* AsTable() override { return this; }

    TFieldList Fields{this};
    TSparseText ExternalFile;
    bool WithoutComputed = false;
    // The creation text leaves out the computed columns that call packaged
    // routines (added once the package headers exist).
    bool WithoutPackageCalls = false;
    bool PositionsChanged = false;
    bool Matched = false;
    bool Unchanged = false;
    bool GlobalTemporary = false;
    uint8_t OnCommit = 0;  // 1 DELETE ROWS, 2 PRESERVE ROWS
    // Firebird 4: the table is in the publication (RDB$PUBLICATION_TABLES).
    bool Published = false;

    // Attributes of the other dialects; kept in a record made on the first edit.
    struct TDialectOptions {
        TTableSpace TableSpace;
        TMySQLTableOptions MySQLOptions;
    };
    const TDialectOptions& Dialect() const { return dialect_.Get(); }
    TDialectOptions& EditDialect() { return dialect_.Edit(); }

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
    void MarkPartsDropped() override;

private:
    TSideRecord<TDialectOptions> dialect_;
};

class TDmnData : public TDbObj {
public:
    explicit TDmnData(TCustomObjs* objs);
    std::string ClassName() const override { return "TDmnData"; }
    TDmnData* AsDomain() override { return this; }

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

class TCtrData : public TDbObj {
public:
    explicit TCtrData(TCustomObjs* objs);
    std::string ClassName() const override { return "TCtrData"; }
    TCtrData* AsConstraint() override { return this; }

    TSharedText TableName;
    TStringList Columns;
    TSharedText RefTable;
    TStringList RefColumns;
    uint8_t ConstraintType = ctForeignKey;
    uint8_t OnUpdate = faNone;
    uint8_t OnDelete = faNone;
    // An unnamed check whose text an earlier one of the collection has: its
    // ordinal among them (1 for the second), so that each is filed and
    // paired with its like on the other side.
    uint16_t Occurrence = 0;

    // Values most constraints leave at their default; kept in a record made
    // on the first write of a value other than the default.
    // USING [DESC] INDEX name; empty: the index the server names.
    const std::string& IndexName() const { return rare_.Get().IndexName; }
    void SetIndexName(const std::string& value) { rare_.Set(&TRareData::IndexName, value); }
    bool IndexDescending() const { return rare_.Get().IndexDescending; }
    void SetIndexDescending(bool value) { rare_.Set(&TRareData::IndexDescending, value); }
    bool CheckOnCommit() const { return rare_.Get().CheckOnCommit; }
    void SetCheckOnCommit(bool value) { rare_.Set(&TRareData::CheckOnCommit, value); }
    bool Deferrable() const { return rare_.Get().Deferrable; }
    void SetDeferrable(bool value) { rare_.Set(&TRareData::Deferrable, value); }
    // Attributes of the other dialects.
    struct TDialectOptions {
        TTableSpace TableSpace;
        TSparseText RefOwner;
        TSparseText RefKeyName;
        bool Clustered = false;
        int32_t FillFactor = 0;
    };
    const TDialectOptions& Dialect() const { return rare_.Get().Dialect; }
    TDialectOptions& EditDialect() { return rare_.Edit().Dialect; }

    void SetConstraintType(uint8_t value);
    std::string GetConstraintClause() const;
    std::string GetUsingIndexClause() const;

    std::string GetDisplayName() const override;
    std::string GetCreateSQL() const override;
    void DropDependents() override;
    void CreateDependencies() override;
    std::string GetDropSQL() const override;
    std::string GetKey() const override;
    std::string StatementName() const override;
    TStatementObjectKind StatementObjectKind(bool forDrop = false) const override;

private:
    struct TRareData {
        std::string IndexName;
        bool IndexDescending = false;
        bool CheckOnCommit = false;
        bool Deferrable = false;
        TDialectOptions Dialect;
    };
    TSideRecord<TRareData> rare_;
};

class TIdxData : public TDbObj {
public:
    explicit TIdxData(TCustomObjs* objs);
    std::string ClassName() const override { return "TIdxData"; }
    TIdxData* AsIndex() override { return this; }

    TSharedText TableName;
    TStringList Columns;
    bool Unique = false;
    bool Descending = false;
    bool Active = true;

    // Attributes of the other dialects; kept in a record made on the first edit.
    struct TDialectOptions {
        TTableSpace TableSpace;
        bool Clustered = false;
        TSparseText FileGroup;
        TSparseText IndexTypeName;
        TSparseText IndexParameters;
        bool NoLogging = false;
        TSparseText TablespaceName;
        bool Compress = false;
        bool NoCompress = false;
        int32_t FillFactor = 0;
        TStringList WithOptions;
        bool FullText = false;
        bool Spatial = false;
    };
    const TDialectOptions& Dialect() const { return dialect_.Get(); }
    TDialectOptions& EditDialect() { return dialect_.Edit(); }

    std::string GetColumnList() const;

    std::string GetCreateSQL() const override;
    void DropDependents() override;
    std::string GetDropSQL() const override;

private:
    TSideRecord<TDialectOptions> dialect_;
};

class TViwData : public TDbObj {
public:
    explicit TViwData(TCustomObjs* objs);
    std::string ClassName() const override { return "TViwData"; }
    TViwData* AsView() override { return this; }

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
    void MarkPartsDropped() override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;
};

class TTrgData : public TDbObj {
public:
    explicit TTrgData(TCustomObjs* objs);
    std::string ClassName() const override { return "TTrgData"; }
    TTrgData* AsTrigger() override { return this; }

    TSharedText RelationName;
    TDbObj* Relation = nullptr;  // not owned
    mutable TSparseText OriginalSource;
    // The server's RDB$TRIGGER_TYPE: DML triggers below 8192, database triggers
    // 8192 + event, DDL triggers 16384 + a bit per statement kind (bit 0: AFTER).
    int64_t TriggerType = 0;
    int32_t Position = 0;
    bool NeedsBody = false;
    bool Active = true;
    uint8_t Moment = 0;
    uint8_t Events = 0;

    // The body the generated script created the trigger with; kept, with the
    // other dialects' attributes, in a record made on the first edit.
    const std::string& CreatedSource() const { return rare_.Get().CreatedSource; }
    void SetCreatedSource(const std::string& value) { rare_.Set(&TRareData::CreatedSource, value); }
    struct TDialectOptions {
        TStringList UpdateColumns;
        TSparseText NewAlias;
        TSparseText OldAlias;
        TSparseText RemoteAlias;
        bool ForEachRow = false;
        bool ForEachStatement = false;
    };
    const TDialectOptions& Dialect() const { return rare_.Get().Dialect; }
    TDialectOptions& EditDialect() { return rare_.Edit().Dialect; }

    void SetRelationName(const std::string& value);
    void SetNeedsBody(bool value);
    std::string GetTriggerTypeText() const;
    // A database trigger (ON CONNECT ...) or a DDL trigger: it has no table and
    // fires on the session's own work, the upgrade's statements among it.
    bool IsDatabaseLevel() const { return TriggerType >= kDbTriggerType; }
    bool IsDDLTrigger() const { return (TriggerType & kDbTriggerMask) == kDDLTriggerType; }
    // Where it goes among the database-level triggers created last: database
    // triggers, DDL triggers, and last the DDL triggers that fire on CREATE or
    // ALTER TRIGGER (which could refuse the others).
    int CreationRank() const { return !IsDDLTrigger() ? 0 : (TriggerType & (int64_t{3} << 10)) ? 2 : 1; }
    // The DDL event bit of "CREATE TABLE", "DROP PACKAGE BODY" ...; 0 when unknown.
    static int DDLEventBit(const std::string& statement);
    static constexpr int64_t kDbTriggerType = 8192;
    static constexpr int64_t kDDLTriggerType = 16384;
    static constexpr int64_t kDbTriggerMask = 24576;
    // ANY DDL STATEMENT: every event bit (BEFORE; AFTER adds 1).
    static constexpr int64_t kAnyDDLTriggerType = 0x7FFFFFFFFFFFDFFE;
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
    TStatementType CreateStatementType() const override { return TStatementType::Trigger; }
    void CreateStatementAdded() override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;

private:
    std::string CreateText(const std::string& body) const;
    struct TRareData {
        TSparseText CreatedSource;
        TDialectOptions Dialect;
    };
    TSideRecord<TRareData> rare_;
};

class TPrcData : public TDbObj {
public:
    explicit TPrcData(TCustomObjs* objs);
    std::string ClassName() const override { return "TPrcData"; }
    TPrcData* AsProcedure() override { return this; }

    bool NeedsBody = false;
    // Input and output parameters are separate lists, each with its own index, so a name is
    // searched in one of them at a time.
    TFieldList InputParams{this};
    TFieldList OutputParams{this};
    bool IsFunction = false;

    void SetNeedsBody(bool value);
    std::string GetParamsText() const;
    std::string GetStubBody() const;
    // The body is the stub body (white space at its ends aside).
    bool HasStubBody() const;
    // A target procedure whose new parameter list the script has written
    // already: its master twin; else the procedure itself.
    const TPrcData* ScriptShape() const;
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
    TStatementType CreateStatementType() const override { return TStatementType::Procedure; }
    void AddCreateDescriptions() override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;

private:
    std::string Text(const char* verb, const std::string& body) const;
};

class TGnrData : public TDbObj {
public:
    explicit TGnrData(TCustomObjs* objs);
    std::string ClassName() const override { return "TGnrData"; }

    // Oracle sequence attributes; kept in a record made on the first edit.
    struct TSequenceOptions {
        std::string MaxValue;
        std::string CacheSize = "20";
        bool NoCache = false;
        std::string MinValue;
        std::string StartWith;
        std::string IncrementBy;
        bool NoMaxValue = true;
        bool Ordered = false;
        bool Cycle = false;
    };
    const TSequenceOptions& Sequence() const { return sequence_.Get(); }
    TSequenceOptions& EditSequence() { return sequence_.Edit(); }

    // Firebird 3 and later: RDB$INITIAL_VALUE and RDB$GENERATOR_INCREMENT as
    // the server stores them. A script's sequence without START WITH has the
    // server version's own start (DefaultInitialValue).
    int64_t InitialValue = 0;
    int64_t Increment = 1;
    // The initial value of a sequence without START WITH: 1 on Firebird 4, 0 before.
    static int64_t DefaultInitialValue(int version);
    // " START WITH n INCREMENT BY m" as far as either differs from the
    // server's own; empty for older servers.
    std::string OptionsText() const;

    void SetMaxValue(const std::string& value);
    void SetCacheSize(const std::string& value);
    void SetNoCache(bool value);

    std::string GetCreateSQL() const override;
    std::string GetDropSQL() const override;

private:
    TSideRecord<TSequenceOptions> sequence_;
};

class TExcData : public TDbObj {
public:
    explicit TExcData(TCustomObjs* objs);
    std::string ClassName() const override { return "TExcData"; }

    std::string Message;

    std::string GetCreateSQL() const override;
    std::string GetAlterSQL() const override;
};

// The body of a procedure or trigger of an external engine, as both readers
// keep it in Source: EXTERNAL NAME 'entry' ENGINE name [AS 'text'].
std::string ExternalRoutineText(const std::string& entryPoint, const std::string& engine, const std::string& body);
// Source is such a body.
bool IsExternalRoutineText(const std::string& source);

// How a function is declared: DECLARE EXTERNAL FUNCTION, a PSQL body, or
// an external engine's routine (EXTERNAL NAME ... ENGINE ...).
enum class TUdfForm : uint8_t { Legacy, Psql, Engine };

class TUdfData : public TDbObj {
public:
    explicit TUdfData(TCustomObjs* objs);
    std::string ClassName() const override { return "TUdfData"; }
    TUdfData* AsFunction() override { return this; }

    TFieldList Params{this};
    std::unique_ptr<TFldData> Returns;  // owned, never nil
    std::string EntryPoint;             // legacy: ENTRY_POINT; engine: EXTERNAL NAME
    std::string ModuleName;
    bool FreeIt = false;
    TUdfForm Form = TUdfForm::Legacy;
    bool Deterministic = false;
    std::string EngineName;  // engine form; Source holds its AS text, if any
    bool NeedsBody = false;  // a stub stands for the body on the server

    bool IsLegacy() const { return Form == TUdfForm::Legacy; }
    // Parameters and return type: what the callers compile against.
    std::string GetSignature() const;
    std::string GetStubBody() const;
    bool HasStubBody() const;
    std::string GetStubSQL(const char* verb) const;
    // verb: "CREATE ", "ALTER ", "CREATE OR ALTER ".
    std::string Text(const char* verb) const;
    void SetNeedsBody(bool value);
    // A PSQL function's body becomes the stub (with the statement).
    void EmptyFunctionBody();
    void AddParamDescriptions();

    std::string GetCreateSQL() const override;
    std::string GetAlterSQL() const override;
    std::string GetDropSQL() const override;
    TStatementType CreateStatementType() const override;
    void AddCreateDescriptions() override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;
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
    // Firebird 4's system privileges of the role: bit n is the n-th name of
    // SystemPrivilegeName (as RDB$SYSTEM_PRIVILEGES holds them).
    uint64_t SystemPrivileges = 0;

    // " SET SYSTEM PRIVILEGES TO A, B"; empty without any.
    std::string SystemPrivilegesText() const;
    // ALTER ROLE ... SET SYSTEM PRIVILEGES TO ... | DROP SYSTEM PRIVILEGES
    std::string GetAlterSQL() const override;
    std::string GetCreateSQL() const override;
    std::string GetAddSQL() const override;
    std::string GetDropSQL() const override;
};

// The name of system privilege bit n (USER_MANAGEMENT is 1); nil when the
// bit names none this program knows.
const char* SystemPrivilegeName(int bit);
// The bit of a system privilege's name (any letter case); 0 when unknown.
int SystemPrivilegeBit(const std::string& name);

// Grant privileges (bits of TGntData::Privileges).
enum TGrantPrivilege : uint8_t {
    gpAll = 0,
    gpInsert = 1,
    gpUpdate = 2,
    gpDelete = 3,
    gpSelect = 4,
    gpExecute = 5,
    gpReferences = 6,
    gpUsage = 7,   // sequences and exceptions
    gpCreate = 8,  // CREATE <kind>
    gpAlter = 9,   // ALTER ANY <kind>, ALTER DATABASE
    gpDrop = 10,   // DROP ANY <kind>, DROP DATABASE
};
// The constant is widened to 64 bits before the shift, since a plain int could not reach the upper
// bits of the mask. gpSelect is 4 and gives 16; together with gpInsert, which gives 2, the mask is
// 18.
constexpr uint64_t PrivilegeBit(TGrantPrivilege p) { return uint64_t{1} << p; }

// Grantee and object types of a grant (RDB$ object types; a table or view
// whose kind is not known yet is gtTable).
constexpr int32_t gtTable = 0;
constexpr int32_t gtView = 1;
constexpr int32_t gtTrigger = 2;
constexpr int32_t gtProcedure = 5;
constexpr int32_t gtException = 7;
constexpr int32_t gtUser = 8;
constexpr int32_t gtRole = 13;
constexpr int32_t gtGenerator = 14;
constexpr int32_t gtFunction = 15;
constexpr int32_t gtPackage = 18;

// The object classes of the DDL privileges (CREATE TABLE, ALTER ANY VIEW,
// DROP DATABASE ...): the server files them on a pseudo object "SQL$...".
struct TDdlGrantClass {
    int32_t Code;          // RDB$OBJECT_TYPE
    const char* Relation;  // RDB$RELATION_NAME
    const char* Word;      // as GRANT names it
};
// The class of an object type, or nil when the type is no DDL class.
const TDdlGrantClass* DdlGrantClassOf(int32_t code);

class TGntData : public TDbObj {
public:
    explicit TGntData(TCustomObjs* objs);
    ~TGntData() override;
    std::string ClassName() const override { return "TGntData"; }

    TSparseText RawText;
    uint64_t Privileges = 0;  // 40 bits used
    TSharedText Grantee;
    TSharedText ObjectName;
    TStringList FieldNames;
    int32_t GranteeType = gtUser;
    int32_t ObjectType = -1;
    int32_t GrantOption = 0;
    TCmpObjType GrantKind = coGrant;
    // A role membership that is the grantee's default role (GRANT DEFAULT).
    bool DefaultRole = false;

    bool Has(TGrantPrivilege p) const { return (Privileges & PrivilegeBit(p)) != 0; }
    // Adds a bit and leaves the others alone, so repeating a privilege does no harm.
    void Include(TGrantPrivilege p) { Privileges |= PrivilegeBit(p); }

    std::string GetCreateSQL() const override;
    std::string GetDropSQL() const override;
    std::string GetKey() const override;
    bool OnUsedObjectDrop(TDbObj* dropped) override;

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
// A Firebird 3 package: Source is the header (the text after AS), BodySource
// the body's; empty when the package has no body. The routines inside belong
// to the package and are never procedures or functions of their own.
class TPkgData : public TDbObj {
public:
    explicit TPkgData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otPackage; }
    std::string ClassName() const override { return "TPkgData"; }
    TPkgData* AsPackage() override { return this; }

    std::string BodySource;
    // The body text the generated script has left in the database so far
    // (its create text); empty: no body.
    std::string CurrentBodySQL;

    // The description of a routine inside (Param empty) or of one of its
    // parameters.
    struct TRoutineDescription {
        bool Function = false;
        std::string Routine, Param, Text;
    };
    // By RoutineKey; kept with the routine while the header changes around it.
    std::map<std::string, TRoutineDescription> RoutineDescriptions;
    static std::string RoutineKey(bool function, const std::string& routine, const std::string& param);
    void SetRoutineDescription(bool function, const std::string& routine, const std::string& param,
                               const std::string& text);
    // COMMENT ON {PROCEDURE | FUNCTION} [PARAMETER] pkg.routine[.param] IS text.
    std::string RoutineDescriptionSQL(const TRoutineDescription& d, const std::string& text) const;
    // The header declares that routine.
    bool DeclaresRoutine(bool function, const std::string& routine) const;
    // One statement per routine description (the package just created).
    void AddRoutineDescriptions() const;
    // All of them, one per line (for logs and tests).
    std::string RoutineDescriptionsText() const;

    std::string GetBodyCreateSQL() const;
    std::string GetBodyRecreateSQL() const;
    std::string GetBodyDropSQL() const;

    std::string GetCreateSQL() const override;
    std::string GetAlterSQL() const override;
    std::string GetDropSQL() const override;
    TStatementType CreateStatementType() const override { return TStatementType::Procedure; }
    void AddCreateDescriptions() override;
    // A used object going away takes the body along; the body phase writes it again.
    bool OnUsedObjectDrop(TDbObj* dropped) override;
};
// A user collation (CREATE COLLATION), kept as the server describes it: the
// base collation of the character set's library, the attribute bits and the
// specific attributes (sorted by key, the server's own COLL-VERSION left
// out). Both readers give one text, and its creation text makes the same
// system-table row from any start.
class TCllData : public TDbObj {
public:
    explicit TCllData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otCollation; }
    std::string ClassName() const override { return "TCllData"; }

    static constexpr int32_t kPadSpace = 1;
    static constexpr int32_t kCaseInsensitive = 2;
    static constexpr int32_t kAccentInsensitive = 4;

    std::string CharSet;
    std::string BaseCollation;  // RDB$BASE_COLLATION_NAME
    int32_t Attributes = 0;     // RDB$COLLATION_ATTRIBUTES
    std::string SpecificAttributes;

    // "KEY=value;..." sorted by key, COLL-VERSION left out; over (merged
    // into) the attributes of base when given.
    static std::string CleanSpecificAttributes(const std::string& text, const std::string& base = "");
    // What a collation made FROM a system collation of that name starts
    // with: its base name, attributes and specific attributes.
    static void SystemBase(const std::string& name, std::string& base, int32_t& attributes, std::string& specific);

    std::string GetCreateSQL() const override;
    std::string GetDropSQL() const override;
};
class TPblData : public TDbObj {
public:
    explicit TPblData(TCustomObjs* objs) : TDbObj(objs) {}
    std::string ClassName() const override { return "TPblData"; }
    TPblData* AsPublication() override { return this; }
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
