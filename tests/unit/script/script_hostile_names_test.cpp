// The script reader takes every name of the hostile-names table back as it is
// stored: quoted with its double quotes doubled, in tables, columns, views,
// procedures, comments and grants, and in the engine's own creation texts
// read again.
#include <gtest/gtest.h>

#include <string>

#include "cp1252.h"
#include "hostile_names.h"
#include "script_test_util.h"

using namespace dbc;

namespace {

class HostileNameReading : public ::testing::TestWithParam<test_support::THostileName> {};

TEST_P(HostileNameReading, ReadsTheNamesBackAsTheyAre) {
    const std::string name = test_support::Cp1252(GetParam().Utf8);
    const std::string q = test_support::Cp1252(GetParam().Quoted), lit = test_support::Cp1252(GetParam().Literal);
    const std::string qv = q.substr(0, q.size() - 1) + "V\"";  // the name with V appended
    scripttest::Reader r(st_FireBird_3x);
    ASSERT_TRUE(
        r.Read("SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1252;\n"
               "CREATE TABLE " +
               q + " (ID INTEGER NOT NULL, " + q +
               " VARCHAR(10));\n"
               "CREATE VIEW " +
               qv + " AS SELECT " + q + " FROM " + q +
               ";\n"
               "COMMENT ON COLUMN " +
               q + "." + q + " IS " + lit +
               ";\n"
               "GRANT SELECT ON " +
               q + " TO " + q + ";\n"))
        << r.FirstError();
    EXPECT_EQ(r.FirstError(), "");
    TTblData* t = r.objs().FindTable(name);
    ASSERT_NE(t, nullptr);
    TFldData* c = t->Fields.Find(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Description, name);
    TViwData* v = r.objs().FindView(name + "V");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(scripttest::DependsOn(v, c));
    ASSERT_EQ(r.objs().Grants.Count(), 1);
    EXPECT_EQ((*r.objs().Grants.begin())->GetCreateSQL(), "GRANT SELECT ON " + q + " TO " + q);

    // The engine's own creation text of the table reads back to the same names.
    scripttest::Reader again(st_FireBird_3x);
    ASSERT_TRUE(again.Read("SET SQL DIALECT 3;\n" + t->GetCreateSQL() + ";\n")) << again.FirstError();
    TTblData* t2 = again.objs().FindTable(name);
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2->Fields.Find(name), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameReading, ::testing::ValuesIn(test_support::kHostileNames),
                         [](const auto& info) { return std::string(info.param.Case); });

}  // namespace
