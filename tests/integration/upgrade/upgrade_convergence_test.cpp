// vantiro-update upgrade on the real server: every table and column change the
// comparer handles, with the views and triggers over them, each from a
// database with rows, converges (a new diff finds nothing, the system tables
// match a database made from the script, the kept data is unchanged or cast);
// a narrowing whose data does not fit leaves the column, its data and its
// dependants as they were.
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

// One upgrade to run: the database it starts from, the script it must end at, and a name for both
// the test and its database. The members are plain pointers to string literals, which live for the
// whole program, so copying a case is cheap and nothing has to be freed.
struct TCase {
    // Used twice: as the last part of the gtest test name and, after "upg_", as the name handed to
    // CheckUpgrade. It must therefore be unique in kCases and hold only letters, digits and
    // underscores, the characters gtest accepts in a parameter name.
    const char* Name;
    // Holds the only rows of the case, so data that should survive or be cast has to be inserted
    // here. NULLs are worth keeping beside real values, since a cast or copy has to carry both:
    // conversion_text_to_number takes '42' to 42 and NULL to NULL in V, while W goes the other
    // way, from 3 to '3'. Tables come before triggers that could refuse or alter them, and bodies
    // with inner semicolons need SET TERM around them.
    const char* Older;  // schema and rows
    // Schema only, with no rows of its own. It must also run from top to bottom on an empty
    // database, so its order counts. In "procedures", PAR and IMPAR call each other: PAR is first
    // created with a stub body, IMPAR can then select from it, and ALTER PROCEDURE gives PAR its
    // real body. In "stored_functions_created_and_changed", FT precedes FN, which calls it, and FN
    // precedes table A, whose computed column C calls FN.
    const char* Newer;  // the script upgraded to
};

// Each entry must succeed, so its data has to fit the new types: 1000.25 just suits NUMERIC(6,2),
// and 'sem nome', at 8 characters, is still a valid default for VARCHAR(10). Some entries depend
// on side effects being held back. If copying N fired A_BU in
// table_with_triggers_whose_columns_change, 'um' would come back as 'UM'. In
// database_and_ddl_triggers, the old NO_DDL raises on DROP TABLE while VELHA has to go, and the
// new one raises on CREATE or ALTER TABLE while NOVA and A.M have to arrive.
const TCase kCases[] = {
    {"new_table_and_column",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'um');\n"
     "INSERT INTO A VALUES (2, NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER DEFAULT 5, D DATE);\n"
     "CREATE TABLE B (X INTEGER NOT NULL, Y VARCHAR(3));\n"},
    {"dropped_table_and_column",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), VELHA INTEGER);\nCREATE TABLE B (X INTEGER);\n"
     "INSERT INTO A VALUES (1, 'um', 9);\nINSERT INTO B VALUES (4);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n"},
    {"reordered_columns",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), C CHAR(2), V NUMERIC(9,2));\n"
     "INSERT INTO A VALUES (1, 'um', 'PE', 10.5);\nINSERT INTO A VALUES (2, 'dois', NULL, -3);\n",
     "CREATE TABLE A (V NUMERIC(9,2), C CHAR(2), ID INTEGER NOT NULL, N VARCHAR(10));\n"},
    {"widened_types",
     "CREATE TABLE A (ID SMALLINT NOT NULL, N VARCHAR(10), C CHAR(3), V NUMERIC(5,2), I INTEGER);\n"
     "INSERT INTO A VALUES (1, 'um', 'abc', 123.45, 2000000000);\nINSERT INTO A VALUES (2, NULL, NULL, NULL, NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), C CHAR(10), V NUMERIC(12,2), I BIGINT);\n"},
    {"narrowing_that_fits",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), I BIGINT, K INTEGER);\n"
     "INSERT INTO A VALUES (1, 'curto', 100, 7);\nINSERT INTO A VALUES (2, NULL, -5, NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), I INTEGER, K SMALLINT);\n"},
    {"numeric_narrowing_that_fits",
     "CREATE TABLE A (ID INTEGER NOT NULL, P NUMERIC(9,3), Q NUMERIC(12,2));\n"
     "INSERT INTO A VALUES (1, 12.5, 1000.25);\nINSERT INTO A VALUES (2, NULL, -3.1);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, P NUMERIC(6,2), Q NUMERIC(6,2));\n"},
    {"conversion_text_to_number",
     "CREATE TABLE A (ID INTEGER NOT NULL, V VARCHAR(10), W INTEGER);\n"
     "INSERT INTO A VALUES (1, '42', 3);\nINSERT INTO A VALUES (2, NULL, 4);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER, W VARCHAR(12));\n"},
    {"not_null_column_through_a_copy",
     "CREATE TABLE A (ID INTEGER NOT NULL, V VARCHAR(10) NOT NULL, F FLOAT DEFAULT 0 NOT NULL);\n"
     "INSERT INTO A VALUES (1, '42', 2.5);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER NOT NULL, F NUMERIC(18,2) DEFAULT 0 NOT NULL);\n"},
    {"defaults",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) DEFAULT 'x', M INTEGER);\nINSERT INTO A VALUES (1, 'um', "
     "2);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER DEFAULT 0);\n"},
    {"not_null",
     "CREATE TABLE A (ID INTEGER, N VARCHAR(10) NOT NULL, M INTEGER);\nINSERT INTO A VALUES (1, 'um', 2);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER NOT NULL);\n"},
    {"new_not_null_column_with_default", "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, S CHAR(1) DEFAULT 'A' NOT NULL);\n"},
    {"domain_moves",
     "CREATE DOMAIN DNOME AS VARCHAR(30);\nCREATE DOMAIN DVALOR AS NUMERIC(12,2);\n"
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(30), V DVALOR, W NUMERIC(12,2));\n"
     "INSERT INTO A VALUES (1, 'um', 1.25, 2.5);\n",
     "CREATE DOMAIN DNOME AS VARCHAR(30);\nCREATE DOMAIN DVALOR AS NUMERIC(12,2);\n"
     "CREATE TABLE A (ID INTEGER NOT NULL, N DNOME, V NUMERIC(12,2), W DVALOR);\n"},
    {"procedures",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\nINSERT INTO A VALUES (1, 10);\nINSERT INTO A VALUES (2, 32);\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE TOTAL (F INTEGER) RETURNS (S INTEGER) AS\nBEGIN SELECT SUM(V) * :F FROM A INTO :S; SUSPEND; "
     "END^\n"
     "CREATE PROCEDURE DOBRO RETURNS (S INTEGER) AS\nBEGIN SELECT S FROM TOTAL(2) INTO :S; SUSPEND; END^\n"
     "CREATE PROCEDURE VELHA AS\nDECLARE N INTEGER;\nBEGIN SELECT COUNT(*) FROM A INTO :N; END^\n"
     "CREATE PROCEDURE CORPO RETURNS (N INTEGER) AS\nBEGIN N = 1; SUSPEND; END^\n"
     "SET TERM ; ^\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE TOTAL (F INTEGER, G INTEGER) RETURNS (S BIGINT) AS\n"
     "BEGIN SELECT SUM(V) * :F + :G FROM A INTO :S; SUSPEND; END^\n"
     "CREATE PROCEDURE DOBRO RETURNS (S BIGINT) AS\nBEGIN SELECT S FROM TOTAL(2, 1) INTO :S; SUSPEND; END^\n"
     "CREATE PROCEDURE CORPO RETURNS (N INTEGER) AS\nBEGIN SELECT COUNT(*) FROM A INTO :N; SUSPEND; END^\n"
     "CREATE PROCEDURE PAR (N INTEGER) RETURNS (R INTEGER) AS\nBEGIN SUSPEND; END^\n"
     "CREATE PROCEDURE IMPAR (N INTEGER) RETURNS (R INTEGER) AS\n"
     "BEGIN IF (N = 0) THEN R = 0; ELSE SELECT R FROM PAR(:N - 1) INTO :R; SUSPEND; END^\n"
     "ALTER PROCEDURE PAR (N INTEGER) RETURNS (R INTEGER) AS\n"
     "BEGIN IF (N = 0) THEN R = 1; ELSE SELECT R FROM IMPAR(:N - 1) INTO :R; SUSPEND; END^\n"
     "SET TERM ; ^\n"
     "COMMENT ON PROCEDURE TOTAL IS 'soma de A';\nCOMMENT ON PARAMETER TOTAL.G IS 'acrescimo';\n"},
    {"domains",
     "CREATE DOMAIN DNOME AS VARCHAR(40) DEFAULT 'sem nome';\nCREATE DOMAIN DCOD AS INTEGER CHECK (VALUE > 0);\n"
     "CREATE DOMAIN DTXT AS VARCHAR(5) DEFAULT 'a';\nCREATE DOMAIN DVELHO AS SMALLINT;\n"
     "COMMENT ON DOMAIN DTXT IS 'texto';\n"
     "CREATE TABLE A (ID DCOD NOT NULL, N DNOME NOT NULL, T DTXT, M INTEGER, C COMPUTED BY (T || '!'), "
     "CONSTRAINT PK_A PRIMARY KEY (ID));\n"
     "CREATE TABLE B (X INTEGER, N DNOME);\nCREATE INDEX A_N ON A (N);\n"
     "INSERT INTO A VALUES (1, 'um', 'x', 1);\nINSERT INTO A VALUES (2, 'dois', NULL, NULL);\n"
     "INSERT INTO B VALUES (1, NULL);\nINSERT INTO B VALUES (2, 'tres');\n",
     "CREATE DOMAIN DNOME AS VARCHAR(10) DEFAULT 'sem nome';\nCREATE DOMAIN DCOD AS BIGINT CHECK (VALUE >= 0);\n"
     "CREATE DOMAIN DTXT AS VARCHAR(20);\nCREATE DOMAIN DNOVO AS DATE NOT NULL;\n"
     "COMMENT ON DOMAIN DTXT IS 'outro texto';\n"
     "CREATE TABLE A (ID DCOD NOT NULL, N DNOME NOT NULL, T DTXT, M INTEGER, C COMPUTED BY (T || '!'), "
     "CONSTRAINT PK_A PRIMARY KEY (ID));\n"
     "CREATE TABLE B (X INTEGER, N DNOME);\nCREATE INDEX A_N ON A (N);\n"},
    {"descriptions",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nCOMMENT ON COLUMN A.N IS 'velho';\n"
     "INSERT INTO A VALUES (1, 'um');\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nCOMMENT ON TABLE A IS 'Tabela A';\n"
     "COMMENT ON COLUMN A.ID IS 'Chave';\nCOMMENT ON COLUMN A.N IS 'novo';\n"},
    {"views_over_changed_columns",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), I BIGINT, VELHA INTEGER);\n"
     "INSERT INTO A VALUES (1, 'um', 5, 9);\nINSERT INTO A VALUES (2, NULL, -3, NULL);\n"
     "CREATE VIEW V_N (ID, N) AS SELECT ID, N FROM A;\nCREATE VIEW V_I (ID, I) AS SELECT ID, I FROM A WHERE I > 0;\n"
     "CREATE VIEW V_TOP (ID) AS SELECT ID FROM V_I;\nCREATE VIEW V_GONE (VELHA) AS SELECT VELHA FROM A;\n"
     "COMMENT ON VIEW V_TOP IS 'de cima';\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), I INTEGER);\n"
     "CREATE VIEW V_N (ID, N) AS SELECT ID, N FROM A;\nCREATE VIEW V_I (ID, I) AS SELECT ID, I FROM A WHERE I > 0;\n"
     "CREATE VIEW V_TOP (ID) AS SELECT ID FROM V_I;\nCREATE VIEW V_GONE (N) AS SELECT N FROM A;\n"
     "COMMENT ON VIEW V_TOP IS 'de cima';\n"},
    {"views_changed_created_dropped",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'um');\n"
     "CREATE VIEW V1 (ID, N) AS SELECT ID, N FROM A;\nCREATE VIEW V2 (ID) AS SELECT ID FROM V1;\n"
     "CREATE VIEW V_OLD (ID) AS SELECT ID FROM A;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n"
     "CREATE VIEW V1 (ID, N) AS SELECT ID, N FROM A WHERE ID > 0 WITH CHECK OPTION;\n"
     "CREATE VIEW V2 (ID) AS SELECT ID FROM V1;\nCREATE VIEW V_NEW (N) AS SELECT N FROM A;\n"
     "COMMENT ON VIEW V_NEW IS 'nova';\n"},
    {"triggers_changed_inactivated_dropped_new",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER);\nCREATE TABLE L (X INTEGER);\n"
     "INSERT INTO A VALUES (1, 'um', 2);\nSET TERM ^ ;\n"
     "CREATE TRIGGER A_BI FOR A ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.M = 1; END^\n"
     "CREATE TRIGGER A_BU FOR A ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.M = NEW.M + 1; END^\n"
     "CREATE TRIGGER A_AD FOR A ACTIVE AFTER DELETE POSITION 0 AS BEGIN INSERT INTO L VALUES (OLD.ID); END^\n"
     "SET TERM ; ^\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER);\nCREATE TABLE L (X INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER A_BI FOR A ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.M = 10; END^\n"
     "CREATE TRIGGER A_BU FOR A INACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.M = NEW.M + 1; END^\n"
     "CREATE TRIGGER A_AIU FOR A ACTIVE AFTER INSERT OR UPDATE POSITION 2 AS BEGIN INSERT INTO L VALUES (NEW.ID); "
     "END^\n"
     "SET TERM ; ^\nCOMMENT ON TRIGGER A_AIU IS 'registra';\n"},
    {"table_with_triggers_whose_columns_change",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(20), M INTEGER, VELHA INTEGER);\nCREATE TABLE L (X INTEGER);\n"
     "INSERT INTO A VALUES (1, 'um', 2, 3);\nINSERT INTO A VALUES (2, NULL, NULL, NULL);\nSET TERM ^ ;\n"
     "CREATE TRIGGER A_BU FOR A ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = UPPER(NEW.N); END^\n"
     "CREATE TRIGGER A_AI FOR A ACTIVE AFTER INSERT POSITION 0 AS BEGIN INSERT INTO L VALUES (NEW.M + NEW.VELHA); "
     "END^\n"
     "SET TERM ; ^\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M BIGINT);\nCREATE TABLE L (X INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER A_BU FOR A ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = UPPER(NEW.N); END^\n"
     "CREATE TRIGGER A_AI FOR A ACTIVE AFTER INSERT POSITION 0 AS BEGIN INSERT INTO L VALUES (NEW.M); END^\n"
     "SET TERM ; ^\n"},
    {"boolean_and_identity_columns",
     "CREATE DOMAIN D_FLAG AS BOOLEAN DEFAULT FALSE;\n"
     "CREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10) NOT NULL, N VARCHAR(10),"
     " F BOOLEAN DEFAULT TRUE, G D_FLAG, K INTEGER GENERATED BY DEFAULT AS IDENTITY, CONSTRAINT PK_A PRIMARY KEY "
     "(ID));\n"
     "INSERT INTO A (N, F, G) VALUES ('um', FALSE, TRUE);\nINSERT INTO A (N) VALUES ('dois');\n"
     "INSERT INTO A (N, F) VALUES ('tres', NULL);\n",
     "CREATE DOMAIN D_FLAG AS BOOLEAN DEFAULT TRUE CHECK (VALUE IS NOT UNKNOWN);\n"
     "CREATE TABLE A (ID BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 10) NOT NULL, N VARCHAR(20),"
     " F BOOLEAN DEFAULT FALSE, G D_FLAG, K INTEGER NOT NULL, B BOOLEAN DEFAULT TRUE NOT NULL,"
     " CONSTRAINT PK_A PRIMARY KEY (ID));\n"
     "CREATE TABLE NOVA (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 3) PRIMARY KEY, ATIVO BOOLEAN);\n"},
    {"package_header_and_body_changed",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\nINSERT INTO A VALUES (1, 10);\nINSERT INTO A VALUES (2, 32);\n"
     "SET TERM ^ ;\n"
     "CREATE PACKAGE CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; END^\n"
     "CREATE PACKAGE BODY CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS DECLARE S BIGINT; BEGIN SELECT SUM(V) "
     "FROM A INTO :S; RETURN S; END END^\n"
     "CREATE PACKAGE VELHO AS BEGIN PROCEDURE NADA; END^\n"
     "CREATE PROCEDURE RESUMO RETURNS (S BIGINT) AS BEGIN S = CONTAS.TOTAL(); SUSPEND; END^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW VA (S) AS SELECT CONTAS.TOTAL() FROM RDB$DATABASE;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\n"
     "SET TERM ^ ;\n"
     "CREATE PACKAGE CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; FUNCTION MAIOR RETURNS INTEGER; END^\n"
     "CREATE PACKAGE BODY CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS DECLARE S BIGINT; BEGIN SELECT SUM(V) "
     "* 2 FROM A INTO :S; RETURN S; END FUNCTION MAIOR RETURNS INTEGER AS DECLARE M INTEGER; BEGIN SELECT MAX(V) "
     "FROM A INTO :M; RETURN M; END END^\n"
     "CREATE PACKAGE NOVO AS BEGIN PROCEDURE TUDO RETURNS (S BIGINT, M INTEGER); END^\n"
     "CREATE PACKAGE BODY NOVO AS BEGIN PROCEDURE TUDO RETURNS (S BIGINT, M INTEGER) AS BEGIN S = CONTAS.TOTAL(); "
     "M = CONTAS.MAIOR(); SUSPEND; END END^\n"
     "CREATE PROCEDURE RESUMO RETURNS (S BIGINT) AS BEGIN S = CONTAS.TOTAL() + CONTAS.MAIOR(); SUSPEND; END^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW VA (S) AS SELECT CONTAS.TOTAL() FROM RDB$DATABASE;\n"
     "CREATE VIEW VB (S, M) AS SELECT S, M FROM NOVO.TUDO;\n"
     "COMMENT ON PACKAGE NOVO IS 'Novo pacote';\n"},
    {"package_body_changed_in_place",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\nINSERT INTO A VALUES (1, 10);\n"
     "SET TERM ^ ;\n"
     "CREATE PACKAGE CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; END^\n"
     "CREATE PACKAGE BODY CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS BEGIN RETURN 1; END END^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW VA (S) AS SELECT CONTAS.TOTAL() FROM RDB$DATABASE;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);\n"
     "SET TERM ^ ;\n"
     "CREATE PACKAGE CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT; END^\n"
     "CREATE PACKAGE BODY CONTAS AS BEGIN FUNCTION TOTAL RETURNS BIGINT AS BEGIN RETURN 2; END END^\n"
     "SET TERM ; ^\n"
     "CREATE VIEW VA (S) AS SELECT CONTAS.TOTAL() FROM RDB$DATABASE;\n"},
    {"database_and_ddl_triggers",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nCREATE TABLE L (X INTEGER);\nCREATE TABLE VELHA (X "
     "INTEGER);\n"
     "CREATE EXCEPTION E_NO 'recusado';\nINSERT INTO A VALUES (1, 'um');\nSET TERM ^ ;\n"
     "CREATE TRIGGER ON_CONN ACTIVE ON CONNECT AS BEGIN INSERT INTO L VALUES (1); END^\n"
     "CREATE TRIGGER ON_COMMIT ON TRANSACTION COMMIT AS BEGIN END^\n"
     "CREATE TRIGGER NO_DDL BEFORE DROP TABLE AS BEGIN EXCEPTION E_NO; END^\nSET TERM ; ^\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M INTEGER);\nCREATE TABLE L (X INTEGER);\n"
     "CREATE TABLE NOVA (X INTEGER);\nCREATE EXCEPTION E_NO 'recusado';\nSET TERM ^ ;\n"
     "CREATE TRIGGER ON_CONN ACTIVE ON DISCONNECT AS BEGIN INSERT INTO L VALUES (2); END^\n"
     "CREATE TRIGGER NO_DDL BEFORE CREATE TABLE OR ALTER TABLE AS BEGIN EXCEPTION E_NO; END^\nSET TERM ; ^\n"
     "COMMENT ON TRIGGER NO_DDL IS 'sem DDL';\n"},
    {"roles_and_grants",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'um');\n"
     "CREATE VIEW VA AS SELECT ID FROM A;\nSET TERM ^;\nCREATE PROCEDURE PA AS BEGIN EXIT; END^\nSET TERM ;^\n"
     "CREATE ROLE R_OLD;\nCREATE ROLE R_KEEP;\nGRANT R_OLD TO U1;\nGRANT R_KEEP TO U2;\n"
     "GRANT SELECT ON A TO U1;\nGRANT ALL ON A TO U2 WITH GRANT OPTION;\nGRANT UPDATE (N) ON A TO R_KEEP;\n"
     "GRANT SELECT ON A TO PROCEDURE PA;\nGRANT EXECUTE ON PROCEDURE PA TO U3 WITH GRANT OPTION;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n"
     "CREATE VIEW VA AS SELECT ID FROM A;\nSET TERM ^;\nCREATE PROCEDURE PA AS BEGIN EXIT; END^\nSET TERM ;^\n"
     "CREATE ROLE R_KEEP;\nCREATE ROLE R_NEW;\nCOMMENT ON ROLE R_NEW IS 'Nova';\n"
     "GRANT R_NEW TO U1 WITH ADMIN OPTION;\nGRANT R_KEEP TO U2;\nGRANT INSERT, SELECT ON A TO U1;\n"
     "GRANT SELECT ON A TO U2;\nGRANT UPDATE (ID, N) ON A TO R_KEEP;\nGRANT SELECT ON VA TO R_NEW;\n"
     "GRANT SELECT ON A TO VIEW VA;\nGRANT EXECUTE ON PROCEDURE PA TO U3;\n"},
    {"stored_functions_created_and_changed",
     "CREATE TABLE A (ID INTEGER NOT NULL, M INTEGER);\nINSERT INTO A VALUES (1, 2);\nINSERT INTO A VALUES (2, 5);\n"
     "SET TERM ^ ;\nCREATE FUNCTION FT (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END^\n"
     "CREATE FUNCTION FOLD (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END^\nSET TERM ; ^\n"
     "CREATE VIEW VA (ID, T) AS SELECT ID, FT(M) FROM A;\n",
     "SET TERM ^ ;\nCREATE FUNCTION FT (X INTEGER) RETURNS VARCHAR(20) AS BEGIN RETURN 'x' || (X * 3); END^\n"
     "CREATE FUNCTION FN (X INTEGER) RETURNS BIGINT AS BEGIN RETURN X + CHAR_LENGTH(FT(X)); END^\nSET TERM ; ^\n"
     "CREATE TABLE A (ID INTEGER NOT NULL, M INTEGER, C COMPUTED BY (FN(M)));\n"
     "CREATE VIEW VA (ID, T) AS SELECT ID, FT(M) FROM A;\n"},
    {"fb3_privileges",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nINSERT INTO A VALUES (1, 'um');\n"
     "CREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\nSET TERM ^;\nCREATE PROCEDURE PA AS BEGIN EXIT; END^\nSET TERM ;^\n"
     "CREATE ROLE R;\nDECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
     "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
     "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT USAGE ON EXCEPTION E TO U2 WITH GRANT OPTION;\n"
     "GRANT USAGE ON SEQUENCE G TO PROCEDURE PA;\nGRANT CREATE TABLE TO U1;\nGRANT ALTER ANY VIEW TO R;\n"
     "GRANT EXECUTE ON FUNCTION STRLEN TO U2;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n"
     "CREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\nSET TERM ^;\nCREATE PROCEDURE PA AS BEGIN EXIT; END^\nSET TERM ;^\n"
     "CREATE ROLE R;\nDECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
     "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
     "GRANT USAGE ON SEQUENCE G TO U1 WITH GRANT OPTION;\nGRANT USAGE ON EXCEPTION E TO U2;\n"
     "GRANT USAGE ON EXCEPTION E TO PROCEDURE PA;\nGRANT CREATE TABLE TO U1;\nGRANT DROP ANY VIEW TO R;\n"
     "GRANT ALTER DATABASE TO U3;\nGRANT SELECT ON A TO FUNCTION STRLEN;\n"},
};

// Empty on purpose: the fixture only ties TCase to TEST_P. gtest builds a new fixture object for
// each case and the body makes its own TFbEnv, so no state passes from one case to the next and
// the cases can run alone or in any order.
class UpgradeConverges : public ::testing::TestWithParam<TCase> {};

// Runs once for each entry of kCases. The body asserts nothing itself and drops the result of
// CheckUpgrade, so the convergence checks of these cases rest on that call. The tests further down
// keep the result because they also look at the output, the log or the script.
TEST_P(UpgradeConverges, FromADatabaseWithRows) {
    fb_test::TFbEnv env;
    // Comes before the case is read and before CheckUpgrade, so the need for a server is dealt
    // with ahead of any work that uses one. The macro takes env, which therefore has to be
    // declared first; the other tests keep the same order.
    FB_NEED_SERVER(env);
    const TCase& c = GetParam();
    // The dialect line is put in front of both scripts here, so the entries leave it out; the
    // tests below that write their scripts in place carry it themselves. Dialect 3 matters to the
    // cases: it makes DATE a date without a time and lets double quotes delimit identifiers. The
    // "upg_" prefix is shared with those tests, so an entry named "nofit", "dmn_nofit", "check",
    // "check_keys", "check_identity" or "check_ok" would reuse one of their names.
    convergence::CheckUpgrade(std::string("upg_") + c.Name, std::string("SET SQL DIALECT 3;\n") + c.Older,
                              std::string("SET SQL DIALECT 3;\n") + c.Newer);
}

// ValuesIn copies the entries, and the lambda replaces gtest's default index suffix with the case
// name, so a case can be picked by filter:
// TableAndColumnChanges/UpgradeConverges.FromADatabaseWithRows/defaults. Inserting an entry in the
// middle of the table then leaves the other test names as they were.
INSTANTIATE_TEST_SUITE_P(TableAndColumnChanges, UpgradeConverges, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Data that does not fit the narrower type: the copy fails, its group is
// undone, the run fails, and the column (with its view), the data and the
// rest of the schema are as before.
TEST(UpgradeRefused, NarrowingWhoseDataDoesNotFitChangesNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // The first name has 29 characters and cannot go into VARCHAR(10); 'curto' has 5 and could.
    // Having both means a copy that kept the rows that fit would show up as changed data. The last
    // argument, false, tells CheckUpgrade that this upgrade is not meant to converge; the cases in
    // kCases leave it out.
    const auto u = convergence::CheckUpgrade(
        "upg_nofit",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40));\n"
        "INSERT INTO A VALUES (1, 'um nome longo demais para dez');\nINSERT INTO A VALUES (2, 'curto');\n",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\n", false);
    // Only the fixed start of the message is matched, because what follows depends on the error
    // met. The whole output is streamed into the assertion, so a mismatch shows what the run
    // printed instead.
    EXPECT_NE(u.Run.Out.find("Upgrade failed: "), std::string::npos) << u.Run.Out;
    // The undo is looked for in the log, not in the output: a run that stopped at the error
    // without undoing its group could still print "Upgrade failed: ", so the two checks are not
    // interchangeable.
    EXPECT_NE(u.Log.find("< Undo >: "), std::string::npos) << u.Log;
    // This message goes to the error stream and comes from comparing again after the run. Naming A
    // (N) with "alter" shows that the column exists and still has its old definition: had it been
    // dropped or already narrowed, the difference would be another one or none.
    EXPECT_NE(u.Run.Err.find("still differs after the upgrade: A (N): alter"), std::string::npos) << u.Run.Err;
}

// A domain shrink whose data does not fit: the copy into the new domain fails,
// its group is undone, the run fails, and the columns, their rows and the
// domain are as before.
TEST(UpgradeRefused, DomainShrinkWhoseDataDoesNotFitChangesNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Two tables share the domain, and only one holds data that is too long: A.N has a value of 29
    // characters, while the single value in B.N, 'cabe', has 4. The shrink has to succeed for both
    // or for neither, since a domain has one definition for every column based on it; B.N moved
    // alone would leave the schema between the two scripts.
    const auto u = convergence::CheckUpgrade(
        "upg_dmn_nofit",
        "SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(40);\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, N DNOME, M INTEGER);\nCREATE TABLE B (N DNOME);\n"
        "INSERT INTO A VALUES (1, 'um nome longo demais para dez', 1);\nINSERT INTO A VALUES (2, 'curto', 2);\n"
        "INSERT INTO B VALUES ('cabe');\n",
        "SET SQL DIALECT 3;\nCREATE DOMAIN DNOME AS VARCHAR(10);\n"
        "CREATE TABLE A (ID INTEGER NOT NULL, N DNOME, M INTEGER);\nCREATE TABLE B (N DNOME);\n",
        false);
    // The same pair of checks as for the plain column: the failure is reported in the output and
    // the undo is recorded in the log. Both are needed, as neither text implies the other.
    EXPECT_NE(u.Run.Out.find("Upgrade failed: "), std::string::npos) << u.Run.Out;
    EXPECT_NE(u.Log.find("< Undo >: "), std::string::npos) << u.Log;
    // Firebird's ALTER DOMAIN does not shorten a VARCHAR, so the narrower type is first made as a
    // second domain, IBC$DNOME, next to the DNOME still in use. Looking for it in the script makes
    // sure that the failure came on this route of copying into a new domain and not from an
    // earlier refusal.
    EXPECT_NE(u.Script.find("CREATE DOMAIN IBC$DNOME AS VARCHAR(10)"), std::string::npos) << u.Script;
}

// --check counts the rows first and runs nothing.
TEST(UpgradeCheck, CountsTheRowsThatWouldFailAndRunsNothing) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Every loss is planted with a known count. In A, one name has 29 characters, 5000000000 is
    // above the INTEGER limit of 2147483647, M is NULL twice, 'abc' is no number, and Z has no
    // default for any of the 3 rows. In V, 12345.678 breaks both the range and the scale of
    // NUMERIC(6,2) but is one row, and 1.55 loses a decimal in NUMERIC(9,1) while 12345.6 does
    // not. B has 2 rows to lose and G has 1, because a plain table cannot be altered into a
    // temporary one.
    const auto u = convergence::CheckUpgrade(
        "upg_check",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(40), I BIGINT, M INTEGER, W VARCHAR(10));\n"
        "CREATE TABLE V (P NUMERIC(9,3), Q NUMERIC(9,3));\nINSERT INTO V VALUES (12345.678, 1.55);\n"
        "INSERT INTO V VALUES (1.5, 12345.6);\n"
        "CREATE TABLE B (X INTEGER);\nCREATE TABLE G (X INTEGER);\nINSERT INTO G VALUES (1);\n"
        "INSERT INTO A VALUES (1, 'um nome longo demais para dez', 5000000000, NULL, 'abc');\n"
        "INSERT INTO A VALUES (1, 'curto', 1, NULL, '12');\nINSERT INTO A VALUES (NULL, 'ok', 2, 3, NULL);\n"
        "INSERT INTO B VALUES (1);\nINSERT INTO B VALUES (2);\n",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER, N VARCHAR(10), I INTEGER, M INTEGER NOT NULL, "
        "W INTEGER, Z INTEGER NOT NULL);\nCREATE GLOBAL TEMPORARY TABLE G (X INTEGER) ON COMMIT DELETE ROWS;\n"
        "CREATE TABLE V (P NUMERIC(6,2), Q NUMERIC(9,1));\n",
        false, "--check");
    const std::string& out = u.Run.Out;
    // The range limit is 10 to the power of precision minus scale: 10000 for NUMERIC(6,2) and
    // 100000000 for NUMERIC(9,1). The cast inside the scale test goes to 18 digits, so it finds
    // lost decimals without overflowing on values the range test already catches. For A.W the two
    // counts differ by 0 when every value converts, as both skip NULLs; 'abc' makes the query
    // itself fail, which proves one bad row but gives no total, hence "at least 1 row". The nine
    // lines make up the 9 objects of the refusal.
    for (const char* line : {
             "check: B: 2 rows (rows lost: the table is dropped): SELECT COUNT(*) FROM \"B\"",
             "check: A.N: 1 rows (values that do not fit VARCHAR(10)): SELECT COUNT(*) FROM \"A\" WHERE "
             "CHAR_LENGTH(\"N\") > 10",
             "check: A.I: 1 rows (values that do not fit INTEGER): SELECT COUNT(*) FROM \"A\" WHERE \"I\" NOT "
             "BETWEEN -2147483648 AND 2147483647",
             "check: A.M: 2 rows (NULLs under a new NOT NULL): SELECT COUNT(*) FROM \"A\" WHERE \"M\" IS NULL",
             "check: A.Z: 3 rows (rows of a table that gains a NOT NULL column without a default): SELECT "
             "COUNT(*) FROM \"A\"",
             "check: A.W: at least 1 row (values that do not convert to INTEGER): SELECT COUNT(CAST(\"W\" AS "
             "INTEGER)) - COUNT(\"W\") FROM \"A\"",
             "check: G: 1 rows (rows lost: the table is dropped and created again): SELECT COUNT(*) FROM \"G\"",
             "check: V.P: 1 rows (values that do not fit NUMERIC(6,2)): SELECT COUNT(*) FROM \"V\" WHERE "
             "ABS(\"P\") >= 10000 OR \"P\" <> CAST(\"P\" AS NUMERIC(18,2))",
             "check: V.Q: 1 rows (values that do not fit NUMERIC(9,1)): SELECT COUNT(*) FROM \"V\" WHERE "
             "ABS(\"Q\") >= 100000000 OR \"Q\" <> CAST(\"Q\" AS NUMERIC(18,1))",
             "Upgrade refused: 9 objects have rows that would fail or lose data; nothing run",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The refusal line only says that nothing was run; the log confirms it. The counting queries
    // must therefore not be logged under "< Exec SQL >", or this check would fail on the counts
    // themselves.
    EXPECT_EQ(u.Log.find("< Exec SQL >"), std::string::npos) << u.Log;
}

// New keys and references: duplicates and orphans counted, a column the
// upgrade adds taken as its default in every row (or NULL: never an orphan).
TEST(UpgradeCheck, CountsDuplicatesAndOrphansOfNewKeys) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // ID 1 appears twice in K, while C holds 1 and 2, so the new primary key has duplicates and
    // the new unique key has none. R refers to 1, which P has, and to 9, which it lacks. S gains K
    // with default 0, so its 2 rows would share one key value. R2 gains PID with default 7, absent
    // from P, which makes its one row an orphan. R3 gains Q without a default: it stays NULL, and
    // a NULL reference is not checked by a foreign key.
    const auto u = convergence::CheckUpgrade(
        "upg_check_keys",
        "SET SQL DIALECT 3;\nCREATE TABLE P (ID INTEGER NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID));\n"
        "CREATE TABLE K (ID INTEGER NOT NULL, C INTEGER);\nCREATE TABLE R (PID INTEGER);\n"
        "CREATE TABLE S (ID INTEGER NOT NULL);\nCREATE TABLE R2 (ID INTEGER);\nCREATE TABLE R3 (ID INTEGER);\n"
        "INSERT INTO P VALUES (1);\nINSERT INTO K VALUES (1, 1);\nINSERT INTO K VALUES (1, 2);\n"
        "INSERT INTO R VALUES (1);\nINSERT INTO R VALUES (9);\nINSERT INTO S VALUES (1);\nINSERT INTO S VALUES (2);\n"
        "INSERT INTO R2 VALUES (1);\nINSERT INTO R3 VALUES (1);\n",
        "SET SQL DIALECT 3;\nCREATE TABLE P (ID INTEGER NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID));\n"
        "CREATE TABLE K (ID INTEGER NOT NULL, C INTEGER, CONSTRAINT PK_K PRIMARY KEY (ID), CONSTRAINT UQ_K UNIQUE "
        "(C));\n"
        "CREATE TABLE R (PID INTEGER, CONSTRAINT FK_R FOREIGN KEY (PID) REFERENCES P (ID));\n"
        "CREATE TABLE S (ID INTEGER NOT NULL, K INTEGER DEFAULT 0 NOT NULL, CONSTRAINT PK_S PRIMARY KEY (K));\n"
        "CREATE TABLE R2 (ID INTEGER, PID INTEGER DEFAULT 7, CONSTRAINT FK_R2 FOREIGN KEY (PID) REFERENCES P (ID));\n"
        "CREATE TABLE R3 (ID INTEGER, Q INTEGER, CONSTRAINT FK_R3 FOREIGN KEY (Q) REFERENCES P (ID));\n",
        false, "--check");
    const std::string& out = u.Run.Out;
    // Duplicates are counted as all rows of each repeated value, not as the surplus: ID 1 twice
    // gives 2, and COALESCE turns the NULL of a SUM over no groups into 0. The queries for S and
    // R2 cannot name K or PID as columns, since the database does not have them yet. S therefore
    // compares its row count with 1, because one constant in every row repeats as soon as there
    // are two rows, and R2 puts the literal 7 where the column would stand.
    for (const char* line : {
             "check: K(\"ID\"): 2 rows (duplicates under a new primary key): SELECT COALESCE(SUM(N), 0) FROM "
             "(SELECT COUNT(*) AS N FROM \"K\" WHERE \"ID\" IS NOT NULL GROUP BY \"ID\" HAVING COUNT(*) > 1)",
             "check: R(\"PID\"): 1 rows (orphans under a new foreign key to P): SELECT COUNT(*) FROM \"R\" C WHERE "
             "C.\"PID\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"P\" P WHERE P.\"ID\" = C.\"PID\")",
             "check: S(\"K\"): 2 rows (duplicates under a new primary key): SELECT CASE WHEN COUNT(*) > 1 THEN "
             "COUNT(*) ELSE 0 END FROM \"S\"",
             "check: R2(\"PID\"): 1 rows (orphans under a new foreign key to P): SELECT COUNT(*) FROM \"R2\" C WHERE "
             "7 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"P\" P WHERE P.\"ID\" = 7)",
             "Upgrade refused: 4 objects have rows that would fail or lose data; nothing run",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Guards the queries built for columns that are still to be added. One that named such a
    // column would be rejected by the server, and a count that could not be made must not pass for
    // a count of zero.
    EXPECT_EQ(out.find("count failed"), std::string::npos) << out;
    // The parenthesis belongs to the pattern: key lines start with the table followed by its
    // quoted columns in parentheses, as in R2("PID"), so this matches a report on any key of R3.
    // The total of 4 objects above leaves no room for one either.
    EXPECT_EQ(out.find("R3("), std::string::npos) << out;
    EXPECT_EQ(out.find("UQ_K"), std::string::npos) << out;
}

// Firebird 3 refuses a new identity column while the table has rows, also
// the one that makes an existing column an identity column; an empty table
// takes it.
TEST(UpgradeCheck, CountsTheRowsOfTablesThatGainAnIdentityColumn) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // Three tables for three outcomes. A already has ID and 1 row, and the column is to become an
    // identity column; B has 2 rows and gains the column; E is like A but empty. The START WITH 5
    // on B does not affect the count, since the rows are refused whatever value the sequence
    // begins at.
    const auto u = convergence::CheckUpgrade(
        "upg_check_identity",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));\nCREATE TABLE B (N VARCHAR(10));\n"
        "CREATE TABLE E (N VARCHAR(10), ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1, 'um');\n"
        "INSERT INTO B VALUES ('x');\nINSERT INTO B VALUES ('y');\n",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, N VARCHAR(10));\n"
        "CREATE TABLE B (N VARCHAR(10), ID BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 5));\n"
        "CREATE TABLE E (N VARCHAR(10), ID INTEGER GENERATED BY DEFAULT AS IDENTITY);\n",
        false, "--check");
    const std::string& out = u.Run.Out;
    // Both reasons count the whole table without a WHERE, because the refusal depends on rows
    // being there and not on what they hold. The wording tells the two apart: "becomes" for the
    // existing A.ID, "gains" for the new B.ID. Each gives one object, hence 2 in the refusal.
    for (const char* line : {
             "check: A.ID: 1 rows (rows of a table whose column becomes an identity column): SELECT COUNT(*) FROM "
             "\"A\"",
             "check: B.ID: 2 rows (rows of a table that gains an identity column): SELECT COUNT(*) FROM \"B\"",
             "Upgrade refused: 2 objects have rows that would fail or lose data; nothing run",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The dot keeps the pattern to column lines of E. Its count is 0, and a change with a count of
    // 0 must neither print a line nor add to the number of objects, or an upgrade that can succeed
    // would be refused.
    EXPECT_EQ(out.find("check: E."), std::string::npos) << out;
}

// The counterpart of the refusals: the same kinds of narrowing are planned, but the data suits
// them, so --check must let the upgrade through. It guards against a check that refuses a change
// for its type alone, without regard to the rows.
TEST(UpgradeCheck, PassesWhenEveryChangeCanSucceed) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // 'curto' has 5 characters against a limit of 10, and 5 lies well inside the INTEGER range, so
    // both counts come to 0. The expected result is passed as true here because the option that
    // follows it cannot be given without it.
    const auto u = convergence::CheckUpgrade(
        "upg_check_ok",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), I BIGINT);\n"
        "INSERT INTO A VALUES (1, 'curto', 5);\n",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), I INTEGER);\n", true, "--check");
    // The all-clear is looked for in the log, whereas the lines on failing rows are looked for in
    // the output. Without this check the test would also pass if --check were ignored and the
    // upgrade simply ran.
    EXPECT_NE(u.Log.find("check: no rows would fail or lose data"), std::string::npos) << u.Log;
}

}  // namespace
