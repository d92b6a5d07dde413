// The executor's per-type steps on the server: descriptions, data statements
// with blob parameters, CREATE DATABASE, single statements and whole scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exec_test_util.h"
#include "fb_ddl_db.h"
#include "temp_folder.h"

using namespace dbc;
using exec_test::Rows;

namespace {

// The tests build a scratch database, queue typed statements on an executor and compare its log,
// its errors and the stored rows with fixed expectations. Create makes the database from a list of
// setup statements, and TRun holds the executor together with what it reports. Results are read
// through Rows, which attaches anew, so only committed work counts. A run started with Execute
// needs a way to connect: a queued CONNECT, one inside the loaded script, or the settings of the
// TRun connection. The setup list is in dependency order: the domain precedes the table that uses
// it, and the table precedes its view, trigger and index.
const std::vector<std::string> kObjects = {
    "CREATE DOMAIN D_NOME VARCHAR(40)",
    "CREATE TABLE CLIENTES (ID INTEGER NOT NULL, NOME D_NOME, \"ORDER\" INTEGER)",
    "CREATE VIEW V_CLIENTES AS SELECT ID, NOME FROM CLIENTES",
    "CREATE PROCEDURE P_DOBRO (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A * 2; SUSPEND; END",
    "CREATE TRIGGER CLIENTES_BI FOR CLIENTES ACTIVE BEFORE INSERT AS BEGIN END",
    "DECLARE EXTERNAL FUNCTION F_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
    "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'",
    "CREATE EXCEPTION E_ERRO 'erro'",
    "CREATE INDEX IDX_NOME ON CLIENTES (NOME)",
    "CREATE GENERATOR G_CLIENTES",
    "CREATE ROLE GESTOR",
    "COMMENT ON TABLE CLIENTES IS 'antigo'",
};

// One object to describe. The parent is the table for a column and the procedure for a parameter,
// and is empty for the other kinds. The name is empty for the database itself, which the tests
// replace by "banco" when they build a text.
struct DescCase {
    TStatementObjectKind kind;
    const char *name, *parent, *read;
};

// Each kind with the query that reads its description back.
const DescCase kDescriptions[] = {
    {okTable, "CLIENTES", "", "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CLIENTES'"},
    {okView, "V_CLIENTES", "", "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_CLIENTES'"},
    {okProcedure, "P_DOBRO", "", "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_DOBRO'"},
    {okTrigger, "CLIENTES_BI", "", "SELECT RDB$DESCRIPTION FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CLIENTES_BI'"},
    {okFunction, "F_ABS", "", "SELECT RDB$DESCRIPTION FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'F_ABS'"},
    {okException, "E_ERRO", "", "SELECT RDB$DESCRIPTION FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_ERRO'"},
    {okIndex, "IDX_NOME", "", "SELECT RDB$DESCRIPTION FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_NOME'"},
    {okDomain, "D_NOME", "", "SELECT RDB$DESCRIPTION FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'D_NOME'"},
    {okGenerator, "G_CLIENTES", "",
     "SELECT RDB$DESCRIPTION FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_CLIENTES'"},
    {okColumn, "NOME", "CLIENTES",
     "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CLIENTES' AND "
     "RDB$FIELD_NAME = 'NOME'"},
    {okColumn, "ORDER", "CLIENTES",
     "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CLIENTES' AND "
     "RDB$FIELD_NAME = 'ORDER'"},
    {okParameter, "A", "P_DOBRO",
     "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P_DOBRO' AND "
     "RDB$PARAMETER_NAME = 'A'"},
    {okDatabase, "", "", "SELECT RDB$DESCRIPTION FROM RDB$DATABASE"},
    {okRole, "GESTOR", "", "SELECT RDB$DESCRIPTION FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'GESTOR'"},
};

// Fixture that owns the scratch database. A test calls Create once and then makes its TRun from
// db->TcpName, so the executor works on an attachment separate from the one that ran the setup.
struct ExecSteps : ::testing::Test {
    fb_test::TFbEnv env;
    std::unique_ptr<fb_test::TFbDdlDb> ddl;
    // Borrowed from ddl: it is valid only while ddl lives, and null until Create has run.
    fb_test::TFbTestDb* db = nullptr;
    // A failed ASSERT leaves only this function, not the test that called it. That is why each
    // caller checks HasFatalFailure right afterwards and returns.
    void Create(const std::string& stem, const std::vector<std::string>& setup) {
        ddl = std::make_unique<fb_test::TFbDdlDb>(env, stem, setup);
        db = ddl->Db.get();
        ASSERT_TRUE(ddl->Error.empty()) << ddl->Error;
        ddl->Disconnect();
    }
    // Only queues the CONNECT; the attachment is made when Execute reaches it, so this call must
    // come before the statements that need it. The values are pasted between single quotes and
    // must not contain one themselves.
    void Connect(exec_test::TRun& run) {
        run.Add("CONNECT '" + db->TcpName + "' USER '" + env.User + "' PASSWORD '" + env.Password + "'",
                TStatementType::Connect);
    }
};

}  // namespace

TEST_F(ExecSteps, DescriptionsAreCommentOnUnderFirebird3) {
    FB_NEED_SERVER(env);
    Create("exec_desc", kObjects);
    if (HasFatalFailure()) return;
    exec_test::TRun run(env, db->TcpName);
    Connect(run);
    for (const auto& c : kDescriptions) {
        // The SQL text given here is a mere comment. What reaches the server has to be built from
        // the kind, name, parent and Description, otherwise the reads below would find nothing.
        auto* st =
            run.Add("-- written by the comparer", TStatementType::Description, c.name, c.kind, saDescription, c.parent);
        // Two bytes above 127 and an apostrophe test the character set and the quoting: an
        // apostrophe that is not doubled would end the literal early. For the domain the text ends
        // in "de D_NOME (it's)".
        st->Description = std::string("Descri\xe7\xe3o de ") + (*c.name ? c.name : "banco") + " (it's)";
    }
    // An empty description removes the old one.
    run.Add("", TStatementType::Description, "CLIENTES", okTable, saDescription);
    // The statements run in the order they were added, so the table first receives its new text
    // and then loses it.
    EXPECT_TRUE(run.Exec.Execute()) << run.AllErrors();
    // CountLog compares whole lines. The 14 entries of the table plus the removal give 15 lines,
    // so an empty description is logged like the others.
    EXPECT_EQ(run.CountLog("<Update Description>"), static_cast<int>(std::size(kDescriptions)) + 1);
    for (const auto& c : kDescriptions) {
        SCOPED_TRACE(c.read);
        std::string expected = std::string("Descri\xe7\xe3o de ") + (*c.name ? c.name : "banco") + " (it's)\n";
        // The final statement cleared this one, so NULL is expected, neither the new text nor the
        // "antigo" from the setup.
        if (c.kind == okTable) expected = "<null>\n";
        EXPECT_EQ(Rows(env, db->TcpName, c.read), expected);
    }
}

TEST_F(ExecSteps, DescriptionsOfOlderServersWriteTheSystemTables) {
    // Firebird 3 refuses the write itself: the statements reach the server
    // intact (prepared, names bound) and fail only on the system table.
    FB_NEED_SERVER(env);
    Create("exec_desc2", kObjects);
    if (HasFatalFailure()) return;
    exec_test::TRun run(env, db->TcpName);
    // Overrides the 3x that TRun sets in its constructor. It has to be in place before Execute,
    // because the version decides which form the description statements take.
    run.Exec.IBServerOptions.SQLServerVersion = st_FireBird_2x;
    Connect(run);
    for (const auto& c : kDescriptions) {
        auto* st = run.Add("", TStatementType::Description, c.name, c.kind, saDescription, c.parent);
        st->Description = "x";
    }
    // A grant has no description statement. It is queued last so that its error lands at index n,
    // after those of the system tables.
    run.Add("", TStatementType::Description, "G", okGrant, saDescription)->Description = "x";
    EXPECT_FALSE(run.Exec.Execute());
    const size_t n = std::size(kDescriptions);
    // One error for each statement shows that a failure does not stop the run. The ASSERT also
    // guards the indexing of Errors below.
    ASSERT_EQ(run.Errors.size(), n + 1) << run.AllErrors();
    for (size_t i = 0; i < n; ++i)
        EXPECT_NE(run.Errors[i].find("operation is not allowed for system table"), std::string::npos) << run.Errors[i];
    EXPECT_EQ(run.Errors[n], "No description statement for object kind 21.");
    // The refused write left the description from the setup in place.
    EXPECT_EQ(Rows(env, db->TcpName, kDescriptions[0].read), "antigo\n");
}

TEST_F(ExecSteps, DataStatementsWithBlobParameters) {
    FB_NEED_SERVER(env);
    // Sub type 0 holds binary data and sub type 1 text, so both kinds of blob parameter are
    // covered.
    Create("exec_blob", {"CREATE TABLE T_BLOB (ID INTEGER, B BLOB SUB_TYPE 0, M BLOB SUB_TYPE 1)"});
    if (HasFatalFailure()) return;
    namespace fs = std::filesystem;
    const test_support::TTempFolder folder("vantiro_exec_blob");
    const fs::path dir = folder.Path();
    {
        // The inner block closes the file before the executor reads it, and binary mode keeps the
        // bytes as written.
        std::ofstream f(dir / "dados.blb", std::ios::binary);
        // The length 4 is needed because the bytes include a zero, at which a plain C string would
        // end after two. The file is 15 bytes long: 4 binary ones, then 11 of text starting at
        // offset 4.
        f << std::string("\x01\x02\x00\xff", 4) << "texto longo";
    }
    struct Case {
        // A parameter name is H, the offset, an underscore and the length, both as eight hex
        // digits. H00000004_0000000b takes 11 bytes from offset 4, "texto longo". A length of zero
        // gives an empty blob, not NULL. H00000004_00000100 asks for 256 bytes from offset 4 and
        // runs past the 15 in the file.
        std::vector<std::pair<TStatementType, std::string>> statements;  // BlobFile: its name
        std::string scriptFileName;
        // Expected messages in order. A leading "*" asks only that the rest occurs in the message,
        // for server errors whose full wording is not fixed here.
        std::vector<std::string> errors;
        // The table afterwards, in the format of Rows. In the first case the valid statements take
        // effect although others fail: row 1 becomes row 10 and row 2 stays.
        std::string rows;
    } cases[] = {
        {{{TStatementType::BlobFile, "dados.blb"},
          {TStatementType::Insert, "INSERT INTO T_BLOB VALUES (1, :H00000000_00000004, :H00000004_0000000b)"},
          {TStatementType::Insert, "INSERT INTO T_BLOB VALUES (2, :H00000004_00000000, NULL)"},
          {TStatementType::Insert, "INSERT INTO T_BLOB VALUES (3, :BADNAME, NULL)"},
          {TStatementType::Insert, "INSERT INTO T_BLOB VALUES (4, :H0000000G_00000001, NULL)"},
          {TStatementType::Insert, "INSERT INTO T_BLOB VALUES (5, :H00000004_00000100, NULL)"},
          {TStatementType::Update, "UPDATE T_BLOB SET ID = 10 WHERE ID = 1"},
          {TStatementType::Delete, "DELETE FROM T_BLOB WHERE NO_SUCH_COLUMN = 1"}},
         (dir / "script.sql").string(),
         {"Unknown Params-format for Boob-address.", "Invalid HEX-value in Blob-address.",
          "Blob-address out of BlobFile range: H00000004_00000100", "*NO_SUCH_COLUMN"},
         "2||<null>\n10|" + std::string("\x01\x02\x00\xff", 4) + "|texto longo\n"},
        {{{TStatementType::Insert, "INSERT INTO T_BLOB VALUES (1, :H00000000_00000001, NULL)"}},
         "",
         {"BlobFileName not specified for Params fill."},
         ""},
        {{{TStatementType::BlobFile, "dados.blb"}}, "", {"ScriptFileName not specified (for BlobFile)."}, ""},
        {{{TStatementType::BlobFile, "outro.blb"}},
         (dir / "script.sql").string(),
         {"BlobFile not found: " + (dir / "outro.blb").string()},
         ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.statements.front().second);
        // The cases share one database, so the table is emptied first; rows of an earlier case
        // would otherwise show up in the comparison.
        exec_test::Setup(env, db->TcpName, {"DELETE FROM T_BLOB"});
        // A new executor for each case, so that no blob file name or error carries over from the
        // one before.
        exec_test::TRun run(env, db->TcpName);
        // The blob file is looked up in the folder of this path. The script itself does not exist
        // on disk; only its name is used.
        run.Exec.ScriptFileName = c.scriptFileName;
        Connect(run);
        // A blob file statement carries its bare file name in the name argument as well as the
        // quoted form in its text. The others all carry T_BLOB and the insert action, even the
        // update and the delete.
        for (const auto& [type, text] : c.statements)
            if (type == TStatementType::BlobFile)
                run.Add("BLOBFILE '" + text + "'", type, text);
            else
                run.Add(text, type, "T_BLOB", okTable, saInsert);
        EXPECT_EQ(run.Exec.Execute(), c.errors.empty());
        ASSERT_EQ(run.Errors.size(), c.errors.size()) << run.AllErrors();
        for (size_t i = 0; i < c.errors.size(); ++i) {
            if (c.errors[i][0] == '*')
                EXPECT_NE(run.Errors[i].find(c.errors[i].substr(1)), std::string::npos) << run.Errors[i];
            else
                EXPECT_EQ(run.Errors[i], c.errors[i]);
        }
        EXPECT_EQ(Rows(env, db->TcpName, "SELECT ID, B, M FROM T_BLOB ORDER BY ID"), c.rows);
    }
}

TEST_F(ExecSteps, CreateDatabaseStaysRefused) {
    FB_NEED_SERVER(env);
    Create("exec_create", {});
    if (HasFatalFailure()) return;
    exec_test::TRun run(env, db->TcpName);
    // Takes the place of a CONNECT, so the table statement after it depends on a database that is
    // not there.
    run.Add("CREATE DATABASE '" + db->TcpName + "_new' USER 'SYSDBA' PASSWORD 'x'", TStatementType::CreateDb);
    run.Add("CREATE TABLE A (X INTEGER)", TStatementType::Statement, "A", okTable, saCreate);
    EXPECT_FALSE(run.Exec.Execute());
    // The whole list is compared, which fixes the number and order of the messages. None has the
    // "connection: " prefix, so all three came through the executor's own error handler.
    EXPECT_EQ(run.Errors, (std::vector<std::string>{"CREATE DATABASE not implemented (TDBCConnectionFB).",
                                                    "Cann't create database.", "Disconnected from database..."}));
    // The refusal must also leave no database file behind.
    EXPECT_FALSE(std::filesystem::exists(db->Path + "_new"));
}

TEST_F(ExecSteps, ExecuteStatementRunsOneStatementAndMarksIt) {
    FB_NEED_SERVER(env);
    Create("exec_single", {"CREATE TABLE T (ID INTEGER)"});
    if (HasFatalFailure()) return;
    exec_test::TRun run(env, db->TcpName);
    // The statements below are run one at a time, so the connection is opened by hand and stays
    // open across them.
    run.Exec.OpenConnection();
    ASSERT_TRUE(run.Conn.GetConnected()) << run.AllErrors();
    auto* good = run.Add("ALTER TABLE T ADD NOME VARCHAR(20)", TStatementType::Statement, "T", okTable, saAlter);
    // The same text as the one before: the first adds the column and the second fails because it
    // is already there. Their order decides which of the two is marked.
    auto* bad = run.Add("ALTER TABLE T ADD NOME VARCHAR(20)", TStatementType::Statement, "T", okTable, saAlter);
    auto* desc = run.Add("COMMENT ON TABLE T IS 'tabela'", TStatementType::Description, "T", okTable, saDescription);
    desc->Description = "tabela";
    auto* comment = run.Exec.AddComment("/* only text */");
    run.Exec.ExecuteStatement(good);
    run.Exec.ExecuteStatement(bad);
    run.Exec.ExecuteStatement(desc);
    run.Exec.ExecuteStatement(comment);
    EXPECT_TRUE(good->Executed);
    EXPECT_FALSE(bad->Executed);
    EXPECT_TRUE(desc->Executed);
    // A comment sends nothing to the server, so it is neither marked as executed nor counted as an
    // error.
    EXPECT_FALSE(comment->Executed);
    ASSERT_EQ(run.Errors.size(), 1u) << run.AllErrors();
    // The message is kept on the statement too, word for word as it was reported.
    EXPECT_EQ(bad->ErrorText, run.Errors[0]);
    run.Exec.CloseConnection();
    EXPECT_FALSE(run.Conn.GetConnected());
    // Four calls but a single connect line: ExecuteStatement reuses the open connection.
    EXPECT_EQ(run.CountLog("Connect: \"" + db->TcpName + "\""), 1);
    EXPECT_EQ(run.CountLog("Disconnect: \"" + db->TcpName + "\""), 1);

    // A later run skips what ran already, and the script leaves it out.
    EXPECT_FALSE(run.Exec.Execute());  // the statement that failed fails again
    // Both alter statements have this same label, so a count of 1 shows that only the successful
    // one was skipped.
    EXPECT_EQ(run.CountLog("< Skipping statement >: T: alter"), 1);
    EXPECT_EQ(run.CountLog("< Skipping statement >: T: description"), 1);
    TStringList script;
    run.Exec.WriteScript(script, false);
    // What remains is the failed statement, with its terminator added, and the comment, which was
    // not marked as executed.
    EXPECT_EQ(script, (TStringList{"ALTER TABLE T ADD NOME VARCHAR(20);", "", "/* only text */"}));
    EXPECT_EQ(Rows(env, db->TcpName, "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"),
              "tabela\n");
}

TEST_F(ExecSteps, ScriptLoadedFromAFileAndRun) {
    FB_NEED_SERVER(env);
    Create("exec_script",
           {"CREATE TABLE CLIENTES (ID INTEGER NOT NULL, NOME VARCHAR(40))", "INSERT INTO CLIENTES VALUES (1, 'Ana')"});
    if (HasFatalFailure()) return;
    namespace fs = std::filesystem;
    const test_support::TTempFolder folder("vantiro_exec");
    const fs::path file = folder.File("script.sql");
    {
        std::ofstream f(file, std::ios::binary);
        // SET TERM lets the trigger body contain semicolons without ending the statement. DESCRIBE
        // and COMMENT ON set the same table's description, so the later one must win. The INSERT
        // comes after the trigger and the new column and so tests both.
        f << "SET SQL DIALECT 3;\n"
             "SET NAMES WIN1252;\n"
             "CONNECT '"
          << db->TcpName << "' USER '" << env.User << "' PASSWORD '" << env.Password
          << "';\n"
             "ALTER TABLE CLIENTES ADD CIDADE VARCHAR(30) DEFAULT 'Recife';\n"
             "SET TERM ^ ;\n"
             "CREATE TRIGGER CLIENTES_BI FOR CLIENTES ACTIVE BEFORE INSERT AS\n"
             "BEGIN\n"
             "  NEW.NOME = UPPER(NEW.NOME);\n"
             "END^\n"
             "SET TERM ; ^\n"
             "CREATE VIEW V_CLIENTES AS\nSELECT ID, NOME, CIDADE FROM CLIENTES;\n"
             "DESCRIBE TABLE CLIENTES 'Cadastro antigo';\n"
             "COMMENT ON TABLE CLIENTES IS 'Cadastro de clientes';\n"
             "COMMENT ON COLUMN CLIENTES.CIDADE IS 'Cidade';\n"
             "INSERT INTO CLIENTES (ID, NOME) VALUES (2, 'bia');\n"
             "COMMIT WORK;\n";
    }
    // No database name is given: the CONNECT inside the script has to supply it.
    exec_test::TRun run(env, "");
    run.Exec.LoadFromFile(file.string());
    // Deleting the file before the run shows that loading took in everything Execute needs.
    fs::remove(file);
    ASSERT_TRUE(run.Errors.empty()) << run.AllErrors();
    EXPECT_EQ(run.Exec.ScriptFileName, file.string());
    EXPECT_TRUE(run.Exec.Execute()) << run.AllErrors() << run.AllLog();
    // Ana was there before the column was added and has NULL in it. The row from the script took
    // the default 'Recife', and the trigger turned 'bia' into 'BIA'.
    EXPECT_EQ(Rows(env, db->TcpName, "SELECT ID, NOME, CIDADE FROM V_CLIENTES ORDER BY ID"),
              "1|Ana|<null>\n2|BIA|Recife\n");
    EXPECT_EQ(Rows(env, db->TcpName, "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CLIENTES'"),
              "Cadastro de clientes\n");
    EXPECT_EQ(Rows(env, db->TcpName,
                   "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CLIENTES' AND "
                   "RDB$FIELD_NAME = 'CIDADE'"),
              "Cidade\n");
    // The script's CONNECT contains the password, so no log line may repeat it.
    for (const auto& l : run.Log) EXPECT_EQ(l.find(env.Password), std::string::npos) << l;
}
