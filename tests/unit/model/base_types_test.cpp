/*
 * Checks the basic types and text helpers that the rest of the model builds on: set words,
 * statement names, terminators, quoting, storage clauses and line splitting. Each test calls the
 * helpers directly and shares no state with the others. Expected numbers and texts are written out
 * in full, so a changed bit position, enum order or line break shows up as a failure.
 */
#include <gtest/gtest.h>

#include "engine/model/dbcTypes.h"

using namespace dbc;

TEST(Types, CompareSetWords) {
    // 8388607 is 2^23 - 1, so the full set has 23 bits. Excluding coDescription leaves 2^22 - 1,
    // which puts it at the top bit, 22.
    EXPECT_EQ(TCmpObjSetType::All().Word(), 8388607u);
    EXPECT_EQ(TCmpObjSetType::All().Exclude(coDescription).Word(), 4194303u);
    TCmpObjSetType s{coDomain, coTable, coCheck};
    // The members sit at bits 0, 4 and 17.
    EXPECT_EQ(s.Word(), 1u + 16u + 131072u);
    EXPECT_TRUE(s.Contains(coTable));
    EXPECT_FALSE(s.Contains(coView));
    // Bits beyond the 23 known ones are dropped, so a word with extra bits still compares equal to
    // the full set.
    EXPECT_EQ(TCmpObjSetType::FromWord(0xFFFFFFFF), TCmpObjSetType::All());
}

TEST(Types, StatementTypeNames) {
    // The position in this list is the enum value, so the order matters.
    const char* expected[] = {"Connect", "ReConnect", "CreateDb", "Set",      "BlobFile", "Commit",     "Statement",
                              "Comment", "Procedure", "Trigger",  "SetNames", "CharSet",  "SqlDialect", "Description",
                              "Select",  "Insert",    "Update",   "Delete",   "Package"};
    for (int i = 0; i < StatementTypeCount; ++i)
        EXPECT_STREQ(StatementTypeName(static_cast<TStatementType>(i)), expected[i]) << i;
    EXPECT_EQ(static_cast<int>(TStatementType::Procedure), 8);
    EXPECT_EQ(static_cast<int>(TStatementType::Trigger), 9);
}

TEST(Types, StatementTerminator) {
    EXPECT_EQ(StatementTerminator(dbInterBase), ";\r\n");
    EXPECT_EQ(StatementTerminator(dbAbstract), ";\r\n");
    EXPECT_EQ(StatementTerminator(dbOracle), ";\r\n");
    EXPECT_EQ(StatementTerminator(dbSybase), "\r\ngo\r\n");
    EXPECT_EQ(StatementTerminator(dbMSSQL), "\r\nGO\r\n");
}

// A quote is doubled except for MySQL, which puts a backslash before it. Backslashes themselves
// are doubled for MySQL and PostgreSQL but left alone for InterBase.
TEST(Types, QuoteString) {
    struct Case {
        std::string text;
        TDatabaseType db;
        std::string expected;
    } cases[] = {
        {"", dbInterBase, "''"},
        {"it's", dbInterBase, "'it''s'"},
        {"a''b", dbInterBase, "'a''''b'"},
        {"C:\\x\"y", dbInterBase, "'C:\\x\"y'"},
        {"caf\xE9", dbInterBase, "'caf\xE9'"},
        {"it's", dbMySQL, "'it\\'s'"},
        {std::string("a\0b\b\t\n\r\x1a\"\\", 10), dbMySQL, "'a\\0b\\b\\t\\n\\r\\z\\\"\\\\'"},
        {"it's\\", dbPostgreSQL, "'it''s\\\\'"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteString(c.text, c.db), c.expected) << c.expected;
}

TEST(Types, TableSpaceAndTypeDirectiveTexts) {
    TTableSpace ts;
    EXPECT_EQ(TableSpaceText(ts), "");
    ts.PctFree = 10;
    ts.MaxTrans = 255;
    ts.Storage = "(INITIAL 64K)";
    EXPECT_EQ(TableSpaceText(ts), "   pctfree 10\r\n   maxtrans 255\r\n   storage\r\n(INITIAL 64K)");

    TTypeDirective td;
    EXPECT_EQ(TypeDirectiveText(td), "");
    td.Overriding = td.NotFinal = td.Instantiable = true;
    EXPECT_EQ(TypeDirectiveText(td), "OVERRIDING NOT FINALINSTANTIABLE ");
}

TEST(Types, SplitLinesAcceptsEveryLineBreak) {
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (TStringList{"a", "b", "c", "d"}));
    // A break ends a line and does not open another, so the last CRLF adds no empty entry, while
    // the doubled one in the middle does.
    EXPECT_EQ(SplitLines("a\r\n\r\nb\r\n"), (TStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
    EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb");
}
