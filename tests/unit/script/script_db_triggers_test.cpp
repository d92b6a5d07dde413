// Database triggers (ON CONNECT ...) and DDL triggers: the type code each form
// gives (as Firebird 3 stores it), no table, and the forms both parsers refuse.
#include <gtest/gtest.h>

#include "engine/script/dbcIbExParser.h"
#include "script_test_util.h"

using namespace dbc;
using scripttest::Reader;

namespace {

// Checks how trigger headers without a table are read, first by Reader and at the end by the plain
// TIbParser. Good headers are run twice: once with each way of creating a trigger, comparing type
// code, state and position, and once by writing the trigger as text and reading that text again.
// Further tests check that ALTER TRIGGER leaves the event alone and that a bad header gives
// exactly one error and no trigger. Bodies contain semicolons, so the scripts switch the
// terminator to ^ around them.
struct FormCase {
    const char* header;  // between the trigger's name and AS
    // A DDL code is 16384 plus one bit per event, with bit 0 set for AFTER. CREATE TABLE is 2 and
    // ALTER PROCEDURE is 32, so BEFORE both gives 16384 + 2 + 32 = 16418; AFTER the three table
    // events gives 16384 + 1 + 2 + 4 + 8 = 16399. Bits go up to 47 for DROP MAPPING, and ANY DDL
    // STATEMENT needs still higher ones, hence 64 bits.
    int64_t type;
    // A header that states neither ACTIVE nor INACTIVE gives an active trigger, and one without
    // POSITION gives 0, as the "ON DISCONNECT" row shows.
    bool active;
    int position;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.header; }

// The codes are the ones Firebird 3 stores in RDB$TRIGGER_TYPE for these headers.
const FormCase kForms[] = {
    {"ACTIVE ON CONNECT POSITION 0", 8192, true, 0},
    {"ON DISCONNECT", 8193, true, 0},
    {"INACTIVE ON TRANSACTION START POSITION 2", 8194, false, 2},
    {"ON TRANSACTION COMMIT", 8195, true, 0},
    {"ON TRANSACTION ROLLBACK", 8196, true, 0},
    {"ACTIVE BEFORE ANY DDL STATEMENT POSITION 0", 9223372036854767614, true, 0},
    {"after any ddl statement position 5", 9223372036854767615, true, 5},
    {"BEFORE CREATE TABLE", 16386, true, 0},
    {"AFTER CREATE TABLE", 16387, true, 0},
    {"BEFORE CREATE TABLE OR ALTER PROCEDURE", 16418, true, 0},
    {"AFTER DROP TABLE OR CREATE TABLE OR ALTER TABLE", 16399, true, 0},
    {"BEFORE CREATE EXCEPTION", 16384 + (int64_t{1} << 16), true, 0},
    {"BEFORE ALTER CHARACTER SET", 16384 + (int64_t{1} << 39), true, 0},
    {"BEFORE CREATE FUNCTION OR CREATE PACKAGE OR CREATE PACKAGE BODY OR DROP PACKAGE BODY", 27487790710912, true, 0},
    {"INACTIVE BEFORE DROP MAPPING POSITION 3", 140737488371712, false, 3},
};

// Both parameterized tests below use this fixture, so a row added to kForms must pass the direct
// check and the round trip.
class DbTriggerForms : public testing::TestWithParam<FormCase> {};

TEST_P(DbTriggerForms, TypeStateAndPositionWithoutTable) {
    const FormCase& k = GetParam();
    for (const char* create : {"CREATE", "CREATE OR ALTER", "RECREATE"}) {
        // A new Reader for each verb keeps TR from existing already, so CREATE OR ALTER and
        // RECREATE are tested as plain creation.
        Reader r(st_FireBird_3x);
        ASSERT_TRUE(r.Read(std::string("CREATE EXCEPTION E 'no';\r\nSET TERM ^ ;\r\n") + create + " TRIGGER TR " +
                           k.header + " AS BEGIN EXCEPTION E; END^\r\nSET TERM ; ^"))
            << create << ": " << r.FirstError();
        auto* trg = r.objs().FindTrigger("TR");
        ASSERT_NE(trg, nullptr) << create;
        EXPECT_EQ(trg->TriggerType, k.type) << create;
        EXPECT_EQ(trg->Active, k.active) << create;
        EXPECT_EQ(trg->Position, k.position) << create;
        // The name and the pointer are checked separately, since either one left set would tie the
        // trigger to a table.
        EXPECT_TRUE(trg->RelationName.empty()) << create;
        EXPECT_EQ(trg->Relation, nullptr) << create;
        EXPECT_TRUE(trg->IsDatabaseLevel()) << create;
        // The body must still be read for dependencies although there is no table to resolve NEW
        // and OLD against.
        EXPECT_TRUE(scripttest::DependsOn(trg, r.objs().FindException("E"))) << create;
    }
}

// The creation text gives the same trigger again when it is read back.
TEST_P(DbTriggerForms, CreateTextReadsBackAlike) {
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(r.Read(std::string("SET TERM ^ ;\r\nCREATE TRIGGER TR ") + GetParam().header +
                       " AS BEGIN END^\r\nSET TERM ; ^"))
        << r.FirstError();
    auto* trg = r.objs().FindTrigger("TR");
    ASSERT_NE(trg, nullptr);
    const std::string text = trg->GetCreateSQL();
    Reader again(st_FireBird_3x);
    // GetCreateSQL() leaves out the terminator, so ^ is added here. The second Reader starts empty
    // and knows the trigger from this text alone.
    ASSERT_TRUE(again.Read("SET TERM ^ ;\r\n" + text + "^\r\nSET TERM ; ^")) << text << again.FirstError();
    auto* back = again.objs().FindTrigger("TR");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->TriggerType, trg->TriggerType) << text;
    // Equal text on the second pass also covers state, position and body, which are not compared
    // one by one.
    EXPECT_EQ(back->GetCreateSQL(), text);
}

// No name function is given because headers contain spaces, which test names may not; gtest
// numbers the cases and PrintTo shows the header.
INSTANTIATE_TEST_SUITE_P(Forms, DbTriggerForms, testing::ValuesIn(kForms));

// ALTER TRIGGER of a database trigger changes its state, position and body only.
TEST(DbTriggers, AlterKeepsTheEvent) {
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(
        r.Read("SET TERM ^ ;\r\nCREATE TRIGGER TR BEFORE CREATE TABLE AS BEGIN END^\r\n"
               "ALTER TRIGGER TR INACTIVE POSITION 4 AS BEGIN EXIT; END^\r\nSET TERM ; ^"))
        << r.FirstError();
    auto* trg = r.objs().FindTrigger("TR");
    ASSERT_NE(trg, nullptr);
    // 16384 + 2, the code of BEFORE CREATE TABLE: the ALTER names no event, so the old one has to
    // survive.
    EXPECT_EQ(trg->TriggerType, 16386);
    EXPECT_FALSE(trg->Active);
    EXPECT_EQ(trg->Position, 4);
    EXPECT_NE(trg->Source.find("EXIT"), std::string::npos);
}

struct BadCase {
    const char* header;
    const char* firstError;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.header; }

class DbTriggerErrors : public testing::TestWithParam<BadCase> {};

// A refused header stops at its own statement with one error; nothing is filed for it.
TEST_P(DbTriggerErrors, RefusedWithOneError) {
    Reader r(st_FireBird_3x);
    EXPECT_FALSE(r.Read(std::string("SET TERM ^ ;\r\nCREATE TRIGGER BAD ") + GetParam().header +
                        " AS BEGIN END^\r\nSET TERM ; ^"));
    EXPECT_EQ(r.FirstError(), GetParam().firstError);
    // The parser must skip the rest of the refused statement; reading on into its body could add
    // follow-up errors.
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.objs().FindTrigger("BAD"), nullptr);
}

// An event is read as two words, so "OR INSERT" takes the following AS with it and reports "INSERT
// AS". In "ALTER PACKAGE BODY" the first two words already make an event, and BODY then stands
// where AS is due.
INSTANTIATE_TEST_SUITE_P(
    Texts, DbTriggerErrors,
    testing::Values(BadCase{"BEFORE CREATE GENERATOR", "Unknown DDL trigger event: CREATE GENERATOR"},
                    BadCase{"AFTER ALTER PACKAGE BODY", "Missing: AS (<Ident>: BODY)"},
                    BadCase{"BEFORE ANY STATEMENT", "Missing: DDL STATEMENT"},
                    BadCase{"BEFORE CREATE TABLE OR INSERT", "Unknown DDL trigger event: INSERT AS"},
                    BadCase{"ON TRANSACTION END", "Missing: START / COMMIT / ROLLBACK"},
                    BadCase{"ON SHUTDOWN", "Missing: BEFORE / AFTER"}));

// The plain parser (no body reading) takes the same forms.
TEST(DbTriggers, PlainParserTakesTheForms) {
    TIbParser p;
    TObjs objs;
    p.Parse(SplitLines("SET TERM ^ ;\r\nCREATE TRIGGER A ACTIVE ON CONNECT POSITION 0 AS BEGIN END^\r\n"
                       "CREATE TRIGGER B AFTER ANY DDL STATEMENT AS BEGIN END^\r\n"
                       "CREATE TRIGGER C BEFORE DROP TABLE OR DROP VIEW AS BEGIN END^\r\nSET TERM ; ^"),
            &objs);
    // The message operand is evaluated on failure alone, so Messages[0] is not touched when the
    // list is empty.
    ASSERT_FALSE(p.Messages.HasErrors()) << p.Messages[0].Text;
    ASSERT_NE(objs.FindTrigger("A"), nullptr);
    EXPECT_EQ(objs.FindTrigger("A")->TriggerType, 8192);
    ASSERT_NE(objs.FindTrigger("B"), nullptr);
    EXPECT_EQ(objs.FindTrigger("B")->TriggerType, 9223372036854767615);
    ASSERT_NE(objs.FindTrigger("C"), nullptr);
    // DROP TABLE is 8 and DROP VIEW is bit 21, so the sum is 16384 + 8 + 2097152 = 2113544.
    EXPECT_EQ(objs.FindTrigger("C")->TriggerType, 16384 + 8 + (int64_t{1} << 21));
}

}  // namespace
