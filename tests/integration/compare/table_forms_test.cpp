// Table and column statements run on the real server from a database with
// rows: every statement succeeds, the kept data is unchanged, and a new
// comparison finds nothing left to change.
#include <gtest/gtest.h>

#include "compare_fb_helpers.h"

namespace {

// A row describes one conversion. The statements in database build the starting state, script
// states the wanted one, and the comparison has to find the statements that lead from the first to
// the second. The script holds no dialect line because the test puts one in front of it.
struct FormCase {
    const char* name;
    // Goes to the comparison and not to the database, so a st_FireBird_2x row still runs its
    // statements on whatever server the environment names.
    dbc::TIBSQLServerVersionType version;
    const char* database;  // with its rows
    const char* script;
    // Runs before and after the change, so it may name only tables and columns that exist in both
    // states with equal values. ComputedChanged asks for ID alone: with ID 4, N goes from 4 * 2 =
    // 8 to 4 * 3 = 12.
    const char* keptRows;  // a query whose result must not change
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormCase. Without it a failing case would print the struct as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// NewColumnsAndPositions inserts 1, 2, 3 into ID, B, A and asks for ID, A, B, so the answer is 1,
// 3, 2 on both sides although the columns move. BecomesGlobalTemporary reads only K and leaves T's
// own row out of the check.
const FormCase kForms[] = {
    {"NotNullSet", dbc::st_FireBird_3x, "CREATE TABLE T (ID INTEGER, N INTEGER);\nINSERT INTO T VALUES (1, 5);",
     "CREATE TABLE T (ID INTEGER, N INTEGER NOT NULL);", "SELECT ID, N FROM T"},
    {"NotNullDropped", dbc::st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER, N INTEGER NOT NULL);\nINSERT INTO T VALUES (1, 5);",
     "CREATE TABLE T (ID INTEGER, N INTEGER);", "SELECT ID, N FROM T"},
    {"DefaultSet", dbc::st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER, N VARCHAR(5) DEFAULT 'a');\nINSERT INTO T VALUES (1, 'x');",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(5) DEFAULT 'b');", "SELECT ID, N FROM T"},
    {"DefaultDroppedFb2", dbc::st_FireBird_2x,
     "CREATE TABLE T (ID INTEGER, N INTEGER DEFAULT 3);\nINSERT INTO T VALUES (1, 5);",
     "CREATE TABLE T (ID INTEGER, N INTEGER);", "SELECT ID, N FROM T"},
    {"WidenedFb2", dbc::st_FireBird_2x, "CREATE TABLE T (ID INTEGER, N VARCHAR(5));\nINSERT INTO T VALUES (1, 'abc');",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(50));", "SELECT ID, N FROM T"},
    {"DomainToDomain", dbc::st_FireBird_3x,
     "CREATE DOMAIN D1 VARCHAR(10);\nCREATE DOMAIN D2 VARCHAR(20);\nCREATE TABLE T (ID INTEGER, N D1);\n"
     "INSERT INTO T VALUES (1, 'abc');",
     "CREATE DOMAIN D1 VARCHAR(10);\nCREATE DOMAIN D2 VARCHAR(20);\nCREATE TABLE T (ID INTEGER, N D2);",
     "SELECT ID, N FROM T"},
    {"DomainToNarrowerDomain", dbc::st_FireBird_3x,
     "CREATE DOMAIN D1 VARCHAR(20) NOT NULL;\nCREATE DOMAIN D2 VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D1);\n"
     "INSERT INTO T VALUES (1, 'abc');",
     "CREATE DOMAIN D1 VARCHAR(20) NOT NULL;\nCREATE DOMAIN D2 VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D2);",
     "SELECT ID, N FROM T"},
    {"PlainToDomain", dbc::st_FireBird_3x,
     "CREATE DOMAIN D BIGINT;\nCREATE TABLE T (ID INTEGER, N INTEGER);\nINSERT INTO T VALUES (1, 7);",
     "CREATE DOMAIN D BIGINT;\nCREATE TABLE T (ID INTEGER, N D);", "SELECT ID, N FROM T"},
    {"ComputedChanged", dbc::st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER, N COMPUTED BY (ID * 2));\nINSERT INTO T (ID) VALUES (4);",
     "CREATE TABLE T (ID INTEGER, N COMPUTED BY (ID * 3));", "SELECT ID FROM T"},
    {"ComputedChangedFb2", dbc::st_FireBird_2x,
     "CREATE TABLE T (ID INTEGER, N COMPUTED BY (ID * 2), Z INTEGER);\nINSERT INTO T (ID, Z) VALUES (4, 1);",
     "CREATE TABLE T (ID INTEGER, N COMPUTED BY (ID * 3), Z INTEGER);", "SELECT ID, Z FROM T"},
    {"NewColumnsAndPositions", dbc::st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER, B INTEGER, A INTEGER);\nINSERT INTO T VALUES (1, 2, 3);",
     "CREATE TABLE T (ID INTEGER, A INTEGER, NEW_C VARCHAR(10) DEFAULT 'x' NOT NULL, B INTEGER);",
     "SELECT ID, A, B FROM T"},
    {"DroppedColumn", dbc::st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER, OLD_C INTEGER, Z INTEGER);\nINSERT INTO T VALUES (1, 2, 3);",
     "CREATE TABLE T (ID INTEGER, Z INTEGER);", "SELECT ID, Z FROM T"},
    {"NewAndDroppedTables", dbc::st_FireBird_2x,
     "CREATE TABLE T (ID INTEGER);\nCREATE TABLE GONE (X INTEGER);\nINSERT INTO T VALUES (1);",
     "CREATE TABLE T (ID INTEGER);\nCREATE TABLE FRESH (X INTEGER NOT NULL, Y COMPUTED BY (X + 1));",
     "SELECT ID FROM T"},
    {"BecomesGlobalTemporary", dbc::st_FireBird_3x,
     "CREATE TABLE T (A INTEGER);\nCREATE TABLE K (X INTEGER);\nINSERT INTO T VALUES (1);\nINSERT INTO K VALUES (2);",
     "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT PRESERVE ROWS;\nCREATE TABLE K (X INTEGER);",
     "SELECT X FROM K"},
    {"Descriptions", dbc::st_FireBird_3x, "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);",
     "CREATE TABLE T (ID INTEGER);\nCOMMENT ON TABLE T IS 'Tabela';\nCOMMENT ON COLUMN T.ID IS 'Chave';",
     "SELECT ID FROM T"},
};

// Holds no state, as each case opens its own environment and database. The instantiated cases are
// registered as Cases/TableForm, so the plain TEST cases further down form a separate suite and do
// not use this class.
class TableForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(TableForm, RunsAndConverges) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const FormCase& k = GetParam();
    cmpfb::TDb db(env, "cmp_form", k.database);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // Has to be read before the list runs, since this is the text the later result is held
    // against.
    const std::string kept = db.Rows(k.keptRows);
    const std::string script = std::string("SET SQL DIALECT 3;\n") + k.script;

    cmpfb::TComparison cmp(k.version);
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    EXPECT_TRUE(cmp.Errors.empty()) << cmptest_join(cmp.Errors);
    EXPECT_TRUE(cmp.Comparer.Unsupported().empty()) << cmptest_join(cmp.Comparer.Unsupported());
    // A case with no changes would pass all the checks below without running one statement, so an
    // empty list ends the test here.
    ASSERT_FALSE(cmp.Changes().empty());
    // The variable only has to exist, even with an empty value, for the statements of passing
    // cases to be printed as well.
    if (getenv("SHOW")) std::cout << cmptest_join(cmp.Changes());
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // The queries have no ORDER BY. That is enough because each kept table holds a single row.
    EXPECT_EQ(db.Rows(k.keptRows), kept);

    // A fresh object reads the altered database from the start, so nothing held by cmp can hide a
    // difference. The script is the same string as before.
    cmpfb::TComparison again(k.version);
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

// The row's name becomes the end of the test name, as in
// Cases/TableForm.RunsAndConverges/WidenedFb2. It must therefore be unique in kForms and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TableForm, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

// The database's default character set follows the script's on Firebird 3.
TEST(TableForm, DatabaseCharacterSet) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_charset", "CREATE TABLE T (ID INTEGER);");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    cmp.Comparer.IBServerOptions().IBCompareOptions.DbCharsetCompare = true;
    ASSERT_TRUE(cmp.Run(db,
                        "SET SQL DIALECT 3;\nSET NAMES ISO8859_1;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET "
                        "ISO8859_1;\nCREATE TABLE T (ID INTEGER);"))
        << cmp.ReadError;
    // The whole list is compared, so it also proves that table T, equal on both sides, and the
    // file name x.fdb add no statement.
    ASSERT_EQ(cmptest_join(cmp.Changes()), cmptest_join({"ALTER DATABASE SET DEFAULT CHARACTER SET ISO8859_1"}));
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // TRIM is needed because the system column is a CHAR and comes back padded with blanks.
    EXPECT_EQ(db.Scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "ISO8859_1");
}

// With character sets compared, a column's character set changes through
// the copy, since ALTER ... TYPE leaves it as it was.
TEST(TableForm, ColumnCharacterSet) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_colcs",
                  "CREATE TABLE T (ID INTEGER, N VARCHAR(10) CHARACTER SET ISO8859_1);\n"
                  "INSERT INTO T VALUES (1, 'abc');");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string script = "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER, N VARCHAR(10) CHARACTER SET UTF8);";
    cmpfb::TComparison cmp;
    cmp.Comparer.IBServerOptions().IBCompareOptions.FldCharsetCompare = true;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    ASSERT_FALSE(cmp.Changes().empty());
    // IBC$N_N is the added column that takes the new character set while N still holds the rows.
    // The square brackets in the searched text are put around each statement by cmptest_join, so a
    // whole statement is matched and not just a part.
    EXPECT_NE(cmptest_join(cmp.Changes()).find("[ALTER TABLE T ADD IBC$N_N VARCHAR(10) CHARACTER SET UTF8]"),
              std::string::npos)
        << cmptest_join(cmp.Changes());
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    // The set belongs to the field source and not to the table column, hence the path from
    // RDB$RELATION_FIELDS through RDB$FIELDS to the name. Filtering on 'N' also proves that the
    // column ends up under its old name.
    EXPECT_EQ(db.Scalar("SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                        "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = "
                        "F.RDB$CHARACTER_SET_ID WHERE R.RDB$RELATION_NAME = 'T' AND R.RDB$FIELD_NAME = 'N'"),
              "UTF8");
    EXPECT_EQ(db.Rows("SELECT ID, N FROM T"), "1|abc\n");
    cmpfb::TComparison again;
    // The option has to be set here too. Without it the character set would not be compared, and
    // an empty list would prove nothing.
    again.Comparer.IBServerOptions().IBCompareOptions.FldCharsetCompare = true;
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

}  // namespace
