// What an interrupted copy leaves is recognised by the names of its
// temporaries and finished or undone first, before anything else is
// compared: the statements of each state, and the comparison that follows
// them seeing the database as they leave it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare_test_util.h"
#include "engine/compare/dbcCompColumn.h"

namespace {

using dbc::st_FireBird_3x;

// ------------------------------------------------------------ names

struct TNameCase {
    const char* Name;
    std::string Column;  // the name the temporary stands for
    std::string Copy;    // its 'N' temporary; empty: hashed (checked by form)
};

// The prefix IBC$N_ takes 6 of the 31 bytes a name may have, so 25 bytes of column name still fit
// whole (6 + 25 = 31) and 26 do not. The last row shows that a quote in a name is kept as it is,
// with no doubling.
const TNameCase kNames[] = {
    {"Short", "NOME", "IBC$N_NOME"},
    {"FillsThe31Bytes", std::string(25, 'X'), "IBC$N_" + std::string(25, 'X')},
    {"OneByteTooLong", std::string(26, 'X'), ""},
    {"Windows1252LettersTakeTwoBytes", std::string(13, '\xC7'), ""},  // 13 'Ç': 26 bytes
    {"WithAQuote", "A\"B", "IBC$N_A\"B"},
};

class TempNames : public ::testing::TestWithParam<TNameCase> {};

// Each name must give its role back, whichever form it has. The copy and the column set aside
// exist in the table at the same time, so their names must differ too.
TEST_P(TempNames, FitTheServersNameLengthAndStayRecognisable) {
    const TNameCase& k = GetParam();
    const std::string copy = dbc::TempColumnName('N', k.Column);
    const std::string aside = dbc::TempColumnName('O', k.Column);
    EXPECT_EQ(dbc::TempColumnRole(copy), 'N');
    EXPECT_EQ(dbc::TempColumnRole(aside), 'O');
    EXPECT_NE(copy, aside);
    // A name that fits has one right answer and is done here. The rest of the test describes the
    // hashed form, whose digits are not written out in the table.
    if (!k.Copy.empty()) {
        EXPECT_EQ(copy, k.Copy);
        return;
    }
    // Prefix, eight hexadecimal digits, "_", the first letters: 31 bytes at most.
    size_t bytes = 0;
    // The limit is in bytes, while these strings have one byte per character. A byte from 0x80 up
    // is counted as two, so 13 times \xC7 counts as 26.
    for (unsigned char ch : copy) bytes += ch < 0x80 ? 1 : 2;
    EXPECT_LE(bytes, 31u) << copy;
    // Guards the indexing below: characters 0 to 5 are the prefix, 6 to 13 the digits, 14 the
    // underscore, and from 15 on come the letters of the column, at least one. With one-byte
    // letters, 31 - 15 leaves room for 16 of them.
    ASSERT_GT(copy.size(), 15u);
    EXPECT_EQ(copy.substr(0, 6), "IBC$N_");
    EXPECT_EQ(copy[14], '_') << copy;
    EXPECT_EQ(copy.substr(15), k.Column.substr(0, copy.size() - 15));
    // Two long names that start alike get two names.
    EXPECT_NE(copy, dbc::TempColumnName('N', k.Column + "2"));
}

// The prefix makes this suite Copies/TempNames, apart from the plain TEST cases of TempNames
// below.
INSTANTIATE_TEST_SUITE_P(Copies, TempNames, ::testing::ValuesIn(kNames),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(TempNames, OnlyTheTwoRolesAreTemporaries) {
    // Near misses: a prefix with no letters after it, an unknown role letter, the name older
    // versions used, a missing underscore, and an ordinary column. The result 0 means that the
    // name is no temporary.
    for (const char* n : {"IBC$N_", "IBC$X_A", "IBCTEMP", "IBC$NA", "NOME"}) EXPECT_EQ(dbc::TempColumnRole(n), 0) << n;
    EXPECT_EQ(dbc::TempDomainName("DNOME"), "IBC$DNOME");
    // For a domain the prefix IBC$ takes 4 bytes, so 28 letters would make 32, one too many, and
    // the name has to be shortened.
    const std::string longDomain(28, 'D');
    EXPECT_LE(dbc::TempDomainName(longDomain).size(), 31u);
    EXPECT_NE(dbc::TempDomainName(longDomain), dbc::TempDomainName(longDomain + "E"));
}

// A name of a temporary that a column or domain of the schema already has
// is not used: the copy takes the next variant, and a later run still finds
// it (below, CopyOfAVariantBesideItsColumnIsUndone).
TEST(TempNames, ANameInUseIsPassedOver) {
    // The third argument picks the variant. Variant 1 for N still reads as role 'N' but differs
    // from the default name and from variant 2, so there is a way on when a name is taken.
    const std::string v1 = dbc::TempColumnName('N', "N", 1), d1 = dbc::TempDomainName("D", 1);
    EXPECT_EQ(dbc::TempColumnRole(v1), 'N');
    EXPECT_NE(v1, dbc::TempColumnName('N', "N"));
    EXPECT_NE(v1, dbc::TempColumnName('N', "N", 2));
    struct TUse {
        const char* Name;
        std::string Database, Script, Used, Unused;
    };
    // In both rows the schema itself has the name the copy would take first, on both sides. Used
    // is the statement with variant 1; Unused is what would show that the schema's own column or
    // domain was mistaken for the temporary.
    const TUse uses[] = {
        {"ColumnOfTheScript", "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N INTEGER);",
         "CREATE TABLE T (ID INTEGER, N VARCHAR(20), IBC$N_N INTEGER);", "ALTER TABLE T ADD " + v1 + " VARCHAR(20)",
         "ALTER TABLE T ADD IBC$N_N "},
        {"DomainOfTheScript",
         "CREATE DOMAIN D AS VARCHAR(40);\nCREATE DOMAIN IBC$D AS INTEGER;\nCREATE TABLE T (ID INTEGER, N D);",
         "CREATE DOMAIN D AS VARCHAR(10);\nCREATE DOMAIN IBC$D AS INTEGER;\nCREATE TABLE T (ID INTEGER, N D);",
         "CREATE DOMAIN " + d1 + " AS VARCHAR(10)", "DROP DOMAIN IBC$D"},
    };
    for (const TUse& u : uses) {
        cmptest::Comparison c(st_FireBird_3x);
        c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
        ASSERT_TRUE(c.Run(u.Database, u.Script)) << cmptest::Joined(c.errors);
        const std::string body = cmptest::Joined(c.Body());
        // The brackets are what Joined puts round each statement, so Used must match a whole one.
        // Unused is searched for without them, because the start of a statement is enough to give
        // it away.
        EXPECT_NE(body.find("[" + u.Used + "]"), std::string::npos) << u.Name << "\n" << body;
        EXPECT_EQ(body.find(u.Unused), std::string::npos) << u.Name << "\n" << body;
    }
}

// ------------------------------------------------------------ broken copies

struct TCase {
    const char* Name;
    std::string Database;  // as an interrupted copy left it
    // The state the upgrade was on its way to. Its columns also help to tell what a temporary
    // belongs to.
    std::string Script;
    std::vector<std::string> Expected;  // every statement after the header
};

// The state is spliced in as a literal, so the database can have the trigger INACTIVE, as a copy
// has it while it fills its column, and the script can have it ACTIVE.
#define TRIGGER(state)                             \
    "SET TERM ^ ;\nCREATE TRIGGER TR FOR T " state \
    " BEFORE UPDATE POSITION 0 AS BEGIN END^\n"    \
    "SET TERM ; ^\n"

// 30 letters, which with the 6 of the prefix make 36, so its temporaries are hashed and the full
// name cannot be read back from them. It has to be found by way of the script's column.
const std::string kLong = "VALOR_TOTAL_DO_PEDIDO_EM_REAIS";
// Must stay above kCases, whose initialisers use both; within one file such objects are built from
// top to bottom.
const std::string kLongCopy = dbc::TempColumnName('N', kLong), kLongAside = dbc::TempColumnName('O', kLong);

// The first rows follow the states of a copy. N beside IBC$N_N: the renames have not begun, so the
// copy is dropped and N still has its data. IBC$O_N beside IBC$N_N: the copy is renamed and takes
// place 2, where the old column stood. N beside IBC$O_N: just the drop is left. IBC$O_N alone:
// there is no copy to go on with, so it gets its name back. For a domain, the change is finished
// once a column under its own name uses IBC$D, and undone before that.
const TCase kCases[] = {
    {"CopyBesideItsColumnIsUndoneAndMadeAgain",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N VARCHAR(20));\n" TRIGGER("INACTIVE"),
     "CREATE TABLE T (ID INTEGER, N VARCHAR(20));\n" TRIGGER("ACTIVE"),
     {"/* Undoing the copy of T.N an interrupted upgrade left */", "ALTER TABLE T DROP IBC$N_N",
      "/* Triggers of T an interrupted copy left inactive */", "ALTER TRIGGER TR ACTIVE", "--",
      "/* Data check: T.N changes from VARCHAR(40) to VARCHAR(20) through a copy; a row whose value does not convert "
      "makes the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE CHAR_LENGTH(N) > 20 */",
      "ALTER TABLE T ADD IBC$N_N VARCHAR(20)", "ALTER TRIGGER TR INACTIVE",
      "UPDATE T SET IBC$N_N = CAST(N AS VARCHAR(20))", "ALTER TRIGGER TR ACTIVE",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 2", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 3",
      "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "ALTER TRIGGER TR ACTIVE", "--"}},
    {"ColumnSetAsideIsFinishedInItsPlace",
     "CREATE TABLE T (ID INTEGER, IBC$O_N VARCHAR(40), Z INTEGER, IBC$N_N VARCHAR(20));\n"
     "COMMENT ON COLUMN T.IBC$O_N IS 'nome';",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(20), Z INTEGER);\nCOMMENT ON COLUMN T.N IS 'nome';",
     {"/* Finishing the copy of T.N an interrupted upgrade left */", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 2", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 4",
      "ALTER TABLE T DROP IBC$O_N", "COMMENT ON COLUMN T.N IS\r\n'nome'", "--"}},
    {"ColumnSetAsideAfterTheRenameIsDropped",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(20), IBC$O_N VARCHAR(40));",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(20));",
     {"/* Finishing the copy of T.N an interrupted upgrade left */", "ALTER TABLE T DROP IBC$O_N", "--"}},
    {"ColumnSetAsideAloneGoesBack",
     "CREATE TABLE T (ID INTEGER, IBC$O_N VARCHAR(40));",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40));",
     {"/* Undoing the copy of T.N an interrupted upgrade left */", "ALTER TABLE T ALTER COLUMN IBC$O_N TO N", "--"}},
    {"HashedTemporaryFoundThroughTheScriptsColumn",
     "CREATE TABLE T (ID INTEGER, " + kLongAside + " INTEGER, " + kLongCopy + " BIGINT);",
     "CREATE TABLE T (ID INTEGER, " + kLong + " BIGINT);",
     {"/* Finishing the copy of T." + kLong + " an interrupted upgrade left */",
      "ALTER TABLE T ALTER COLUMN " + kLongCopy + " TO " + kLong, "ALTER TABLE T ALTER COLUMN " + kLong + " POSITION 2",
      "ALTER TABLE T DROP " + kLongAside, "--"}},
    {"DomainCopyNotPastItsColumnsIsUndone",
     "CREATE DOMAIN D AS VARCHAR(40);\nCREATE DOMAIN IBC$D AS VARCHAR(10);\n"
     "CREATE TABLE T (ID INTEGER, N D, M D, IBC$N_N IBC$D, IBC$N_M IBC$D);",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D, M D);",
     {"/* Undoing the change of domain D an interrupted upgrade left */",
      "ALTER TABLE T DROP IBC$N_M",
      "ALTER TABLE T DROP IBC$N_N",
      "DROP DOMAIN IBC$D",
      "--",
      "/* Data check: domain D changes from VARCHAR(40) to VARCHAR(10) through a new domain; a value that does not "
      "convert makes the copy fail and the change is undone. Rows to check: SELECT COUNT(*) FROM T WHERE "
      "CHAR_LENGTH(N) > 10 Rows to check: SELECT COUNT(*) FROM T WHERE CHAR_LENGTH(M) > 10 */",
      "CREATE DOMAIN IBC$D AS VARCHAR(10)",
      "ALTER TABLE T ADD IBC$N_N IBC$D",
      "ALTER TABLE T ADD IBC$N_M IBC$D",
      "UPDATE T SET IBC$N_N = N, IBC$N_M = M",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N",
      "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 2",
      "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 5",
      "ALTER TABLE T DROP IBC$O_N",
      "ALTER TABLE T ALTER COLUMN M TO IBC$O_M",
      "ALTER TABLE T ALTER COLUMN IBC$N_M TO M",
      "ALTER TABLE T ALTER COLUMN M POSITION 3",
      "ALTER TABLE T ALTER COLUMN IBC$O_M POSITION 4",
      "ALTER TABLE T DROP IBC$O_M",
      "DROP DOMAIN D",
      "CREATE DOMAIN D AS VARCHAR(10)",
      "ALTER TABLE T ALTER COLUMN N TYPE D",
      "ALTER TABLE T ALTER COLUMN M TYPE D",
      "DROP DOMAIN IBC$D",
      "ALTER TABLE T DROP IBC$N_M",
      "ALTER TABLE T DROP IBC$N_N",
      "DROP DOMAIN IBC$D"}},
    {"DomainCopyPastAColumnIsFinished",
     "CREATE DOMAIN D AS VARCHAR(40);\nCREATE DOMAIN IBC$D AS VARCHAR(10);\n"
     "CREATE TABLE T (ID INTEGER, N IBC$D, M D NOT NULL, IBC$N_M IBC$D);",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D, M D NOT NULL);",
     {"/* Finishing the change of domain D an interrupted upgrade left */",
      "ALTER TABLE T ALTER COLUMN M DROP NOT NULL", "ALTER TABLE T ALTER COLUMN M TO IBC$O_M",
      "ALTER TABLE T ALTER COLUMN IBC$N_M TO M", "ALTER TABLE T ALTER COLUMN M POSITION 3",
      "ALTER TABLE T DROP IBC$O_M", "DROP DOMAIN D", "CREATE DOMAIN D AS VARCHAR(10)",
      "ALTER TABLE T ALTER COLUMN N TYPE D", "ALTER TABLE T ALTER COLUMN M TYPE D", "DROP DOMAIN IBC$D", "--",
      "/* Alter Field (Null / Not Null)... */",
      "/* Data check: rows with NULL in T.M make SET NOT NULL fail: SELECT COUNT(*) FROM T WHERE M IS NULL */",
      "ALTER TABLE T ALTER COLUMN M SET NOT NULL", "--"}},
    {"DomainCreatedAgainIsNotCreatedTwice",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE DOMAIN IBC$D AS VARCHAR(10);\n"
     "CREATE TABLE T (ID INTEGER, N D, M IBC$D);",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D, M D);",
     {"/* Finishing the change of domain D an interrupted upgrade left */", "ALTER TABLE T ALTER COLUMN M TYPE D",
      "DROP DOMAIN IBC$D", "--"}},
    // Older versions copied into IBCTEMP (IBCTEMP2, ... for a domain's further
    // columns of a table) and dropped the column before the rename.
    {"OldCopyWhoseColumnIsGoneTakesItsName",
     "CREATE TABLE T (ID INTEGER, Z INTEGER, IBCTEMP INTEGER);\n" TRIGGER("INACTIVE"),
     "CREATE TABLE T (ID INTEGER, N INTEGER, Z INTEGER);\n" TRIGGER("ACTIVE"),
     {"/* Finishing the copy of T.N an interrupted upgrade of an older version left */",
      "ALTER TABLE T ALTER COLUMN IBCTEMP TO N", "/* Triggers of T an interrupted copy left inactive */",
      "ALTER TRIGGER TR ACTIVE", "--", "ALTER TABLE T ALTER COLUMN N POSITION 2"}},
    {"OldCopyBesideItsColumnIsUndoneAndMadeAgain",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(10), IBCTEMP INTEGER);",
     "CREATE TABLE T (ID INTEGER, N INTEGER);",
     {"/* Undoing the copy (IBCTEMP of T) an interrupted upgrade of an older version left */",
      "ALTER TABLE T DROP IBCTEMP", "--",
      "/* Data check: T.N changes from VARCHAR(10) to INTEGER through a copy; a row whose value does not convert "
      "makes the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE N IS NOT NULL */",
      "ALTER TABLE T ADD IBC$N_N INTEGER", "UPDATE T SET IBC$N_N = CAST(N AS INTEGER)",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 2", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 3",
      "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "--"}},
    {"OldDomainCopyPastItsDropFinishesTheDomain",
     "CREATE DOMAIN D AS VARCHAR(40);\nCREATE DOMAIN IBC$D AS VARCHAR(10);\n"
     "CREATE TABLE T (ID INTEGER, M IBC$D, IBCTEMP2 IBC$D);",
     "CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER, N D, M D);",
     {"/* Finishing the copy of T.N an interrupted upgrade of an older version left */",
      "ALTER TABLE T ALTER COLUMN IBCTEMP2 TO N", "/* Finishing the change of domain D an interrupted upgrade left */",
      "DROP DOMAIN D", "CREATE DOMAIN D AS VARCHAR(10)", "ALTER TABLE T ALTER COLUMN M TYPE D",
      "ALTER TABLE T ALTER COLUMN N TYPE D", "DROP DOMAIN IBC$D", "--", "ALTER TABLE T ALTER COLUMN N POSITION 2"}},
    {"CopyOfAVariantBesideItsColumnIsUndone",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N INTEGER, " + dbc::TempColumnName('N', "N", 1) +
         " VARCHAR(40));",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N INTEGER);",
     {"/* Undoing the copy of T.N an interrupted upgrade left */",
      "ALTER TABLE T DROP " + dbc::TempColumnName('N', "N", 1), "--"}},
    {"TemporaryTheScriptWantsIsNoLeftover",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N INTEGER);",
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40), IBC$N_N INTEGER);",
     {}},
};

class CopyRecovery : public ::testing::TestWithParam<TCase> {};

TEST_P(CopyRecovery, FinishesOrUndoesFirstAndComparesWhatItLeaves) {
    const TCase& k = GetParam();
    cmptest::Comparison c(st_FireBird_3x);
    // Rows whose copy is undone can make it again in the same run, which needs conversion to be
    // allowed.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    ASSERT_TRUE(c.Run(k.Database, k.Script)) << cmptest::Joined(c.errors);
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(k.Expected));
    EXPECT_TRUE(c.errors.empty()) << cmptest::Joined(c.errors);
    // Each unit of the recovery (up to its closing empty line) is a guarded
    // group of its own: a failed rename skips the drop after it.
    std::vector<int32_t> groups;
    for (int i = 0; i < c.List().Count(); ++i) {
        const dbc::TStatement* st = c.List().Statements(i);
        if (st->StatementType == dbc::TStatementType::Comment) {
            // The first empty line closes the recovery; the statements after it belong to the
            // ordinary comparison and are not checked here.
            if (cmptest::Show(st) == "--") break;
            // A heading with these words opens a unit, and 0 holds its place until the unit's
            // first statement gives the number. OldDomainCopyPastItsDropFinishesTheDomain has two
            // headings before the empty line, hence two units.
            if (st->Text().find("an interrupted") != std::string::npos) groups.push_back(0);
            continue;
        }
        // Descriptions count as well, since finishing a copy can write a COMMENT ON COLUMN, as in
        // ColumnSetAsideIsFinishedInItsPlace.
        if (st->StatementType != dbc::TStatementType::Statement &&
            st->StatementType != dbc::TStatementType::Description)
            continue;
        // A statement ahead of the first heading would belong to no unit, and back() on an empty
        // vector is undefined.
        ASSERT_FALSE(groups.empty()) << st->Text();
        if (groups.back() == 0) groups.back() = st->Group;
        // Without this check a unit whose statements all have group 0 would pass the comparison
        // below.
        EXPECT_NE(st->Group, 0) << st->Text();
        EXPECT_EQ(st->Group, groups.back()) << st->Text();
    }
    // Neighbouring units must not share a number, or a failure in one would skip the other as
    // well. With fewer than two units there is nothing to compare.
    for (size_t i = 1; i < groups.size(); ++i) EXPECT_NE(groups[i], groups[i - 1]);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyRecovery, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.Name); });

// An older version's temporary column that could be the copy of two of the
// script's columns: nothing is guessed, the comparison stops with an error.
TEST(OldCopyRecovery, AnAmbiguousTemporaryStopsTheComparison) {
    cmptest::Comparison c(st_FireBird_3x);
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    // Read and Compare are called apart because reading must succeed and only the comparison is to
    // fail. N and M are both absent from the database and both INTEGER, so IBCTEMP could be
    // either.
    ASSERT_TRUE(
        c.Read("CREATE TABLE T (ID INTEGER, IBCTEMP INTEGER);", "CREATE TABLE T (ID INTEGER, N INTEGER, M INTEGER);"));
    c.Compare();
    // ASSERT, because the next check reads errors[0].
    ASSERT_EQ(c.errors.size(), 1u) << cmptest::Joined(c.errors);
    EXPECT_NE(c.errors[0].find("Table T: an interrupted upgrade of an older version left temporary columns"),
              std::string::npos)
        << c.errors[0];
}

}  // namespace
