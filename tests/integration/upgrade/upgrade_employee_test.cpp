// The Firebird EMPLOYEE example on the real server: an empty database
// upgraded to it, and the EMPLOYEE database with its rows upgraded to
// variants of its script; each converges (a new diff finds nothing, the system
// tables match a database made from the variant, every kept row unchanged).
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "convergence.h"
#include "schema_fixtures.h"

namespace {

const schema_fixtures::TFixture kEmployee{"employee", ""};

// The script's schema part: everything before the block that loads the rows.
std::string SchemaPart(const std::string& text) {
    const std::string licence = "The contents of this file are subject";
    const size_t second = text.find(licence, text.find(licence) + 1);
    if (second == std::string::npos) return text;
    return text.substr(0, text.rfind("/*", second));
}

struct TEdit {
    const char* From;  // a regular expression; its first match is replaced
    const char* To;
};

struct TVariant {
    const char* Name;
    std::vector<TEdit> Edits;
    bool KeepsSalaryView = true;
};

void PrintTo(const TVariant& v, std::ostream* os) { *os << v.Name; }

// A view on the table the last variant drops, so that a view, a procedure
// and a trigger all use it.
const char* const kSalaryView = "\nCREATE VIEW salary_changes AS SELECT emp_no, change_date FROM salary_history;\n";

const TVariant kVariants[] = {
    {"view_and_procedure_parameters",
     {{R"(phone_ext, location, phone_no\n(\s*)FROM employee, department)",
       "phone_ext, location, phone_no, job_code\n$1FROM employee, department"},
      {R"(CREATE PROCEDURE get_emp_proj \(emp_no SMALLINT\))", "CREATE PROCEDURE get_emp_proj (emp_no INTEGER)"}}},
    {"domain_widened_and_domain_narrowed",
     {{R"(CREATE DOMAIN firstname(\s+)AS VARCHAR\(15\))", "CREATE DOMAIN firstname$1AS VARCHAR(25)"},
      {R"(CREATE DOMAIN phonenumber(\s+)AS VARCHAR\(20\))", "CREATE DOMAIN phonenumber$1AS VARCHAR(16)"}}},
    {"key_rule_check_index_trigger_grant",
     {{R"(FOREIGN KEY \(proj_id\) REFERENCES project \(proj_id\)\n\);)",
       "FOREIGN KEY (proj_id) REFERENCES project (proj_id) ON DELETE CASCADE\n);"},
      {R"(CHECK \(percent_change between -50 and 50\))", "CHECK (percent_change between -60 and 60)"},
      {R"(CREATE INDEX namex ON employee)", "CREATE DESCENDING INDEX namex ON employee"},
      {R"(CREATE TRIGGER save_salary_change FOR employee\nAFTER UPDATE AS)",
       "CREATE TRIGGER save_salary_change FOR employee\nINACTIVE AFTER UPDATE AS"},
      {R"(GRANT ALL PRIVILEGES ON job TO PUBLIC WITH GRANT OPTION;\n)", ""}}},
    {"table_used_by_a_view_a_procedure_and_a_trigger_dropped",
     {{R"(CREATE TABLE salary_history[\s\S]*?\n\);\n)", ""},
      {R"(CREATE INDEX updaterx ON salary_history \(updater_id\);\n)", ""},
      {R"(CREATE DESCENDING INDEX changex ON salary_history \(change_date\);\n)", ""},
      {R"(CREATE TRIGGER save_salary_change[\s\S]*?END !!\n)", ""},
      {R"(\tDELETE FROM salary_history\n\tWHERE emp_no = :emp_num;\n)", ""},
      {R"(GRANT ALL PRIVILEGES ON salary_history TO PUBLIC WITH GRANT OPTION;\n)", ""}},
     false},
};

class UpgradeEmployee : public ::testing::TestWithParam<TVariant> {};

TEST_P(UpgradeEmployee, ToAVariantConverges) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(employee, kEmployee);
    std::string newer = SchemaPart(employee);
    for (const TEdit& e : GetParam().Edits) {
        const std::regex re(e.From);
        ASSERT_TRUE(std::regex_search(newer, re)) << "not in the script: " << e.From;
        newer = std::regex_replace(newer, re, e.To, std::regex_constants::format_first_only);
    }
    if (GetParam().KeepsSalaryView) newer += kSalaryView;
    convergence::CheckUpgrade(std::string("emp_") + GetParam().Name, employee + kSalaryView, newer);
    // The same upgrade by isql, from the script the upgrade writes.
    convergence::CheckIsqlUpgrade(std::string("emp_isql_") + GetParam().Name, employee + kSalaryView, newer);
}

INSTANTIATE_TEST_SUITE_P(Variants, UpgradeEmployee, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UpgradeEmployeeFromEmpty, CreatesEverything) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(employee, kEmployee);
    convergence::CheckUpgrade("emp_from_empty", "SET SQL DIALECT 3;\n", SchemaPart(employee));
}

}  // namespace
