// The schemas every reader and comparer check runs over: the Firebird
// EMPLOYEE example, the two ERP scripts of the corpus beside the checkout,
// and the all-forms fixture of tests/data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "fb_extract_helpers.h"
#include "fb_script_db.h"

namespace schema_fixtures {

inline const char* const kEmployeeGz = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

// The EMPLOYEE script of the server the suites run against: Firebird 4's own
// from the server's chroot (Firebird 4 refuses SUSPEND in a procedure without
// output parameters, which Firebird 3's script has).
inline std::string EmployeeGz() {
    if (fb_test::ServerMajor() == 4)
        return fb_test::Env("VANTIRO_TEST_FB4_ROOT") + "/usr/share/doc/firebird4.0-common-doc/examples/employee.sql.gz";
    return kEmployeeGz;
}

struct TFixture {
    const char* Name;
    std::string Path;  // empty: the EMPLOYEE example
    int MinMajor = 3;  // the oldest Firebird that has the script's forms
};

inline void PrintTo(const TFixture& f, std::ostream* os) { *os << f.Name; }

// A script as Firebird 4 takes it: Firebird 4 refuses SUSPEND in a procedure
// without output parameters (Firebird 3 runs it as a no-op there), so such
// procedures lose their SUSPEND statements. A procedure statement runs from
// its PROCEDURE keyword to the next one; its header, up to AS, names RETURNS
// when it has outputs.
inline std::string ForFirebird4(const std::string& text) {
    static const std::regex procedure(R"(\b(CREATE|ALTER|RECREATE)(\s+OR\s+ALTER)?\s+PROCEDURE\b)", std::regex::icase);
    static const std::regex as(R"(\bAS\b)", std::regex::icase), returns(R"(\bRETURNS\b)", std::regex::icase);
    static const std::regex suspend(R"(\bSUSPEND\s*;)", std::regex::icase);
    std::vector<size_t> starts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), procedure); it != std::sregex_iterator(); ++it)
        starts.push_back(static_cast<size_t>(it->position(0)));
    std::string out = text.substr(0, starts.empty() ? text.size() : starts.front());
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string statement = text.substr(starts[i], end - starts[i]);
        std::smatch m;
        const bool hasAs = std::regex_search(statement, m, as);
        const std::string header = hasAs ? statement.substr(0, static_cast<size_t>(m.position(0))) : statement;
        if (hasAs && !std::regex_search(header, returns)) statement = std::regex_replace(statement, suspend, "");
        out += statement;
    }
    return out;
}

// The script's text; empty when its file is not there or the server is
// older than the script. Against Firebird 4 it is the text Firebird 4 takes.
inline std::string Text(const TFixture& f) {
    if (fb_test::ServerMajor() < f.MinMajor) return std::string();
    if (!f.Path.empty()) {
        if (!std::filesystem::exists(f.Path)) return std::string();
        const std::string text = fb_extract::ReadFile(f.Path);
        return fb_test::ServerMajor() == 4 ? ForFirebird4(text) : text;
    }
    int status = 0;
    return fb_script_db::Shell("gzip -dc '" + EmployeeGz() + "' 2>/dev/null", status);
}

inline auto All() {
    return ::testing::Values(TFixture{"employee", ""},
                             TFixture{"erp_final", VANTIRO_SOURCE_DIR "/../shared/corpus/01-mtek-erp-final.sql"},
                             TFixture{"erp_banco", VANTIRO_SOURCE_DIR "/../shared/corpus/02-mtek-banco-de-dados.sql"},
                             TFixture{"all_forms", VANTIRO_TEST_DATA "/agreement_schema.sql"},
                             TFixture{"fb3_functions", VANTIRO_TEST_DATA "/agreement_fb3_functions.sql"},
                             TFixture{"fb3_grants", VANTIRO_TEST_DATA "/agreement_fb3_grants.sql"},
                             TFixture{"fb3_packages", VANTIRO_TEST_DATA "/agreement_fb3_packages.sql"},
                             TFixture{"fb3_db_triggers", VANTIRO_TEST_DATA "/agreement_fb3_db_triggers.sql"},
                             TFixture{"fb3_forms", VANTIRO_TEST_DATA "/agreement_fb3_forms.sql"},
                             TFixture{"fb3_sequences", VANTIRO_TEST_DATA "/agreement_fb3_sequences.sql"},
                             TFixture{"fb4_types", VANTIRO_TEST_DATA "/agreement_fb4_types.sql", 4},
                             TFixture{"fb4_identity", VANTIRO_TEST_DATA "/agreement_fb4_identity.sql", 4},
                             TFixture{"fb4_publication_all", VANTIRO_TEST_DATA "/agreement_fb4_publication_all.sql", 4},
                             TFixture{"fb4_security", VANTIRO_TEST_DATA "/agreement_fb4_security.sql", 4});
}

inline std::string Name(const ::testing::TestParamInfo<TFixture>& info) { return info.param.Name; }

}  // namespace schema_fixtures

// The fixture's text into `var`, or the test skipped when the file is not
// on this machine (the corpus lives beside the checkout, not in it).
#define SCHEMA_FIXTURE_TEXT(var, fixture)                     \
    const std::string var = ::schema_fixtures::Text(fixture); \
    if (var.empty()) GTEST_SKIP() << "no script for " << (fixture).Name << " here, or not for this server"
