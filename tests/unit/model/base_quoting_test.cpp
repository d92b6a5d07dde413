/*
 * Checks when a name must be written in double quotes for a given server version, and that names
 * chosen to break quoting come through as identifiers, literals and comments. The first tests call
 * the quoting functions directly, one of them with a table of words whose answer can depend on the
 * version. The parameterized test runs the shared hostile names through those functions and then
 * through the statements built by tables, columns and grants, so a builder that skips the quoting
 * fails as well.
 */
#include <gtest/gtest.h>

#include "cp1252.h"
#include "engine/model/dbcQuoting.h"
#include "engine/model/dbcTypes.h"
#include "hostile_names.h"
#include "model_test_util.h"

using namespace dbc;

namespace {
// Short names for the server versions, in ordinal order, which is also the column order of the
// reserved word table below.
constexpr auto IB4 = st_InterBase_4x, IB5 = st_InterBase_5x, IB6 = st_InterBase_6x, FB1 = st_FireBird_1x,
               YAF = st_Yaffil_1x, FB15 = st_FireBird_15, IB7 = st_InterBase_7x, FB2 = st_FireBird_2x,
               IB75 = st_InterBase_75, FB3 = st_FireBird_3x, FB4 = st_FireBird_4x;
}

TEST(Quoting, NameShapes) {
    for (auto v : {IB4, FB15, FB2, IB75, FB3, FB4}) {
        EXPECT_FALSE(NeedsQuoting("", v));
        EXPECT_FALSE(NeedsQuoting("CUSTOMER_ID", v));
        EXPECT_FALSE(NeedsQuoting("$X", v));
        EXPECT_FALSE(NeedsQuoting("_A1$", v));
        // The server folds unquoted names to upper case, so a lower-case name needs quotes to keep
        // its case.
        EXPECT_TRUE(NeedsQuoting("customer", v));
        EXPECT_TRUE(NeedsQuoting("1A", v));
        EXPECT_TRUE(NeedsQuoting("A B", v));
        EXPECT_TRUE(NeedsQuoting("A-B", v));
        EXPECT_TRUE(NeedsQuoting("A\xC7\xC3O", v));  // national letters
        EXPECT_TRUE(NeedsQuoting("ORDER", v));
    }
    EXPECT_EQ(QuotedName("a\"b"), "\"a\"\"b\"");
}

// Every word whose classification differs between versions: Q = needs quotes.
TEST(Quoting, ReservedWordsByServerVersion) {
    // The index into the string is the version's ordinal, 0 to 10. ROLE, .QQQQQQ.Q.., needs quotes
    // at 1 to 6 and at 8, so InterBase 7.5 wants them where Firebird 2.x, at 7, does not. A new
    // server version needs one more letter in every row, since the loop runs to
    // IBSQLServerVersionCount.
    struct Row {
        const char* word;
        const char* quoted;  // one letter per version in ordinal order: Q or .
    } rows[] = {
        //               4 5 6 F1 Y F15 7 F2 75 F3 F4
        {"SELECT", "QQQQQQQQQQQ"},
        {"ACTION", ".QQQQQQ.Q.."},
        {"ROLE", ".QQQQQQ.Q.."},
        {"TYPE", "..QQ.QQ.Q.."},
        {"COLUMN", "..QQ.QQQQQQ"},
        {"TIME", "..QQQQQQQQQ"},
        {"YEAR", "..QQQQQQQQQ"},
        {"RECREATE", "...Q.Q.QQQQ"},
        {"BIGINT", ".....Q.QQQQ"},
        {"SAVEPOINT", ".....QQQQQQ"},
        {"CASE", "....QQQQQQQ"},
        {"RELEASE", ".....QQQQQQ"},
        {"CLOSE", ".......QQQQ"},
        {"ROWS", "......QQQQQ"},
        {"DESCRIPTOR", "...Q....Q.."},
        {"BOOLEAN", "......Q.QQQ"},
        {"CACHE", "QQQQQQQ.Q.."},
        {"DAY", "..QQ.QQQ.QQ"},
        {"RESTRICT", ".QQQ.QQ...."},
        {"BASE_NAME", "QQQQ.QQ...."},
        {"TRANSACTION", "QQQQ.QQQ.QQ"},
        {"FIRST", "...Q......."},
        {"CURRENT_USER", "...Q.Q.Q.QQ"},
        {"ROW_COUNT", ".....Q.Q.QQ"},
        {"COALESCE", "......Q...."},
        {"TRIM", ".......Q.QQ"},
        {"CUSTOMER", "..........."},
        {"TRUE", "......Q..QQ"},
        {"UNKNOWN", "......Q..QQ"},
        {"GLOBAL", "......Q.QQQ"},
        {"RETURN", ".........QQ"},
        {"OVER", ".........QQ"},
        {"RDB$RECORD_VERSION", ".........QQ"},
        {"REGR_SLOPE", ".........QQ"},
        {"INSERTING", ".........QQ"},
        {"SQLSTATE", ".........QQ"},
        // reserved from Firebird 4 on (each tried as a column name on the server)
        {"INT128", "..........Q"},
        {"DECFLOAT", "..........Q"},
        {"LOCAL", "..........Q"},
        {"WINDOW", "..........Q"},
        {"VARBINARY", "..........Q"},
        {"PUBLICATION", "..........Q"},
        {"UNBOUNDED", "..........Q"},
        {"RDB$ROLE_IN_USE", "..........Q"},
        {"TIMEZONE_HOUR", "..........Q"},
    };
    for (const auto& r : rows) {
        for (int v = 0; v < IBSQLServerVersionCount; ++v) {
            bool expected = r.quoted[v] == 'Q';
            EXPECT_EQ(NeedsQuoting(r.word, static_cast<TIBSQLServerVersionType>(v)), expected)
                << r.word << " under " << ServerVersionName(static_cast<TIBSQLServerVersionType>(v));
        }
    }
    (void)IB5, (void)IB6, (void)FB1, (void)YAF, (void)IB7;
}

TEST(Quoting, ReservedKeywordIgnoresCaseAndExtraWords) {
    EXPECT_TRUE(IsReservedKeyword("select", FB2));
    // The answer follows the version as in the table above: TYPE is reserved for Firebird 1.5 but
    // not for 2.x.
    EXPECT_FALSE(IsReservedKeyword("type", FB2));
    EXPECT_TRUE(IsReservedKeyword("type", FB15));
    EXPECT_FALSE(IsReservedKeyword("DAY", FB15));  // forces quotes, but is no keyword
    EXPECT_TRUE(NeedsQuoting("DAY", FB15));
    EXPECT_TRUE(IsKeyword("integer") && IsKeyword("INT") && IsKeyword("RDB$DB_KEY"));
    EXPECT_FALSE(IsKeyword("SKIP"));
    // A version outside the enumeration reserves nothing, not even SELECT.
    EXPECT_FALSE(IsReservedKeyword("SELECT", static_cast<TIBSQLServerVersionType>(99)));
}

// Every name of the table is written so that the server reads it back as it
// is: quoted, its double quotes doubled, in identifiers and in the statements
// the object model builds; as a literal with its single quotes doubled; and
// never ending a comment it is put in.
class HostileNameQuoting : public ::testing::TestWithParam<test_support::THostileName> {};

TEST_P(HostileNameQuoting, IdentifiersLiteralsAndComments) {
    using test_support::Cp1252;
    // The table holds UTF-8 text together with the expected quoted and literal forms. All three
    // are converted to code page 1252, so the comparisons below are made on single-byte text.
    const std::string name = Cp1252(GetParam().Utf8), quoted = Cp1252(GetParam().Quoted),
                      literal = Cp1252(GetParam().Literal);
    for (auto v : {FB15, FB2, IB75, FB3}) EXPECT_TRUE(NeedsQuoting(name, v)) << ServerVersionName(v);
    EXPECT_EQ(QuotedName(name), quoted);
    EXPECT_EQ(QuoteString(name, dbInterBase), literal);
    const std::string comment = "/* " + CommentSafe("Drop " + name) + " */";
    // The first comment end found must be the one added above, two characters before the end of
    // the text; an earlier one would come from the name.
    EXPECT_EQ(comment.find("*/"), comment.size() - 2) << comment;

    TDBStructure s;
    modeltest::SetupIB(*s.Objs);
    s.Objs->IBServerOptions.SQLServerVersion = FB3;
    s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udComment;
    // One name serves as table, column and description, so a single statement can show it both as
    // identifier and as literal.
    TTblData* t = modeltest::AddTable(*s.Objs, name);
    TFldData* c = modeltest::AddColumn(t->Fields, s.Objs, name, dtInteger);
    c->TableName = name;
    t->Description = name;
    c->Description = name;
    EXPECT_EQ(t->QuoteName(name), quoted);
    EXPECT_EQ(t->GetDropSQL(), "DROP TABLE " + quoted);
    EXPECT_EQ(c->GetDropSQL(), "ALTER TABLE " + quoted + " DROP " + quoted);
    EXPECT_EQ(c->GetAddSQL(), "ALTER TABLE " + quoted + " ADD " + quoted + " INTEGER");
    EXPECT_EQ(t->GetDescriptionSQL(), "COMMENT ON TABLE " + quoted + " IS\r\n" + literal);
    EXPECT_EQ(c->GetDescriptionSQL(), "COMMENT ON COLUMN " + quoted + "." + quoted + " IS\r\n" + literal);
    // In this mode the name is a value to compare with RDB$RELATION_NAME, so it is written as a
    // literal and not as a quoted identifier.
    s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udSysTables;
    EXPECT_EQ(t->GetDescriptionSQL(),
              "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n" + literal + "\r\nWHERE RDB$RELATION_NAME = " + literal);

    // The name is the object, the column and the grantee of one grant, which puts it in three
    // places of GRANT and REVOKE.
    auto g = std::make_unique<TGntData>(s.Objs);
    g->ObjectType = 0;
    g->ObjectName = name;
    g->FieldNames = {name};
    g->Grantee = name;
    g->GranteeType = gtRole;
    g->Include(gpUpdate);
    EXPECT_EQ(g->GetCreateSQL(), "GRANT UPDATE (" + quoted + ") ON " + quoted + " TO " + quoted);
    EXPECT_EQ(g->GetDropSQL(), "REVOKE UPDATE (" + quoted + ") ON " + quoted + " FROM " + quoted);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameQuoting, ::testing::ValuesIn(test_support::kHostileNames),
                         [](const auto& info) { return std::string(info.param.Case); });

// A space goes between the star and the slash of a comment end, also where two follow each other;
// a comment opening is left as it is.
TEST(Quoting, CommentSafeBreaksEveryCommentEnd) {
    EXPECT_EQ(CommentSafe("a */ b"), "a * / b");
    EXPECT_EQ(CommentSafe("**/*/"), "** /* /");
    EXPECT_EQ(CommentSafe("/* x"), "/* x");
    EXPECT_EQ(CommentSafe(""), "");
}
