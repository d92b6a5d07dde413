// vantiro-update diff against databases on the real server: the upgrade
// script, what it leaves out and says so, refused input, and a database
// that stays as it was. The password reaches the program through the
// environment and is never printed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "compare_fb_helpers.h"
#include "temp_folder.h"

namespace {

using cli_runner::Slurp;
using cli_runner::TCli;

// The returned path serves twice: as the --script argument, and as the prefix a syntax error
// message is matched against.
std::string WriteScript(const std::string& name, const std::string& text) { return cli_runner::WriteTemp(name, text); }

// User and password go to RunAs as separate arguments and stay out of the argument text built
// here. The script path and database name are put in single quotes, so neither may contain one.
// The extra text is appended unquoted, which lets it hold several options; a caller that passes a
// path in it adds its own quotes.
TCli Diff(const fb_test::TFbEnv& env, const std::string& script, const std::string& db, const std::string& extra = "") {
    return cli_runner::RunAs(env.User, env.Password, "diff --script '" + script + "' --database '" + db + "' " + extra);
}

// Set against the script in the first test, each part differs in its own way: NOME shrinks from 40
// to 20, CIDADE grows from 30 to 60, ANTIGA and the table SOBRA have no counterpart, and ID stays
// the same. The row is there so that a change to the data would show.
const char* const kDatabase =
    "CREATE TABLE CLIENTE (ID INTEGER NOT NULL, NOME VARCHAR(40), CIDADE VARCHAR(30), ANTIGA INTEGER);\n"
    "CREATE TABLE SOBRA (A INTEGER);\n"
    "INSERT INTO CLIENTE VALUES (1, 'Ana', 'Recife', 7);\n";

// One row per column of the user tables, with its position, type and character length. The fixed
// order makes two results comparable as plain text.
const char* kShape =
    "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(R.RDB$FIELD_NAME), R.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, "
    "F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
    "JOIN RDB$RELATIONS L ON L.RDB$RELATION_NAME = R.RDB$RELATION_NAME WHERE L.RDB$SYSTEM_FLAG = 0 ORDER BY 1, 3";

TEST(DiffCli, WritesTheUpgradeScriptAndChangesNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cli_diff", kDatabase);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // Taken before the program runs; the last check repeats the same two queries in the same order
    // and compares the joined text.
    const std::string before = db.Rows(kShape) + db.Rows("SELECT * FROM CLIENTE");
    const std::string script =
        WriteScript("diff_want",
                    "SET SQL DIALECT 3;\nCREATE TABLE CLIENTE (ID INTEGER NOT NULL, NOME VARCHAR(20), CIDADE "
                    "VARCHAR(60), UF CHAR(2));\nCREATE TABLE NOVA (X INTEGER);\n");
    const test_support::TTempFolder folder("diff_result");
    const std::string out = folder.File("diff_result.sql");
    TCli r = Diff(env, script, db.Db->TcpName, "-o '" + out + "'");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    const std::string text = Slurp(out);
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test. It also fixes the CRLF line ending.
    EXPECT_EQ(text.rfind("SET BAIL ON;\r\n", 0), 0u) << text;
    // CIDADE only grows and is altered in place. NOME shrinks, so it goes through the added column
    // IBC$N_NOME, with a query that lists the values longer than 20. Each part is searched for on
    // its own, so their order in the script is not checked.
    for (const char* part :
         {"CREATE TABLE NOVA(X INTEGER);", "ALTER TABLE CLIENTE ADD UF CHAR(2);",
          "ALTER TABLE CLIENTE ALTER COLUMN CIDADE TYPE VARCHAR(60);",
          "ALTER TABLE CLIENTE ADD IBC$N_NOME VARCHAR(20);",
          "UPDATE CLIENTE SET IBC$N_NOME = CAST(NOME AS VARCHAR(20));", "/* Data check: CLIENTE.NOME changes from",
          "SELECT * FROM CLIENTE WHERE CHAR_LENGTH(NOME) > 20", "ALTER TABLE CLIENTE DROP ANTIGA;",
          "DROP TABLE SOBRA;"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // UF, added last, stands where the script puts it once ANTIGA is
    // dropped: the one move closes the gap the drops leave, and no other
    // column is moved.
    EXPECT_NE(text.find("ALTER TABLE CLIENTE ALTER COLUMN UF POSITION 4;"), std::string::npos) << text;
    // NOME, which goes through the copy column, is not covered by this loop.
    for (const char* column : {"ID", "CIDADE"})
        EXPECT_EQ(text.find("ALTER TABLE CLIENTE ALTER COLUMN " + std::string(column) + " POSITION"), std::string::npos)
            << text;
    // An empty password would be found at position 0 and fail both checks, so the test server's
    // user needs a real one.
    EXPECT_EQ(text.find(env.Password), std::string::npos);
    EXPECT_EQ(r.Err.find(env.Password), std::string::npos);
    EXPECT_EQ(db.Rows(kShape) + db.Rows("SELECT * FROM CLIENTE"), before);
}

// N shrinks from 40 to 20 while the computed column C reads it, so N cannot be changed with C in
// place.
TEST(DiffCli, AChangeThatNeedsADependantNotComparedYetIsLeftOutAndExitsOne) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cli_diff_calc", "CREATE TABLE T (ID INTEGER, N VARCHAR(40), C COMPUTED BY (UPPER(N)));");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string script = WriteScript(
        "diff_calc", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER, N VARCHAR(20), C COMPUTED BY (UPPER(N)));\n");
    // Without -o the script arrives on standard output, so it is looked for in r.Out.
    TCli r = Diff(env, script, db.Db->TcpName);
    // Status 1 means that a script was written but is incomplete; input that cannot be read gives
    // 2.
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Out.find("/* not yet supported: the change of T(N) needs computed column T(C) dropped and re-created"),
              std::string::npos)
        << r.Out;
    // The change is left out whole: no copy column may be added for a conversion that is not
    // finished.
    EXPECT_EQ(r.Out.find("IBC$N_"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("not yet supported: the change of T(N)"), std::string::npos) << r.Err;
}

// --no-conversion leaves out what needs a copy of the data, and says so: in
// the script, on standard error and in the JSON document, with exit status 1.
TEST(DiffCli, AChangeLeftOutWithoutConversionIsReportedAndExitsOne) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // N goes from text to INTEGER and needs a copy; W only grows from 10 to 20 and can be altered
    // in place. One run thus shows a change left out beside one that is made.
    cmpfb::TDb db(env, "cli_diff_noconv", "CREATE TABLE T (ID INTEGER, N VARCHAR(40), W VARCHAR(10));");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string script =
        WriteScript("diff_noconv", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER, N INTEGER, W VARCHAR(20));\n");
    // Standard error and the JSON document are both searched for this exact text, so a change of
    // wording has to reach both.
    const std::string leftOut =
        "left out without type conversion: T.N changes from VARCHAR(40) to INTEGER, which needs a copy of the data";
    TCli r = Diff(env, script, db.Db->TcpName, "--no-conversion");
    EXPECT_EQ(r.Exit, 1) << r.Err;
    // Inside the script the omission is worded differently from the message on standard error.
    EXPECT_NE(r.Out.find("DataType conversion not supported"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("IBC$N_"), std::string::npos) << r.Out;
    // What needs no copy is still made.
    EXPECT_NE(r.Out.find("ALTER TABLE T ALTER COLUMN W TYPE VARCHAR(20);"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find(leftOut), std::string::npos) << r.Err;
    // The same database serves all three runs, which works because diff does not alter it.
    TCli j = Diff(env, script, db.Db->TcpName, "--no-conversion --format json");
    EXPECT_EQ(j.Exit, 1) << j.Err;
    // The brackets directly around the text make this the sole entry: a second omission, such as
    // one for W, would fail the check.
    EXPECT_NE(j.Out.find("\"notSupported\":[\"" + leftOut + "\"]"), std::string::npos) << j.Out;
    EXPECT_NE(j.Out.find("\"exitStatus\":1"), std::string::npos) << j.Out;
    // With the conversion the same change is made through a copy.
    TCli full = Diff(env, script, db.Db->TcpName);
    EXPECT_EQ(full.Exit, 0) << full.Err;
    EXPECT_NE(full.Out.find("ALTER TABLE T ADD IBC$N_N INTEGER;"), std::string::npos) << full.Out;
    EXPECT_EQ(full.Err.find("left out"), std::string::npos) << full.Err;
}

TEST(DiffCli, NoDifferenceGivesOnlyTheHeader) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cli_diff_same", "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(40) DEFAULT 'x');");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string script = WriteScript(
        "diff_same", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(40) DEFAULT 'x');\n");
    TCli r = Diff(env, script, db.Db->TcpName);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The search covers the whole output, comments included, so the header may not hold these
    // words in capitals followed by a blank either.
    for (const char* word : {"ALTER ", "CREATE ", "DROP ", "UPDATE "})
        EXPECT_EQ(r.Out.find(word), std::string::npos) << word << "\n" << r.Out;
    // Output without differences is still a script with its header, not an empty text.
    EXPECT_NE(r.Out.find("SET SQL DIALECT 3;"), std::string::npos) << r.Out;
}

// Three inputs fail in turn: a script with a syntax error, a database that does not exist and a
// script file that does not exist. Each has to give status 2 and leave standard output empty, so
// that no partial script can be taken for a result.
TEST(DiffCli, FailedReadsCompareNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cli_diff_bad", "CREATE TABLE T (ID INTEGER);");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // The column list is never closed. The fault is in the second line of the script, hence the 2
    // in the position expected below.
    const std::string bad = WriteScript("diff_bad", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER;\n");
    TCli r = Diff(env, bad, db.Db->TcpName);
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_NE(r.Err.find(bad + ":2:"), std::string::npos) << r.Err;  // the file, line and column of the error

    const std::string good = WriteScript("diff_good", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER);\n");
    // The script is valid here, so the failure can only come from the database.
    r = Diff(env, good, fb_test::TcpName(env, env.Dir + "/no_such_database.fdb"));
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    // A failed connection reports an error too, and that text must not carry the password.
    EXPECT_EQ(r.Err.find(env.Password), std::string::npos);

    r = Diff(env, env.Dir + "/no_such_script.sql", db.Db->TcpName);
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
}

}  // namespace
