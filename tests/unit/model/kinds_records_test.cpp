// Object kind records: initial values, kind codes and the texts of every
// kind other than tables and columns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// The seldom-set values live in a record made on the first write: each reads
// its default until written, keeps what was written (the default included)
// and leaves the others alone.
TEST(KindsRecords, SeldomSetValuesReadBackWhateverWasWrittenLast) {
    // One value of TFldData under test. Getters turn each value into text, so strings, numbers,
    // flags and array bounds can go through the same loops.
    struct Value {
        const char* name;
        std::function<std::string(const TFldData&)> get;
        std::function<void(TFldData&, int)> set;  // 0: the default, else a value of its own
        std::string initial;
    };
    // Zero gives the empty text and other numbers a distinct one: 7 with "RDB$" gives "RDB$7".
    // OwnerName cannot use it for its default, which is "DBA" and not empty.
    auto text = [](int v, const char* s) { return v ? std::string(s) + std::to_string(v) : std::string(); };
    const std::vector<Value> values = {
        {"SystemName", [](const TFldData& f) { return f.SystemName(); },
         [&](TFldData& f, int v) { f.SetSystemName(text(v, "RDB$")); }, ""},
        {"OriginalSQL", [](const TFldData& f) { return f.OriginalSQL(); },
         [&](TFldData& f, int v) { f.SetOriginalSQL(text(v, "CREATE ")); }, ""},
        {"CurrentSQL", [](const TFldData& f) { return f.CurrentSQL(); },
         [&](TFldData& f, int v) { f.SetCurrentSQL(text(v, "ALTER ")); }, ""},
        {"OwnerName", [](const TFldData& f) { return f.OwnerName(); },
         [&](TFldData& f, int v) { f.SetOwnerName(v ? text(v, "U") : "DBA"); }, "DBA"},
        {"SubTypeName", [](const TFldData& f) { return f.SubTypeName(); },
         [&](TFldData& f, int v) { f.SetSubTypeName(text(v, "T")); }, ""},
        {"TypeOfTable", [](const TFldData& f) { return f.TypeOfTable(); },
         [&](TFldData& f, int v) { f.SetTypeOfTable(text(v, "TB")); }, ""},
        {"TypeOfColumn", [](const TFldData& f) { return f.TypeOfColumn(); },
         [&](TFldData& f, int v) { f.SetTypeOfColumn(text(v, "C")); }, ""},
        {"IdentityStart", [](const TFldData& f) { return std::to_string(f.IdentityStart()); },
         [](TFldData& f, int v) { f.SetIdentityStart(v * 1000); }, "0"},
        {"CharSetId", [](const TFldData& f) { return std::to_string(f.CharSetId()); },
         [](TFldData& f, int v) { f.SetCharSetId(v); }, "0"},
        {"CollationId", [](const TFldData& f) { return std::to_string(f.CollationId()); },
         [](TFldData& f, int v) { f.SetCollationId(v); }, "0"},
        {"SegmentLength", [](const TFldData& f) { return std::to_string(f.SegmentLength()); },
         [](TFldData& f, int v) { f.SetSegmentLength(v * 80); }, "0"},
        {"ReturnParameter", [](const TFldData& f) { return std::to_string(f.ReturnParameter()); },
         [](TFldData& f, int v) { f.SetReturnParameter(v); }, "0"},
        {"SubType", [](const TFldData& f) { return std::to_string(f.SubType()); },
         [](TFldData& f, int v) { f.SetSubType(-v); }, "0"},
        {"ByValue", [](const TFldData& f) { return std::to_string(f.ByValue()); },
         [](TFldData& f, int v) { f.SetByValue(v != 0); }, "0"},
        {"ByDescriptor", [](const TFldData& f) { return std::to_string(f.ByDescriptor()); },
         [](TFldData& f, int v) { f.SetByDescriptor(v != 0); }, "0"},
        {"TypeOf", [](const TFldData& f) { return std::to_string(f.TypeOf()); },
         [](TFldData& f, int v) { f.SetTypeOf(v != 0); }, "0"},
        {"Identity", [](const TFldData& f) { return std::to_string(f.Identity()); },
         [](TFldData& f, int v) { f.SetIdentity(v != 0); }, "0"},
        {"Dimensions",
         [](const TFldData& f) {
             std::string s;
             // Bounds are written as lower:upper and a space, so the setter's value for 7 reads
             // back as "7:8 ".
             for (const TArrayBound& b : f.Dimensions())
                 s += std::to_string(b.Lower) + ":" + std::to_string(b.Upper) + " ";
             return s;
         },
         [](TFldData& f, int v) {
             f.SetDimensions(v ? std::vector<TArrayBound>{{v, v + 1}} : std::vector<TArrayBound>{});
         },
         ""},
    };
    // Each value written first, last, and back to its default while others hold values.
    for (size_t first = 0; first < values.size(); ++first) {
        SCOPED_TRACE(values[first].name);
        // A fresh record for each round makes values[first] the one that causes the first write,
        // whichever value that is.
        TFldData f(nullptr);
        for (const Value& v : values) EXPECT_EQ(v.get(f), v.initial) << v.name;
        values[first].set(f, 0);  // the default written first changes nothing
        for (const Value& v : values) EXPECT_EQ(v.get(f), v.initial) << v.name;
        // With one value set, the others must still read their defaults, though the record behind
        // them may now exist.
        values[first].set(f, 7);
        const std::string seven = values[first].get(f);
        EXPECT_NE(seven, values[first].initial);
        for (const Value& v : values)
            if (&v != &values[first]) {
                EXPECT_EQ(v.get(f), v.initial) << v.name;
            }
        // k + 1 is never 0, so each of the other values moves away from its default. For
        // IdentityStart, at index 7, that means 8 * 1000.
        for (size_t k = 0; k < values.size(); ++k)
            if (k != first) values[k].set(f, static_cast<int>(k) + 1);
        EXPECT_EQ(values[first].get(f), seven);
        // Going back to the default must work while the other values are still held, and the loop
        // below checks that it disturbed none of them.
        values[first].set(f, 0);
        EXPECT_EQ(values[first].get(f), values[first].initial);
        for (size_t k = 0; k < values.size(); ++k) {
            if (k == first) continue;
            // The expected text comes from a new record given the same single write, so the loop
            // needs no table of results. A difference would mean that the values affect each other
            // when stored together.
            TFldData want(nullptr);
            values[k].set(want, static_cast<int>(k) + 1);
            EXPECT_EQ(values[k].get(f), values[k].get(want)) << values[k].name;
        }
    }
}

// CopyFrom takes the seldom-set type values over, empty ones included, and
// leaves the array bounds as they were.
TEST(KindsRecords, CopyFromCarriesTheSeldomSetTypeValues) {
    // plain keeps every default and typed sets each value away from its own, so copying from each
    // shows both that values arrive and that defaults replace older values.
    TFldData plain(nullptr), typed(nullptr);
    typed.SetSubTypeName("TEXT");
    typed.SetTypeOfTable("T");
    typed.SetTypeOfColumn("C");
    typed.SetIdentityStart(5);
    // These bounds are there to be ignored: after copying from typed, no target may show 1 to 3.
    typed.SetDimensions({{1, 3}});
    typed.SetCharSetId(4);
    typed.SetCollationId(2);
    typed.SetSegmentLength(80);
    typed.SetReturnParameter(1);
    typed.SetSubType(-3);
    typed.SetByValue(true);
    typed.SetByDescriptor(true);
    typed.SetTypeOf(true);
    typed.SetIdentity(true);
    // Source and target are each tried with and without values. Copying plain into a typed target
    // is the case that fails if defaults are skipped as nothing to copy.
    const struct {
        const TFldData* from;
        bool targetTyped;
    } cases[] = {{&typed, false}, {&typed, true}, {&plain, true}, {&plain, false}};
    for (const auto& c : cases) {
        TFldData to(nullptr);
        if (c.targetTyped) {
            to.SetSubTypeName("BLR");
            to.SetTypeOfTable("X");
            to.SetTypeOfColumn("Y");
            to.SetIdentityStart(9);
            to.SetDimensions({{0, 8}});
            to.SetCharSetId(21);
            to.SetSegmentLength(4096);
            to.SetSubType(1);
            to.SetIdentity(true);
        }
        to.CopyFrom(*c.from);
        EXPECT_EQ(to.SubTypeName(), c.from->SubTypeName());
        EXPECT_EQ(to.TypeOfTable(), c.from->TypeOfTable());
        EXPECT_EQ(to.TypeOfColumn(), c.from->TypeOfColumn());
        EXPECT_EQ(to.IdentityStart(), c.from->IdentityStart());
        EXPECT_EQ(to.CharSetId(), c.from->CharSetId());
        EXPECT_EQ(to.CollationId(), c.from->CollationId());
        EXPECT_EQ(to.SegmentLength(), c.from->SegmentLength());
        EXPECT_EQ(to.ReturnParameter(), c.from->ReturnParameter());
        EXPECT_EQ(to.SubType(), c.from->SubType());
        EXPECT_EQ(to.ByValue(), c.from->ByValue());
        EXPECT_EQ(to.ByDescriptor(), c.from->ByDescriptor());
        EXPECT_EQ(to.TypeOf(), c.from->TypeOf());
        EXPECT_EQ(to.Identity(), c.from->Identity());
        // The expected bounds depend on the target alone: 0 to 8 where it had set them, otherwise
        // none.
        const std::vector<TArrayBound> kept =
            c.targetTyped ? std::vector<TArrayBound>{{0, 8}} : std::vector<TArrayBound>{};
        EXPECT_EQ(to.Dimensions(), kept);
    }
}

// A column's table name is a value of its own: the owner's name when added
// without one, kept when given, unchanged when the owner is renamed later or
// another column's name changes, and left alone by CopyFrom.
TEST(KindsRecords, ColumnTableNameIsAValueOfItsOwn) {
    TTblData t(nullptr);
    t.Name = "ORDERS";
    // The list takes ownership and returns a plain pointer that stays usable while the table
    // lives. Adding fills an empty TableName from the table's name at that moment.
    TFldData* a = t.Fields.Add(std::make_unique<TFldData>(nullptr));
    auto given = std::make_unique<TFldData>(nullptr);
    given->TableName = "OTHER";
    TFldData* b = t.Fields.Add(std::move(given));
    // The rename comes between two adds: a was added before it and keeps "ORDERS", while c, added
    // after it, takes "RENAMED".
    t.Name = "RENAMED";
    TFldData* c = t.Fields.Add(std::make_unique<TFldData>(nullptr));
    EXPECT_EQ(a->TableName, "ORDERS");
    EXPECT_EQ(b->TableName, "OTHER");
    EXPECT_EQ(c->TableName, "RENAMED");
    // a takes the text of c, and changing c afterwards must not show in a, even if the two shared
    // one string in between.
    a->TableName = c->TableName;
    c->TableName = "X";
    EXPECT_EQ(a->TableName, "RENAMED");
    EXPECT_EQ(*a->ColumnOwnerName(), "RENAMED");
    b->CopyFrom(*a);
    EXPECT_EQ(b->TableName, "OTHER");
}

// A constraint's seldom-set values show in its clause, each on its own, and
// written back to their defaults leave it as it was.
TEST(KindsRecords, ConstraintSeldomSetValuesShowInTheClause) {
    const struct {
        const char* name;
        std::function<void(TCtrData&)> set;
        // What the case appends to "FOREIGN KEY (A) REFERENCES T".
        const char* tail;
    } cases[] = {
        {"none", [](TCtrData&) {}, ""},
        {"index", [](TCtrData& c) { c.SetIndexName("IX"); }, "\r\nUSING INDEX IX"},
        {"descending alone", [](TCtrData& c) { c.SetIndexDescending(true); }, ""},
        {"descending index",
         [](TCtrData& c) {
             // The direction is set before the index name, which shows that the order of the calls
             // does not matter. Without a name the direction has no index to describe and prints
             // nothing, as the case above expects.
             c.SetIndexDescending(true);
             c.SetIndexName("IX");
         },
         "\r\nUSING DESC INDEX IX"},
        {"check on commit", [](TCtrData& c) { c.SetCheckOnCommit(true); }, " CHECK ON COMMIT"},
        {"deferrable", [](TCtrData& c) { c.SetDeferrable(true); }, "\r\nDEFERRABLE INITIALLY DEFERRED"},
        {"back to defaults",
         [](TCtrData& c) {
             // All four values are set and then undone, so the clause must depend on the values
             // and not on whether the record for them exists.
             c.SetIndexName("IX");
             c.SetIndexDescending(true);
             c.SetCheckOnCommit(true);
             c.SetDeferrable(true);
             c.SetIndexName("");
             c.SetIndexDescending(false);
             c.SetCheckOnCommit(false);
             c.SetDeferrable(false);
         },
         ""},
    };
    for (const auto& k : cases) {
        // No type is set because a new constraint is already a foreign key. It has no name either,
        // so the clause starts without a CONSTRAINT part.
        TCtrData c(nullptr);
        c.Columns = {"A"};
        c.RefTable = "T";
        k.set(c);
        EXPECT_EQ(c.GetConstraintClause(), std::string("FOREIGN KEY (A) REFERENCES T") + k.tail) << k.name;
    }
}

TEST(KindsRecords, InitialValues) {
    TDbObj base(nullptr);
    EXPECT_EQ(KindCode(base.ObjType), 150);
    EXPECT_TRUE(base.Exists);
    EXPECT_EQ(base.OwnerName(), "DBA");
    TDependObj dep;
    EXPECT_EQ(KindCode(dep.ObjType()), 112);
    EXPECT_TRUE(dep.Active);
    EXPECT_EQ(dep.SourceLine, -1);
    EXPECT_EQ(dep.SourceColumn, -1);

    // The codes are given as plain numbers, so any shift in the mapping fails here. TCtrData
    // starts with the general code 121 although its type is already ctForeignKey; a call to
    // SetConstraintType is what gives it a code such as 114.
    const std::pair<TObjType, int32_t> codes[] = {
        {TDmnData(nullptr).ObjType, 100}, {TTblData(nullptr).ObjType, 101}, {TFldData(nullptr).ObjType, 102},
        {TViwData(nullptr).ObjType, 103}, {TIdxData(nullptr).ObjType, 104}, {TPrcData(nullptr).ObjType, 105},
        {TTrgData(nullptr).ObjType, 106}, {TGnrData(nullptr).ObjType, 107}, {TExcData(nullptr).ObjType, 108},
        {TUdfData(nullptr).ObjType, 109}, {TRolData(nullptr).ObjType, 110}, {TGntData(nullptr).ObjType, 111},
        {TCtrData(nullptr).ObjType, 121}, {TRulData(nullptr).ObjType, 117}, {TDefData(nullptr).ObjType, 118},
        {TPkgData(nullptr).ObjType, 120}};
    for (auto& [got, want] : codes) EXPECT_EQ(KindCode(got), want);

    TFldData f(nullptr);
    EXPECT_TRUE(f.Nullable);
    EXPECT_EQ(f.CounterpartSeqNo, -1);
    TCtrData c(nullptr);
    EXPECT_EQ(c.ConstraintType, ctForeignKey);
    TGnrData g(nullptr);
    // Sequence values are texts, not numbers, so the default cache size is "20". A maximum is
    // absent by flag, not by a special number.
    EXPECT_EQ(g.Sequence().CacheSize, "20");
    EXPECT_TRUE(g.Sequence().NoMaxValue);
    TTrgData t(nullptr);
    EXPECT_TRUE(t.Active);
    TIdxData i(nullptr);
    EXPECT_TRUE(i.Active);
    TGntData gr(nullptr);
    EXPECT_EQ(gr.ObjectType, -1);
    EXPECT_EQ(gr.GrantKind, coGrant);
    TDmnData d(nullptr);
    // A domain comes with its definition already made, so callers can fill it without creating
    // one. The definition has no name of its own.
    ASSERT_NE(d.Definition, nullptr);
    EXPECT_TRUE(d.Definition->Name.empty());
    TUdfData u(nullptr);
    // The return value points back at the function that holds it, so the function must stay at the
    // same address while Returns is in use.
    EXPECT_EQ(u.Returns->Parent, &u);
}

TEST(KindsRecords, ConstraintTypeSetsKindCode) {
    // The codes do not follow one simple order: unique is 115 and foreign key 114. The setter
    // changes the type and the object's kind together, while a direct write to ConstraintType
    // would leave the kind behind.
    const std::pair<uint8_t, int32_t> map[] = {{ctPrimaryKey, 113}, {ctUnique, 115},  {ctForeignKey, 114},
                                               {ctCheck, 116},      {ctDefault, 119}, {ctReference, 122}};
    for (auto& [type, code] : map) {
        TCtrData c(nullptr);
        c.SetConstraintType(type);
        EXPECT_EQ(c.ConstraintType, type);
        EXPECT_EQ(KindCode(c.ObjType), code);
    }
}

TEST(KindsRecords, GeneratorSetters) {
    TGnrData g(nullptr);
    // A real maximum also clears NoMaxValue, so the text and the flag never contradict each other
    // here.
    g.SetMaxValue("100");
    EXPECT_EQ(g.Sequence().MaxValue, "100");
    EXPECT_FALSE(g.Sequence().NoMaxValue);
    // A maximum this large is taken as no maximum: the text is emptied and the flag set again.
    g.SetMaxValue("999999999999999999999999999");
    EXPECT_TRUE(g.Sequence().MaxValue.empty());
    EXPECT_TRUE(g.Sequence().NoMaxValue);
    // A cache size of "0" means no cache, which is held as the flag with an empty text. Setting
    // "50" next clears the flag.
    g.SetCacheSize("0");
    EXPECT_TRUE(g.Sequence().CacheSize.empty());
    EXPECT_TRUE(g.Sequence().NoCache);
    g.SetCacheSize("50");
    EXPECT_FALSE(g.Sequence().NoCache);
    // The flag works in the other direction too and wipes the "50" set just before.
    g.SetNoCache(true);
    EXPECT_TRUE(g.Sequence().CacheSize.empty());
}

TEST(KindsRecords, TriggerTypeTexts) {
    // Adding 1 to a type exposes its parts: the lowest bit is 0 for BEFORE and 1 for AFTER, and
    // each pair of bits above it names an event, 1 insert, 2 update, 3 delete. For 17, 18 is
    // binary 10 01 0: before, insert, then update. For 28, 29 is 11 10 1: after, update, then
    // delete.
    const std::pair<int, const char*> types[] = {{1, "BEFORE INSERT"},
                                                 {2, "AFTER INSERT"},
                                                 {3, "BEFORE UPDATE"},
                                                 {4, "AFTER UPDATE"},
                                                 {5, "BEFORE DELETE"},
                                                 {6, "AFTER DELETE"},
                                                 {17, "BEFORE INSERT OR UPDATE"},
                                                 {28, "AFTER UPDATE OR DELETE"},
                                                 {113, "BEFORE INSERT OR UPDATE OR DELETE"},
                                                 {114, "AFTER INSERT OR UPDATE OR DELETE"}};
    for (auto& [type, text] : types) {
        TTrgData t(nullptr);
        t.TriggerType = type;
        EXPECT_EQ(t.GetTriggerTypeText(), text) << type;
    }
}

// Gives each test its own InterBase object store. The order of the two members matters: o refers
// to the store inside s, so s has to be built first.
class KindTexts : public ::testing::Test {
protected:
    TDBStructure s;
    TObjs& o = *s.Objs;
    void SetUp() override { SetupIB(o); }
};

TEST_F(KindTexts, TriggerProcedureView) {
    // The lower-case name needs quotes in SQL, so the trigger texts below show \"orders\" quoted,
    // while ORDERS_BI goes bare.
    AddTable(o, "orders");
    TTrgData* t = AddTrigger(o, "ORDERS_BI", "orders", 1, "AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND");
    t->Position = 5;
    EXPECT_EQ(t->GetCreateSQL(),
              "CREATE TRIGGER ORDERS_BI FOR \"orders\"\r\nACTIVE BEFORE INSERT POSITION 5 \r\nAS\r\nBEGIN\r\n  NEW.ID "
              "= 1;\r\nEND");
    // The alter text replaces the body alone; the table, state, event and position appear only in
    // the create text.
    EXPECT_EQ(t->GetAlterSQL(), "ALTER TRIGGER ORDERS_BI\r\nAS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND");
    EXPECT_EQ(t->GetDropSQL(), "DROP TRIGGER ORDERS_BI");
    t->Active = false;
    // The stub keeps the real header, including the INACTIVE just set, and swaps in a body that
    // does nothing. Producing it must not alter Source, which is checked next.
    EXPECT_EQ(t->GetStubCreateSQL(),
              "CREATE TRIGGER ORDERS_BI FOR \"orders\"\r\nINACTIVE BEFORE INSERT POSITION 5 \r\n AS Declare variable I "
              "integer;\r\nBEGIN I = 0; END");
    EXPECT_EQ(t->Source, "AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND");
    // This call makes the trigger remember its present body. After Source changes, the original
    // text still carries the remembered one, so the two texts part.
    EXPECT_EQ(t->GetOriginalSQL(), t->GetCreateSQL());
    t->Source = "AS BEGIN END";
    EXPECT_NE(t->GetOriginalSQL(), t->GetCreateSQL());  // keeps the body first seen
    EXPECT_EQ(t->OriginalSource, "AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND");

    TPrcData* p = AddProcedure(o, "GET_ORDER", "BEGIN\r\n  SUSPEND;\r\nEND");
    // Without parameters there are no empty parentheses, and the body follows AS directly.
    EXPECT_EQ(p->GetParamsText(), "");
    EXPECT_EQ(p->GetCreateSQL(), "CREATE PROCEDURE GET_ORDER AS\r\nBEGIN\r\n  SUSPEND;\r\nEND");
    AddColumn(p->InputParams, &o, "ID", dtInteger);
    // A CHAR of length 1 is written without its length. TOTAL has a precision but no scale, so it
    // prints as NUMERIC(15).
    AddColumn(p->InputParams, &o, "KIND", dtChar, 1);
    AddColumn(p->OutputParams, &o, "TOTAL", dtNumeric)->Precision = 15;
    EXPECT_EQ(p->GetParamsText(), "(ID INTEGER,\r\nKIND CHAR)\r\n RETURNS(TOTAL NUMERIC(15))\r\n");
    EXPECT_EQ(p->GetAlterSQL(),
              "ALTER PROCEDURE GET_ORDER(ID INTEGER,\r\nKIND CHAR)\r\n RETURNS(TOTAL NUMERIC(15))\r\n AS\r\nBEGIN\r\n  "
              "SUSPEND;\r\nEND");
    // The stub keeps the full parameter list, so the procedure's interface stays the same while
    // its body only exits.
    EXPECT_EQ(p->GetStubAlterSQL(),
              "ALTER PROCEDURE GET_ORDER(ID INTEGER,\r\nKIND CHAR)\r\n RETURNS(TOTAL NUMERIC(15))\r\n AS\r\n BEGIN "
              "EXIT; END");
    EXPECT_EQ(p->GetDropSQL(), "DROP PROCEDURE GET_ORDER");
    // Functions use the same class as procedures, and this flag changes the keyword in the
    // statement.
    p->IsFunction = true;
    EXPECT_EQ(p->GetDropSQL(), "DROP FUNCTION GET_ORDER");
    EXPECT_EQ(p->GetDisplayName(), "GET_ORDER");

    TViwData* v = AddView(o, "V_ORDERS", "SELECT ID, 1 FROM \"orders\"");
    EXPECT_EQ(v->GetCreateSQL(), "CREATE VIEW V_ORDERS\r\n AS \r\nSELECT ID, 1 FROM \"orders\"");
    // Once the view has columns, their names are listed one to a line without types, and "one" is
    // quoted for its lower case. Before that the list is left out altogether.
    AddColumn(v->Columns, &o, "ID", dtInteger);
    AddColumn(v->Columns, &o, "one", dtInteger);
    EXPECT_EQ(v->GetCreateSQL(), "CREATE VIEW V_ORDERS(\r\nID,\r\n\"one\")\r\n AS \r\nSELECT ID, 1 FROM \"orders\"");
    EXPECT_EQ(v->GetDropSQL(), "DROP VIEW V_ORDERS");
}

TEST_F(KindTexts, Constraints) {
    // Makes a constraint on ORDER_ITEMS. An empty name stands for a constraint declared without
    // one, which changes how its drop statement, key and display name are built.
    auto make = [&](const char* name, uint8_t type) {
        auto c = std::make_unique<TCtrData>(&o);
        c->Name = name;
        c->SetConstraintType(type);
        c->TableName = "ORDER_ITEMS";
        return c;
    };
    auto pk = make("PK_ORDER_ITEMS", ctPrimaryKey);
    pk->Columns = {"ORDER_ID", "item"};
    EXPECT_EQ(pk->GetCreateSQL(),
              "ALTER TABLE ORDER_ITEMS ADD CONSTRAINT PK_ORDER_ITEMS PRIMARY KEY (ORDER_ID, \"item\")");
    // The index direction appears only together with the index name, as part of the USING clause.
    pk->SetIndexName("IX_PK");
    pk->SetIndexDescending(true);
    EXPECT_EQ(pk->GetConstraintClause(),
              "CONSTRAINT PK_ORDER_ITEMS PRIMARY KEY (ORDER_ID, \"item\")\r\nUSING DESC INDEX IX_PK");
    EXPECT_EQ(pk->GetDropSQL(), "ALTER TABLE ORDER_ITEMS DROP CONSTRAINT PK_ORDER_ITEMS");
    EXPECT_EQ(pk->GetKey(), "PK_ORDER_ITEMS");

    auto fk = make("FK_ITEMS_ORDERS", ctForeignKey);
    fk->Columns = {"ORDER_ID"};
    fk->RefTable = "ORDERS";
    fk->RefColumns = {"ID"};
    // The clause puts ON UPDATE before ON DELETE, whatever the order in which the fields are set.
    fk->OnDelete = faCascade;
    fk->OnUpdate = faSetNull;
    EXPECT_EQ(fk->GetCreateSQL(),
              "ALTER TABLE ORDER_ITEMS ADD CONSTRAINT FK_ITEMS_ORDERS FOREIGN KEY (ORDER_ID) "
              "REFERENCES ORDERS (ID) ON UPDATE SET NULL ON DELETE CASCADE");
    o.Role = roTarget;
    // The actions stay stored in fk; only the text leaves them out for a target with this version.
    // With 12 set again below, the cascade returns.
    o.IBServerOptions.DatabaseOptions.ODSMajorVersion = 8;  // InterBase 4: no actions
    EXPECT_EQ(fk->GetConstraintClause(), "CONSTRAINT FK_ITEMS_ORDERS FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ID)");
    o.IBServerOptions.DatabaseOptions.ODSMajorVersion = 12;
    // An empty column list drops the parentheses after the table, and faNone writes no ON UPDATE
    // part at all.
    fk->RefColumns.clear();
    fk->OnUpdate = faNone;
    EXPECT_EQ(fk->GetConstraintClause(),
              "CONSTRAINT FK_ITEMS_ORDERS FOREIGN KEY (ORDER_ID) REFERENCES ORDERS ON DELETE CASCADE");

    auto ck = make("", ctCheck);
    // The source brings its own parentheses, so CHECK is followed by it directly.
    ck->Source = "(QTY > 0)";
    EXPECT_EQ(ck->GetCreateSQL(), "ALTER TABLE ORDER_ITEMS ADD CHECK(QTY > 0)");
    // A check with neither a name nor a system name gives nothing to drop it by, so the text is
    // empty and the display name falls back to the create statement.
    EXPECT_EQ(ck->GetDropSQL(), "");
    EXPECT_EQ(ck->GetDisplayName(), ck->GetCreateSQL());
    // The system name is enough for the drop and also becomes the display name.
    ck->SetSystemName("INTEG_12");
    EXPECT_EQ(ck->GetDropSQL(), "ALTER TABLE ORDER_ITEMS DROP CONSTRAINT INTEG_12");
    EXPECT_EQ(ck->GetDisplayName(), "INTEG_12");

    auto uq = make("", ctUnique);
    uq->TableName = "order items";
    uq->Columns = {"code"};
    EXPECT_EQ(uq->GetCreateSQL(), "ALTER TABLE \"order items\" ADD UNIQUE (\"code\")");
    // The key of a nameless constraint is its create statement without quotes, so quoting in the
    // key cannot make two equal constraints differ. The next call checks that building the key
    // left normal quoting in force.
    EXPECT_EQ(uq->GetKey(), "ALTER TABLE order items ADD UNIQUE (code)");
    EXPECT_EQ(uq->GetCreateSQL(), "ALTER TABLE \"order items\" ADD UNIQUE (\"code\")");  // quoting restored

    // A table has at most one primary key, so the table name and the constraint type are enough to
    // find it without a name. The table name is a string value here, not an identifier, so its
    // quote is doubled.
    auto anon = make("", ctPrimaryKey);
    anon->TableName = "it's";
    EXPECT_EQ(anon->GetDropSQL(),
              "Delete from Rdb$Relation_Constraints\r\nwhere Rdb$Relation_Name = 'it''s'\r\nand Rdb$Constraint_Type = "
              "'PRIMARY KEY'");
}

TEST_F(KindTexts, IndexGeneratorExceptionFunctionRole) {
    TIdxData i(&o);
    i.Name = "IX_NAME";
    i.TableName = "CUSTOMER";
    i.Columns = {"NAME", "city"};
    EXPECT_EQ(i.GetCreateSQL(), "CREATE INDEX IX_NAME ON CUSTOMER(NAME, \"city\")");
    i.Unique = i.Descending = true;
    EXPECT_EQ(i.GetCreateSQL(), "CREATE UNIQUE DESC INDEX IX_NAME ON CUSTOMER(NAME, \"city\")");
    // An expression takes the place of the column list, though Columns is still filled.
    i.Source = "(UPPER(NAME))";
    EXPECT_EQ(i.GetCreateSQL(), "CREATE UNIQUE DESC INDEX IX_NAME ON CUSTOMER COMPUTED BY(UPPER(NAME))");
    EXPECT_EQ(i.GetDropSQL(), "DROP INDEX IX_NAME");

    TGnrData g(&o);
    g.Name = "GEN_ID_";
    EXPECT_EQ(g.GetCreateSQL(), "CREATE GENERATOR GEN_ID_");
    EXPECT_EQ(g.GetDropSQL(), "DROP GENERATOR GEN_ID_");
    // This server version gets a delete from the system table in place of DROP GENERATOR. The
    // comment shows the name quoted as an identifier, while the condition compares it as a plain
    // string.
    o.IBServerOptions.SQLServerVersion = st_InterBase_6x;
    g.Name = "gen";
    EXPECT_EQ(g.GetDropSQL(),
              "/* Drop generator: \"gen\" */\r\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'gen'");
    // The store is shared by the objects that follow in this test, so the version is put back.
    o.IBServerOptions.SQLServerVersion = st_FireBird_2x;

    TExcData e(&o);
    e.Name = "E_NO_STOCK";
    // The quote in the message is doubled and the accented letter passes through unchanged.
    e.Message = "Sem estoque d'água";
    EXPECT_EQ(e.GetCreateSQL(), "CREATE EXCEPTION E_NO_STOCK 'Sem estoque d''água'");
    EXPECT_EQ(e.GetAlterSQL(), "ALTER EXCEPTION E_NO_STOCK 'Sem estoque d''água'");
    EXPECT_EQ(e.GetDropSQL(), "DROP EXCEPTION E_NO_STOCK");

    TUdfData f(&o);
    f.Name = "STRLEN";
    auto arg = std::make_unique<TFldData>(&o);
    arg->TypeCode = dtCString;
    arg->CharLength = 32767;
    f.Params.Add(std::move(arg));
    f.Returns->TypeCode = dtInteger;
    // BY VALUE belongs to the return type, which is held as a column record, and follows the type
    // name in the text.
    f.Returns->SetByValue(true);
    f.EntryPoint = "IB_UDF_strlen";
    f.ModuleName = "ib_udf";
    EXPECT_EQ(f.GetCreateSQL(),
              "DECLARE EXTERNAL FUNCTION STRLEN\r\nCSTRING(32767)\r\nRETURNS INTEGER BY VALUE\r\nENTRY_POINT "
              "'IB_UDF_strlen' MODULE_NAME 'ib_udf'");
    // Returning through a parameter replaces the whole type part: INTEGER and BY VALUE vanish
    // although both are still set on Returns. FREE_IT comes after the parameter number.
    f.Returns->SetReturnParameter(1);
    f.FreeIt = true;
    EXPECT_EQ(f.GetCreateSQL(),
              "DECLARE EXTERNAL FUNCTION STRLEN\r\nCSTRING(32767)\r\nRETURNS PARAMETER 1 FREE_IT\r\nENTRY_POINT "
              "'IB_UDF_strlen' MODULE_NAME 'ib_udf'");
    EXPECT_EQ(f.GetDropSQL(), "DROP EXTERNAL FUNCTION STRLEN");

    TRolData r(&o);
    r.Name = "VENDAS";
    EXPECT_EQ(r.GetCreateSQL(), "CREATE ROLE VENDAS");
    // The owner shows only in the comment that GetAddSQL puts in front; the statement itself stays
    // as it was.
    r.Owner = "SYSDBA";
    EXPECT_EQ(r.GetAddSQL(), "/* Role: VENDAS, Owner: SYSDBA */\r\nCREATE ROLE VENDAS");
    EXPECT_EQ(r.GetDropSQL(), "DROP ROLE VENDAS");
}

TEST_F(KindTexts, Grants) {
    // Builds a grant from its parts. The cases below pass the object type as a number: 0 for a
    // table, 1 for a view, 5 for a procedure and 13 for a role, which has no privileges and so no
    // ON part.
    auto g = [&](std::initializer_list<TGrantPrivilege> privs, int objectType, const char* object, const char* grantee,
                 int granteeType = gtUser, int option = 0) {
        auto p = std::make_unique<TGntData>(&o);
        for (auto x : privs) p->Include(x);
        p->ObjectType = objectType;
        p->ObjectName = object;
        p->Grantee = grantee;
        p->GranteeType = granteeType;
        p->GrantOption = option;
        return p;
    };
    // Each grant with both of its statements. All five privileges shrink to ALL on a table, but on
    // a view they are listed in one fixed order that differs from the order they were included in.
    // A grant option moves in front of the privileges when revoked, and grantees other than users
    // get their kind before the name.
    struct {
        std::unique_ptr<TGntData> grant;
        const char* create;
        const char* drop;
    } cases[] = {
        {g({gpSelect}, 0, "T", "PUBLIC"), "GRANT SELECT ON T TO PUBLIC", "REVOKE SELECT ON T FROM PUBLIC"},
        {g({gpInsert, gpUpdate, gpDelete, gpSelect, gpReferences}, 0, "T", "U"), "GRANT ALL ON T TO U",
         "REVOKE ALL ON T FROM U"},
        {g({gpInsert, gpUpdate, gpDelete, gpSelect, gpReferences}, 1, "V", "U"),
         "GRANT DELETE, INSERT, SELECT, UPDATE, REFERENCES ON V TO U",
         "REVOKE DELETE, INSERT, SELECT, UPDATE, REFERENCES ON V FROM U"},
        {g({gpAll}, 0, "T", "U", gtUser, 1), "GRANT ALL ON T TO U WITH GRANT OPTION",
         "REVOKE GRANT OPTION FOR ALL ON T FROM U"},
        {g({gpExecute}, 5, "P", "T_BI", gtTrigger), "GRANT EXECUTE ON PROCEDURE P TO TRIGGER T_BI",
         "REVOKE EXECUTE ON PROCEDURE P FROM TRIGGER T_BI"},
        {g({gpSelect}, 0, "T", "V", gtView), "GRANT SELECT ON T TO VIEW V", "REVOKE SELECT ON T FROM VIEW V"},
        {g({gpInsert}, 0, "T", "P", gtProcedure), "GRANT INSERT ON T TO PROCEDURE P",
         "REVOKE INSERT ON T FROM PROCEDURE P"},
        {g({}, 13, "VENDAS", "JOAO", gtUser, 1), "GRANT VENDAS TO JOAO WITH ADMIN OPTION", "REVOKE VENDAS FROM JOAO"},
        {g({gpSelect}, 0, "t", "u"), "GRANT SELECT ON \"t\" TO \"u\"", "REVOKE SELECT ON \"t\" FROM \"u\""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.grant->GetCreateSQL(), c.create);
        EXPECT_EQ(c.grant->GetDropSQL(), c.drop);
    }
    auto cols = g({gpUpdate}, 0, "T", "U");
    // The column list goes after the privilege with each name quoted as needed. The key repeats
    // the grant without quotes, so "b" appears there as b.
    cols->FieldNames = {"A", "b"};
    EXPECT_EQ(cols->GetCreateSQL(), "GRANT UPDATE (A, \"b\") ON T TO U");
    EXPECT_EQ(cols->GetDropSQL(), "REVOKE UPDATE ON T FROM U");
    EXPECT_EQ(cols->GetKey(), "GRANT UPDATE (A, b) ON T TO U");
    auto raw = std::make_unique<TGntData>(&o);
    // A grant with raw text returns it as it stands, so none of the other fields have to be
    // filled.
    raw->RawText = "GRANT SELECT ON X TO Y";
    EXPECT_EQ(raw->GetCreateSQL(), "GRANT SELECT ON X TO Y");
}

}  // namespace

namespace {

TEST(KindsRecords, NamesAndKeysByDialect) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    o.SetDatabaseType(dbInterBase);
    TTblData t(&o);
    // For InterBase the name keeps its letter case. Under dbMSSQL the same call stores capitals.
    t.SetName("Items");
    EXPECT_EQ(t.Name, "Items");
    EXPECT_EQ(t.GetKey(), "Items");
    o.SetDatabaseType(dbMSSQL);
    t.SetName("Items");
    EXPECT_EQ(t.Name, "ITEMS");
    // Writing the field directly skips the folding in SetName, so the name stays mixed while
    // GetKey still folds it. Lookups by key therefore match either way.
    t.Name = "Items";
    EXPECT_EQ(t.GetKey(), "ITEMS");
    o.SetDatabaseType(dbSybase);
    // For Sybase the key and the display name carry the owner, here the default "DBA", and letter
    // case is kept.
    EXPECT_EQ(t.GetKey(), "DBA.Items");
    EXPECT_EQ(t.GetDisplayName(), "DBA.Items");
    EXPECT_EQ(t.FormatComment("x"), "% x");
    t.SetOwnerName("sales");
    EXPECT_EQ(t.GetKey(), "sales.Items");
    // The owner prefix depends on the kind of object too: an exception has none, even with the
    // database type still Sybase.
    TExcData e(&o);
    e.Name = "E";
    EXPECT_EQ(e.GetKey(), "E");

    // With no store behind it and no fields set, the text must still be built. The two spaces
    // after TABLE surround the empty table name.
    TCtrData c(nullptr);
    EXPECT_EQ(c.GetDisplayName(), "ALTER TABLE  ADD FOREIGN KEY () REFERENCES ");
    c.SetSystemName("INTEG_1");
    EXPECT_EQ(c.GetDisplayName(), "INTEG_1");
    EXPECT_EQ(c.StatementObjectKind(), okForeignKey);
    c.SetConstraintType(ctDefault);
    EXPECT_EQ(c.StatementObjectKind(), okDefaultConstraint);
    // With the argument set to true, the default constraint is no longer reported as a kind of its
    // own.
    EXPECT_EQ(c.StatementObjectKind(true), okNone);
}

}  // namespace
