// Texts of columns and tables: type texts, definitions, defaults, create,
// add and drop forms, computed and array columns.
#include <gtest/gtest.h>

#include <functional>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// One row of the type text table. The setter is a function rather than a set of values because the
// rows touch different members, some of them reached through Set methods such as SetSubType and
// SetDimensions.
struct TypeCase {
    const char* expected;
    std::function<void(TFldData&)> set;
    // Rows that leave this out run in dialect 3. The rows expecting DATE pass 1, where
    // dtTimestamp, dtTime and dtDate share that one text; the same dtTimestamp in dialect 3 gives
    // TIMESTAMP.
    int dialect = 3;
};

const TypeCase kTypeCases[] = {
    {"INTEGER", [](TFldData& f) { f.TypeCode = dtInteger; }},
    {"BIGINT", [](TFldData& f) { f.TypeCode = dtBigInt; }},
    {"SMALLINT", [](TFldData& f) { f.TypeCode = dtSmallInt; }},
    {"DOUBLE PRECISION", [](TFldData& f) { f.TypeCode = dtDoublePrecision; }},
    {"BOOLEAN", [](TFldData& f) { f.TypeCode = dtBoolean; }},
    {"VARCHAR(40)",
     [](TFldData& f) {
         f.TypeCode = dtVarChar;
         f.CharLength = 40;
     }},
    {"CHAR",
     [](TFldData& f) {
         f.TypeCode = dtChar;
         // A CHAR of length 1 is written without its length, while the next row, with length 2,
         // gets CHAR(2).
         f.CharLength = 1;
     }},
    {"CHAR(2)",
     [](TFldData& f) {
         f.TypeCode = dtChar;
         f.CharLength = 2;
     }},
    {"CSTRING(10)",
     [](TFldData& f) {
         f.TypeCode = dtCString;
         f.CharLength = 10;
     }},
    {"VARCHAR(MAX)",
     [](TFldData& f) {
         f.TypeCode = dtVarChar;
         // A length of -1 stands for the largest size and is written as MAX, not as a number.
         f.CharLength = -1;
     }},
    {"NUMERIC(15,2)",
     [](TFldData& f) {
         f.TypeCode = dtNumeric;
         f.Precision = 15;
         f.Scale = 2;
     }},
    {"NUMERIC(15)",
     [](TFldData& f) {
         f.TypeCode = dtNumeric;
         f.Precision = 15;
     }},
    {"NUMERIC",
     [](TFldData& f) {
         f.TypeCode = dtNumeric;
         // The scale is written only beside a precision: with Precision unset, a Scale of 2 leaves
         // plain NUMERIC. The row above has the opposite case, a precision without a scale, which
         // gives NUMERIC(15).
         f.Scale = 2;
     }},
    {"DECIMAL(9,3)",
     [](TFldData& f) {
         f.TypeCode = dtDecimal;
         f.Precision = 9;
         f.Scale = 3;
     }},
    {"BLOB", [](TFldData& f) { f.TypeCode = dtBlob; }},
    {"BLOB SUB_TYPE 1 SEGMENT SIZE 80",
     [](TFldData& f) {
         f.TypeCode = dtBlob;
         f.SetSubType(1);
         f.SetSegmentLength(80);
     }},
    {"BLOB SEGMENT SIZE 4096",
     [](TFldData& f) {
         f.TypeCode = dtBlob;
         // No sub type is set here, so the SUB_TYPE part is left out and the segment size follows
         // BLOB directly.
         f.SetSegmentLength(4096);
     }},
    {"INTEGER [1:10, 0:5]",
     [](TFldData& f) {
         f.TypeCode = dtInteger;
         // Each pair is a lower and an upper bound. The pairs come out in the order given, so {1,
         // 10} and {0, 5} become [1:10, 0:5], after the type and its length or precision.
         f.SetDimensions({{1, 10}, {0, 5}});
     }},
    {"INTEGER [1:4]",
     [](TFldData& f) {
         f.TypeCode = dtInteger;
         f.SetDimensions({{1, 4}});
     }},
    {"VARCHAR(15) [1:5]",
     [](TFldData& f) {
         f.TypeCode = dtVarChar;
         f.CharLength = 15;
         f.SetDimensions({{1, 5}});
     }},
    {"NUMERIC(15,2) [0:3, 1:2]",
     [](TFldData& f) {
         f.TypeCode = dtNumeric;
         f.Precision = 15;
         f.Scale = 2;
         f.SetDimensions({{0, 3}, {1, 2}});
     }},
    {"TIMESTAMP", [](TFldData& f) { f.TypeCode = dtTimestamp; }},
    {"DATE", [](TFldData& f) { f.TypeCode = dtTimestamp; }, 1},
    {"DATE", [](TFldData& f) { f.TypeCode = dtTime; }, 1},
    {"DATE", [](TFldData& f) { f.TypeCode = dtDate; }, 1},
    {"D_AMOUNT",
     [](TFldData& f) {
         f.TypeCode = dtDomain;
         f.DomainName = "D_AMOUNT";
     }},
    {"\"d_amount\"",
     [](TFldData& f) {
         f.TypeCode = dtDomain;
         // The text of a domain column is the domain's name, quoted by the same rule as other
         // names: lower-case letters need quotes in dialect 3, so D_AMOUNT above stays bare and
         // d_amount does not.
         f.DomainName = "d_amount";
     }},
    {"COMPUTED BY (QTY * PRICE)",
     [](TFldData& f) {
         f.TypeCode = dtInteger;
         // A non-empty Source makes the column computed, and its expression replaces the type text
         // although TypeCode is set. The parentheses belong to Source; the text adds none.
         f.Source = "(QTY * PRICE)";
     }},
    {"PARAMETER 2",
     [](TFldData& f) {
         f.TypeCode = dtInteger;
         f.SetReturnParameter(2);
         // Source is set as well to show which one wins: the return parameter comes before the
         // computed expression.
         f.Source = "(X)";
     }},
    // Firebird 4's types; DECFLOAT is written with its digits, 34 unless 16.
    {"INT128", [](TFldData& f) { f.TypeCode = dtInt128; }},
    {"DECFLOAT(16)",
     [](TFldData& f) {
         f.TypeCode = dtDecFloat;
         f.Precision = 16;
     }},
    {"DECFLOAT(34)", [](TFldData& f) { f.TypeCode = dtDecFloat; }},
    {"TIME WITH TIME ZONE", [](TFldData& f) { f.TypeCode = dtTimeTz; }},
    {"TIMESTAMP WITH TIME ZONE", [](TFldData& f) { f.TypeCode = dtTimestampTz; }},
    {"DECIMAL(38,4)",
     [](TFldData& f) {
         f.TypeCode = dtDecimal;
         f.Precision = 38;
         f.Scale = 4;
     }},
    {"? DataType", [](TFldData& f) { f.TypeCode = 200; }},
    {"? DataType", [](TFldData& f) { f.TypeCode = 0; }},
};

TEST(TblTexts, TypeTexts) {
    for (const TypeCase& c : kTypeCases) {
        // Each row gets its own structure and column, so neither the dialect nor a member set by
        // one row can reach the next.
        TDBStructure s;
        SetupIB(*s.Objs, c.dialect);
        TFldData f(s.Objs);
        c.set(f);
        EXPECT_EQ(f.GetTypeText(), c.expected) << "dialect " << c.dialect;
    }
}

TEST(TblTexts, TypeNameTable) {
    // The codes include ones outside the table on both sides (-1 and 90) and a gap within it (87).
    // They must give the same placeholder as code 0, so a caller can pass any of these without
    // checking the range first.
    const std::pair<int, const char*> names[] = {
        {0, "? DataType"},  {1, "INTEGER"}, {13, "VARCHAR"},  {19, "TIMESTAMP"}, {35, "BLOB"},
        {47, "SMALLINT"},   {48, "QUAD"},   {62, "ENUM"},     {86, "BOOLEAN"},   {87, "? DataType"},
        {-1, "? DataType"}, {88, "INT128"}, {89, "DECFLOAT"}, {90, "? DataType"}};
    for (auto& [code, name] : names) EXPECT_STREQ(DataTypeName(code), name) << code;
}

// The same settings on a plain column give BLOB SUB_TYPE 1 SEGMENT SIZE 80 in the table above.
// Here the field is the result of an external function, and that owner alone makes the segment
// size drop out.
TEST(TblTexts, BlobOfAnExternalFunctionHasNoSegmentSize) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TUdfData udf(s.Objs);
    udf.Returns->TypeCode = dtBlob;
    udf.Returns->SetSubType(1);
    udf.Returns->SetSegmentLength(80);
    EXPECT_EQ(udf.Returns->GetTypeText(), "BLOB SUB_TYPE 1");
}

// One row of the definition table. The setter also receives the object lists because some rows
// must switch on the comparing of character sets, an option kept there and not in the column.
struct DefCase {
    const char* name;
    std::function<void(TObjs&, TFldData&)> set;
    const char* expected;
};

const DefCase kDefCases[] = {
    {"plain", [](TObjs&, TFldData& f) { f.TypeCode = dtInteger; }, "INTEGER"},
    {"full",
     [](TObjs& o, TFldData& f) {
         // Without this option neither the character set nor the collation is written, as the row
         // "charsets not compared" shows.
         o.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
         f.TypeCode = dtVarChar;
         f.CharLength = 40;
         f.CharSet = "WIN1252";
         // The collation is what brings the character set into the text here. WIN1252 is also the
         // database's own set, and the next row, which has no collation, leaves it out.
         f.SetCollation("PXW_INTL");
         f.Default = "'x'";
         f.Nullable = false;
         f.SetCheck("(VALUE <> '')");
     },
     "VARCHAR(40) CHARACTER SET WIN1252 DEFAULT 'x' NOT NULL CHECK(VALUE <> '') COLLATE PXW_INTL"},
    {"charset of the database",
     [](TObjs& o, TFldData& f) {
         o.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
         f.TypeCode = dtVarChar;
         f.CharLength = 10;
         f.CharSet = "WIN1252";
     },
     "VARCHAR(10)"},
    {"other charset",
     [](TObjs& o, TFldData& f) {
         o.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
         f.TypeCode = dtVarChar;
         f.CharLength = 10;
         f.CharSet = "UTF8";
     },
     "VARCHAR(10) CHARACTER SET UTF8"},
    {"charsets not compared",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtVarChar;
         f.CharLength = 10;
         f.CharSet = "UTF8";
         f.SetCollation("UNICODE");
     },
     "VARCHAR(10)"},
    {"double-quoted default",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtVarChar;
         f.CharLength = 5;
         // A default in double quotes is rewritten as a single-quoted literal, and the apostrophe
         // inside is doubled: "it's" becomes 'it''s'.
         f.Default = "\"it's\"";
     },
     "VARCHAR(5) DEFAULT 'it''s'"},
    {"domain default equal",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtDomain;
         f.DomainName = "D_QTY";
         // This equals the default of the domain D_QTY that the test files beforehand, so it is
         // not repeated. The next row has 1 against the domain's 0 and must write it.
         f.Default = "0";
     },
     "D_QTY"},
    {"domain default differs",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtDomain;
         f.DomainName = "D_QTY";
         f.Default = "1";
         f.Nullable = false;
     },
     "D_QTY DEFAULT 1 NOT NULL"},
    {"unknown domain",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtDomain;
         f.DomainName = "D_NONE";
         // No domain of this name is filed, so there is no default to compare with and the
         // column's own is written, even though it is the same 0 that D_QTY has.
         f.Default = "0";
     },
     "D_NONE DEFAULT 0"},
    {"by descriptor",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtInteger;
         f.SetByDescriptor(true);
     },
     "INTEGER BY DESCRIPTOR"},
    {"by value",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtDoublePrecision;
         f.SetByValue(true);
     },
     "DOUBLE PRECISION BY VALUE"},
    {"returned parameter",
     [](TObjs&, TFldData& f) {
         f.TypeCode = dtInteger;
         f.SetReturnParameter(1);
         f.Nullable = false;
         // NOT NULL and BY VALUE are both asked for, yet neither appears: a returned parameter's
         // definition consists of its position alone.
         f.SetByValue(true);
     },
     "PARAMETER 1"},
    {"computed keeps its charset out",
     [](TObjs& o, TFldData& f) {
         o.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
         f.TypeCode = dtVarChar;
         f.CharSet = "UTF8";
         f.Source = "(A || B)";
     },
     "COMPUTED BY (A || B)"},
};

TEST(TblTexts, Definitions) {
    for (const DefCase& c : kDefCases) {
        SCOPED_TRACE(c.name);
        TDBStructure s;
        TObjs& o = *s.Objs;
        SetupIB(o);
        // The database character set that the rows are measured against: WIN1252 can be left out
        // of a definition, UTF8 cannot.
        o.IBServerOptions.SetDBCharSet("WIN1252");
        auto d = std::make_unique<TDmnData>(&o);
        d->Name = "D_QTY";
        d->Definition->TypeCode = dtInteger;
        d->Definition->Default = "0";
        // Ownership passes to the object lists. The domain has to be filed before GetDefinition
        // runs, since a column finds its domain there by name to compare defaults.
        o.AddObject(std::unique_ptr<TDbObj>(d.release()));
        TFldData f(&o);
        c.set(o, f);
        EXPECT_EQ(f.GetDefinition(), c.expected);
    }
}

TEST(TblTexts, ColumnForms) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    TTblData* t = AddTable(o, "Order Lines", {{"ID", dtInteger}});
    TFldData* id = t->Fields.Find("ID");
    id->Nullable = false;
    TFldData* name = AddColumn(t->Fields, &o, "name", dtVarChar, 40);
    // A column added to a table's list knows its table, which the ADD and DROP texts below depend
    // on: both are ALTER TABLE statements naming it.
    EXPECT_EQ(name->TableName, "Order Lines");
    EXPECT_EQ(name->Parent, t);
    EXPECT_EQ(name->GetDisplayName(), "name");
    EXPECT_EQ(name->GetCreateSQL(), "\"name\" VARCHAR(40)");
    EXPECT_EQ(name->GetAddSQL(), "ALTER TABLE \"Order Lines\" ADD \"name\" VARCHAR(40)");
    EXPECT_EQ(name->GetDropSQL(), "ALTER TABLE \"Order Lines\" DROP \"name\"");
    EXPECT_EQ(t->GetCreateSQL(), "CREATE TABLE \"Order Lines\"(ID INTEGER NOT NULL,\r\n\"name\" VARCHAR(40))");
    // A table has no separate add form; adding one means creating it.
    EXPECT_EQ(t->GetAddSQL(), t->GetCreateSQL());
    EXPECT_EQ(t->GetDropSQL(), "DROP TABLE \"Order Lines\"");

    TPrcData* p = AddProcedure(o, "P", "BEGIN END");
    TFldData* a = AddColumn(p->InputParams, &o, "A", dtInteger);
    a->Default = "0";
    // A procedure parameter writes its default after an equals sign, where a table column or a
    // domain uses the word DEFAULT.
    EXPECT_EQ(a->GetCreateSQL(), "A INTEGER = 0");

    TDmnData dom(&o);
    dom.Name = "D";
    dom.Definition->TypeCode = dtSmallInt;
    dom.Definition->Default = "1";
    dom.Definition->SetCheck("(VALUE IN (0, 1))");
    // The definition inside a domain starts at the type, with no name in front; the domain's own
    // text below puts CREATE DOMAIN D AS before the same words.
    EXPECT_EQ(dom.Definition->GetCreateSQL(), "SMALLINT DEFAULT 1 CHECK(VALUE IN (0, 1))");
    EXPECT_EQ(dom.GetCreateSQL(), "CREATE DOMAIN D AS SMALLINT DEFAULT 1 CHECK(VALUE IN (0, 1))");

    // The dialect is switched on objects that already exist. Texts are built when asked for, so
    // the column that was quoted above now comes out without quotes.
    SetupIB(o, 1);
    EXPECT_EQ(name->GetAddSQL(), "ALTER TABLE Order Lines ADD name VARCHAR(40)");
}

TEST(TblTexts, TableVariants) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    TTblData* g = AddTable(o, "TMP", {{"ID", dtInteger}});
    g->GlobalTemporary = true;
    // OnCommit 2 preserves the rows and 1 deletes them; the same table is asked twice to show that
    // the clause follows the current value.
    g->OnCommit = 2;
    EXPECT_EQ(g->GetCreateSQL(), "CREATE GLOBAL TEMPORARY TABLE TMP(ID INTEGER)\r\n ON COMMIT PRESERVE ROWS");
    g->OnCommit = 1;
    EXPECT_EQ(g->GetCreateSQL(), "CREATE GLOBAL TEMPORARY TABLE TMP(ID INTEGER)\r\n ON COMMIT DELETE ROWS");

    TTblData* x = AddTable(o, "EXT", {{"LINE", dtChar}});
    x->Fields[0]->CharLength = 80;
    // The path holds single backslashes, doubled here only by C++ escaping, and they are written
    // unchanged. The apostrophe is doubled because the path becomes an SQL string literal.
    x->ExternalFile = "C:\\data\\o'brien.txt";
    EXPECT_EQ(x->GetCreateSQL(), "CREATE TABLE EXT\r\nEXTERNAL FILE 'C:\\data\\o''brien.txt'\r\n(LINE CHAR(80))");

    TTblData* c = AddTable(o, "C", {{"A", dtInteger}, {"B", dtInteger}});
    // The type is left unknown on purpose: a computed column is written from its Source alone. It
    // stands between B and Z so that leaving it out below also checks the commas around the gap.
    TFldData* sum = AddColumn(c->Fields, &o, "S", dtUnknown);
    sum->Source = "(A + B)";
    AddColumn(c->Fields, &o, "Z", dtInteger);
    EXPECT_EQ(c->GetCreateSQL(), "CREATE TABLE C(A INTEGER,\r\nB INTEGER,\r\nS COMPUTED BY (A + B),\r\nZ INTEGER)");
    c->SetWithoutComputed(true);
    EXPECT_EQ(c->GetCreateSQL(), "CREATE TABLE C(A INTEGER,\r\nB INTEGER,\r\nZ INTEGER)");

    TTblData* e = AddTable(o, "EMPTY");
    // A table without columns gets no parentheses at all, not an empty pair.
    EXPECT_EQ(e->GetCreateSQL(), "CREATE TABLE EMPTY");
}

TEST(TblTexts, CopyFromAndDimensions) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TFldData a(s.Objs), b(s.Objs);
    a.Name = "A";
    a.TypeCode = dtVarChar;
    a.CharLength = 20;
    a.Default = "\"x\"";
    a.Nullable = false;
    a.Description = "d";
    a.CharSet = "UTF8";
    a.SetDimensions({{1, 3}});
    // Set to something other than the source's kind, so that the check below can tell that
    // CopyFrom leaves ObjType alone. The copied default, by contrast, changes form: "x" arrives as
    // 'x'.
    b.ObjType = otUnknown;
    b.CopyFrom(a);
    EXPECT_EQ(b.Name, "A");
    EXPECT_EQ(b.Default, "'x'");
    EXPECT_FALSE(b.Nullable);
    EXPECT_EQ(b.Description, "d");
    EXPECT_EQ(b.CharSet, "UTF8");
    EXPECT_EQ(b.ObjType, otUnknown);
    EXPECT_TRUE(TFldData::DimensionsDiffer(a, b));  // bounds are not copied
    b.SetDimensions({{1, 3}});
    EXPECT_FALSE(TFldData::DimensionsDiffer(a, b));
    // Only the lower bound differs, 0 against 1, and that is enough for the dimensions to count as
    // different.
    b.SetDimensions({{0, 3}});
    EXPECT_TRUE(TFldData::DimensionsDiffer(a, b));
}

TEST(TblTexts, FlagsReachTheCounterpartAndViews) {
    ComparePair p;
    TTblData* m = AddTable(p.M(), "T", {{"ID", dtInteger}});
    TTblData* t = AddTable(p.T(), "T", {{"ID", dtInteger}});
    m->Counterpart = t;
    t->Counterpart = m;
    // The flag is set on one table and read from the other, so it has to travel through
    // Counterpart, which the test links by hand in both directions.
    t->SetPositionsChanged(true);
    EXPECT_TRUE(m->PositionsChanged);
    TViwData* mv = AddView(p.M(), "V", "SELECT ID FROM T");
    TViwData* tv = AddView(p.T(), "V", "SELECT ID FROM T");
    mv->Counterpart = tv;
    tv->Counterpart = mv;
    // The view tv is filed as a user of t, which is how MarkViewsForRecreate gets from the table
    // to the view. The mark then passes to mv through the views' Counterpart link.
    TDbObj::AddDependency(&p.T(), tv, t);
    t->MarkViewsForRecreate();
    EXPECT_TRUE(tv->Recreate);
    EXPECT_TRUE(mv->Recreate);
}

TEST(TblTexts, WideTableColumnLookupAndReorder) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TTblData* t = AddTable(*s.Objs, "WIDE");
    for (int i = 0; i < 2000; ++i) AddColumn(t->Fields, s.Objs, "C" + std::to_string(i), dtInteger);
    EXPECT_EQ(t->Fields.IndexOf("C1999"), 1999);
    EXPECT_EQ(t->Fields.Find("C7")->Name, "C7");
    // The last column moves to the front and the others shift up by one, so C0 goes from 0 to 1.
    // The lookup by name must follow the new places.
    t->Fields.Move(1999, 0);
    EXPECT_EQ(t->Fields.IndexOf("C1999"), 0);
    EXPECT_EQ(t->Fields.IndexOf("C0"), 1);
    // Extract hands the column over to the caller and closes the gap: C1, pushed to 2 by the move,
    // is back at 1.
    auto gone = t->Fields.Extract(1);
    EXPECT_EQ(gone->Name, "C0");
    EXPECT_EQ(t->Fields.Find("C0"), nullptr);
    EXPECT_EQ(t->Fields.IndexOf("C1"), 1);
    // The name is assigned on the column itself, past the list, so Reindex must run before the
    // column is looked up under its new name.
    t->Fields[1]->Name = "RENAMED";
    t->Fields.Reindex();
    EXPECT_EQ(t->Fields.IndexOf("RENAMED"), 1);
}

}  // namespace

namespace {

TEST(TblTexts, TypeCodesOfServerTypes) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TFldData f(s.Objs);
    // Server type codes with the model's own codes. The last pair, 11, is not a known server type
    // and must give dtUnknown.
    const std::pair<int, uint8_t> codes[] = {
        {7, dtSmallInt},   {8, dtInteger},  {9, dtQuad},     {10, dtFloat},   {12, dtDate},
        {13, dtTime},      {14, dtChar},    {16, dtBigInt},  {17, dtBoolean}, {27, dtDoublePrecision},
        {35, dtTimestamp}, {37, dtVarChar}, {40, dtCString}, {261, dtBlob},   {11, dtUnknown}};
    for (auto& [server, code] : codes) EXPECT_EQ(f.TypeCodeOf(server), code) << server;
    // The answer depends on the dialect at the time of the call: 35 gave dtTimestamp in the loop
    // above and gives dtDate in dialect 1, with the same column object.
    s.Objs->IBServerOptions.SetSQLDialect(1);
    EXPECT_EQ(f.TypeCodeOf(35), dtDate);
}

// A character set is kept only if it differs from the database's, and a collation only if it
// differs from the character set's own name. WIN1252 with PXW_INTL in a WIN1252 database thus
// keeps just the collation. Numbers, blobs of sub type 0 and computed columns keep neither; a blob
// of sub type 1 is treated like text.
TEST(TblTexts, CharacterSetInfoKeepsOnlyDeviations) {
    struct {
        uint8_t type;
        int subType;
        const char *dbCharSet, *charSet, *collation;
        bool computed;
        const char *wantCharSet, *wantCollation;
    } cases[] = {
        {dtVarChar, 0, "WIN1252", "WIN1252", "WIN1252", false, "", ""},
        {dtVarChar, 0, "WIN1252", "WIN1252", "PXW_INTL", false, "", "PXW_INTL"},
        {dtChar, 0, "WIN1252", "UTF8", "UTF8", false, "UTF8", ""},
        {dtCString, 0, "", "NONE", "NONE", false, "", ""},
        {dtBlob, 1, "WIN1252", "UTF8", "UNICODE", false, "UTF8", "UNICODE"},
        {dtBlob, 0, "WIN1252", "UTF8", "UNICODE", false, "", ""},
        {dtInteger, 0, "WIN1252", "UTF8", "UTF8", false, "", ""},
        {dtVarChar, 0, "WIN1252", "UTF8", "UNICODE", true, "", ""},
    };
    for (auto& c : cases) {
        TDBStructure s;
        SetupIB(*s.Objs);
        s.Objs->IBServerOptions.SetDBCharSet(c.dbCharSet);
        TFldData f(s.Objs);
        f.TypeCode = c.type;
        f.SetSubType(c.subType);
        if (c.computed) f.Source = "(A || B)";
        // Type, sub type and Source are set before this call because it decides by them what to
        // store in CharSet and the collation.
        f.SetCharSetInfo(4, c.charSet, c.collation, 2);
        EXPECT_EQ(f.CharSet, c.wantCharSet) << int(c.type) << c.charSet << c.collation;
        EXPECT_EQ(f.Collation(), c.wantCollation) << int(c.type) << c.charSet << c.collation;
        // The ids follow the names: 4 and 2 are stored only where the matching name was kept, and
        // are 0 otherwise.
        EXPECT_EQ(f.CharSetId(), f.CharSet.empty() ? 0 : 4);
        EXPECT_EQ(f.CollationId(), f.Collation().empty() ? 0 : 2);
    }
}

}  // namespace
