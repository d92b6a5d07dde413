// Firebird 4's types as a script reads them: for Firebird 4 each reads as
// the server stores it (its text and RDB$FIELD_LENGTH); for Firebird 3 each
// is an error that names the type.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "script_test_util.h"

using namespace dbc;

namespace {

using TRead = scripttest::TextReader;

const char* const kHead = "SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET UTF8;\n";

struct TTypeCase {
    const char* column;    // the column definition in CREATE TABLE T (...)
    const char* expected;  // its GetCreateSQL on Firebird 4
    int32_t length;        // RDB$FIELD_LENGTH, as measured on Firebird 4
    const char* named;     // the type the Firebird 3 error names
};

const TTypeCase kTypes[] = {
    {"C INT128", "C INT128", 16, "INT128"},
    {"C DECFLOAT(16)", "C DECFLOAT(16)", 8, "DECFLOAT"},
    {"C DECFLOAT(34)", "C DECFLOAT(34)", 16, "DECFLOAT"},
    {"C DECFLOAT", "C DECFLOAT(34)", 16, "DECFLOAT"},
    {"C DECFLOAT DEFAULT 1.5E0", "C DECFLOAT(34) DEFAULT 1.5E0", 16, "DECFLOAT"},
    {"C NUMERIC(19,2)", "C NUMERIC(19,2)", 16, "NUMERIC(19)"},
    {"C DECIMAL(38,4)", "C DECIMAL(38,4)", 16, "DECIMAL(38)"},
    {"C NUMERIC(30)", "C NUMERIC(30)", 16, "NUMERIC(30)"},
    {"C TIME WITH TIME ZONE", "C TIME WITH TIME ZONE", 8, "TIME WITH TIME ZONE"},
    {"C TIMESTAMP WITH TIME ZONE DEFAULT TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo'",
     "C TIMESTAMP WITH TIME ZONE DEFAULT TIMESTAMP '2020-01-01 10:00 America/Sao_Paulo'", 12,
     "TIMESTAMP WITH TIME ZONE"},
    {"C TIME WITHOUT TIME ZONE DEFAULT TIME '10:00'", "C TIME DEFAULT TIME '10:00'", 4, "TIME WITHOUT TIME ZONE"},
    {"C TIMESTAMP WITHOUT TIME ZONE NOT NULL", "C TIMESTAMP NOT NULL", 8, "TIMESTAMP WITHOUT TIME ZONE"},
    {"C NUMERIC(38) DEFAULT -1 NOT NULL", "C NUMERIC(38) DEFAULT -1 NOT NULL", 16, "NUMERIC(38)"},
};

class Fb4Type : public ::testing::TestWithParam<TTypeCase> {};

TEST_P(Fb4Type, ReadsAsFirebird4StoresIt) {
    const auto& c = GetParam();
    TRead r(std::string(kHead) + "CREATE TABLE T (" + c.column + ");\n", st_FireBird_4x);
    ASSERT_EQ(r.Errors, "") << c.column;
    EXPECT_TRUE(r.Result);
    TTblData* t = r.O().FindTable("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Fields.Count(), 1);
    EXPECT_EQ(t->Fields[0]->GetCreateSQL(), c.expected);
    EXPECT_EQ(t->Fields[0]->Length, c.length) << c.column;
}

// Firebird 3 has none of them: the statement is an error that names the
// type and the server the script is read for, and the reading fails.
TEST_P(Fb4Type, IsAnErrorForFirebird3) {
    const auto& c = GetParam();
    TRead r(std::string(kHead) + "CREATE TABLE T (" + c.column + ");\n", st_FireBird_3x);
    EXPECT_NE(r.Errors.find(std::string("the type ") + c.named + " needs Firebird 4 or later"), std::string::npos)
        << r.Errors;
    EXPECT_NE(r.Errors.find("read for Firebird 3"), std::string::npos) << r.Errors;
    EXPECT_FALSE(r.Result);
}

INSTANTIATE_TEST_SUITE_P(Types, Fb4Type, ::testing::ValuesIn(kTypes));

// A domain and a procedure parameter take the types as a column does; a
// domain named like a Firebird 4 type stays a domain for Firebird 3.
TEST(Fb4Types, DomainsAndParameters) {
    TRead r(std::string(kHead) +
                "CREATE DOMAIN D AS DECFLOAT(16) DEFAULT 2.5E0;\n"
                "SET TERM ^ ;\n"
                "CREATE PROCEDURE P (A INT128, B TIMESTAMP WITH TIME ZONE = TIMESTAMP '2020-01-01 10:00 UTC')\n"
                "RETURNS (R NUMERIC(38,2)) AS\n"
                "DECLARE VARIABLE V INT128;\n"
                "BEGIN V = A; R = V; SUSPEND; END^\n"
                "SET TERM ; ^\n",
            st_FireBird_4x);
    ASSERT_EQ(r.Errors, "");
    TDmnData* d = r.O().FindDomain("D");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Definition->GetCreateSQL(), "DECFLOAT(16) DEFAULT 2.5E0");
    TPrcData* p = r.O().FindProcedure("P");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->InputParams.Count(), 2);
    EXPECT_EQ(p->InputParams[0]->GetTypeText(), "INT128");
    EXPECT_EQ(p->InputParams[1]->GetCreateSQL(), "B TIMESTAMP WITH TIME ZONE = TIMESTAMP '2020-01-01 10:00 UTC'");
    ASSERT_EQ(p->OutputParams.Count(), 1);
    EXPECT_EQ(p->OutputParams[0]->GetTypeText(), "NUMERIC(38,2)");

    TRead fb3(std::string(kHead) + "CREATE DOMAIN INT128 AS BIGINT;\nCREATE TABLE T (C INT128);\n", st_FireBird_3x);
    EXPECT_EQ(fb3.Errors, "");
    ASSERT_NE(fb3.O().FindTable("T"), nullptr);
    EXPECT_EQ(fb3.O().FindTable("T")->Fields[0]->DomainName, "INT128");
}

}  // namespace
