// Domains upgraded on the real server: created, dropped, widened, their check,
// default, nullability and description changed, and shrunk through a new
// domain with every column keeping its rows and its position; a shrink whose
// data does not fit leaves the columns, their data and the domain as they were.
#include "kinds_fb3_helpers.h"

#include "engine/compare/dbcComp_Dmn.h"
#include "engine/exec/dbcSQL_Exec.h"

namespace {

using kindsfb::KindCase;

const KindCase kCases[] = {
    {"CreatedAndDropped", "CREATE DOMAIN D_GONE AS INTEGER;\nCREATE DOMAIN D_KEEP AS VARCHAR(5);\n" KINDS_ROWS,
     "CREATE DOMAIN D_KEEP AS VARCHAR(5);\nCREATE DOMAIN D_NEW AS NUMERIC(9,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);\n"
     "COMMENT ON DOMAIN D_NEW IS 'valor';\n" KINDS_TBL,
     "SELECT ID, A, N FROM T ORDER BY ID"},
    {"WidenedCheckDefaultNullabilityDescription",
     "CREATE DOMAIN DN AS VARCHAR(20) DEFAULT 'x' CHECK (VALUE <> '');\n"
     "CREATE DOMAIN DI AS INTEGER NOT NULL CHECK (VALUE > 0);\nCREATE DOMAIN DS AS SMALLINT;\n"
     "COMMENT ON DOMAIN DS IS 'antes';\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, N DN, I DI, S DS);\nCREATE INDEX T_N ON T (N);\n"
     "INSERT INTO T VALUES (1, 'um', 5, 1);\nINSERT INTO T VALUES (2, NULL, 7, 3);\n",
     "CREATE DOMAIN DN AS VARCHAR(60) CHECK (VALUE <> 'proibido');\n"
     "CREATE DOMAIN DI AS BIGINT DEFAULT 1 CHECK (VALUE >= 0);\nCREATE DOMAIN DS AS SMALLINT NOT NULL;\n"
     "COMMENT ON DOMAIN DS IS 'depois';\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, N DN, I DI, S DS);\nCREATE INDEX T_N ON T (N);\n",
     "SELECT ID, N, I FROM T ORDER BY ID"},
    {"ShrinkThatFits",
     "CREATE DOMAIN DID AS INTEGER;\nCREATE DOMAIN DNOME AS VARCHAR(40) DEFAULT 'sem nome';\n"
     "COMMENT ON DOMAIN DNOME IS 'nome';\n"
     "CREATE TABLE T (ID DID NOT NULL, NOME DNOME NOT NULL, APELIDO DNOME, Z INTEGER, CONSTRAINT PK_T PRIMARY KEY "
     "(ID));\n"
     "CREATE INDEX T_NOME ON T (NOME);\nCREATE TABLE U (X INTEGER, Y DNOME);\nCOMMENT ON COLUMN T.APELIDO IS 'ap';\n"
     "INSERT INTO T VALUES (1, 'Ana', 'aninha', 10);\nINSERT INTO T VALUES (2, 'Bruno', NULL, NULL);\n"
     "INSERT INTO U VALUES (1, 'curto');\nINSERT INTO U VALUES (2, NULL);\n",
     "CREATE DOMAIN DID AS SMALLINT;\nCREATE DOMAIN DNOME AS VARCHAR(10) DEFAULT 'sem nome';\n"
     "COMMENT ON DOMAIN DNOME IS 'nome';\n"
     "CREATE TABLE T (ID DID NOT NULL, NOME DNOME NOT NULL, APELIDO DNOME, Z INTEGER, CONSTRAINT PK_T PRIMARY KEY "
     "(ID));\n"
     "CREATE INDEX T_NOME ON T (NOME);\nCREATE TABLE U (X INTEGER, Y DNOME);\nCOMMENT ON COLUMN T.APELIDO IS 'ap';\n",
     "SELECT ID, NOME, APELIDO, Z FROM T ORDER BY ID"},
};

class DomainsFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(DomainsFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_dmn"); }

INSTANTIATE_TEST_SUITE_P(Cases, DomainsFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// Columns keep their positions, rows, descriptions and NOT NULL; the domain
// has the new type, its default and description; nothing temporary is left.
TEST(DomainsFb3, ShrinkKeepsPositionsRowsAndDescriptions) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const KindCase& k = kCases[2];
    cmpfb::TDb db(env, "cmp_dmn_shrink", k.database);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, std::string("SET SQL DIALECT 3;\n") + k.script)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    EXPECT_EQ(db.Rows("SELECT TRIM(RDB$FIELD_NAME), RDB$FIELD_POSITION, COALESCE(RDB$NULL_FLAG, 0), "
                      "IIF(RDB$FIELD_SOURCE STARTING WITH 'RDB$', 'own', TRIM(RDB$FIELD_SOURCE)), RDB$DESCRIPTION "
                      "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' ORDER BY RDB$FIELD_POSITION"),
              "ID|0|1|DID|<null>\nNOME|1|1|DNOME|<null>\nAPELIDO|2|0|DNOME|ap\nZ|3|0|own|<null>\n");
    EXPECT_EQ(db.Rows("SELECT RDB$FIELD_LENGTH, RDB$CHARACTER_LENGTH, RDB$DEFAULT_SOURCE, RDB$DESCRIPTION "
                      "FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DNOME'"),
              "10|10|DEFAULT 'sem nome'|nome\n");
    EXPECT_EQ(db.Scalar("SELECT RDB$FIELD_TYPE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DID'"), "7");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'IBC$'"), "0");
    EXPECT_EQ(db.Rows("SELECT X, Y FROM U ORDER BY X"), "1|curto\n2|<null>\n");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'T_NOME'"), "1");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PK_T'"), "1");
}

// A text domain becomes a NOT NULL number: the values convert, every row is
// kept and the run converges.
TEST(DomainsFb3, OtherTypeThroughANewDomainConverts) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const KindCase k{"OtherType",
                     "CREATE DOMAIN DV AS VARCHAR(12);\nCREATE TABLE T (ID INTEGER NOT NULL, V DV);\n"
                     "INSERT INTO T VALUES (1, '42');\nINSERT INTO T VALUES (3, '-7');\n",
                     "CREATE DOMAIN DV AS INTEGER NOT NULL;\nCREATE TABLE T (ID INTEGER NOT NULL, V DV);\n",
                     "SELECT ID, CAST(V AS INTEGER) FROM T ORDER BY ID"};
    kindsfb::RunAndConverge(k, "cmp_dmn_other");
}

// Data that does not fit the shrunk domain: the copy fails, the group's undo
// drops the temporary columns and domain, and the columns, their rows, their
// positions and the domain are as before; the failure is reported.
TEST(DomainsFb3, ShrinkWhoseDataDoesNotFitChangesNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const char* database =
        "CREATE DOMAIN DNOME AS VARCHAR(40);\nCREATE TABLE T (ID INTEGER NOT NULL, NOME DNOME NOT NULL, Z INTEGER);\n"
        "CREATE TABLE U (Y DNOME);\nINSERT INTO T VALUES (1, 'um nome longo demais para dez', 1);\n"
        "INSERT INTO T VALUES (2, 'curto', 2);\nINSERT INTO U VALUES ('cabe');\n";
    const std::string script =
        "SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(10);\n"
        "CREATE TABLE T (ID INTEGER NOT NULL, NOME DNOME NOT NULL, Z INTEGER);\nCREATE TABLE U (Y DNOME);\n";
    cmpfb::TDb db(env, "cmp_dmn_nofit", database);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string columns =
        "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME), RDB$FIELD_POSITION, "
        "TRIM(RDB$FIELD_SOURCE), COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS "
        "WHERE RDB$RELATION_NAME IN ('T', 'U') ORDER BY 1, 3";
    const std::string before = db.Rows(columns);
    const std::string rows = "SELECT ID, NOME, Z FROM T ORDER BY ID";
    const std::string rowsBefore = db.Rows(rows) + db.Rows("SELECT Y FROM U");

    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_EQ(run.Failed.size(), 1u) << run.Text();
    EXPECT_NE(run.Failed[0].find("UPDATE T SET IBC$N_NOME = NOME"), std::string::npos) << run.Text();
    EXPECT_NE(run.Failed[0].find("truncation"), std::string::npos) << run.Text();
    EXPECT_FALSE(run.Skipped.empty());
    EXPECT_EQ(run.UndoRun.size(), 3u) << run.Text();

    EXPECT_EQ(db.Rows(columns), before);
    EXPECT_EQ(db.Rows(rows) + db.Rows("SELECT Y FROM U"), rowsBefore);
    EXPECT_EQ(db.Scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DNOME'"), "40");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'IBC$'"), "0");

    // The difference is still there for the next run.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    EXPECT_FALSE(again.Changes().empty());
}

// Without data-type conversion a shrink is the plain ALTER DOMAIN, which the
// server refuses: the failure is reported and nothing changes.
TEST(DomainsFb3, ShrinkWithoutConversionIsRefusedByTheServer) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_dmn_noconv",
                  "CREATE DOMAIN DNOME AS VARCHAR(40);\nCREATE TABLE T (ID INTEGER, NOME DNOME);\n"
                  "INSERT INTO T VALUES (1, 'um');\n");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    cmp.Comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = false;
    ASSERT_TRUE(cmp.Run(db,
                        "SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(10);\n"
                        "CREATE TABLE T (ID INTEGER, NOME DNOME);\n"))
        << cmp.ReadError;
    EXPECT_EQ(cmptest_join(cmp.Changes()), cmptest_join({"ALTER DOMAIN DNOME TYPE VARCHAR(10)"}));
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_EQ(run.Failed.size(), 1u) << run.Text();
    EXPECT_NE(run.Failed[0].find("must be at least 40 characters"), std::string::npos) << run.Text();
    EXPECT_EQ(db.Rows("SELECT ID, NOME FROM T"), "1|um\n");
}

// A shrinking domain that procedure parameters, a procedure variable and a
// trigger variable use. The domain routine alone, as the driver calls it once
// the procedure and trigger phases give bodies back: the procedures and the
// trigger are emptied first (the parameters take the new type itself), the
// columns move with their rows, and the script's bodies then compile against
// the new domain.
TEST(DomainsFb3, ShrinkEmptiesProceduresAndTriggersThatUseTheDomain) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string body =
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P (A DNOME) RETURNS (R TYPE OF DNOME) AS BEGIN R = A; SUSPEND; END^\n"
        "CREATE PROCEDURE Q RETURNS (C INTEGER) AS DECLARE VARIABLE V DNOME; BEGIN V = 'x'; C = 1; SUSPEND; END^\n"
        "CREATE TRIGGER TR FOR T BEFORE INSERT AS DECLARE VARIABLE V TYPE OF DNOME; BEGIN V = NEW.N; END^\n"
        "SET TERM ; ^\n";
    const std::string table = "CREATE TABLE T (ID INTEGER NOT NULL, N DNOME);\n";
    cmpfb::TDb db(env, "cmp_dmn_prc",
                  "CREATE DOMAIN DNOME AS VARCHAR(40);\n" + table +
                      "INSERT INTO T VALUES (1, 'um');\nINSERT INTO T VALUES (2, NULL);\n" + body);
    ASSERT_TRUE(db.Error.empty()) << db.Error;

    fb_extract::TRun target;
    {
        fb_test::TFbConn conn(db.Env, db.Db->TcpName);
        ASSERT_TRUE(target.Run(conn.Conn)) << target.AllErrors();
    }
    target.Objs().IBServerOptions.SQLServerVersion = fb_test::ServerVersion();
    scripttest::Reader master(fb_test::ServerVersion());
    ASSERT_TRUE(master.Read("SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(10);\n" + table + body))
        << master.FirstError();
    dbc::TDBComparer comparer;
    comparer.DatabaseType = dbc::dbInterBase;
    comparer.IBServerOptions().SQLServerVersion = fb_test::ServerVersion();
    comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    dbc::TSQLExec list;
    comparer.SetSQLExec(&list);
    comparer.SetDBStructureMaster(&master.structure);
    comparer.SetDBStructureTarget(&target.Structure);
    comparer.PrepareComparison();
    for (dbc::TObjs* o : {comparer.MasterObjs(), comparer.TargetObjs()}) o->SQLExec = &list;
    ASSERT_TRUE(dbc::AlterIBDomain(comparer, comparer.MasterObjs()->FindDomain("DNOME"),
                                   comparer.TargetObjs()->FindDomain("DNOME")));
    ASSERT_TRUE(comparer.Unsupported().empty()) << cmptest_join(comparer.Unsupported());

    // Every statement, procedure and trigger texts included, on the server.
    for (int i = 0; i < list.Count(); ++i) {
        const dbc::TStatement* st = list.Statements(i);
        if (st->StatementType == dbc::TStatementType::Comment || st->Undo) continue;
        try {
            db.Conn->Exec(st->Text());
        } catch (const std::exception& e) {
            ADD_FAILURE() << st->Text() << " -> " << e.what();
        }
    }
    EXPECT_EQ(db.Scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DNOME'"), "10");
    EXPECT_EQ(db.Rows("SELECT ID, N FROM T ORDER BY ID"), "1|um\n2|<null>\n");
    // The emptied procedure holds the new type itself, no domain.
    EXPECT_EQ(
        db.Rows("SELECT TRIM(RDB$PARAMETER_NAME), IIF(RDB$FIELD_SOURCE STARTING WITH 'RDB$', 'own', "
                "TRIM(RDB$FIELD_SOURCE)) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P' ORDER BY 1"),
        "A|own\nR|own\n");

    // The bodies the procedure and trigger phases give back compile.
    for (dbc::TPrcData* p : comparer.MasterObjs()->Procedures) {
        ASSERT_TRUE(p->NeedsBody) << p->Name;
        db.Conn->Exec(p->GetAlterSQL());
    }
    dbc::TTrgData* tr = comparer.MasterObjs()->FindTrigger("TR");
    ASSERT_TRUE(tr->NeedsBody);
    db.Conn->Exec(tr->GetAlterSQL());
    EXPECT_EQ(db.Scalar("SELECT R FROM P('abc')"), "abc");
    db.Conn->Exec("INSERT INTO T VALUES (3, 'tres')");
    EXPECT_EQ(db.Rows("SELECT TRIM(RDB$PARAMETER_NAME), TRIM(RDB$FIELD_SOURCE) FROM RDB$PROCEDURE_PARAMETERS "
                      "WHERE RDB$PROCEDURE_NAME = 'P' ORDER BY 1"),
              "A|DNOME\nR|DNOME\n");
    comparer.SetSQLExec(nullptr);

    // Nothing of the tables and domains is left to change.
    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, "SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(10);\n" + table + body))
        << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

}  // namespace
