// The Firebird EMPLOYEE example on the real server: an empty database
// upgraded to it, and the EMPLOYEE database with its rows upgraded to
// variants of its script; each converges (a new diff finds nothing, the system
// tables match a database made from the variant, every kept row unchanged).
// Between them the variants create, change and drop every kind of object the
// script holds; what each one does is read from the system tables of the two
// databases, not taken from its name.
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sstream>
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

// What a variant does to one kind of object ("domain created"), as read from
// the system tables: a kind of fb_schema_dump ("relation" made "table" or
// "view"), then created, changed or dropped.
using TChanges = std::set<std::string>;

struct TVariant {
    const char* Name;
    std::vector<TEdit> Edits;
    TChanges Does;           // each must show between the two databases
    const char* Added = "";  // appended to the variant's script
    bool KeepsSalaryView = true;
};

const char* const kKinds[] = {"domain", "generator",  "exception", "table",     "view",      "column",
                              "index",  "constraint", "trigger",   "procedure", "parameter", "privilege"};
const char* const kActions[] = {"created", "changed", "dropped"};

// The kind and object of each line of a schema dump, with the object's lines.
std::map<std::string, std::string> Objects(const std::string& dump) {
    std::map<std::string, std::string> objects;  // "kind object" -> its lines
    std::map<std::string, std::string> views;    // relations that are views
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        const size_t kindEnd = line.find(' ');
        if (kindEnd == std::string::npos) continue;
        const size_t colon = line.find(": ", kindEnd);
        const std::string key = line.substr(0, colon);
        objects[key] += line + "\n";
        if (line.rfind("relation ", 0) == 0 && line.find(": type = VIEW") != std::string::npos) views[key] = "";
    }
    std::map<std::string, std::string> r;
    for (const auto& [key, lines] : objects) {
        std::string kind = key.substr(0, key.find(' '));
        if (kind == "relation") kind = views.count(key) ? "view" : "table";
        r[kind + key.substr(key.find(' '))] = lines;
    }
    return r;
}

// What the upgrade from the `before` schema to the `after` one does, by kind.
TChanges Changes(const std::string& before, const std::string& after) {
    const auto old = Objects(before), now = Objects(after);
    TChanges r;
    auto kind = [](const std::string& key) { return key.substr(0, key.find(' ')); };
    for (const auto& [key, lines] : now) {
        auto o = old.find(key);
        if (o == old.end())
            r.insert(kind(key) + " created");
        else if (o->second != lines)
            r.insert(kind(key) + " changed");
    }
    for (const auto& [key, lines] : old)
        if (!now.count(key)) r.insert(kind(key) + " dropped");
    return r;
}

void PrintTo(const TVariant& v, std::ostream* os) { *os << v.Name; }

// A view on the table the last variant drops, so that a view, a procedure
// and a trigger all use it.
const char* const kSalaryView = "\nCREATE VIEW salary_changes AS SELECT emp_no, change_date FROM salary_history;\n";

const TVariant kVariants[] = {
    {"view_and_procedure_parameters",
     {{R"(phone_ext, location, phone_no\n(\s*)FROM employee, department)",
       "phone_ext, location, phone_no, job_code\n$1FROM employee, department"},
      {R"(CREATE PROCEDURE get_emp_proj \(emp_no SMALLINT\))", "CREATE PROCEDURE get_emp_proj (emp_no INTEGER)"}},
     {"view changed", "parameter changed"}},
    {"domain_widened_and_domain_narrowed",
     {{R"(CREATE DOMAIN firstname(\s+)AS VARCHAR\(15\))", "CREATE DOMAIN firstname$1AS VARCHAR(25)"},
      {R"(CREATE DOMAIN phonenumber(\s+)AS VARCHAR\(20\))", "CREATE DOMAIN phonenumber$1AS VARCHAR(16)"}},
     {"domain changed"}},
    {"key_rule_check_index_trigger_grant",
     {{R"(FOREIGN KEY \(proj_id\) REFERENCES project \(proj_id\)\n\);)",
       "FOREIGN KEY (proj_id) REFERENCES project (proj_id) ON DELETE CASCADE\n);"},
      {R"(CHECK \(percent_change between -50 and 50\))", "CHECK (percent_change between -60 and 60)"},
      {R"(CREATE INDEX namex ON employee)", "CREATE DESCENDING INDEX namex ON employee"},
      {R"(CREATE TRIGGER save_salary_change FOR employee\nAFTER UPDATE AS)",
       "CREATE TRIGGER save_salary_change FOR employee\nINACTIVE AFTER UPDATE AS"},
      {R"(GRANT ALL PRIVILEGES ON job TO PUBLIC WITH GRANT OPTION;\n)", ""}},
     {"constraint changed", "index changed", "trigger changed", "privilege dropped"}},
    {"table_used_by_a_view_a_procedure_and_a_trigger_dropped",
     {{R"(CREATE TABLE salary_history[\s\S]*?\n\);\n)", ""},
      {R"(CREATE INDEX updaterx ON salary_history \(updater_id\);\n)", ""},
      {R"(CREATE DESCENDING INDEX changex ON salary_history \(change_date\);\n)", ""},
      {R"(CREATE TRIGGER save_salary_change[\s\S]*?END !!\n)", ""},
      {R"(\tDELETE FROM salary_history\n\tWHERE emp_no = :emp_num;\n)", ""},
      {R"(GRANT ALL PRIVILEGES ON salary_history TO PUBLIC WITH GRANT OPTION;\n)", ""}},
     {"table dropped", "column dropped", "index dropped", "constraint dropped", "trigger dropped", "procedure changed"},
     "",
     false},
    {"objects_created",
     {{R"(currency        VARCHAR\(10\) NOT NULL\n\);)",
       "currency        VARCHAR(10) NOT NULL,\n    region VARCHAR(20)\n);"},
      {R"(CREATE PROCEDURE add_emp_proj \(emp_no SMALLINT, proj_id CHAR\(5\)\))",
       "CREATE PROCEDURE add_emp_proj (emp_no SMALLINT, proj_id CHAR(5), note VARCHAR(10))"},
      {R"(GRANT ALL PRIVILEGES ON country TO PUBLIC WITH GRANT OPTION;)",
       "GRANT ALL PRIVILEGES ON country TO PUBLIC;"}},
     {"domain created", "generator created", "exception created", "table created", "view created", "column created",
      "index created", "constraint created", "trigger created", "procedure created", "parameter created",
      "privilege created", "privilege changed"},
     "CREATE DOMAIN grade_note AS VARCHAR(40) DEFAULT 'none';\n"
     "CREATE GENERATOR review_no_gen;\n"
     "CREATE EXCEPTION review_missing 'No review for this employee.';\n"
     "CREATE TABLE review (review_no INTEGER NOT NULL PRIMARY KEY, emp_no EMPNO NOT NULL REFERENCES employee "
     "(emp_no),\n    note grade_note, score SMALLINT CHECK (score BETWEEN 0 AND 10));\n"
     "CREATE INDEX review_scorex ON review (score);\n"
     "CREATE VIEW review_list AS SELECT r.review_no, e.full_name, r.score FROM review r JOIN employee e ON e.emp_no "
     "= r.emp_no;\n"
     "SET TERM !! ;\n"
     "CREATE TRIGGER set_review_no FOR review BEFORE INSERT AS\nBEGIN\n    IF (NEW.review_no IS NULL) THEN "
     "NEW.review_no = GEN_ID(review_no_gen, 1);\nEND !!\n"
     "CREATE PROCEDURE review_of (emp_no SMALLINT) RETURNS (score SMALLINT) AS\nBEGIN\n    SELECT MAX(score) FROM "
     "review WHERE emp_no = :emp_no INTO :score;\n    IF (score IS NULL) THEN EXCEPTION review_missing;\n    "
     "SUSPEND;\nEND !!\n"
     "SET TERM ; !!\n"
     "GRANT SELECT ON review TO PUBLIC;\nGRANT EXECUTE ON PROCEDURE review_of TO PUBLIC;\n"},
    {"objects_dropped_and_changed",
     {{R"(CREATE DOMAIN addressline   AS VARCHAR\(30\);\n)", ""},
      {R"(address_line1       ADDRESSLINE,)", "address_line1       VARCHAR(30),"},
      {R"(address_line2       ADDRESSLINE,)", "address_line2       VARCHAR(30),"},
      {R"(CREATE GENERATOR cust_no_gen;\nSET GENERATOR cust_no_gen to 1000;\n)", ""},
      {R"(CREATE TRIGGER set_cust_no[\s\S]*?END !!\n)", ""},
      {R"(CREATE EXCEPTION customer_on_hold 'This customer is on hold.')",
       "CREATE EXCEPTION customer_on_hold 'This customer is on hold: call the office.'"},
      {R"(CREATE EXCEPTION customer_check [^\n]*\n)", ""},
      {R"(EXCEPTION customer_check;)", "EXCEPTION customer_on_hold;"},
      {R"(CREATE VIEW phone_list AS SELECT[\s\S]*?;\n)", ""},
      {R"(GRANT ALL PRIVILEGES ON phone_list TO PUBLIC WITH GRANT OPTION;\n)", ""},
      {R"(    phone_ext       VARCHAR\(4\),\n)", ""},
      {R"(CREATE PROCEDURE all_langs[\s\S]*?END ?!!\n)", ""},
      {R"(GRANT EXECUTE ON PROCEDURE all_langs TO PUBLIC WITH GRANT OPTION;\n)", ""},
      {R"(CREATE PROCEDURE add_emp_proj \(emp_no SMALLINT, proj_id CHAR\(5\)\))",
       "CREATE PROCEDURE add_emp_proj (emp_no SMALLINT)"},
      {R"(VALUES \(:emp_no, :proj_id\))", "VALUES (:emp_no, 'VBASE')"}},
     {"domain dropped", "generator changed", "generator dropped", "exception changed", "exception dropped",
      "table changed", "view dropped", "column changed", "column dropped", "trigger dropped", "procedure dropped",
      "parameter dropped", "privilege dropped"},
     "COMMENT ON GENERATOR emp_no_gen IS 'employee numbers';\nCOMMENT ON TABLE country IS 'countries and their "
     "currencies';\n"},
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
    newer += GetParam().Added;
    if (GetParam().KeepsSalaryView) newer += kSalaryView;
    const convergence::TUpgrade u =
        convergence::CheckUpgrade(std::string("emp_") + GetParam().Name, employee + kSalaryView, newer);
    const TChanges done = Changes(u.Before, u.Wanted);
    for (const std::string& d : GetParam().Does) EXPECT_TRUE(done.count(d)) << "the variant does not do: " << d;
    // The same upgrade by isql, from the script the upgrade writes.
    convergence::CheckIsqlUpgrade(std::string("emp_isql_") + GetParam().Name, employee + kSalaryView, newer);
}

INSTANTIATE_TEST_SUITE_P(Variants, UpgradeEmployee, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UpgradeEmployeeVariants, CreateChangeAndDropEveryKind) {
    TChanges all;
    for (const TVariant& v : kVariants) all.insert(v.Does.begin(), v.Does.end());
    for (const char* kind : kKinds)
        for (const char* action : kActions)
            EXPECT_TRUE(all.count(std::string(kind) + " " + action)) << "no variant has " << kind << " " << action;
}

TEST(UpgradeEmployeeFromEmpty, CreatesEverything) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    SCHEMA_FIXTURE_TEXT(employee, kEmployee);
    convergence::CheckUpgrade("emp_from_empty", "SET SQL DIALECT 3;\n", SchemaPart(employee));
}

}  // namespace
