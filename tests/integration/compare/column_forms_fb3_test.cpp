// Firebird 3 column changes run on the real server: a table with rows, an
// UPDATE trigger, a column grant and a description; afterwards the data is
// CAST(old AS new), the trigger did not fire, grant and description are
// back, and a new comparison finds nothing more to do.
#include <gtest/gtest.h>

#include "compare_fb_helpers.h"

namespace {

// One change of column N in table T: the database is built with the type in from, and the script
// asks for the type in to. ID and Z keep their types and show that the neighbouring columns are
// left alone.
struct TypeCase {
    const char* name;
    const char* from;
    const char* to;
    // Rows are separated by semicolons and each is pasted into VALUES as it stands, so no text
    // literal here may contain a semicolon.
    const char* values;  // rows of (ID, N, Z)
    bool throughCopy;    // the temporary-column group, not ALTER ... TYPE
};

// gtest finds this by argument-dependent lookup and prints the case's name in messages instead of
// the bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// Builds both sides of a comparison, so that the type of N is their only difference in structure;
// extra adds the rows for the database side. SET TERM is needed because the trigger body contains
// semicolons. The trigger logs a row for each updated row but ignores inserts, so LOG_T is still
// empty once the rows are loaded.
std::string Schema(const std::string& type, const std::string& extra = "") {
    return "CREATE TABLE LOG_T (K INTEGER);\n"
           "CREATE TABLE T (ID INTEGER NOT NULL, N " +
           type +
           ", Z INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID));\n"
           "SET TERM ^ ;\n"
           "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN INSERT INTO LOG_T (K) VALUES (1); END^\n"
           "SET TERM ; ^\n"
           "GRANT UPDATE (N) ON T TO VANTIRO_CLERK;\n"
           "COMMENT ON COLUMN T.N IS 'nome do item';\n" +
           extra;
}

// Turns "1, 'abc', 10; 2, NULL, 20" into two INSERT statements. The blank after the semicolon is
// harmless inside VALUES, and a semicolon at the very end adds no empty statement, because b then
// equals the size and the loop stops.
std::string Inserts(const std::string& values) {
    std::string r;
    size_t b = 0;
    while (b < values.size()) {
        size_t e = values.find(';', b);
        if (e == std::string::npos) e = values.size();
        r += "INSERT INTO T (ID, N, Z) VALUES (" + values.substr(b, e - b) + ");\n";
        b = e + 1;
    }
    return r;
}

// All the values fit the new type, some just barely: 32767 is the largest SMALLINT, and 2147483647
// is the largest INTEGER before the change to BIGINT. The NULL rows check that an empty value
// stays NULL through the copy.
const TypeCase kTypeCases[] = {
    {"VarcharShrunk", "VARCHAR(40)", "VARCHAR(20)", "1, 'abc', 10; 2, 'defgh', 20; 3, NULL, 30", true},
    {"IntegerToSmallint", "INTEGER", "SMALLINT", "1, 1, 10; 2, -5, 20; 3, 32767, 30", true},
    {"TextToNumber", "VARCHAR(10)", "INTEGER", "1, '12', 10; 2, '-7', 20; 3, NULL, 30", true},
    {"NumberToShortText", "INTEGER", "VARCHAR(5)", "1, 123, 10; 2, -45, 20", true},
    {"NumericScaleIncreased", "NUMERIC(15,2)", "NUMERIC(15,4)", "1, 12.34, 10; 2, -0.5, 20", true},
    {"DoubleToNumeric", "DOUBLE PRECISION", "NUMERIC(15,2)", "1, 1.5, 10; 2, 2.25, 20", true},
    {"BlobSubType", "BLOB SUB_TYPE 0", "BLOB SUB_TYPE 1", "1, 'texto', 10; 2, NULL, 20", true},
    {"VarcharWidened", "VARCHAR(20)", "VARCHAR(40)", "1, 'abc', 10", false},
    {"IntegerToBigint", "INTEGER", "BIGINT", "1, 2147483647, 10", false},
    {"TimestampToDate", "TIMESTAMP", "DATE", "1, '2020-01-02 10:11:12', 10", false},
};

class Fb3TypeChange : public ::testing::TestWithParam<TypeCase> {};

TEST_P(Fb3TypeChange, KeepsRowsTriggerGrantAndDescription) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TypeCase& k = GetParam();
    cmpfb::TDb db(env, "cmp_type", Schema(k.from, Inserts(k.values)));
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // The server's own CAST gives the expected rows, so rounding and text formatting needn't be
    // worked out here. It has to run before the change, while N still has its old type.
    const std::string expected = db.Rows(std::string("SELECT ID, CAST(N AS ") + k.to + "), Z FROM T ORDER BY ID");

    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" + Schema(k.to))) << cmp.ReadError;
    ASSERT_TRUE(cmp.Errors.empty()) << cmpfb::TRunResult{cmp.Errors, {}, {}}.Text();
    bool grouped = false;
    // A nonzero Group marks a statement of a guarded group, so a single one is enough to show that
    // the change goes through a temporary column.
    for (int i = 0; i < cmp.List().Count(); ++i) grouped |= cmp.List().Statements(i)->Group != 0;
    EXPECT_EQ(grouped, k.throughCopy);
    // Without this an empty list would run without failures, and several checks below would pass
    // with nothing done.
    ASSERT_FALSE(cmp.Changes().empty());

    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());

    EXPECT_EQ(db.Rows("SELECT ID, N, Z FROM T ORDER BY ID"), expected);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM LOG_T"), "0") << "the UPDATE trigger fired";
    // 0 means active. The empty log alone could also come from a trigger that was switched off for
    // the copy and never switched on again.
    EXPECT_EQ(db.Scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BU'"), "0");
    // The grant belongs to the column, so it is lost if N is dropped and has to be given again.
    // The count of 1 also rules out a duplicate.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'T' AND "
                        "RDB$FIELD_NAME = 'N' AND RDB$PRIVILEGE = 'U' AND RDB$USER = 'VANTIRO_CLERK'"),
              "1");
    EXPECT_EQ(db.Scalar("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                        "RDB$FIELD_NAME = 'N'"),
              "nome do item");
    // A column added by ALTER TABLE goes to the end, so a rebuilt N has to be moved back between
    // ID and Z.
    EXPECT_EQ(db.Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' ORDER BY "
                      "RDB$FIELD_POSITION"),
              "ID\nN\nZ\n");

    // Converged: a new comparison has nothing left to change.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, "SET SQL DIALECT 3;\n" + Schema(k.to))) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

INSTANTIATE_TEST_SUITE_P(Cases, Fb3TypeChange, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& i) { return std::string(i.param.name); });

// The second text has 22 characters and can't be cast to VARCHAR(5), so the copy fails after the
// trigger was switched off and the temporary column added. Both steps then have to be taken back.
TEST(Fb3TypeChange, ACopyWhoseDataDoesNotFitIsUndoneAndLeavesTheTableAsItWas) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_nofit", Schema("VARCHAR(40)", Inserts("1, 'abc', 10; 2, 'much too long for five', 20")));
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // Reads name, position, type, length, null flag and description of each column of T. The same
    // query before and after gives texts that can be compared directly, and a leftover temporary
    // column would show up as an extra row.
    const char* kShape =
        "SELECT TRIM(R.RDB$FIELD_NAME), R.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
        "R.RDB$NULL_FLAG, CAST(R.RDB$DESCRIPTION AS VARCHAR(100)) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
        "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'T' ORDER BY R.RDB$FIELD_POSITION";
    const std::string shape = db.Rows(kShape);
    const std::string rows = db.Rows("SELECT ID, N, Z FROM T ORDER BY ID");

    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" + Schema("VARCHAR(5)"))) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    // Exactly one failure is expected: RunList skips the rest of a group once one of its
    // statements has failed, so later steps count as skipped and the old column is never dropped.
    ASSERT_EQ(run.Failed.size(), 1u) << run.Text();
    EXPECT_NE(run.Failed[0].find("UPDATE T SET IBC$N_N"), std::string::npos) << run.Text();
    EXPECT_FALSE(run.Skipped.empty());
    EXPECT_EQ(run.UndoRun.size(), 2u) << run.Text();  // the temporary column dropped, the trigger active again

    EXPECT_EQ(db.Rows(kShape), shape);
    EXPECT_EQ(db.Rows("SELECT ID, N, Z FROM T ORDER BY ID"), rows);
    EXPECT_EQ(db.Scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BU'"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM LOG_T"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'T' AND "
                        "RDB$FIELD_NAME = 'N'"),
              "1");
}

}  // namespace

namespace {

// The same through the executor: the comparer fills it, it runs the list.
TEST(Fb3TypeChange, TheExecutorRunsTheCopyAndUndoesOneThatDoesNotFit) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // The first set fits VARCHAR(5) and the second doesn't. Each round builds its own database, so
    // the outcome of one can't affect the other.
    for (const char* values : {"1, 'abc', 10; 2, 'de', 20", "1, 'abc', 10; 2, 'much too long for five', 20"}) {
        SCOPED_TRACE(values);
        cmpfb::TDb db(env, "cmp_exec", Schema("VARCHAR(40)", Inserts(values)));
        ASSERT_TRUE(db.Error.empty()) << db.Error;
        const std::string rows = db.Rows("SELECT ID, N, Z FROM T ORDER BY ID");
        const bool fits = std::string(values).find("much") == std::string::npos;

        dbc::TDBCConnectionFB conn;
        conn.Database.DatabaseName = db.Db->TcpName;
        conn.Database.UserName = env.User;
        conn.Database.Password = env.Password;
        std::vector<std::string> errors;
        // The order of declaration matters: cmp is given a pointer to exec, and exec one to conn.
        // Locals are destroyed in reverse order, so each outlives its user.
        dbc::TIBSQLExec exec;
        exec.SetDBCConnection(&conn);
        exec.OnErrorMessage = [&](dbc::TObject*, const std::string& e) { errors.push_back(e); };
        cmpfb::TComparison cmp;
        // Has to come before cmp.Run, so that the comparison writes its statements into this
        // executor, which then runs them.
        cmp.Comparer.SetSQLExec(&exec);
        ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" + Schema("VARCHAR(5)"))) << cmp.ReadError;
        exec.IBServerOptions.SQLServerVersion = dbc::st_FireBird_3x;
        const bool ok = exec.Execute();
        exec.SetDBCConnection(nullptr);
        // The executor worked through its own connection. Reconnecting gives the checks below a
        // fresh attachment that reads the table as it now is.
        db.Conn->Conn.SetConnected(false);
        db.Conn->Conn.SetConnected(true);
        if (fits) {
            EXPECT_TRUE(ok) << cmptest_join(errors);
            EXPECT_EQ(db.Rows("SELECT ID, N, Z FROM T ORDER BY ID"), rows);
            // The rows look the same before and after, as 'abc' and 'de' fit both types, so only
            // the stored length of 5 proves that the change took place.
            EXPECT_EQ(db.Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'T' AND "
                                "R.RDB$FIELD_NAME = 'N'"),
                      "5");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_GT(exec.SkippedCount, 0);
            EXPECT_EQ(db.Rows("SELECT ID, N, Z FROM T ORDER BY ID"), rows);
            // The temporary column's name starts with IBC$, so a count of 0 shows that the undo
            // removed it.
            EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                                "RDB$FIELD_NAME STARTING WITH 'IBC$'"),
                      "0");
        }
        // These checks hold for both outcomes: after success and after undo the trigger is active,
        // it never fired, and the description is there.
        EXPECT_EQ(db.Scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BU'"), "0");
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM LOG_T"), "0");
        EXPECT_EQ(db.Scalar("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                            "RDB$FIELD_NAME = 'N'"),
                  "nome do item");
    }
}

}  // namespace
