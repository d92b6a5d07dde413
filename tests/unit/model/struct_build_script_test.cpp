// The creation script of a whole structure.
#include <gtest/gtest.h>

#include "model_test_util.h"
#include "temp_folder.h"

using namespace dbc;
using namespace modeltest;

namespace {

// Files an object whose fields the caller has already set. Ownership moves into the structure, and
// the result is the same object under its own type.
template <class T>
T* Add(TObjs& o, std::unique_ptr<T> p) {
    return static_cast<T*>(o.AddObject(std::unique_ptr<TDbObj>(p.release())));
}

// Sets what every constraint here shares. Callers add the rest through the returned pointer: the
// referenced table and columns for a foreign key, or the condition in Source for a check, which
// passes no columns.
TCtrData* AddConstraint(TObjs& o, const char* name, uint8_t type, const char* table, TStringList cols) {
    auto c = std::make_unique<TCtrData>(&o);
    c->Name = name;
    c->SetConstraintType(type);
    c->TableName = table;
    c->Columns = std::move(cols);
    return Add(o, std::move(c));
}

// Grants go in through AddGrant, not AddObject. The privileges are included one by one, so an
// empty list leaves the grant with none, as the role membership below needs.
TGntData* AddGrant(TObjs& o, std::initializer_list<TGrantPrivilege> privs, int objectType, const char* object,
                   const char* grantee, int granteeType) {
    auto g = std::make_unique<TGntData>(&o);
    for (auto p : privs) g->Include(p);
    g->ObjectType = objectType;
    g->ObjectName = object;
    g->Grantee = grantee;
    g->GranteeType = granteeType;
    return o.AddGrant(std::move(g));
}

// Domains, tables with keys, a view, a procedure, triggers, a generator, an
// exception, an index, a role and grants, added in no particular order.
void BuildSample(TObjs& o) {
    SetupIB(o);
    o.IBServerOptions.SetDBCharSet("WIN1252");

    // These grants name a view, a procedure, a table and a role that do not exist yet. They hold
    // plain names, so they can be filed first, and the script cannot simply follow the order of
    // adding. Object type 0 serves for both the view and the table.
    AddGrant(o, {gpSelect}, 0, "V_CUSTOMER_TOTALS", "SALES", gtRole);
    AddGrant(o, {gpExecute}, gtProcedure, "ORDER_TOTAL", "SALES", gtRole);
    AddGrant(o, {gpSelect}, 0, "ORDERS", "ORDER_TOTAL", gtProcedure);
    // Membership of a role: SALES is the object, CLERK the grantee, and no privilege is listed.
    AddGrant(o, {}, gtRole, "SALES", "CLERK", gtUser);
    auto role = std::make_unique<TRolData>(&o);
    role->Name = "SALES";
    Add(o, std::move(role));

    auto name = std::make_unique<TDmnData>(&o);
    name->Name = "D_NAME";
    name->Description = "Customer name";
    // A domain keeps its type, length, null rule and default in Definition, a field of its own,
    // while name and description sit on the domain.
    name->Definition->TypeCode = dtVarChar;
    name->Definition->CharLength = 40;
    name->Definition->Nullable = false;
    Add(o, std::move(name));
    auto money = std::make_unique<TDmnData>(&o);
    money->Name = "D_MONEY";
    money->Definition->TypeCode = dtNumeric;
    money->Definition->Precision = 15;
    money->Definition->Scale = 2;
    money->Definition->Default = "0";
    Add(o, std::move(money));

    TTblData* orders = AddTable(o, "ORDERS", {{"ID", dtInteger}, {"CUSTOMER_ID", dtInteger}, {"QTY", dtInteger}});
    orders->Fields.Find("ID")->Nullable = false;
    orders->Fields.Find("CUSTOMER_ID")->Nullable = false;
    TFldData* price = AddColumn(orders->Fields, &o, "PRICE", dtNumeric);
    price->Precision = 15;
    price->Scale = 2;
    TFldData* total = AddColumn(orders->Fields, &o, "TOTAL", dtNumeric);
    total->Precision = 15;
    total->Scale = 2;
    total->Default = "0";
    // A computed column: its type is left unknown and Source holds the expression, parentheses
    // included.
    AddColumn(orders->Fields, &o, "AMOUNT", dtUnknown)->Source = "(QTY * PRICE)";
    // The lower-case name makes the script quote an identifier.
    AddColumn(orders->Fields, &o, "note", dtVarChar, 200);
    // An array column with a single dimension running from 1 to 5.
    AddColumn(orders->Fields, &o, "TAGS", dtVarChar, 15)->SetDimensions({{1, 5}});

    TTblData* customer = AddTable(o, "CUSTOMER", {{"ID", dtInteger}});
    customer->Description = "Customers";
    customer->Fields.Find("ID")->Nullable = false;
    // Typed through a domain: the type is dtDomain and DomainName says which one. CREDIT below
    // also has a default of its own beside the one in D_MONEY.
    TFldData* cname = AddColumn(customer->Fields, &o, "NAME", dtDomain);
    cname->DomainName = "D_NAME";
    cname->Description = "Full name";
    TFldData* credit = AddColumn(customer->Fields, &o, "CREDIT", dtDomain);
    credit->DomainName = "D_MONEY";
    credit->Default = "0";
    AddColumn(customer->Fields, &o, "CREATED", dtTimestamp)->Default = "CURRENT_TIMESTAMP";

    // Filed before both primary keys, although a server takes a foreign key only when the
    // referenced column already has a primary or unique key. Order of adding is therefore no
    // usable script order.
    TCtrData* fk = AddConstraint(o, "FK_ORDERS_CUSTOMER", ctForeignKey, "ORDERS", {"CUSTOMER_ID"});
    fk->RefTable = "CUSTOMER";
    fk->RefColumns = {"ID"};
    fk->OnDelete = faCascade;
    AddConstraint(o, "CHK_ORDERS_QTY", ctCheck, "ORDERS", {})->Source = "(QTY >= 0)";
    AddConstraint(o, "PK_ORDERS", ctPrimaryKey, "ORDERS", {"ID"});
    AddConstraint(o, "PK_CUSTOMER", ctPrimaryKey, "CUSTOMER", {"ID"});

    auto idx = std::make_unique<TIdxData>(&o);
    idx->Name = "IX_ORDERS_TOTAL";
    idx->TableName = "ORDERS";
    idx->Columns = {"TOTAL"};
    idx->Descending = true;
    idx->Description = "By total";
    Add(o, std::move(idx));

    auto exc = std::make_unique<TExcData>(&o);
    exc->Name = "E_NO_CREDIT";
    exc->Message = "Customer has no credit";
    Add(o, std::move(exc));
    auto gen = std::make_unique<TGnrData>(&o);
    gen->Name = "GEN_ORDERS_ID";
    Add(o, std::move(gen));

    TViwData* v = AddView(o, "V_CUSTOMER_TOTALS", "SELECT CUSTOMER_ID, SUM(TOTAL) FROM ORDERS GROUP BY CUSTOMER_ID");
    AddColumn(v->Columns, &o, "CUSTOMER_ID", dtInteger);
    AddColumn(v->Columns, &o, "TOTAL", dtNumeric);

    // This body ends in a line break and the trigger bodies below do not, so the sample has both
    // endings.
    TPrcData* p = AddProcedure(o, "ORDER_TOTAL",
                               "BEGIN\r\n  SELECT SUM(TOTAL) FROM ORDERS WHERE CUSTOMER_ID = :CUST_ID INTO :TOTAL;\r\n"
                               "  SUSPEND;\r\nEND\r\n");
    AddColumn(p->InputParams, &o, "CUST_ID", dtInteger)->Description = "Customer id";
    TFldData* out = AddColumn(p->OutputParams, &o, "TOTAL", dtNumeric);
    out->Precision = 15;
    out->Scale = 2;

    AddTrigger(o, "ORDERS_BI", "ORDERS", 1,
               "AS\r\nBEGIN\r\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ORDERS_ID, 1);\r\nEND");
    AddTrigger(o, "CUSTOMER_BU", "CUSTOMER", 3,
               "AS\r\nBEGIN\r\n  IF (NEW.CREDIT < 0) THEN EXCEPTION E_NO_CREDIT;\r\nEND");
}

// Compares the script of the sample byte for byte with a stored file, so a change to BuildSample
// or to the script's layout needs the same change there.
TEST(StructBuildScript, WholeStructure) {
    TDBStructure s;
    BuildSample(*s.Objs);
    // WriteScript must append to the caller's list and keep what it holds, and must leave the
    // structure's own Script empty. The marker line is checked and then removed before the
    // comparison.
    TStringList lines{"-- before"};
    s.Objs->WriteScript(lines);
    EXPECT_TRUE(s.Objs->Script.empty());
    ASSERT_EQ(lines.front(), "-- before");
    lines.erase(lines.begin());
    std::string text;
    // Each line gets CR LF, the last one too, so the stored file has to end the same way.
    for (const auto& l : lines) text += l + "\r\n";
    const std::string expected = test_support::ReadBytes(std::string(VANTIRO_TEST_DATA) + "/model_build_script.sql");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text, expected);
    // Writing the script must leave the description mode of the structure at udSysTables.
    EXPECT_EQ(s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode, udSysTables);
}

// Builds two scripts from one structure, first with the full header and DESCRIBE, then with no
// header and COMMENT ON, and ends with a structure that has nothing to write.
TEST(StructBuildScript, HeaderAndDescriptionForms) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    o.IBServerOptions.SetDBCharSet("WIN1252");
    o.IBServerOptions.SQLServerVersion = st_FireBird_15;
    o.IBServerOptions.DatabaseOptions.PageSize = 8192;
    // The quote in the path must come out doubled, as '/data/it''s.fdb'. The password is set as
    // well, and the exact comparison below shows that it does not reach the script.
    o.ConnectionOptions.DatabaseName = "/data/it's.fdb";
    o.ConnectionOptions.Password = "secret";
    auto gen = std::make_unique<TGnrData>(&o);
    gen->Name = "G";
    gen->Description = "ids";
    o.AddObject(std::unique_ptr<TDbObj>(gen.release()));
    o.BuildScript();
    // Script holds one string per line, so the description statement takes two entries and the
    // semicolon falls on the last. The empty strings are the blank lines after the header and
    // after the generator.
    EXPECT_EQ(o.Script, (TStringList{"SET NAMES WIN1252;", "SET SQL DIALECT 3;",
                                     "CREATE DATABASE '/data/it''s.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;",
                                     "", "CREATE GENERATOR G;", "DESCRIBE GENERATOR G", "'ids';", ""}));
    o.Script.clear();
    // With these three off, the three header lines go, and the blank line after them goes too.
    o.ScriptOptions.Connect = false;
    o.ScriptOptions.DBCharSet = false;
    o.ScriptOptions.SQLDialect = false;
    o.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udComment;
    o.BuildScript();
    EXPECT_EQ(o.Script, (TStringList{"CREATE GENERATOR G;", "COMMENT ON GENERATOR G IS", "'ids';", ""}));

    TDBStructure empty;
    SetupIB(*empty.Objs);
    // Only the dialect line has to be switched off here; a structure without objects then gives no
    // lines at all, not even a blank one.
    empty.Objs->ScriptOptions.SQLDialect = false;
    empty.Objs->BuildScript();
    EXPECT_TRUE(empty.Objs->Script.empty());
}

}  // namespace
