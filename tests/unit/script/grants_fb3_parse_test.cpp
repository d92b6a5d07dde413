// The privileges of Firebird 3 read from a script: USAGE, EXECUTE on
// functions and packages, the DDL privileges and the grantee kinds, each
// filed with its object type, grantee type and text.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::Reader;

namespace {

// Reads short GRANT scripts as Firebird 3 and checks what lands in the object list. Good scripts
// are table-driven: a row goes through the parameterised test, which flattens the filed grants
// into strings and compares them, as sorted lists, with the strings of the row. Bad scripts have
// their own table and must fail with a given message and file nothing. Two stand-alone tests look
// at what the strings leave out: the grant kind and the links to the objects granted on. Readers
// are made inside the test bodies, so no parse state passes from one case to the next.
struct GrantCase {
    const char* name;
    const char* script;
    // each filed grant as "object type|grantee type|option|GRANT text", in list order
    std::vector<std::string> grants;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Filed(TObjs& o) {
    std::vector<std::string> r;
    // The types go in as plain numbers, so renumbering the object or grantee types breaks the
    // expected rows even when parsing is unchanged.
    for (TGntData* g : o.Grants)
        r.push_back(std::to_string(g->ObjectType) + "|" + std::to_string(g->GranteeType) + "|" +
                    std::to_string(g->GrantOption) + "|" + g->GetCreateSQL());
    return r;
}

// The name becomes part of the test name, so it must be unique and hold letters, digits or
// underscores. One statement can give several rows: EXECUTE ON PACKAGE PK TO U1, ROLE R gives
// 18|8|0 for the user and 18|13|0 for the role. Two privileges on a table for one grantee stay one
// row, and SELECT, INSERT comes back as INSERT, SELECT. GENERATOR comes back as SEQUENCE.
const GrantCase kGrants[] = {
    {"UsageOnSequenceAndGenerator",
     "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT USAGE ON GENERATOR G2 TO U1 WITH GRANT OPTION;",
     {"14|8|0|GRANT USAGE ON SEQUENCE G TO U1", "14|8|1|GRANT USAGE ON SEQUENCE G2 TO U1 WITH GRANT OPTION"}},
    {"UsageOnException",
     "GRANT USAGE ON EXCEPTION E TO PROCEDURE P;",
     {"7|5|0|GRANT USAGE ON EXCEPTION E TO PROCEDURE P"}},
    {"ExecuteOnFunctionAndPackage",
     "GRANT EXECUTE ON FUNCTION F TO U1;\nGRANT EXECUTE ON PACKAGE PK TO U1, ROLE R;",
     {"15|8|0|GRANT EXECUTE ON FUNCTION F TO U1", "18|13|0|GRANT EXECUTE ON PACKAGE PK TO R",
      "18|8|0|GRANT EXECUTE ON PACKAGE PK TO U1"}},
    {"FunctionAndPackageGrantees",
     "GRANT SELECT ON T TO FUNCTION F;\nGRANT SELECT, INSERT ON T TO PACKAGE PK;\n"
     "GRANT EXECUTE ON PROCEDURE P TO FUNCTION F;\nGRANT USAGE ON SEQUENCE G TO PACKAGE PK;",
     {"5|15|0|GRANT EXECUTE ON PROCEDURE P TO FUNCTION F", "0|18|0|GRANT INSERT, SELECT ON T TO PACKAGE PK",
      "0|15|0|GRANT SELECT ON T TO FUNCTION F", "14|18|0|GRANT USAGE ON SEQUENCE G TO PACKAGE PK"}},
    {"DdlPrivilegesOfEveryClass",
     "GRANT CREATE TABLE TO U1;\nGRANT ALTER ANY VIEW TO U1;\nGRANT DROP ANY PROCEDURE TO U1;\n"
     "GRANT CREATE FUNCTION TO U1;\nGRANT ALTER ANY PACKAGE TO U1;\nGRANT DROP ANY GENERATOR TO U1;\n"
     "GRANT CREATE SEQUENCE TO U2;\nGRANT CREATE DOMAIN TO U1;\nGRANT ALTER ANY EXCEPTION TO U1;\n"
     "GRANT DROP ANY ROLE TO U1;\nGRANT CREATE CHARACTER SET TO U1;\nGRANT ALTER ANY COLLATION TO U1;\n"
     "GRANT DROP ANY FILTER TO U1;\nGRANT ALTER DATABASE TO U1;\nGRANT DROP DATABASE TO U1;",
     {"20|8|0|GRANT ALTER DATABASE TO U1", "29|8|0|GRANT DROP ANY ROLE TO U1", "23|8|0|GRANT DROP ANY PROCEDURE TO U1",
      "22|8|0|GRANT ALTER ANY VIEW TO U1", "21|8|0|GRANT CREATE TABLE TO U1", "24|8|0|GRANT CREATE FUNCTION TO U1",
      "25|8|0|GRANT ALTER ANY PACKAGE TO U1", "26|8|0|GRANT DROP ANY SEQUENCE TO U1",
      "26|8|0|GRANT CREATE SEQUENCE TO U2", "27|8|0|GRANT CREATE DOMAIN TO U1",
      "28|8|0|GRANT ALTER ANY EXCEPTION TO U1", "30|8|0|GRANT CREATE CHARACTER SET TO U1",
      "31|8|0|GRANT ALTER ANY COLLATION TO U1", "32|8|0|GRANT DROP ANY FILTER TO U1",
      "20|8|0|GRANT DROP DATABASE TO U1"}},
    // One class, three privileges: three grants (the server takes no list of them).
    {"DdlPrivilegesOfOneClassStayApart",
     "GRANT CREATE TABLE TO U1;\nGRANT ALTER ANY TABLE TO U1;\nGRANT DROP ANY TABLE TO U1 WITH GRANT OPTION;\n"
     "GRANT CREATE TABLE TO PROCEDURE P, FUNCTION F;",
     {"21|8|0|GRANT ALTER ANY TABLE TO U1", "21|8|0|GRANT CREATE TABLE TO U1",
      "21|15|0|GRANT CREATE TABLE TO FUNCTION F", "21|5|0|GRANT CREATE TABLE TO PROCEDURE P",
      "21|8|1|GRANT DROP ANY TABLE TO U1 WITH GRANT OPTION"}},
    // A server-wide privilege is no part of the schema.
    {"CreateDatabasePassedOver",
     "GRANT CREATE DATABASE TO USER U1;\nGRANT CREATE VIEW TO U1;",
     {"22|8|0|GRANT CREATE VIEW TO U1"}},
    {"RoleNamedUsage", "CREATE ROLE USAGE;\nGRANT USAGE TO U1;", {"13|8|0|GRANT USAGE TO U1"}},
};

// The instantiated cases run under the suite name Cases/Fb3GrantParse, so the plain TESTs below
// can use the bare name without a clash.
class Fb3GrantParse : public ::testing::TestWithParam<GrantCase> {};

TEST_P(Fb3GrantParse, FilesTheGrants) {
    const GrantCase& k = GetParam();
    Reader r(st_FireBird_3x);
    // The dialect line is put before the script of the case. A failed read ends the test here,
    // since comparing a half-filled list would only hide the parser's message.
    ASSERT_TRUE(r.Read(std::string("SET SQL DIALECT 3;\n") + k.script)) << r.FirstError();
    std::vector<std::string> got = Filed(r.objs());
    // Copied because the parameter is const and the list has to be sorted.
    std::vector<std::string> want(k.grants.begin(), k.grants.end());
    // Sorting both sides takes the order of filing out of the comparison. Duplicates still count,
    // so a grant filed twice fails.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fb3GrantParse, ::testing::ValuesIn(kGrants),
                         [](const ::testing::TestParamInfo<GrantCase>& i) { return std::string(i.param.name); });

// Grant kinds from the grantee words; a function or package grantee is an object's grant.
TEST(Fb3GrantParse, GranteeWordsGiveTheGrantKind) {
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(
        r.Read("SET SQL DIALECT 3;\nGRANT SELECT ON T TO FUNCTION F;\nGRANT SELECT ON T TO PACKAGE PK;\n"
               "GRANT CREATE TABLE TO USER U1;\nGRANT USAGE ON SEQUENCE G TO PUBLIC;"))
        << r.FirstError();
    for (TGntData* g : r.objs().Grants) {
        SCOPED_TRACE(g->GetCreateSQL());
        // The expected kind is worked out from the grantee type the parser filed: the FUNCTION and
        // PACKAGE grantees must give coObjGrant, USER U1 and PUBLIC must give coUserGrant.
        EXPECT_EQ(g->GrantKind, g->GranteeType == gtFunction || g->GranteeType == gtPackage ? coObjGrant : coUserGrant);
    }
    // The loop above passes on an empty list, so the count proves that the four grants were really
    // looked at.
    EXPECT_EQ(r.objs().Grants.Count(), 4);
}

struct BadCase {
    const char* name;
    const char* script;
    const char* error;  // a part of the first error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The messages show how far the parser gets. In CREATE TABLE ON T the class TABLE is accepted and
// TO is then missing, while CHARACTER without SET is not taken as a class at all.
const BadCase kBad[] = {
    {"UsageOnTable", "GRANT USAGE ON TABLE T TO U1;", "Missing: SEQUENCE, GENERATOR or EXCEPTION"},
    {"AlterWithoutAny", "GRANT ALTER TABLE TO U1;", "Missing: ANY"},
    {"CreateOfNoClass", "GRANT CREATE INDEX TO U1;", "Unknown DDL privilege"},
    {"CreateCharacterWithoutSet", "GRANT CREATE CHARACTER TO U1;", "Unknown DDL privilege"},
    {"DdlPrivilegeWithOn", "GRANT CREATE TABLE ON T TO U1;", "Missing: TO"},
};

class Fb3GrantParseBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(Fb3GrantParseBad, StopsWithAnError) {
    const BadCase& k = GetParam();
    Reader r(st_FireBird_3x);
    EXPECT_FALSE(r.Read(std::string("SET SQL DIALECT 3;\n") + k.script));
    // A part of the message is enough, so text around it may change without breaking the case.
    EXPECT_NE(r.FirstError().find(k.error), std::string::npos) << r.FirstError();
    // The script holds a single GRANT, so a count above zero would mean that a refused statement
    // left a grant behind.
    EXPECT_EQ(r.objs().Grants.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fb3GrantParseBad, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Grants are linked to the objects of their kind the structure holds, so that
// a dropped object takes its grants along.
TEST(Fb3GrantParse, GrantsLinkToTheirObjects) {
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(
        r.Read("SET SQL DIALECT 3;\nCREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\n"
               "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE "
               "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
               "GRANT USAGE ON SEQUENCE G TO U1;\nGRANT USAGE ON EXCEPTION E TO U1;\n"
               "GRANT EXECUTE ON FUNCTION STRLEN TO U1;\nGRANT CREATE TABLE TO U1;"))
        << r.FirstError();
    TObjs& o = r.objs();
    // Keyed by the object name a grant carries, which works because G, E and STRLEN differ
    // although their kinds do too.
    std::map<std::string, const TDbObj*> on = {
        {"G", o.FindGenerator("G")}, {"E", o.Find(otException, "E")}, {"STRLEN", o.Find(otFunction, "STRLEN")}};
    for (TGntData* g : o.Grants) {
        SCOPED_TRACE(g->GetCreateSQL());
        // 21 is the type filed for GRANT CREATE TABLE, as in the table above. Such a grant names a
        // class and no object, so it must have no link, and looking its name up in the map would
        // throw.
        if (g->ObjectType == 21)
            EXPECT_EQ(g->Dependencies.Count(), 0);
        else
            EXPECT_TRUE(scripttest::DependsOn(g, on.at(g->ObjectName)));
    }
}

}  // namespace
