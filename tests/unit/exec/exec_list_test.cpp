/*
 * Exercises the statement list of TIBSQLExec with no database connection: statements are added by
 * hand or loaded from a script, then read back, written out or executed. Each test builds its own
 * object, and apart from the table-driven ones its steps run in a fixed order on that object, so
 * later indexes and counts rest on the earlier calls. Loading fills both the list and the
 * connection and server options, and writing a script turns the list back into text. Log lines and
 * errors are captured through the two event handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/dbcIBSQLExec.h"

using namespace dbc;

TEST(ExecParseConnect, TakesEachValueAfterItsKeyword) {
    struct Case {
        const char* text;
        // Expected values after unquoting: a doubled quote counts as one, so 'it''s' gives it's,
        // an unquoted role such as GESTOR is taken as it stands, and a keyword that is absent
        // gives an empty string.
        const char *db, *user, *password, *role;
    } cases[] = {
        {"CONNECT 'srv:/d/loja.fdb' USER 'SYSDBA' PASSWORD 'masterkey'", "srv:/d/loja.fdb", "SYSDBA", "masterkey", ""},
        {"connect 'a.fdb' user 'u' password 'p' role 'R'", "a.fdb", "u", "p", "R"},
        {"CONNECT 'a.fdb' USER 'u' ROLE 'R'", "a.fdb", "u", "", "R"},
        {"CONNECT 'a.fdb' PASSWORD 'it''s'", "a.fdb", "", "it's", ""},
        {"CONNECT DATABASE 'a.fdb' ROLE GESTOR", "a.fdb", "", "", "GESTOR"},
        {"CONNECT 'C:\\Dados\\LOJA.GDB'\r\n  USER 'SYSDBA'\r\n  PASSWORD 'x'", "C:\\Dados\\LOJA.GDB", "SYSDBA", "x",
         ""},
        {"CONNECT", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case keeps values parsed from the previous text from satisfying
        // the next one.
        TIBSQLExec exec;
        // The role is filled beforehand so that a text without ROLE must clear it; if ParseConnect
        // left missing parts alone, "OLD" would show up in the first case.
        exec.ConnectionOptions.RoleName = "OLD";
        exec.ParseConnect(c.text);
        EXPECT_EQ(exec.ConnectionOptions.DatabaseName, c.db);
        EXPECT_EQ(exec.ConnectionOptions.UserName, c.user);
        EXPECT_EQ(exec.ConnectionOptions.Password, c.password);
        EXPECT_EQ(exec.ConnectionOptions.RoleName, c.role);
    }
}

// The steps share one list: the comment is entry 0, the reconnect 1, the connect 2 and the commit
// 3, so inserting a step shifts the indexes after it.
TEST(ExecList, AddCommentConnectCommitAndClear) {
    TIBSQLExec exec;
    auto* c = exec.AddComment("/* x */");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StatementType, TStatementType::Comment);
    EXPECT_EQ(c->ObjectName, "/*  */");
    EXPECT_EQ(c->Action, saComment);
    EXPECT_EQ(c->Terminator, "");

    exec.AddConnect();  // UseRECONNECT is on by default
    ASSERT_EQ(exec.Count(), 2);
    EXPECT_EQ(exec.Statements(1)->StatementType, TStatementType::ReConnect);
    EXPECT_EQ(exec.Statements(1)->Text(), "RECONNECT");

    // With the option off, AddConnect builds a CONNECT from ConnectionOptions instead, and an
    // empty DatabaseName makes it add no entry, so the count stays at 2.
    exec.IBServerOptions.IBCompareOptions.UseRECONNECT = false;
    exec.AddConnect();  // no database named: nothing
    EXPECT_EQ(exec.Count(), 2);
    exec.ConnectionOptions.DatabaseName = "h:/d.fdb";
    exec.ConnectionOptions.UserName = "SYSDBA";
    exec.ConnectionOptions.Password = "p";
    exec.AddConnect();
    ASSERT_EQ(exec.Count(), 3);
    EXPECT_EQ(exec.Statements(2)->StatementType, TStatementType::Connect);
    // RoleName was never set, so the text has no ROLE clause.
    EXPECT_EQ(exec.Statements(2)->Text(), "CONNECT 'h:/d.fdb' USER 'SYSDBA' PASSWORD 'p'");

    exec.AddCommit();
    ASSERT_EQ(exec.Count(), 4);
    EXPECT_EQ(exec.Statements(3)->StatementType, TStatementType::Commit);
    EXPECT_EQ(exec.Statements(3)->ObjectName, "COMMIT WORK");
    EXPECT_EQ(exec.Statements(3)->Action, saCommit);

    // Version and character set are given values before Clear to tell apart what it resets: the
    // character set is emptied and UseRECONNECT, turned off above, returns to true, while the
    // server version survives.
    exec.IBServerOptions.SQLServerVersion = st_FireBird_3x;
    exec.IBServerOptions.SetDBCharSet("UTF8");
    exec.Clear();
    EXPECT_EQ(exec.Count(), 0);
    EXPECT_EQ(exec.ConnectionOptions.DatabaseName, "");
    EXPECT_EQ(exec.ConnectionOptions.Password, "");
    EXPECT_EQ(exec.IBServerOptions.DBCharSet(), "");
    EXPECT_TRUE(exec.IBServerOptions.IBCompareOptions.UseRECONNECT);
    EXPECT_EQ(exec.IBServerOptions.SQLServerVersion, st_FireBird_3x);
}

TEST(ExecList, CommentOnTextPerObjectKind) {
    struct Case {
        TStatementObjectKind kind;
        const char *name, *parent, *description, *expected;
    } cases[] = {
        {okTable, "CLIENTES", "", "Cadastro", "COMMENT ON TABLE CLIENTES IS 'Cadastro'"},
        {okView, "V", "", "it's", "COMMENT ON VIEW V IS 'it''s'"},
        {okProcedure, "P", "", "x", "COMMENT ON PROCEDURE P IS 'x'"},
        {okTrigger, "T", "", "x", "COMMENT ON TRIGGER T IS 'x'"},
        {okFunction, "F", "", "x", "COMMENT ON EXTERNAL FUNCTION F IS 'x'"},
        {okException, "E", "", "x", "COMMENT ON EXCEPTION E IS 'x'"},
        {okIndex, "I", "", "x", "COMMENT ON INDEX I IS 'x'"},
        {okDomain, "D", "", "x", "COMMENT ON DOMAIN D IS 'x'"},
        {okGenerator, "G", "", "x", "COMMENT ON GENERATOR G IS 'x'"},
        {okColumn, "NOME", "CLIENTES", "x", "COMMENT ON COLUMN CLIENTES.NOME IS 'x'"},
        {okParameter, "A", "P", "x", "COMMENT ON PARAMETER P.A IS 'x'"},
        {okDatabase, "", "", "x", "COMMENT ON DATABASE IS 'x'"},
        {okRole, "R", "", "x", "COMMENT ON ROLE R IS 'x'"},
        {okTable, "CLIENTES", "", "", "COMMENT ON TABLE CLIENTES IS NULL"},
        {okColumn, "ORDER", "order items", "x", "COMMENT ON COLUMN \"order items\".\"ORDER\" IS 'x'"},
        // A statement names the object as stored: quotes in it are part of the name.
        {okTable, "\"Mixed\"", "", "x", "COMMENT ON TABLE \"\"\"Mixed\"\"\" IS 'x'"},
        {okColumn, "X\", DROP \"V", "T\"Q", "it's", "COMMENT ON COLUMN \"T\"\"Q\".\"X\"\", DROP \"\"V\" IS 'it''s'"},
        {okGrant, "G", "", "x", ""},
    };
    TIBSQLExec exec;
    exec.IBServerOptions.SQLServerVersion = st_FireBird_3x;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TStatement st;
        st.ObjectKind = c.kind;
        st.ObjectName = c.name;
        st.ParentName = c.parent;
        st.Description = c.description;
        // An empty description yields IS NULL, and a kind without a COMMENT ON form, here okGrant,
        // yields an empty string. Names that need quoting have their inner quotes doubled, so X",
        // DROP "V becomes "X"", DROP ""V" and stays a single identifier.
        EXPECT_EQ(exec.CommentOnText(st), c.expected);
    }
}

TEST(ExecLoad, ScriptThroughTheExtendedParser) {
    TIBSQLExec exec;
    exec.IBServerOptions.SQLServerVersion = st_FireBird_3x;
    // Needed for the COMMIT WORK lines checked in the written script; the load must leave this
    // setting alone.
    exec.IBServerOptions.IBCompareOptions.GenerateCOMMIT = true;
    std::vector<std::string> log, errors;
    exec.OnLogNextLine = [&](TObject*, const std::string& l) { log.push_back(l); };
    exec.OnErrorMessage = [&](TObject*, const std::string& e) { errors.push_back(e); };
    // This entry must vanish on loading: the list is replaced, not appended to, otherwise the
    // count below would be 9.
    exec.AddStatement("OLD", TStatementType::Statement);
    const std::string script =
        "SET SQL DIALECT 3;\r\n"
        "SET NAMES WIN1252;\r\n"
        "CONNECT 'srv:/d/loja.fdb' USER 'SYSDBA' PASSWORD 'segredo';\r\n"
        "CREATE TABLE CLIENTES (ID INTEGER NOT NULL, NOME VARCHAR(40));\r\n"
        "SET TERM ^ ;\r\n"
        "CREATE TRIGGER CLIENTES_BI FOR CLIENTES ACTIVE BEFORE INSERT AS\r\n"
        "BEGIN\r\n"
        "  NEW.NOME = UPPER(NEW.NOME);\r\n"
        "END^\r\n"
        "SET TERM ; ^\r\n"
        "CREATE VIEW V_CLIENTES AS\r\nSELECT ID, NOME FROM CLIENTES;\r\n"
        "DESCRIBE TABLE CLIENTES 'Cadastro';\r\n"
        "COMMENT ON COLUMN CLIENTES.NOME IS 'Nome';\r\n";
    exec.LoadFromStrings(SplitLines(script));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The script holds ten commands, but the two SET TERM lines only switch the terminator and get
    // no entry, which leaves 8.
    ASSERT_EQ(exec.Count(), 8);
    EXPECT_EQ(exec.Statements(7)->StatementType, TStatementType::Description);
    EXPECT_EQ(exec.Statements(7)->ObjectKind, okColumn);
    EXPECT_EQ(exec.Statements(7)->ObjectName, "NOME");
    EXPECT_EQ(exec.Statements(7)->ParentName, "CLIENTES");
    EXPECT_EQ(exec.Statements(7)->Description, "Nome");
    const TStatementType types[] = {TStatementType::SqlDialect, TStatementType::SetNames, TStatementType::Connect,
                                    TStatementType::Statement,  TStatementType::Trigger,  TStatementType::Statement,
                                    TStatementType::Description};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(exec.Statements(i)->StatementType, types[i]) << i;
    EXPECT_EQ(exec.Statements(1)->ObjectName, "WIN1252");
    EXPECT_EQ(exec.Statements(3)->ObjectName, "CLIENTES");
    EXPECT_EQ(exec.Statements(4)->ObjectName, "CLIENTES_BI");
    EXPECT_EQ(exec.Statements(5)->ObjectKind, okView);
    EXPECT_EQ(exec.Statements(6)->Description, "Cadastro");
    EXPECT_EQ(exec.Statements(3)->Terminator, ";\r\n");
    // The script's own CONNECT, SET SQL DIALECT and SET NAMES also update the options, not just
    // the list.
    EXPECT_EQ(exec.ConnectionOptions.DatabaseName, "srv:/d/loja.fdb");
    EXPECT_EQ(exec.ConnectionOptions.Password, "segredo");
    EXPECT_EQ(exec.IBServerOptions.SQLDialect(), 3);
    EXPECT_EQ(exec.IBServerOptions.DBCharSet(), "WIN1252");
    EXPECT_EQ(exec.IBServerOptions.SQLServerVersion, st_FireBird_3x);
    EXPECT_TRUE(exec.IBServerOptions.IBCompareOptions.GenerateCOMMIT);
    // Stops the test before front() and back() could be called on an empty log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "Loading script...");
    EXPECT_EQ(log.back(), "Script loaded.");

    // Written back, the script keeps its statements and hides the password.
    TStringList out;
    exec.WriteScript(out, false);
    const std::string text = JoinLines(out);
    EXPECT_EQ(text.find("segredo"), std::string::npos);
    // The semicolon directly after the database name shows that USER is left out along with
    // PASSWORD.
    EXPECT_NE(text.find("\r\nCONNECT 'srv:/d/loja.fdb';"), std::string::npos);
    EXPECT_NE(text.find("SET TERM ^ ;\r\n\r\nCREATE TRIGGER CLIENTES_BI"), std::string::npos);
    // The commit after the trigger ends with ^ because it is written before the terminator is
    // switched back; the view's commit below uses the semicolon again.
    EXPECT_NE(text.find("END\r\n^\r\n\r\nCOMMIT WORK ^\r\nSET TERM ; ^"), std::string::npos);
    EXPECT_NE(text.find("SELECT ID, NOME FROM CLIENTES\r\n;\r\n\r\nCOMMIT WORK;"), std::string::npos);
}

TEST(ExecLoad, ParserErrorsBecomeMessages) {
    TIBSQLExec exec;
    // Set before loading, because the parser's messages are expected to carry this name.
    exec.ScriptFileName = "upgrade.sql";
    std::vector<std::string> errors;
    exec.OnErrorMessage = [&](TObject*, const std::string& e) { errors.push_back(e); };
    exec.LoadFromStrings(SplitLines("CREATE TABLE A (X INTEGER);\r\nCREATE TABLE (;\r\nCREATE TABLE B (Y INTEGER);"));
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(exec.Messages().HasErrors());
    EXPECT_EQ(exec.Messages()[0].FileName, "upgrade.sql");
    // Lines count from 1: the broken CREATE TABLE is the second line of the text.
    EXPECT_EQ(exec.Messages()[0].Line, 2);
    // At least one, not an exact count: the table before the error must be kept, while what
    // becomes of the one after it is left open.
    ASSERT_GE(exec.Count(), 1);
    EXPECT_EQ(exec.Statements(0)->ObjectName, "A");
}

TEST(ExecRun, WithoutConnectionOrStatements) {
    TIBSQLExec exec;
    exec.Name = "SQLExec1";
    std::vector<std::string> log, errors;
    exec.OnLogNextLine = [&](TObject*, const std::string& l) { log.push_back(l); };
    exec.OnErrorMessage = [&](TObject*, const std::string& e) { errors.push_back(e); };
    // An empty list succeeds even with no connection assigned, and logs a single line without
    // raising an error.
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(log, std::vector<std::string>{"Update script is empty."});
    exec.AddStatement("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    // With one statement present the missing connection now matters: Execute fails, and the
    // message carries the class and the Name set above.
    EXPECT_FALSE(exec.Execute());
    EXPECT_EQ(errors, std::vector<std::string>{"TIBSQLExec(SQLExec1): Connection property not assigned."});
    EXPECT_EQ(exec.ErrorCount, 1);
    // Running a statement directly hits the same missing connection, so a second error arrives and
    // the statement is not marked as executed.
    exec.ExecuteStatement(exec.Statements(0));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_FALSE(exec.Statements(0)->Executed);
}
