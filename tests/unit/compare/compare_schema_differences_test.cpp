// The check after an upgrade names what still differs between two
// structures, attribute by attribute, whatever the comparison options are
// (here: the defaults, which leave character sets out of the comparison).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/script_test_util.h"
#include "engine/compare/dbcSchemaDifferences.h"

namespace {

// Both sides start from this text, so it adds no difference of its own. Its default character set,
// WIN1252, is the value the expected messages show for a column that names none, and table A is
// there for the index and trigger cases.
const std::string kHead =
    "SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1252;\n"
    "CREATE TABLE A (ID INTEGER NOT NULL, X INTEGER, Y INTEGER);\n";

// Script and Database are each read after kHead into a structure of their own, so neither text can
// see the other's objects.
struct TCase {
    const char* Name;
    const char* Script;    // after kHead
    const char* Database;  // after kHead
    // The complete list in its exact order, since the vectors are compared whole; empty means the
    // two structures must count as equal.
    std::vector<std::string> Expected;
};

// An attribute that one side lacks reads as "none". In column_order_default_and_null the table's
// own line comes first, then its columns in the script's order, N before M.
const TCase kCases[] = {
    {"same",
     "CREATE TABLE B (N VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI);\n",
     "CREATE TABLE B (N VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI);\n",
     {}},
    {"default_character_set_named",
     "CREATE TABLE B (N VARCHAR(10) CHARACTER SET WIN1252 COLLATE WIN1252);\n",
     "CREATE TABLE B (N VARCHAR(10));\n",
     {}},
    {"column_character_set",
     "CREATE TABLE B (N VARCHAR(10) CHARACTER SET UTF8, O CHAR(4) CHARACTER SET OCTETS);\n",
     "CREATE TABLE B (N VARCHAR(10), O CHAR(4));\n",
     {"table B column N: character set differs (script: UTF8, database: WIN1252)",
      "table B column O: character set differs (script: OCTETS, database: WIN1252)"}},
    {"column_collation",
     "CREATE TABLE B (N VARCHAR(10) COLLATE PXW_INTL);\n",
     "CREATE TABLE B (N VARCHAR(10));\n",
     {"table B column N: collation differs (script: PXW_INTL, database: none)"}},
    {"domain_collation",
     "CREATE DOMAIN D AS VARCHAR(10) COLLATE PXW_SWEDFIN;\n",
     "CREATE DOMAIN D AS VARCHAR(10) COLLATE PXW_INTL;\n",
     {"domain D: collation differs (script: PXW_SWEDFIN, database: PXW_INTL)"}},
    {"parameter_character_set",
     "SET TERM ^ ;\nCREATE PROCEDURE P (U VARCHAR(10) CHARACTER SET UTF8) AS BEGIN END^\nSET TERM ; ^\n",
     "SET TERM ^ ;\nCREATE PROCEDURE P (U VARCHAR(10)) AS BEGIN END^\nSET TERM ; ^\n",
     {"procedure P input column U: character set differs (script: UTF8, database: WIN1252)"}},
    {"index_segment_order",
     "CREATE INDEX I ON A (X, Y);\n",
     "CREATE INDEX I ON A (Y, X);\n",
     {"index I: definition differs (script: CREATE INDEX I ON A(X, Y), database: CREATE INDEX I ON A(Y, X))"}},
    {"column_order_default_and_null",
     "CREATE TABLE B (N INTEGER DEFAULT 1, M INTEGER NOT NULL);\n",
     "CREATE TABLE B (M INTEGER, N INTEGER);\n",
     {"table B: columns differs (script: N, M, database: M, N)",
      "table B column N: default differs (script: 1, database: none)",
      "table B column M: nullability differs (script: NOT NULL, database: NULL)"}},
    {"trigger_state",
     "SET TERM ^ ;\nCREATE TRIGGER T FOR A ACTIVE BEFORE INSERT AS BEGIN END^\nSET TERM ; ^\n",
     "SET TERM ^ ;\nCREATE TRIGGER T FOR A INACTIVE BEFORE INSERT AS BEGIN END^\nSET TERM ; ^\n",
     {"trigger T: state differs (script: ACTIVE, database: INACTIVE)"}},
    {"objects_on_one_side",
     "CREATE GENERATOR G;\n",
     "CREATE EXCEPTION E 'x';\n",
     {"generator G: only in the script", "exception E: only in the database"}},
};

class SchemaDifferences : public ::testing::TestWithParam<TCase> {};

TEST_P(SchemaDifferences, NameTheObjectAndWhatDiffers) {
    const TCase& c = GetParam();
    scripttest::Reader script(dbc::st_FireBird_3x), database(dbc::st_FireBird_3x);
    // A failed read ends the case here and prints the reader's messages, because a comparison of
    // half-read structures would prove nothing.
    ASSERT_TRUE(script.Read(kHead + c.Script)) << testing::PrintToString(script.errors);
    ASSERT_TRUE(database.Read(kHead + c.Database)) << testing::PrintToString(database.errors);
    // Pins the default the cases rely on: with this option off, column_character_set still expects
    // two differences, so the result cannot depend on it.
    ASSERT_FALSE(script.structure.Objs->IBServerOptions.IBCompareOptions.FldCharsetCompare);
    dbc::TObjs& s = *script.structure.Objs;
    dbc::TObjs& d = *database.structure.Objs;
    // Takes the script side together with the database's default character set, and has to run
    // before the comparison: default_character_set_named expects a written WIN1252 to equal an
    // unnamed one.
    dbc::NormalizeCharSets(s, d.IBServerOptions.DBCharSet());
    // The script goes first; swapped arguments would turn "only in the script" into "only in the
    // database".
    EXPECT_EQ(dbc::SchemaDifferences(s, d), c.Expected);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SchemaDifferences, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

}  // namespace
