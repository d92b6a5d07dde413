// Firebird 3 functions: a database DDL, a script DDL, and the exact
// statements the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

#define TERM "SET TERM ^;\n"
#define F_OLD "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A + 1; END^\n"
#define F_BODY "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A + 2; END^\n"
#define F_BIG "CREATE FUNCTION F (A INTEGER) RETURNS BIGINT AS BEGIN RETURN A + 2; END^\n"
#define V_USES "CREATE VIEW V (X) AS SELECT F(1) FROM RDB$DATABASE;\n"
#define P_USES(tail) "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = F(1)" tail "; SUSPEND; END^\n"
#define MUTUAL(even)                                                                      \
    "CREATE FUNCTION FA (N INTEGER) RETURNS INTEGER AS BEGIN RETURN NULL; END^\n"         \
    "CREATE FUNCTION FB (N INTEGER) RETURNS INTEGER AS BEGIN RETURN NULL; END^\n"         \
    "ALTER FUNCTION FA (N INTEGER) RETURNS INTEGER AS BEGIN IF (N = 0) THEN RETURN " even \
    "; RETURN FB(N - 1); "                                                                \
    "END^\n"                                                                              \
    "ALTER FUNCTION FB (N INTEGER) RETURNS INTEGER AS BEGIN IF (N = 0) THEN RETURN 0; RETURN FA(N - 1); END^\n"

// Texts of the generated statements.
#define HEAD_F "FUNCTION F(A INTEGER)\r\nRETURNS INTEGER\r\nAS\r\n"
#define HEAD_FBIG "FUNCTION F(A INTEGER)\r\nRETURNS BIGINT\r\nAS\r\n"
#define STUB(type) "BEGIN\r\n  RETURN CAST(NULL AS " type ");\r\nEND"
#define HEAD_P "PROCEDURE P RETURNS(R INTEGER)\r\n AS\r\n"
#define HEAD_FA "FUNCTION FA(N INTEGER)\r\nRETURNS INTEGER\r\nAS\r\n"
#define HEAD_FB "FUNCTION FB(N INTEGER)\r\nRETURNS INTEGER\r\nAS\r\n"

const Case kCases[] = {
    // A new function: a stub before everything that may call it, the body late.
    {"NewFunction",
     st_FireBird_3x,
     "",
     TERM F_OLD,
     {"/* Create Function... */", "CREATE " HEAD_F STUB("INTEGER"), "--", "/* Alter Function... */",
      "ALTER " HEAD_F "BEGIN RETURN A + 1; END", "--"}},
    {"NewFunctionWithDescriptionsDefaultsNotNull",
     st_FireBird_3x,
     "",
     TERM "CREATE FUNCTION F (A INTEGER, B VARCHAR(5) = 'x') RETURNS VARCHAR(9) NOT NULL DETERMINISTIC AS "
          "BEGIN RETURN A || B; END^\nCOMMENT ON FUNCTION F IS 'f'^\nCOMMENT ON PARAMETER F.B IS 'b'^\n",
     {"/* Create Function... */",
      "CREATE FUNCTION F(A INTEGER,\r\nB VARCHAR(5) = 'x')\r\nRETURNS VARCHAR(9) NOT NULL\r\nAS\r\n" STUB("VARCHAR(9)"),
      "COMMENT ON EXTERNAL FUNCTION F IS\r\n'f'", "COMMENT ON PARAMETER F.B IS\r\n'b'", "--", "/* Alter Function... */",
      "ALTER FUNCTION F(A INTEGER,\r\nB VARCHAR(5) = 'x')\r\nRETURNS VARCHAR(9) NOT NULL DETERMINISTIC\r\nAS\r\n"
      "BEGIN RETURN A || B; END",
      "--"}},
    // A new function and a new view calling it: the stub comes before the view.
    {"NewFunctionCalledByNewView",
     st_FireBird_3x,
     "",
     TERM F_OLD "SET TERM ;^\n" V_USES,
     {"/* Create Function... */", "CREATE " HEAD_F STUB("INTEGER"), "--", "/* Create Views... */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nX)\r\n AS \r\nSELECT F(1) FROM RDB$DATABASE",
      "--", "/* Alter Function... */", "ALTER " HEAD_F "BEGIN RETURN A + 1; END", "--"}},
    // The body alone changes: altered in place, its callers untouched.
    {"BodyChangedUnderCallers",
     st_FireBird_3x,
     TERM F_OLD P_USES("") "SET TERM ;^\n" V_USES,
     TERM F_BODY P_USES("") "SET TERM ;^\n" V_USES,
     {"/* Alter Function... */", "CREATE OR ALTER " HEAD_F "BEGIN RETURN A + 2; END", "--"}},
    // A new return type: the view is dropped and the procedure emptied first,
    // the function takes the new signature with a stub body, the view comes
    // back, then the bodies.
    {"ReturnTypeChangedUnderCallers",
     st_FireBird_3x,
     TERM F_OLD P_USES("") "SET TERM ;^\n" V_USES,
     TERM F_BIG P_USES("") "SET TERM ;^\n" V_USES,
     {"/* Create Function... */", "/* Empty P for F (signature change) */", "ALTER " HEAD_P " BEGIN SUSPEND; END",
      "/* Drop view V for function: F */", "DROP VIEW V", "/* Alter function F with new signature */",
      "ALTER " HEAD_FBIG STUB("BIGINT"), "--", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nX)\r\n AS \r\nSELECT F(1) FROM RDB$DATABASE", "/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER " HEAD_P "BEGIN R = F(1); SUSPEND; END", "/* Alter Function... */",
      "ALTER " HEAD_FBIG "BEGIN RETURN A + 2; END", "--"}},
    // A dropped function: the procedure that called it is emptied before the
    // drop and gets its new body later.
    {"DroppedWithItsCallerChanged",
     st_FireBird_3x,
     TERM F_OLD P_USES(""),
     TERM "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END^\n",
     {"/* Drop UDF */", "ALTER " HEAD_P " BEGIN SUSPEND; END", "DROP FUNCTION F", "--", "/* Alter Procedure... */",
      "/* Alter (P) */", "ALTER " HEAD_P "BEGIN R = 1; SUSPEND; END"}},
    // Functions calling each other: both stubs first, then both bodies.
    {"MutualRecursionCreated",
     st_FireBird_3x,
     "",
     TERM MUTUAL("1"),
     {"/* Create Function... */", "CREATE " HEAD_FA STUB("INTEGER"), "CREATE " HEAD_FB STUB("INTEGER"), "--",
      "/* Alter Function... */", "ALTER " HEAD_FA "BEGIN IF (N = 0) THEN RETURN 1; RETURN FB(N - 1); END",
      "ALTER " HEAD_FB "BEGIN IF (N = 0) THEN RETURN 0; RETURN FA(N - 1); END", "--"}},
    {"MutualRecursionBodyChanged",
     st_FireBird_3x,
     TERM MUTUAL("1"),
     TERM MUTUAL("2"),
     {"/* Alter Function... */", "CREATE OR ALTER " HEAD_FA "BEGIN IF (N = 0) THEN RETURN 2; RETURN FB(N - 1); END",
      "--"}},
    // External engine routines: written in full, changed in place.
    {"NewEngineFunction",
     st_FireBird_3x,
     "",
     "CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'lib!x' ENGINE UDR;\n",
     {"/* Create Function... */", "CREATE FUNCTION X(A INTEGER)\r\nRETURNS INTEGER\r\nEXTERNAL NAME 'lib!x' ENGINE UDR",
      "--"}},
    {"EngineEntryChanged",
     st_FireBird_3x,
     "CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'lib!x' ENGINE UDR;\n",
     "CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'lib!x2' ENGINE UDR;\n",
     {"/* Alter Function... */",
      "CREATE OR ALTER FUNCTION X(A INTEGER)\r\nRETURNS INTEGER\r\nEXTERNAL NAME 'lib!x2' ENGINE UDR", "--"}},
    {"EngineSignatureChanged",
     st_FireBird_3x,
     "CREATE FUNCTION X (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'lib!x' ENGINE UDR;\n",
     "CREATE FUNCTION X (A BIGINT) RETURNS INTEGER EXTERNAL NAME 'lib!x' ENGINE UDR;\n",
     {"/* Create Function... */", "/* Alter function X with new signature */",
      "ALTER FUNCTION X(A BIGINT)\r\nRETURNS INTEGER\r\nEXTERNAL NAME 'lib!x' ENGINE UDR", "--"}},
    // A legacy declaration gives way to a PSQL function of the same name.
    {"LegacyBecomesPsql",
     st_FireBird_3x,
     "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\n",
     TERM F_OLD,
     {"/* Create Function... */", "DROP EXTERNAL FUNCTION F", "CREATE " HEAD_F STUB("INTEGER"), "--",
      "/* Alter Function... */", "ALTER " HEAD_F "BEGIN RETURN A + 1; END", "--"}},
    {"PsqlBecomesLegacy",
     st_FireBird_3x,
     TERM F_OLD,
     "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\n",
     {"/* Alter UDF(Drop/Declare) */", "DROP FUNCTION F",
      "DECLARE EXTERNAL FUNCTION F\r\nINTEGER\r\nRETURNS INTEGER BY VALUE\r\nENTRY_POINT 'f' MODULE_NAME 'm'", "--"}},
    {"EqualFunctions", st_FireBird_3x, TERM F_OLD MUTUAL("1"), TERM F_OLD MUTUAL("1"), {}},
};

class StoredFunctions : public ::testing::TestWithParam<Case> {};

TEST_P(StoredFunctions, Statements) { cmptest::ExpectKindCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Compare, StoredFunctions, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

}  // namespace
