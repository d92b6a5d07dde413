// The schemas every reader and comparer check runs over: the Firebird
// EMPLOYEE example, the two ERP scripts of the corpus beside the checkout,
// and the all-forms fixture of tests/data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "fb_extract_helpers.h"
#include "fb_script_db.h"

namespace schema_fixtures {

inline const char* const kEmployeeGz = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

struct TFixture {
    const char* Name;
    std::string Path;  // empty: the EMPLOYEE example
};

inline void PrintTo(const TFixture& f, std::ostream* os) { *os << f.Name; }

// The script's text; empty when its file is not there.
inline std::string Text(const TFixture& f) {
    if (!f.Path.empty()) return std::filesystem::exists(f.Path) ? fb_extract::ReadFile(f.Path) : std::string();
    int status = 0;
    return fb_script_db::Shell("gzip -dc '" + std::string(kEmployeeGz) + "' 2>/dev/null", status);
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
                             TFixture{"fb3_forms", VANTIRO_TEST_DATA "/agreement_fb3_forms.sql"});
}

inline std::string Name(const ::testing::TestParamInfo<TFixture>& info) { return info.param.Name; }

}  // namespace schema_fixtures

// The fixture's text into `var`, or the test skipped when the file is not
// on this machine (the corpus lives beside the checkout, not in it).
#define SCHEMA_FIXTURE_TEXT(var, fixture)                     \
    const std::string var = ::schema_fixtures::Text(fixture); \
    if (var.empty()) GTEST_SKIP() << "no script for " << (fixture).Name << " here"
