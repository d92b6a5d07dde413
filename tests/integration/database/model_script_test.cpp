// The creation script the object model writes is accepted by Firebird 3 as
// it stands, and gives the objects it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fb_test_env.h"

namespace {

// Runs isql-fb on a script against a database; returns its exit status and
// output. The credentials go through the environment, not the command line.
int RunIsql(const fb_test::TFbEnv& env, const std::string& db, const std::string& script, std::string& output) {
    // The child that popen starts inherits the environment as it stands at that moment, so both
    // variables must be set before the call. The last argument, 1, replaces a value already there.
    setenv("ISC_USER", env.User.c_str(), 1);
    setenv("ISC_PASSWORD", env.Password.c_str(), 1);
    // With -bail isql stops at the first failing statement and ends with a nonzero status. popen
    // captures standard output only, so 2>&1 is what brings the error messages into the output.
    std::string cmd = "isql-fb -bail -q -i '" + script + "' '" + db + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    // pclose waits for isql to end and gives its wait status, not the bare exit code: on Linux an
    // exit code of 1 arrives as 256. Only the comparison with 0 is meaningful.
    int rc = pclose(p);
    unsetenv("ISC_PASSWORD");
    return rc;
}

}  // namespace

TEST(ModelScript, FirebirdAcceptsTheBuiltCreationScript) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "model_script");
    ASSERT_TRUE(db.Created) << db.CreateError;

    std::string output;
    int rc = RunIsql(env, db.TcpName, std::string(VANTIRO_TEST_DATA) + "/model_build_script.sql", output);
    // Fatal, because the catalog queries below mean nothing after a script that stopped halfway.
    ASSERT_EQ(rc, 0) << output;

    // A new attachment, opened once isql has ended, sees only what the script committed.
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    // Each query yields a single value, compared as text, so counts are written as strings beside
    // values such as CASCADE.
    struct Count {
        const char* sql;
        const char* expected;
    } counts[] = {
        {"SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN ('D_MONEY', 'D_NAME')", "2"},
        {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL", "2"},
        {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_CUSTOMER_TOTALS' AND RDB$VIEW_BLR IS NOT "
         "NULL",
         "1"},
        {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ORDERS'", "8"},
        {"SELECT COUNT(*) FROM RDB$FIELD_DIMENSIONS D JOIN RDB$RELATION_FIELDS F ON F.RDB$FIELD_SOURCE = "
         "D.RDB$FIELD_NAME "
         "WHERE F.RDB$FIELD_NAME = 'TAGS' AND D.RDB$LOWER_BOUND = 1 AND D.RDB$UPPER_BOUND = 5",
         "1"},
        {"SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME IN "
         "('PK_CUSTOMER', 'PK_ORDERS', 'FK_ORDERS_CUSTOMER', 'CHK_ORDERS_QTY')",
         "4"},
        {"SELECT TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_ORDERS_CUSTOMER'",
         "CASCADE"},
        {"SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ORDERS_TOTAL'", "1"},
        {"SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ORDER_TOTAL'", "1"},
        {"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('CUSTOMER_BU', 'ORDERS_BI')", "2"},
        {"SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_NO_CREDIT'", "1"},
        {"SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ORDERS_ID'", "1"},
        {"SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'SALES'", "1"},
        {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'CLERK' AND RDB$RELATION_NAME = 'SALES'", "1"},
        {"SELECT CAST(RDB$DESCRIPTION AS VARCHAR(100)) FROM RDB$PROCEDURE_PARAMETERS "
         "WHERE RDB$PROCEDURE_NAME = 'ORDER_TOTAL' AND RDB$PARAMETER_NAME = 'CUST_ID'",
         "Customer id"},
    };
    // A mismatch does not stop the loop, so one run shows every object that is missing, each with
    // its query.
    for (const auto& q : counts) EXPECT_EQ(c.Scalar(q.sql), q.expected) << q.sql;
    EXPECT_TRUE(c.Errors.empty()) << c.AllErrors();
}
