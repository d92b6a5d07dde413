// Constraints upgraded on the real server: named drops, keys with the
// foreign keys that reference them, rules, checks, and constraints dropped
// before and created after changes of their columns.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// In the first case PK_M grows from (ID) to (ID, K), so FK_T can reference M (ID) only through the
// new UQ_M: the foreign key has to go before the old key and come back after the new one. CK_A
// tightens from A > 0 to A >= 10, which the referenced values 10 and 20 satisfy. The second case
// changes M.ID and T.A to BIGINT while keys, a foreign key and a check depend on them. In the
// third the constraints have no names in the script, so a drop needs the name the server
// generated.
const KindCase kCases[] = {
    {"ConstraintsCreatedChangedDropped",
     "CREATE TABLE M (ID INTEGER NOT NULL, K INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID));\n" KINDS_ROWS
     "INSERT INTO M VALUES (10, 1);\nINSERT INTO M VALUES (20, 2);\n"
     "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT CK_A CHECK (A > 0);\nALTER TABLE T ADD CONSTRAINT UQ_GONE UNIQUE (N);\n"
     "ALTER TABLE T ADD CHECK (ID < 1000);",
     "CREATE TABLE M (ID INTEGER NOT NULL, K INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID, K));\n" KINDS_TBL
     "ALTER TABLE M ADD CONSTRAINT UQ_M UNIQUE (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID) ON DELETE CASCADE ON UPDATE CASCADE;\n"
     "ALTER TABLE T ADD CONSTRAINT CK_A CHECK (A >= 10);",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"ColumnChangedUnderKeysAndChecks",
     "CREATE TABLE M (ID INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID));\n"
     "INSERT INTO M VALUES (10);\nINSERT INTO M VALUES (20);\n" KINDS_ROWS
     "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT CK_N CHECK (N <> '');\nALTER TABLE T ADD CONSTRAINT UQ_N UNIQUE (N);",
     "CREATE TABLE M (ID BIGINT NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID));\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, A BIGINT, N VARCHAR(10));\n"
     "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID);\n"
     "ALTER TABLE T ADD CONSTRAINT CK_N CHECK (N <> '');\nALTER TABLE T ADD CONSTRAINT UQ_N UNIQUE (N);",
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"UnnamedConstraintsByTheirServerNames",
     "CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, K INTEGER UNIQUE);\nINSERT INTO M VALUES (10, 1);\n"
     "INSERT INTO M VALUES (20, 2);\n" KINDS_ROWS "ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES M (ID);\n"
     "ALTER TABLE T ADD CHECK (A > 0);\nALTER TABLE T ADD CHECK (ID < 1000);",
     "CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, K INTEGER UNIQUE);\n" KINDS_TBL
     "ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES M (ID);\nALTER TABLE T ADD CHECK (A >= 10);",
     "SELECT ID, A, N FROM T ORDER BY ID"},
};

// Holds no state; its parameterized suite is registered as Cases/ConstraintsFb3, apart from the
// plain TEST below.
class ConstraintsFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(ConstraintsFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_ctr"); }

// The case name becomes the last part of the test name, so it must be unique and contain only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConstraintsFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The re-created foreign key carries its new rule: a delete cascades.
TEST(ConstraintsFb3, ForeignKeyRuleTakesEffect) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Shared by the database and the script, so that M is equal on both sides and only the foreign
    // key differs.
    const char* master = "CREATE TABLE M (ID INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID));\n";
    // The order matters: T already has rows that refer to 10 and 20, so M must receive these
    // before the foreign key is added, or the server would refuse the constraint.
    cmpfb::TDb db(env, "cmp_ctr_rule",
                  std::string(master) + KINDS_ROWS
                      "INSERT INTO M VALUES (10);\nINSERT INTO M VALUES (20);\n"
                      "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID);");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(
        db, std::string("SET SQL DIALECT 3;\n") + master +
                KINDS_TBL "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES M (ID) ON DELETE CASCADE;"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    // A failed drop or create would leave the old rule or no foreign key at all, and the delete
    // below would then test something else.
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // Under the old foreign key, which has no delete rule, the server would refuse this statement
    // because a row of T still refers to 10.
    db.Conn->Exec("DELETE FROM M WHERE ID = 10");
    // The row that referred to 10 went with it, and row 2 stayed. Without any foreign key both
    // would still be there.
    EXPECT_EQ(db.Rows("SELECT ID FROM T ORDER BY ID"), "2\n");
}

}  // namespace
