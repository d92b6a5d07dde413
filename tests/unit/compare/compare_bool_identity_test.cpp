// BOOLEAN columns, domains and parameters, and identity columns: a database
// DDL, a script DDL, and the exact statements the comparison adds after its
// header under Firebird 3.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_3x;

// Feeds pairs of DDL texts to the comparison and checks the statements it produces, literally and
// in order. Each row gives the state of a database and the script it should match. The first test
// runs its rows under Firebird 3 with type conversion switched on or off per row, then checks the
// body, the errors and the list of changes left out. The second hands its rows, which name their
// own server version, to the helper shared with other comparison tests.
struct Case {
    // Used as the test's name suffix and by PrintTo, so it must be unique and contain only
    // letters, digits or underscores.
    const char* name;
    // Decides whether a change that needs a copy of the data may be made. BOOLEAN to VARCHAR(5)
    // gives the whole copy sequence with true, and only a comment plus a leftOut text with false.
    // It does not make every conversion possible: IntegerToBool has true and still ends in a
    // comment, for want of a CAST.
    bool allowConversion;
    // The state to start from; the expected statements change this one and never the script.
    const char* database;
    // The state to reach. What it lacks is dropped and what it adds is created.
    const char* script;
    // The body in order, with comments and "--" separators as entries of their own. Positions
    // follow from the columns present during a copy: in IdentityAdded the table is A, ID, so the
    // new ID goes to 2 and the old one to 3; in IdentityRemoved it is ID, A, so the new ID goes to
    // 1 and the old one to 3, behind A.
    std::vector<std::string> expected;
    // The default lets a row omit it. Only the two rows whose change fails for lack of
    // allowConversion set it; a change refused because no CAST exists is told in the body alone.
    std::string leftOut = {};  // what is reported as left out for want of the conversion
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Procedure bodies contain semicolons, so the rows with procedures end their statements with ^
// instead. The macro is a bare literal that the compiler joins to the one after it.
#define TERM "SET TERM ^;\n"

// A type change through a copy, traced for BoolToVarcharWithConversion: IBC$N_F is added as
// VARCHAR(5) and filled with CAST(F AS VARCHAR(5)); F is renamed to IBC$O_F and IBC$N_F to F; the
// new F takes position 1 and the old column 2, and the old one is dropped. The data check comes
// first, as a comment with the query for the rows to look at. A domain change does the same
// through a temporary domain, IBC$D, since D cannot be dropped while a column uses it.
const Case kCases[] = {
    // ------------------------------------------------------------ BOOLEAN columns
    {"BoolColumnAdded",
     false,
     "CREATE TABLE T (ID INTEGER);",
     "CREATE TABLE T (ID INTEGER, F BOOLEAN DEFAULT TRUE NOT NULL);",
     {"ALTER TABLE T ADD F BOOLEAN DEFAULT TRUE NOT NULL"}},
    {"BoolColumnDropped",
     false,
     "CREATE TABLE T (ID INTEGER, F BOOLEAN);",
     "CREATE TABLE T (ID INTEGER);",
     {"/* Drop table-fields... */", "ALTER TABLE T DROP F", "--"}},
    {"BoolDefaultChanged",
     false,
     "CREATE TABLE T (F BOOLEAN DEFAULT TRUE);",
     "CREATE TABLE T (F BOOLEAN DEFAULT FALSE);",
     {"ALTER TABLE T ALTER COLUMN F SET DEFAULT FALSE"}},
    {"BoolDefaultUnknown",
     false,
     "CREATE TABLE T (F BOOLEAN DEFAULT TRUE);",
     "CREATE TABLE T (F BOOLEAN DEFAULT UNKNOWN);",
     {"ALTER TABLE T ALTER COLUMN F SET DEFAULT UNKNOWN"}},
    {"BoolCheckAdded",
     false,
     "CREATE TABLE T (F BOOLEAN);",
     "CREATE TABLE T (F BOOLEAN, CONSTRAINT CK_F CHECK (F IS NOT UNKNOWN));",
     {"/* Create Check... */", "ALTER TABLE T ADD CONSTRAINT CK_F CHECK(F IS NOT UNKNOWN)", "--"}},
    {"IntegerToBool",
     true,
     "CREATE TABLE T (F INTEGER);",
     "CREATE TABLE T (F BOOLEAN);",
     {"/* DataType conversion not supported (no CAST from INTEGER to BOOLEAN):\r\nALTER TABLE T ALTER COLUMN F TYPE "
      "BOOLEAN */",
      "--"}},
    {"BoolToVarcharWithConversion",
     true,
     "CREATE TABLE T (F BOOLEAN);",
     "CREATE TABLE T (F VARCHAR(5));",
     {"/* Data check: T.F changes from BOOLEAN to VARCHAR(5) through a copy; a row whose value does not convert makes "
      "the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE F IS NOT NULL */",
      "ALTER TABLE T ADD IBC$N_F VARCHAR(5)", "UPDATE T SET IBC$N_F = CAST(F AS VARCHAR(5))",
      "ALTER TABLE T ALTER COLUMN F TO IBC$O_F", "ALTER TABLE T ALTER COLUMN IBC$N_F TO F",
      "ALTER TABLE T ALTER COLUMN F POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_F POSITION 2",
      "ALTER TABLE T DROP IBC$O_F", "ALTER TABLE T DROP IBC$N_F", "--"}},
    {"BoolToVarcharWithoutConversion",
     false,
     "CREATE TABLE T (F BOOLEAN);",
     "CREATE TABLE T (F VARCHAR(5));",
     {"/* DataType conversion not supported: \r\nALTER TABLE T ALTER COLUMN F TYPE VARCHAR(5) */", "--"},
     "left out without type conversion: T.F changes from BOOLEAN to VARCHAR(5), which needs a copy of the data"},
    {"VarcharToBoolWithConversion",
     true,
     "CREATE TABLE T (F VARCHAR(5));",
     "CREATE TABLE T (F BOOLEAN);",
     {"/* Data check: T.F changes from VARCHAR(5) to BOOLEAN through a copy; a row whose value does not convert makes "
      "the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE F IS NOT NULL */",
      "ALTER TABLE T ADD IBC$N_F BOOLEAN", "UPDATE T SET IBC$N_F = CAST(F AS BOOLEAN)",
      "ALTER TABLE T ALTER COLUMN F TO IBC$O_F", "ALTER TABLE T ALTER COLUMN IBC$N_F TO F",
      "ALTER TABLE T ALTER COLUMN F POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_F POSITION 2",
      "ALTER TABLE T DROP IBC$O_F", "ALTER TABLE T DROP IBC$N_F", "--"}},
    // ------------------------------------------------------------ BOOLEAN domains
    {"BoolDomainAdded",
     false,
     "",
     "CREATE DOMAIN D AS BOOLEAN DEFAULT FALSE NOT NULL;",
     {"/* Create Domains... */", "CREATE DOMAIN D AS BOOLEAN DEFAULT FALSE NOT NULL"}},
    {"BoolDomainDropped", false, "CREATE DOMAIN D AS BOOLEAN;", "", {"/* Drop domains... */", "DROP DOMAIN D"}},
    {"BoolDomainDefaultChanged",
     false,
     "CREATE DOMAIN D AS BOOLEAN DEFAULT FALSE;",
     "CREATE DOMAIN D AS BOOLEAN DEFAULT TRUE;",
     {"ALTER DOMAIN D SET DEFAULT TRUE"}},
    {"BoolDomainCheckAdded",
     false,
     "CREATE DOMAIN D AS BOOLEAN;",
     "CREATE DOMAIN D AS BOOLEAN CHECK (VALUE IS NOT UNKNOWN);",
     {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D ADD CHECK(VALUE IS NOT UNKNOWN)"}},
    {"IntegerDomainToBool",
     true,
     "CREATE DOMAIN D AS INTEGER;\nCREATE TABLE T (F D);",
     "CREATE DOMAIN D AS BOOLEAN;\nCREATE TABLE T (F D);",
     {"/* DataType conversion not supported (no CAST from INTEGER to BOOLEAN):\r\nALTER DOMAIN D TYPE BOOLEAN */"}},
    {"BoolDomainToVarchar",
     true,
     "CREATE DOMAIN D AS BOOLEAN;\nCREATE TABLE T (F D);",
     "CREATE DOMAIN D AS VARCHAR(5);\nCREATE TABLE T (F D);",
     {"/* Data check: domain D changes from BOOLEAN to VARCHAR(5) through a new domain; a value that does not convert "
      "makes the copy fail and the change is undone. Rows to check: SELECT COUNT(*) FROM T WHERE CHAR_LENGTH(F) > 5 */",
      "CREATE DOMAIN IBC$D AS VARCHAR(5)", "ALTER TABLE T ADD IBC$N_F IBC$D", "UPDATE T SET IBC$N_F = F",
      "ALTER TABLE T ALTER COLUMN F TO IBC$O_F", "ALTER TABLE T ALTER COLUMN IBC$N_F TO F",
      "ALTER TABLE T ALTER COLUMN F POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_F POSITION 2",
      "ALTER TABLE T DROP IBC$O_F", "DROP DOMAIN D", "CREATE DOMAIN D AS VARCHAR(5)",
      "ALTER TABLE T ALTER COLUMN F TYPE D", "DROP DOMAIN IBC$D", "ALTER TABLE T DROP IBC$N_F", "DROP DOMAIN IBC$D"}},
    // ------------------------------------------------------------ BOOLEAN parameters
    {"BoolParameterAdded",
     false,
     TERM "CREATE PROCEDURE P (X INTEGER) AS BEGIN EXIT; END^\n",
     TERM "CREATE PROCEDURE P (X INTEGER, B BOOLEAN = TRUE) AS BEGIN EXIT; END^\n",
     {"/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER PROCEDURE P(X INTEGER,\r\nB BOOLEAN = TRUE)\r\n AS\r\nBEGIN EXIT; END"}},
    {"BoolParameterChanged",
     false,
     TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (B BOOLEAN) AS BEGIN B = X > 0; END^\n",
     TERM "CREATE PROCEDURE P (X INTEGER) RETURNS (B VARCHAR(5)) AS BEGIN B = X > 0; END^\n",
     {"/* Alter Procedure... */", "/* Alter (P) */",
      "ALTER PROCEDURE P(X INTEGER)\r\n RETURNS(B VARCHAR(5))\r\n AS\r\nBEGIN B = X > 0; END"}},
    {"BoolParameterDropped",
     false,
     TERM "CREATE PROCEDURE P (X INTEGER, B BOOLEAN) AS BEGIN EXIT; END^\n",
     TERM "CREATE PROCEDURE P (X INTEGER) AS BEGIN EXIT; END^\n",
     {"/* Alter Procedure... */", "/* Alter (P) */", "ALTER PROCEDURE P(X INTEGER)\r\n AS\r\nBEGIN EXIT; END"}},
    // ------------------------------------------------------------ identity columns
    {"IdentityTableCreated",
     false,
     "",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10), A INTEGER);",
     {"/* Create Table... */",
      "CREATE TABLE T(ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10) NOT NULL,\r\nA INTEGER)", "--",
      "--"}},
    {"IdentityColumnAdded",
     false,
     "CREATE TABLE T (A INTEGER);",
     "CREATE TABLE T (A INTEGER, ID BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 5));",
     {"/* Data check: T.ID is a new identity column; the server refuses it while T has rows (SELECT COUNT(*) FROM T): "
      "empty the table */",
      "ALTER TABLE T ADD ID BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 5) NOT NULL"}},
    {"IdentityStartDiffers",
     true,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10));",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 500));",
     {"/* T.ID keeps its identity start 10 (the script starts it at 500): a restart would set its current value, "
      "which stays */",
      "--"}},
    {"IdentityStartGiven",
     true,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 500));",
     {"/* T.ID keeps its identity start 0 (the script starts it at 500): a restart would set its current value, "
      "which stays */",
      "--"}},
    {"IdentityWidened",
     true,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE TABLE T (ID BIGINT GENERATED BY DEFAULT AS IDENTITY);",
     {"ALTER TABLE T ALTER COLUMN ID TYPE BIGINT"}},
    {"IdentityAdded",
     true,
     "CREATE TABLE T (A INTEGER, ID INTEGER NOT NULL);",
     "CREATE TABLE T (A INTEGER, ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 7));",
     {"/* Data check: T.ID becomes an identity column through a copy; the server refuses a new identity column while T "
      "has rows and the change is undone. Rows to check: SELECT COUNT(*) FROM T */",
      "ALTER TABLE T ADD IBC$N_ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 7)",
      "UPDATE T SET IBC$N_ID = CAST(ID AS INTEGER)", "ALTER TABLE T ALTER COLUMN ID DROP NOT NULL",
      "ALTER TABLE T ALTER COLUMN ID TO IBC$O_ID", "ALTER TABLE T ALTER COLUMN IBC$N_ID TO ID",
      "ALTER TABLE T ALTER COLUMN ID POSITION 2", "ALTER TABLE T ALTER COLUMN IBC$O_ID POSITION 3",
      "ALTER TABLE T DROP IBC$O_ID", "ALTER TABLE T DROP IBC$N_ID", "--"}},
    {"IdentityRemoved",
     false,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, A INTEGER);",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER);",
     {"/* T.ID loses its identity through a copy; the values stay */", "ALTER TABLE T ADD IBC$N_ID INTEGER",
      "UPDATE T SET IBC$N_ID = CAST(ID AS INTEGER)", "ALTER TABLE T ALTER COLUMN ID TO IBC$O_ID",
      "ALTER TABLE T ALTER COLUMN IBC$N_ID TO ID", "ALTER TABLE T ALTER COLUMN ID POSITION 1",
      "ALTER TABLE T ALTER COLUMN IBC$O_ID POSITION 3", "ALTER TABLE T DROP IBC$O_ID",
      "ALTER TABLE T ALTER COLUMN ID SET NOT NULL", "ALTER TABLE T DROP IBC$N_ID", "--"}},
    {"IdentityRemovedAndNarrowedWithoutConversion",
     false,
     "CREATE TABLE T (ID BIGINT GENERATED BY DEFAULT AS IDENTITY, A INTEGER);",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER);",
     {"/* DataType conversion not supported: \r\nRemoving the identity of T.ID */", "--"},
     "left out without type conversion: removing the identity of T.ID (from BIGINT to INTEGER), which needs a copy of "
     "the data"},
    {"IdentityAddedWithoutACast",
     true,
     "CREATE TABLE T (ID DATE);",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     {"/* Adding the identity of T.ID not supported: no CAST from DATE to INTEGER */", "--"}},
    {"IdentityColumnOfANarrowedDomain",
     true,
     "CREATE DOMAIN D_ID AS BIGINT;\nCREATE TABLE T (ID D_ID GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE DOMAIN D_ID AS INTEGER;\nCREATE TABLE T (ID D_ID GENERATED BY DEFAULT AS IDENTITY);",
     {"/* DataType conversion of domain D_ID not supported: identity column T.ID uses it:\r\nALTER DOMAIN D_ID "
      "TYPE INTEGER */"}},
    {"IdentityColumnOfAWidenedDomain",
     true,
     "CREATE DOMAIN D_ID AS INTEGER;\nCREATE TABLE T (ID D_ID GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE DOMAIN D_ID AS BIGINT;\nCREATE TABLE T (ID D_ID GENERATED BY DEFAULT AS IDENTITY);",
     {"ALTER DOMAIN D_ID TYPE BIGINT"}},
    {"IdentityColumnDropped",
     false,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, A INTEGER);",
     "CREATE TABLE T (A INTEGER);",
     {"/* Drop table-fields... */", "ALTER TABLE T DROP ID", "--", "ALTER TABLE T ALTER COLUMN A POSITION 1"}},
};

// Empty on purpose: each row builds its own Comparison in the test body, so no row can see the
// state or options of another.
class BoolIdentity : public ::testing::TestWithParam<Case> {};

TEST_P(BoolIdentity, GivesExactlyTheseStatements) {
    const Case& k = GetParam();
    // The server version decides which statements are possible. Firebird 3 cannot drop an identity
    // in place, so the rows that remove one expect a copy.
    cmptest::Comparison c(st_FireBird_3x);
    // Has to be set before Run, which makes the comparison. It is set for each row, so none
    // depends on the default.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = k.allowConversion;
    // An ASSERT, because the body of a failed run would only add misleading differences. A parse
    // error can come from either text, so the first error of both sides is printed.
    ASSERT_TRUE(c.Run(k.database, k.script)) << c.target.FirstError() << c.master.FirstError();
    // Joined into one text, so a failure shows the two scripts whole and not just the first entry
    // that differs. Order, line breaks and comments all count.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(k.expected));
    // Checked apart from the body, since the right statements could still come with an error
    // reported beside them.
    EXPECT_TRUE(c.errors.empty()) << cmptest::Joined(c.errors);
    // The conditional turns an empty leftOut into an empty list. A list holding one empty string
    // would claim that something was reported, and rows without leftOut must also prove that
    // nothing was.
    EXPECT_EQ(cmptest::Joined(c.comparer.Unsupported()),
              cmptest::Joined(k.leftOut.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.leftOut}));
}

// The lambda names each test after its row, so a failure reads as the case and not as an index,
// and one row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, BoolIdentity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Firebird 4: an identity changes its kind and increment in place and drops
// its identity without a copy; the current value stays.
const cmptest::KindCase kFb4Cases[] = {
    {"Fb4IdentityBecomesAlways",
     dbc::st_FireBird_4x,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE TABLE T (ID INTEGER GENERATED ALWAYS AS IDENTITY (INCREMENT BY 5));",
     {"/* Alter Field (Identity)... */", "ALTER TABLE T ALTER COLUMN ID SET GENERATED ALWAYS",
      "/* Alter Field (Identity increment)... */", "ALTER TABLE T ALTER COLUMN ID SET INCREMENT BY 5", "--"}},
    {"Fb4IdentityBecomesByDefault",
     dbc::st_FireBird_4x,
     "CREATE TABLE T (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 7 INCREMENT 2));",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 7));",
     {"/* Alter Field (Identity)... */", "ALTER TABLE T ALTER COLUMN ID SET GENERATED BY DEFAULT",
      "/* Alter Field (Identity increment)... */", "ALTER TABLE T ALTER COLUMN ID SET INCREMENT BY 1", "--"}},
    {"Fb4IdentityStartStays",
     dbc::st_FireBird_4x,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 0));",
     {"/* T.ID keeps its identity start 1 (the script starts it at 0): a restart would set its current value, "
      "which stays */",
      "--"}},
    {"Fb4IdentityDropped",
     dbc::st_FireBird_4x,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, N INTEGER);",
     "CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER);",
     {"/* T.ID loses its identity; the values stay */", "ALTER TABLE T ALTER COLUMN ID DROP IDENTITY",
      "ALTER TABLE T ALTER COLUMN ID DROP NOT NULL", "/* Alter Field (Null / Not Null)... */",
      "/* Data check: rows with NULL in T.ID make SET NOT NULL fail: SELECT COUNT(*) FROM T WHERE ID IS NULL */",
      "ALTER TABLE T ALTER COLUMN ID SET NOT NULL", "--"}},
    {"Fb4IdentityOfAPrimaryKeyDropped",
     dbc::st_FireBird_4x,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY);",
     "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);",
     {"/* T.ID loses its identity; the values stay */", "ALTER TABLE T ALTER COLUMN ID DROP IDENTITY", "--"}},
    // Firebird 3 has neither ALWAYS nor an increment: only the start differs.
    {"Fb3IdentityStartStays",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 1));",
     "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);",
     {"/* T.ID keeps its identity start 1 (the script starts it at 0): a restart would set its current value, "
      "which stays */",
      "--"}},
};

// Its rows carry the server version, so one Firebird 3 row can stand beside the Firebird 4 ones.
// They show the start that counts when none is written: 1 under Firebird 4, so a script with START
// WITH 0 differs, and 0 under Firebird 3, so a database with START WITH 1 differs. Likewise a
// script without an increment means 1, which is why INCREMENT 2 in the database leads to SET
// INCREMENT BY 1.
class Fb4Identity : public ::testing::TestWithParam<cmptest::KindCase> {};

// The running and checking happen in the shared helper, so a change to it affects the other tests
// that use KindCase too.
TEST_P(Fb4Identity, GivesExactlyTheseStatements) { cmptest::ExpectKindCase(GetParam()); }

// Uses the shared naming function, so the names in this table follow the same rule as above:
// unique, with letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Fb4Identity, ::testing::ValuesIn(kFb4Cases), cmptest::KindCaseName);

}  // namespace
