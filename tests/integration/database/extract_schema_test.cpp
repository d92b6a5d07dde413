// Reading a live database's schema: one database built from
// tests/data/extract_schema.sql on the test server, read once, and what the
// structure holds checked kind by kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/dbcCompObj.h"
#include "fb_extract_helpers.h"

using namespace dbc;
using fb_extract::TRun;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The database and the run, built once for every test of this file.
struct TShared {
    // The order of the members matters. They are destroyed from last to first, so the run goes
    // before the connection it used, and the database goes last.
    fb_test::TFbEnv Env;
    std::unique_ptr<fb_test::TFbTestDb> Db;
    std::unique_ptr<fb_test::TFbConn> Conn;
    std::unique_ptr<TRun> Run;
    // Stays empty when the environment is incomplete. Otherwise it holds the first failure, which
    // the fixture then shows in each test.
    std::string SetupError;

    // Each early return leaves Run null. The fixture therefore checks the pointer before it looks
    // at the result.
    TShared() {
        std::string missing;
        Env = fb_test::ReadEnv(missing);
        if (!missing.empty()) return;
        Db = std::make_unique<fb_test::TFbTestDb>(Env, "extract_schema");
        if (!Db->Created) {
            SetupError = Db->CreateError;
            return;
        }
        {
            // A connection of its own, closed at the end of the block, so the extraction starts on
            // a database nobody else is changing.
            fb_test::TFbConn c(Env, Db->TcpName);
            c.Conn.SetConnected(true);
            auto statements =
                fb_extract::SplitScript(fb_extract::ReadFile(std::string(VANTIRO_TEST_DATA) + "/extract_schema.sql"));
            // The two texts are joined, so the result is empty only if both connecting and running
            // the script went well.
            SetupError = c.AllErrors() + fb_extract::RunScript(c, statements);
            c.Conn.SetConnected(false);
        }
        if (!SetupError.empty()) return;
        // Asked for NONE: the run must take the database's WIN1252.
        Conn = std::make_unique<fb_test::TFbConn>(Env, Db->TcpName, "NONE");
        Run = std::make_unique<TRun>();
        // The result is not looked at here. SetUp checks it, so a failed run is reported by a test
        // and not lost in a constructor.
        Run->Run(Conn->Conn);
    }
    // The local static is built on the first call and kept until the program ends, so the costly
    // setup is done once. The tests share the result and must not change it.
    static TShared& Get() {
        static TShared s;
        return s;
    }
};

class ExtractSchema : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before TShared::Get. Without a server the shared object would stay empty,
        // and the test would fail below instead of being skipped.
        FB_NEED_SERVER(env_);
        TShared& s = TShared::Get();
        ASSERT_TRUE(s.SetupError.empty()) << s.SetupError;
        // Plain pointers into the shared object, which owns all three and outlives the fixture.
        run_ = s.Run.get();
        conn_ = s.Conn.get();
        db_ = s.Db.get();
        ASSERT_TRUE(run_ && run_->Result) << (run_ ? run_->AllErrors() : "");
        ASSERT_TRUE(run_->Errors.empty()) << run_->AllErrors();
    }

    // Follows run_, so it and the helpers built on it work only after SetUp has passed.
    static TObjs& O() { return run_->Objs(); }
    static TFldData* Col(const std::string& table, const std::string& column) {
        return O().FindTableColumn(table, column);
    }
    // Finds a constraint by type, table and columns, because one named by the server has an empty
    // Name. The columns must match in number and order, and nullptr means there is none.
    static TCtrData* Constraint(uint8_t type, const std::string& table, const std::vector<std::string>& columns) {
        for (auto* c : O().Constraints)
            if (c->ConstraintType == type && c->TableName == table && c->Columns == columns) return c;
        return nullptr;
    }
    // A null on either side gives false, so a missing object shows up as a failed expectation and
    // not as a crash.
    static bool DependsOn(TDbObj* obj, TDbObj* target) {
        return obj && target && obj->Dependencies.Find(target, "") != nullptr;
    }
    // A reference to a column is registered on the column.
    static bool DependsOn(TDbObj* obj, const std::string& table, const std::string& column) {
        TFldData* f = O().FindTableColumn(table, column);
        return obj && f && obj->Dependencies.Find(f, "") != nullptr;
    }
    // Keeps the order of the list, so ElementsAre on the result checks the order as well as the
    // content.
    template <class L>
    static std::vector<std::string> Names(const L& list) {
        std::vector<std::string> r;
        for (auto* o : list) r.push_back(o->Name);
        return r;
    }

    // Static members, because the static helpers above read them. inline lets them be defined
    // inside the class.
    static inline fb_test::TFbEnv env_;
    static inline fb_test::TFbTestDb* db_ = nullptr;
    static inline fb_test::TFbConn* conn_ = nullptr;
    static inline TRun* run_ = nullptr;
};

TEST_F(ExtractSchema, RunReportsEveryStepInOrderAndClosesTheConnection) {
    EXPECT_THAT(run_->Log, ::testing::IsSupersetOf({std::string("Extracting functions...")}));
    // The full log also has a line for each object. Only the step lines are kept, so adding an
    // object to the schema does not disturb the expected order.
    std::vector<std::string> steps;
    for (const auto& l : run_->Log)
        if (l.rfind("Extracting", 0) == 0 || l == "Parsing bodies..." || l == "Linking dependencies...")
            steps.push_back(l);
    EXPECT_THAT(steps, ElementsAre("Extracting functions...", "Extracting domains...", "Extracting tables...",
                                   "Extracting views...", "Extracting generators...", "Extracting procedures...",
                                   "Extracting triggers...", "Extracting indices...", "Extracting exceptions...",
                                   "Extracting unique constraints...", "Extracting primary keys...",
                                   "Extracting foreign keys...", "Extracting check constraints...",
                                   "Extracting roles...", "Extracting grants...", "Extracting packages...",
                                   "Parsing bodies...", "Linking dependencies..."));
    // Equals the number of step lines only by chance. Progress has a start entry (0,16), one entry
    // for each of the 16 extraction steps, and a closing (16,16), while the log has 16 extraction
    // lines and two more for parsing and linking.
    ASSERT_EQ(run_->Progress.size(), 18u) << ::testing::PrintToString(run_->Progress);
    EXPECT_EQ(run_->Progress.front(), std::make_pair(0, 16));
    // Entry 0 is the start, so the entry at index i belongs to step i.
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(run_->Progress[static_cast<size_t>(i)], std::make_pair(i, 16));
    EXPECT_EQ(run_->Progress.back(), std::make_pair(16, 16));
    EXPECT_FALSE(conn_->Conn.GetConnected());
    // The attachment took the database's own character set and dialect.
    EXPECT_EQ(O().IBServerOptions.DBCharSet(), "WIN1252");
    EXPECT_EQ(O().IBServerOptions.SQLDialect(), 3);
    EXPECT_EQ(O().ConnectionOptions.DatabaseName, db_->TcpName);
    EXPECT_TRUE(run_->Extract.HasRoles && run_->Extract.HasFieldPrecision && run_->Extract.HasRelationType &&
                run_->Extract.HasUpdateRule && run_->Extract.HasDeleteRule && run_->Extract.HasRoleSystemFlag);
    // With the full log, one line per object.
    EXPECT_THAT(run_->Log, ::testing::Contains("---CUSTOMER"));
    // Whole lines are matched, and the two kinds differ: there is no blank before CUSTOMER and one
    // before R_SALES.
    EXPECT_THAT(run_->Log, ::testing::Contains("--- R_SALES"));
}

TEST_F(ExtractSchema, OnlyUserObjectsAreRead) {
    // ElementsAre allows nothing extra, so a system object that slips in fails the test. It also
    // fixes the order, which is alphabetical in these lists.
    EXPECT_THAT(Names(O().Tables), ElementsAre("CUSTOMER", "ITEM", "ORDERS", "TMP_DELETE", "TMP_PRESERVE"));
    EXPECT_THAT(Names(O().Views), ElementsAre("V_BIG_ORDERS", "V_ORDERS"));
    EXPECT_THAT(Names(O().Domains), ElementsAre("D_FLAG", "D_MONEY", "D_NAME", "D_QTY"));
    EXPECT_THAT(Names(O().Generators), ElementsAre("G_ITEM", "G_ORDER"));
    EXPECT_THAT(Names(O().Exceptions), ElementsAre("E_STOCK"));
    EXPECT_THAT(Names(O().Procedures), ElementsAre("ADD_ORDER", "NO_PARAMS"));
    EXPECT_THAT(Names(O().Triggers), ElementsAre("CUSTOMER_BIU", "ITEM_BI", "ORDERS_AU"));
    EXPECT_THAT(Names(O().Functions), ElementsAre("STRLEN", "SUBSTR"));
    EXPECT_THAT(Names(O().Roles), ElementsAre("R_AUDIT", "R_SALES"));
    // Indices backing constraints and the server's own are not indices here.
    EXPECT_THAT(Names(O().Indices),
                ElementsAre("IDX_CUSTOMER_CITY", "IDX_CUSTOMER_UPPER", "IDX_INACTIVE", "IDX_ITEM_CODE"));
    // rfind with start 0 returns 0 exactly when the text begins with the prefix, so "not 0" means
    // that no system table is named.
    for (auto* c : O().Constraints) EXPECT_NE(c->TableName.rfind("RDB$", 0), 0u) << c->TableName;
    for (auto* g : O().Grants) {
        EXPECT_NE(g->ObjectName.rfind("RDB$", 0), 0u) << g->ObjectName;
        EXPECT_NE(g->ObjectName.rfind("MON$", 0), 0u) << g->ObjectName;
        EXPECT_NE(g->Grantee, "SYSDBA") << g->ObjectName;  // the owner's own rights
    }
}

// The rows below are filled by position, so the order of these members must match the order of the
// values in kColumns.
struct ColumnCase {
    const char* table;
    const char* column;
    // length counts bytes and charLength characters: TITLE holds 10 characters of UTF8 at up to 4
    // bytes each, which gives 40. A baseTypeCode of 0 means that no separate storage type is
    // recorded.
    int typeCode, baseTypeCode, precision, scale, length, charLength;
    // Empty when the column uses the database's own WIN1252. NOTE shows that a collation can be
    // recorded while the character set is left out.
    const char* charSet;
    const char* collation;
    const char* domain;
    const char* deflt;
    bool nullable;
};

// The exact numerics show how digits choose the storage: N41 fits dtSmallInt in 2 bytes, N93
// dtInteger in 4, N182 dtBigInt in 8. PRICE is typed by a domain and still carries the domain's
// precision 15, scale 2 and storage type.
const ColumnCase kColumns[] = {
    {"CUSTOMER", "ID", dtInteger, 0, 0, 0, 4, 0, "", "", "", "", false},
    {"CUSTOMER", "CITY", dtVarChar, 0, 0, 0, 40, 40, "", "", "", "", true},
    {"CUSTOMER", "ACTIVE", dtDomain, 0, 0, 0, 1, 1, "", "", "D_FLAG", "", true},
    {"ITEM", "CODE", dtChar, 0, 0, 0, 10, 10, "", "", "", "", true},
    {"ITEM", "TITLE", dtVarChar, 0, 0, 0, 40, 10, "UTF8", "", "", "", true},
    {"ITEM", "NOTE", dtVarChar, 0, 0, 0, 20, 20, "", "WIN_PTBR", "", "", true},
    {"ITEM", "MEMO", dtBlob, 0, 0, 0, 8, 0, "ISO8859_1", "", "", "", true},
    {"ITEM", "PLAIN_TEXT", dtBlob, 0, 0, 0, 8, 0, "", "", "", "", true},
    {"ITEM", "N93", dtNumeric, dtInteger, 9, 3, 4, 0, "", "", "", "", true},
    {"ITEM", "D93", dtDecimal, dtInteger, 9, 3, 4, 0, "", "", "", "", true},
    {"ITEM", "N182", dtNumeric, dtBigInt, 18, 2, 8, 0, "", "", "", "", true},
    {"ITEM", "N41", dtNumeric, dtSmallInt, 4, 1, 2, 0, "", "", "", "", true},
    {"ITEM", "I", dtInteger, 0, 0, 0, 4, 0, "", "", "", "7", true},
    {"ITEM", "BI", dtBigInt, 0, 0, 0, 8, 0, "", "", "", "", true},
    {"ITEM", "F", dtFloat, 0, 0, 0, 4, 0, "", "", "", "", true},
    {"ITEM", "DP", dtDoublePrecision, 0, 0, 0, 8, 0, "", "", "", "", true},
    {"ITEM", "DT", dtDate, 0, 0, 0, 4, 0, "", "", "", "", true},
    {"ITEM", "TM", dtTime, 0, 0, 0, 4, 0, "", "", "", "", true},
    {"ITEM", "TS", dtTimestamp, 0, 0, 0, 8, 0, "", "", "", "CURRENT_TIMESTAMP", true},
    {"ITEM", "B", dtBoolean, 0, 0, 0, 1, 0, "", "", "", "", true},
    // Typed by a domain: the domain's default is not repeated, its own is kept.
    {"ITEM", "QTY", dtDomain, 0, 0, 0, 4, 0, "", "", "D_QTY", "", true},
    {"ITEM", "QTY2", dtDomain, 0, 0, 0, 4, 0, "", "", "D_QTY", "5", true},
    {"ITEM", "PRICE", dtDomain, dtBigInt, 15, 2, 8, 0, "", "", "D_MONEY", "", true},
};

// Makes a failing case print as ITEM.QTY instead of a dump of the struct's bytes.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.table << "." << c.column; }

// Joins the shared database of ExtractSchema with one row per test, so the rows are checked
// against a single reading.
class ExtractColumns : public ExtractSchema, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ExtractColumns, TypeLengthCharacterSetDomainAndDefault) {
    const ColumnCase& c = GetParam();
    TFldData* f = Col(c.table, c.column);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TypeCode, c.typeCode);
    EXPECT_EQ(f->BaseTypeCode, c.baseTypeCode);
    EXPECT_EQ(f->Precision, c.precision);
    EXPECT_EQ(f->Scale, c.scale);
    EXPECT_EQ(f->Length, c.length);
    EXPECT_EQ(f->CharLength, c.charLength);
    EXPECT_EQ(f->CharSet, c.charSet);
    EXPECT_EQ(f->Collation(), c.collation);
    EXPECT_EQ(f->DomainName, c.domain);
    EXPECT_EQ(f->Default, c.deflt);
    // A column shows only its own NOT NULL: QTY is expected to be nullable although its domain
    // D_QTY is not.
    EXPECT_EQ(f->Nullable, c.nullable);
    EXPECT_EQ(f->TableName, c.table);
    // Compares addresses, so the column has to point at the table object held in this structure
    // and not at a copy.
    EXPECT_EQ(f->Parent, O().FindTable(c.table));
    // A check stated by the domain stays with the domain. A column without a named domain rests on
    // one the server made, which is why its system name begins with RDB$.
    if (*c.domain) {
        EXPECT_TRUE(f->Check().empty());
    } else {
        EXPECT_EQ(f->SystemName().rfind("RDB$", 0), 0u);
    }
}

// Test names allow no dot, so table and column are joined by an underscore, as in ITEM_QTY.
INSTANTIATE_TEST_SUITE_P(All, ExtractColumns, ::testing::ValuesIn(kColumns),
                         [](const auto& info) { return std::string(info.param.table) + "_" + info.param.column; });

TEST_F(ExtractSchema, ColumnsKeepTheirOrderAndDetails) {
    TTblData* item = O().FindTable("ITEM");
    ASSERT_NE(item, nullptr);
    // The 20 columns of ITEM listed in kColumns, plus ID, IMG, TOTAL, GRID and CHK_COL. A new
    // column in the schema script changes this number and perhaps the last index below.
    ASSERT_EQ(item->Fields.Count(), 25);
    for (int i = 0; i < item->Fields.Count(); ++i) {
        // Both numbers start at 0 and have no gaps, so either one equals the index in Fields.
        EXPECT_EQ(item->Fields[i]->SeqNo, i);
        EXPECT_EQ(item->Fields[i]->Position, i);
    }
    EXPECT_EQ(item->Fields[0]->Name, "ID");
    EXPECT_EQ(item->Fields[24]->Name, "CHK_COL");
    EXPECT_EQ(Col("ITEM", "CODE")->Description, "item code");
    EXPECT_EQ(O().FindTable("CUSTOMER")->Description, "customers");
    // Subtype 1 is Firebird's text blob and 0 the binary one, so only the first can have a
    // character set.
    EXPECT_EQ(Col("ITEM", "MEMO")->SubType(), 1);
    EXPECT_EQ(Col("ITEM", "MEMO")->SegmentLength(), 80);
    EXPECT_EQ(Col("ITEM", "IMG")->SubType(), 0);
    // A computed column carries its expression and no character set.
    TFldData* total = Col("ITEM", "TOTAL");
    // The expression keeps its outer parentheses but not the words COMPUTED BY.
    EXPECT_EQ(total->Source, "(QTY * PRICE)");
    EXPECT_TRUE(total->CharSet.empty() && total->Collation().empty());
    // Array bounds in dimension order.
    TFldData* grid = Col("ITEM", "GRID");
    // The size has to be right before the two bounds are read by index. Each bound is a lower and
    // an upper limit.
    ASSERT_EQ(grid->Dimensions().size(), 2u);
    EXPECT_EQ(grid->Dimensions()[0], (TArrayBound{1, 10}));
    EXPECT_EQ(grid->Dimensions()[1], (TArrayBound{0, 5}));
    EXPECT_TRUE(Col("ITEM", "I")->Dimensions().empty());
}

TEST_F(ExtractSchema, GlobalTemporaryTables) {
    EXPECT_FALSE(O().FindTable("ITEM")->GlobalTemporary);
    TTblData* p = O().FindTable("TMP_PRESERVE");
    TTblData* d = O().FindTable("TMP_DELETE");
    EXPECT_TRUE(p->GlobalTemporary);
    // OnCommit tells the two temporary tables apart, with 2 here and 1 for TMP_DELETE.
    EXPECT_EQ(p->OnCommit, 2);
    EXPECT_TRUE(d->GlobalTemporary);
    EXPECT_EQ(d->OnCommit, 1);
}

TEST_F(ExtractSchema, DomainsWithChecksDefaultsAndTypes) {
    // A domain keeps its type in a TFldData, the class used for columns, so the same members are
    // checked here as in the column cases.
    TFldData* qty = O().FindDomain("D_QTY")->Definition.get();
    EXPECT_EQ(qty->TypeCode, dtInteger);
    EXPECT_EQ(qty->Default, "0");
    EXPECT_FALSE(qty->Nullable);
    // Checks and defaults are stored without their keywords CHECK and DEFAULT. The condition keeps
    // its parentheses.
    EXPECT_EQ(qty->Check(), "(VALUE >= 0)");
    // For a domain the system name is simply its own name, unlike a plain column, where it is the
    // RDB$ one made by the server.
    EXPECT_EQ(qty->SystemName(), "D_QTY");
    EXPECT_EQ(O().FindDomain("D_QTY")->Description, "quantity");

    TFldData* name = O().FindDomain("D_NAME")->Definition.get();
    EXPECT_EQ(name->TypeCode, dtVarChar);
    EXPECT_EQ(name->CharLength, 30);
    // Kept because it differs from the database's WIN1252. D_FLAG uses the database's set, so its
    // CharSet is empty.
    EXPECT_EQ(name->CharSet, "ISO8859_1");
    EXPECT_EQ(name->Collation(), "PT_PT");

    TFldData* money = O().FindDomain("D_MONEY")->Definition.get();
    EXPECT_EQ(money->TypeCode, dtNumeric);
    EXPECT_EQ(money->BaseTypeCode, dtBigInt);
    EXPECT_EQ(money->Precision, 15);
    EXPECT_EQ(money->Scale, 2);
    EXPECT_EQ(money->Default, "0");

    TFldData* flag = O().FindDomain("D_FLAG")->Definition.get();
    EXPECT_EQ(flag->TypeCode, dtChar);
    // The value is SQL text, so a string default keeps its quotes.
    EXPECT_EQ(flag->Default, "'N'");
    EXPECT_EQ(flag->Check(), "(VALUE IN ('S', 'N'))");
    EXPECT_TRUE(flag->CharSet.empty());
}

TEST_F(ExtractSchema, KeysWithIndexRulesAndServerNames) {
    TCtrData* pkCustomer = Constraint(ctPrimaryKey, "CUSTOMER", {"ID"});
    ASSERT_NE(pkCustomer, nullptr);
    EXPECT_EQ(pkCustomer->Name, "PK_CUSTOMER");
    // Descending index named like the constraint: recorded.
    EXPECT_EQ(pkCustomer->IndexName(), "PK_CUSTOMER");
    // The direction decides whether the index is recorded. Both this key and the one on ORDERS
    // have an index named like the constraint, but only the descending one fills IndexName.
    EXPECT_TRUE(pkCustomer->IndexDescending());
    EXPECT_TRUE(DependsOn(pkCustomer, O().FindTable("CUSTOMER")));
    EXPECT_TRUE(DependsOn(pkCustomer, "CUSTOMER", "ID"));

    TCtrData* pkOrders = Constraint(ctPrimaryKey, "ORDERS", {"ID"});
    ASSERT_NE(pkOrders, nullptr);
    EXPECT_EQ(pkOrders->IndexName(), "");  // ascending, named like the constraint
    EXPECT_FALSE(pkOrders->IndexDescending());

    TCtrData* pkItem = Constraint(ctPrimaryKey, "ITEM", {"ID"});
    ASSERT_NE(pkItem, nullptr);
    // A name made by the server goes into SystemName and leaves Name empty, so it does not count
    // as a name the user chose. Its number depends on the server, hence only the INTEG_ prefix is
    // checked.
    EXPECT_EQ(pkItem->Name, "");
    EXPECT_EQ(pkItem->SystemName().rfind("INTEG_", 0), 0u) << pkItem->SystemName();
    EXPECT_EQ(pkItem->IndexName(), "");  // RDB$PRIMARYn

    TCtrData* uq = Constraint(ctUnique, "CUSTOMER", {"NAME"});
    ASSERT_NE(uq, nullptr);
    EXPECT_EQ(uq->Name, "");
    EXPECT_EQ(uq->SystemName().rfind("INTEG_", 0), 0u);
}

TEST_F(ExtractSchema, ForeignKeysWithRules) {
    // A new constraint object supplies the default rule. The key to CUSTOMER has no update rule of
    // its own, so its OnUpdate must still be equal to this one.
    TCtrData initial(&O());
    TCtrData* cust = Constraint(ctForeignKey, "ORDERS", {"CUSTOMER_ID"});
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(cust->Name, "FK_ORDERS_CUSTOMER");
    EXPECT_EQ(cust->RefTable, "CUSTOMER");
    EXPECT_THAT(cust->RefColumns, ElementsAre("ID"));
    EXPECT_EQ(cust->OnDelete, faCascade);
    EXPECT_EQ(cust->OnUpdate, initial.OnUpdate);
    EXPECT_EQ(cust->IndexName(), "");
    // A foreign key depends on both ends, its own column and the one it refers to, so neither can
    // be treated as unrelated to it.
    EXPECT_TRUE(DependsOn(cust, "ORDERS", "CUSTOMER_ID"));
    EXPECT_TRUE(DependsOn(cust, "CUSTOMER", "ID"));

    TCtrData* item = Constraint(ctForeignKey, "ORDERS", {"ITEM_ID"});
    ASSERT_NE(item, nullptr);
    // The two rules differ on purpose in the data: if update and delete were swapped while
    // reading, both expectations would fail.
    EXPECT_EQ(item->OnUpdate, faSetNull);
    EXPECT_EQ(item->OnDelete, faSetDefault);
    EXPECT_EQ(item->RefTable, "ITEM");
}

TEST_F(ExtractSchema, CheckConstraintsAreReadOnceWithTheirCondition) {
    int checks = 0;
    for (auto* c : O().Constraints) checks += c->ConstraintType == ctCheck;
    // Firebird backs one check constraint with two system triggers, so reading a row for each
    // trigger would give 4 here and not 2.
    EXPECT_EQ(checks, 2);
    TCtrData* named = nullptr;
    TCtrData* unnamed = nullptr;
    // Any check not called CHK_QTY lands in unnamed. With the two counted above, each pointer gets
    // exactly one constraint.
    for (auto* c : O().Constraints) {
        if (c->ConstraintType != ctCheck) continue;
        (c->Name == "CHK_QTY" ? named : unnamed) = c;
    }
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(named->TableName, "ORDERS");
    EXPECT_EQ(named->Source, "(QTY > 0 AND QTY < 1000)");
    EXPECT_EQ(unnamed->TableName, "ITEM");
    EXPECT_EQ(unnamed->Source, "(CHK_COL > 0)");
    EXPECT_EQ(unnamed->SystemName().rfind("INTEG_", 0), 0u);
    // The condition's columns are linked by the body parser.
    EXPECT_TRUE(DependsOn(named, "ORDERS", "QTY"));
}

TEST_F(ExtractSchema, Indices) {
    TIdxData* city = O().FindIndex("IDX_CUSTOMER_CITY");
    // The first two indices have opposite flags, descending but not unique against unique but not
    // descending, so mixing up the two members cannot pass.
    EXPECT_TRUE(city->Descending);
    EXPECT_FALSE(city->Unique);
    EXPECT_THAT(city->Columns, ElementsAre("CITY"));
    EXPECT_EQ(city->TableName, "CUSTOMER");
    TIdxData* code = O().FindIndex("IDX_ITEM_CODE");
    EXPECT_TRUE(code->Unique);
    EXPECT_FALSE(code->Descending);
    EXPECT_THAT(code->Columns, ElementsAre("CODE", "TITLE"));
    TIdxData* upper = O().FindIndex("IDX_CUSTOMER_UPPER");
    // An index on an expression has a Source and no Columns. Its link to CITY can then come only
    // from reading the expression.
    EXPECT_EQ(upper->Source, "(UPPER(CITY))");
    EXPECT_TRUE(upper->Columns.empty());
    EXPECT_TRUE(DependsOn(upper, "CUSTOMER", "CITY"));
    EXPECT_FALSE(O().FindIndex("IDX_INACTIVE")->Active);
    EXPECT_TRUE(city->Active);
}

TEST_F(ExtractSchema, ViewsWithColumnsSourcesAndDependencies) {
    TViwData* v = O().FindView("V_ORDERS");
    ASSERT_NE(v, nullptr);
    // The names are those the view gives its columns, not those of the tables below: ORDER_ID
    // stands over ORDERS.ID.
    EXPECT_THAT(Names(v->Columns), ElementsAre("ORDER_ID", "CUSTOMER_NAME", "QTY"));
    EXPECT_THAT(v->Source, HasSubstr("FROM ORDERS O JOIN CUSTOMER C"));
    EXPECT_EQ(v->Columns[0]->Parent, v);
    // Columns taken from table columns depend on them; one over a domain on the domain.
    EXPECT_TRUE(DependsOn(v, "ORDERS", "ID"));
    EXPECT_TRUE(DependsOn(v, O().FindDomain("D_NAME")));
    TViwData* big = O().FindView("V_BIG_ORDERS");
    ASSERT_NE(big, nullptr);
    // "WITH CHECK OPTION" has 17 characters, so the end of the source is compared, in upper case
    // to ignore how it was typed. The clause must not be lost, since the source is what recreates
    // the view.
    EXPECT_EQ(UpperCase(big->Source.substr(big->Source.size() - 17)), "WITH CHECK OPTION");
}

TEST_F(ExtractSchema, TriggerTypesAndBodies) {
    TTrgData* bi = O().FindTrigger("ITEM_BI");
    // For a trigger on a single event the type code is also split: code 1, before insert, gives
    // Moment 1 and Events 2. Code 4 on ORDERS_AU, after update, gives Moment 2 and Events 4.
    EXPECT_EQ(bi->TriggerType, 1);
    EXPECT_EQ(bi->Moment, 1);
    EXPECT_EQ(bi->Events, 2);
    EXPECT_TRUE(bi->Active);
    EXPECT_EQ(bi->Position, 0);
    EXPECT_EQ(bi->RelationName, "ITEM");
    EXPECT_EQ(bi->Relation, O().FindTable("ITEM"));
    // A trigger's Source keeps its leading AS, while a procedure's starts after it.
    EXPECT_EQ(bi->Source.rfind("AS", 0), 0u);
    // The first LF must come right after the first CR. A body with no line break fails too,
    // because npos is then compared with npos + 1, which is 0.
    EXPECT_EQ(bi->Source.find('\n'), bi->Source.find("\r\n") + 1);  // CR LF line breaks
    EXPECT_EQ(bi->OriginalSource, bi->Source);

    TTrgData* au = O().FindTrigger("ORDERS_AU");
    EXPECT_EQ(au->TriggerType, 4);
    EXPECT_EQ(au->Moment, 2);
    EXPECT_EQ(au->Events, 4);
    // Inactive and at position 5, both different from ITEM_BI, so values left at a default would
    // show.
    EXPECT_FALSE(au->Active);
    EXPECT_EQ(au->Position, 5);

    // Before insert or update: the type code alone.
    TTrgData* biu = O().FindTrigger("CUSTOMER_BIU");
    // Two events share one code here, so Moment and Events stay 0. Code that uses them has to look
    // at TriggerType in this case.
    EXPECT_EQ(biu->TriggerType, 17);
    EXPECT_EQ(biu->Moment, 0);
    EXPECT_EQ(biu->Events, 0);
}

TEST_F(ExtractSchema, ProcedureParameters) {
    TPrcData* p = O().FindProcedure("ADD_ORDER");
    ASSERT_NE(p, nullptr);
    // The checks below pick parameters by index and rely on this order.
    EXPECT_THAT(Names(p->InputParams), ElementsAre("CUSTOMER_ID", "ITEM_ID", "LABEL", "QTY"));
    EXPECT_THAT(Names(p->OutputParams), ElementsAre("ORDER_ID", "TOTAL"));
    TFldData* qty = p->InputParams[3];
    EXPECT_EQ(qty->TypeCode, dtNumeric);
    // Nine digits fit in a 4-byte integer, so NUMERIC(9,2) is stored as dtInteger, the same rule
    // as for columns.
    EXPECT_EQ(qty->BaseTypeCode, dtInteger);
    EXPECT_EQ(qty->Precision, 9);
    EXPECT_EQ(qty->Scale, 2);
    EXPECT_EQ(qty->Default, "1");
    EXPECT_EQ(qty->Parent, p);
    TFldData* label = p->InputParams[2];
    EXPECT_EQ(label->TypeCode, dtVarChar);
    EXPECT_EQ(label->CharLength, 20);
    EXPECT_EQ(label->CharSet, "UTF8");
    EXPECT_TRUE(label->Collation().empty());  // parameters carry no collation
    TFldData* total = p->OutputParams[1];     // TOTAL D_MONEY keeps its domain, as the script states it
    EXPECT_EQ(total->TypeCode, dtDomain);
    EXPECT_EQ(total->DomainName, "D_MONEY");
    EXPECT_EQ(total->GetCreateSQL(), "TOTAL D_MONEY");
    EXPECT_THAT(p->Source, HasSubstr("SUSPEND;"));
    // Declarations belong to the Source, which begins right after the AS, so the first word is
    // DECLARE and not BEGIN.
    EXPECT_EQ(p->Source.rfind("DECLARE VARIABLE STOCK", 0), 0u) << p->Source;
    TPrcData* none = O().FindProcedure("NO_PARAMS");
    EXPECT_TRUE(none->InputParams.Empty() && none->OutputParams.Empty());
}

TEST_F(ExtractSchema, DependenciesFoundInBodies) {
    TPrcData* p = O().FindProcedure("ADD_ORDER");
    // One body is used to reach four kinds of object: tables, a generator and an exception here,
    // and procedures through the trigger below.
    EXPECT_TRUE(DependsOn(p, O().FindTable("ORDERS")));
    EXPECT_TRUE(DependsOn(p, O().FindTable("ITEM")));
    EXPECT_TRUE(DependsOn(p, O().FindGenerator("G_ORDER")));
    EXPECT_TRUE(DependsOn(p, O().FindException("E_STOCK")));
    EXPECT_TRUE(DependsOn(O().FindTrigger("ITEM_BI"), O().FindGenerator("G_ITEM")));
    // ORDERS_AU is inactive, so this also shows that the bodies of inactive triggers are parsed.
    EXPECT_TRUE(DependsOn(O().FindTrigger("ORDERS_AU"), O().FindProcedure("NO_PARAMS")));
    EXPECT_TRUE(DependsOn(O().FindView("V_ORDERS"), O().FindTable("CUSTOMER")));
    // The computed column depends on the columns of its expression.
    EXPECT_TRUE(DependsOn(Col("ITEM", "TOTAL"), "ITEM", "QTY"));
    // Linking: a column on a domain depends on it.
    EXPECT_TRUE(DependsOn(Col("ITEM", "QTY"), O().FindDomain("D_QTY")));
}

TEST_F(ExtractSchema, ExternalFunctionsGeneratorsExceptions) {
    TUdfData* strlen = O().FindFunction("STRLEN");
    ASSERT_NE(strlen, nullptr);
    EXPECT_EQ(strlen->EntryPoint, "IB_UDF_strlen");
    EXPECT_EQ(strlen->ModuleName, "ib_udf");
    EXPECT_EQ(strlen->Returns->TypeCode, dtInteger);
    EXPECT_TRUE(strlen->Returns->ByValue());
    EXPECT_FALSE(strlen->FreeIt);
    // Params holds only what is passed in. The returned value is kept apart in Returns and is not
    // counted.
    ASSERT_EQ(strlen->Params.Count(), 1);
    EXPECT_EQ(strlen->Params[0]->TypeCode, dtCString);
    EXPECT_EQ(strlen->Params[0]->Length, 32767);
    EXPECT_EQ(strlen->Params[0]->CharLength, 32767);

    TUdfData* substr = O().FindFunction("SUBSTR");
    // The opposite case to STRLEN, which returns an integer by value: here a string comes back and
    // FreeIt is set.
    EXPECT_TRUE(substr->FreeIt);
    EXPECT_EQ(substr->Returns->TypeCode, dtCString);
    EXPECT_EQ(substr->Returns->Length, 255);
    ASSERT_EQ(substr->Params.Count(), 3);
    EXPECT_EQ(substr->Params[1]->TypeCode, dtSmallInt);

    EXPECT_EQ(O().FindException("E_STOCK")->Message, "Not enough stock");
}

TEST_F(ExtractSchema, RolesAndFoldedGrants) {
    // The owner is not read: a script cannot state it, and both readings must agree.
    EXPECT_EQ(O().FindRole("R_SALES")->GetCreateSQL(), "CREATE ROLE R_SALES");
    // Gives back every grant of one grantee on one object, because folding may leave more than
    // one.
    auto grants = [&](const std::string& grantee, const std::string& object) {
        std::vector<TGntData*> r;
        for (auto* g : O().Grants)
            if (g->Grantee == grantee && g->ObjectName == object) r.push_back(g);
        return r;
    };
    // SELECT and INSERT on CUSTOMER fold into one grant; UPDATE of two
    // columns into a second; DELETE with grant option stays apart.
    auto cust = grants("USER_A", "CUSTOMER");
    // SELECT, INSERT, UPDATE on two columns and DELETE end up as three grants. Rights are joined
    // only if they agree on the columns and the grant option.
    ASSERT_EQ(cust.size(), 3u);
    // Each expected grant sets its own bit, so 1 + 2 + 4 = 7 proves that all three were met
    // whatever their order. A grant that fits no branch leaves a bit unset.
    int seen = 0;
    for (auto* g : cust) {
        EXPECT_EQ(g->GrantKind, coUserGrant);
        if (g->Privileges == (PrivilegeBit(gpSelect) | PrivilegeBit(gpInsert))) {
            EXPECT_TRUE(g->FieldNames.empty());
            EXPECT_EQ(g->GrantOption, 0);
            seen |= 1;
        } else if (g->Privileges == PrivilegeBit(gpUpdate)) {
            std::vector<std::string> cols = g->FieldNames;
            // A sorted copy is compared, so the test does not depend on the order in which the
            // columns were read.
            std::sort(cols.begin(), cols.end());
            EXPECT_THAT(cols, ElementsAre("ACTIVE", "CITY"));
            seen |= 2;
        } else if (g->Privileges == PrivilegeBit(gpDelete)) {
            EXPECT_NE(g->GrantOption, 0);
            seen |= 4;
        }
    }
    EXPECT_EQ(seen, 7);
    auto item = grants("USER_A", "ITEM");
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0]->Privileges, PrivilegeBit(gpSelect));
    // Role membership: no privileges, a user grant.
    auto member = grants("USER_A", "R_SALES");
    ASSERT_EQ(member.size(), 1u);
    // The role is the object of this grant. Privileges stays 0 because membership is not a right
    // on a table or procedure.
    EXPECT_EQ(member[0]->Privileges, 0u);
    EXPECT_EQ(member[0]->GrantKind, coUserGrant);
    auto audit = grants("R_AUDIT", "V_ORDERS");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]->GrantKind, coRoleGrant);
    EXPECT_EQ(audit[0]->ObjectType, gtView);  // a view, as a script names it
    auto exec = grants("R_SALES", "ADD_ORDER");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0]->Privileges, PrivilegeBit(gpExecute));
    EXPECT_EQ(exec[0]->GrantKind, coRoleGrant);
    auto toProc = grants("ADD_ORDER", "ORDERS");
    ASSERT_EQ(toProc.size(), 1u);
    // The grantee decides the kind: a user gives coUserGrant, a role coRoleGrant, and a procedure
    // coObjGrant with its own type in GranteeType.
    EXPECT_EQ(toProc[0]->GrantKind, coObjGrant);
    EXPECT_EQ(toProc[0]->GranteeType, gtProcedure);
}

TEST_F(ExtractSchema, CreationScriptOfTheStructure) {
    TStringList script;
    O().WriteScript(script);
    std::string text = JoinLines(script);
    EXPECT_THAT(text, HasSubstr("CREATE DOMAIN D_QTY"));
    EXPECT_THAT(text, HasSubstr("CREATE TABLE ITEM"));
    EXPECT_THAT(text, HasSubstr("CREATE PROCEDURE ADD_ORDER"));
    EXPECT_THAT(text, HasSubstr("ON COMMIT PRESERVE ROWS"));
    // Names made by the server, such as the domains behind plain columns and the indices behind
    // keys, have to stay out of the script, as it could not recreate them.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("RDB$")));
    // The structure also carries the connection options, so the written text is checked for the
    // password used to read it.
    EXPECT_THAT(text, ::testing::Not(HasSubstr(env_.Password)));
}

}  // namespace
