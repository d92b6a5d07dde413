// Views and triggers: a database DDL, a script DDL, and the exact statements
// the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// A macro rather than a constant, because the cases join it to their own DDL as adjacent literals
// and KindCase holds plain char pointers. N starts at VARCHAR(20), the width from which later
// tests widen to 40 and narrow to 10.
#define TBL "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20));\n"
// With ^ as the terminator, the semicolons inside a trigger body do not end the CREATE TRIGGER
// statement.
#define TERM_ON "SET TERM ^ ;\n"
// Has to follow each block opened by TERM_ON, since the DDL after it, such as COMMENT ON TRIGGER,
// ends in a semicolon again.
#define TERM_OFF "SET TERM ; ^\n"
// The arguments must be string literals, as they are pasted between other literals. Trigger TR and
// table T are fixed, so T has to be created earlier in the text and TRG can appear once per side.
// TRG("ACTIVE", "AFTER INSERT", "0", "BEGIN EXIT; END") gives CREATE TRIGGER TR FOR T ACTIVE AFTER
// INSERT POSITION 0 AS BEGIN EXIT; END^ between the two terminator switches.
#define TRG(state, type, position, body) \
    TERM_ON "CREATE TRIGGER TR FOR T " state " " type " POSITION " position " AS " body "^\n" TERM_OFF
// Needs a view V with a column A before it, as well as table T: the trigger belongs to the view
// and its body reads NEW.A and writes to T.
#define VIEW_TRG                                                                                                 \
    TERM_ON                                                                                                      \
    "CREATE TRIGGER TV FOR V ACTIVE BEFORE INSERT POSITION 0 AS BEGIN INSERT INTO T (ID, A) VALUES (1, NEW.A); " \
    "END^\n" TERM_OFF

// The body expected wherever a trigger is emptied. It names no table, view or column, so a trigger
// holding it no longer stands in the way of a drop. The case Fb2TriggerOfAGoneViewAlreadyAStub has
// the same body with other white space and line ends, and expects no second emptying.
const char* const kStub = " AS Declare variable I integer;\r\nBEGIN I = 0; END";
// A view's trigger is first created with its real event and position but the empty body, directly
// after the view; a later ALTER TRIGGER brings the real body. This string and the next must stay
// above kCases, which copies them while the file's globals are initialised in order.
const std::string kViewStub = std::string("CREATE TRIGGER TV FOR V\r\nACTIVE BEFORE INSERT POSITION 0 \r\n") + kStub;
// The form for a trigger that already exists: without a firing clause, ALTER TRIGGER leaves state,
// event and position as they are.
const std::string kEmptyTV = std::string("ALTER TRIGGER TV\r\n") + kStub;

// Each case gives the database's DDL first and the script's second, so the statements lead from
// the first to the second, and an empty list means nothing to do. Descriptions show the version
// split: Firebird 2 updates the RDB$ tables, Firebird 3 uses COMMENT ON. A trigger whose body
// alone changes is altered, while a new state or position means drop and create. Where V2 reads a
// changed V1, V2 is dropped before V1 and created after it.
const Case kCases[] = {
    // ------------------------------------------------------------- views
    {"Fb2WithCheckOptionInAnotherLetterCase",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0 with check option;",
     TBL "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0 WITH CHECK OPTION;",
     {}},
    {"Fb2ViewOnlyInTheDatabase",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;",
     TBL,
     {"/* Drop View... */", "DROP VIEW V", "--"}},
    {"Fb2NewViewWithDescriptions",
     st_FireBird_2x,
     TBL,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON VIEW V IS 'vis''ta';\nCOMMENT ON COLUMN V.A IS 'col';",
     {"/* Create Views... */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T",
      "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n'vis''ta'\r\nWHERE RDB$RELATION_NAME = 'V'",
      "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n'col'\r\nWHERE RDB$RELATION_NAME = 'V' AND "
      "RDB$FIELD_NAME = 'A'",
      "--"}},
    {"Fb3NewViewWithDescriptions",
     st_FireBird_3x,
     TBL,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON VIEW V IS 'vis''ta';\nCOMMENT ON COLUMN V.A IS 'col';",
     {"/* Create Views... */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T", "COMMENT ON VIEW V IS\r\n'vis''ta'",
      "COMMENT ON COLUMN V.A IS\r\n'col'", "--"}},
    {"Fb2TextDiffersInWhiteSpaceOnly",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;",
     TBL "CREATE VIEW V (A) AS SELECT A  FROM T;",
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V */", "DROP VIEW V", "/* Create altered view: V */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A  FROM T"}},
    {"Fb2ChangedViewWithADependentView",
     st_FireBird_2x,
     TBL "CREATE VIEW V1 (A, N) AS SELECT A, N FROM T;\nCREATE VIEW V2 (A) AS SELECT A FROM V1;",
     TBL "CREATE VIEW V1 (A, N) AS SELECT A, N FROM T WHERE A > 0;\nCREATE VIEW V2 (A) AS SELECT A FROM V1;",
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V1 */", "DROP VIEW V2", "DROP VIEW V1",
      "/* Create altered view: V1 */", "/* Create view: V1 (ViwData.CreateDependDef) */",
      "CREATE VIEW V1(\r\nA,\r\nN)\r\n AS \r\nSELECT A, N FROM T WHERE A > 0", "/* Create Views... */",
      "/* Create view: V2 (ViwData.CreateDependDef) */", "CREATE VIEW V2(\r\nA)\r\n AS \r\nSELECT A FROM V1", "--"}},
    {"Fb2ChangedViewOnAChangedView",
     st_FireBird_2x,
     TBL "CREATE VIEW V1 (A) AS SELECT A FROM T;\nCREATE VIEW V2 (A) AS SELECT A FROM V1;",
     TBL "CREATE VIEW V1 (A) AS SELECT A FROM T WHERE A > 0;\nCREATE VIEW V2 (A) AS SELECT A FROM V1 WHERE A < 9;",
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V1 */", "DROP VIEW V2", "DROP VIEW V1",
      "/* Create altered view: V1 */", "/* Create view: V1 (ViwData.CreateDependDef) */",
      "CREATE VIEW V1(\r\nA)\r\n AS \r\nSELECT A FROM T WHERE A > 0", "/* Drop altered view: V2 */",
      "/* Create altered view: V2 */", "/* Create view: V2 (ViwData.CreateDependDef) */",
      "CREATE VIEW V2(\r\nA)\r\n AS \r\nSELECT A FROM V1 WHERE A < 9"}},
    {"Fb2DescriptionsOnly",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON VIEW V IS 'velha';",
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON VIEW V IS 'nova';\nCOMMENT ON COLUMN V.A IS 'col';",
     {"UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n'nova'\r\nWHERE RDB$RELATION_NAME = 'V'",
      "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n'col'\r\nWHERE RDB$RELATION_NAME = 'V' AND "
      "RDB$FIELD_NAME = 'A'",
      "--"}},
    {"Fb3DescriptionsOnly",
     st_FireBird_3x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON VIEW V IS 'velha';",
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\nCOMMENT ON COLUMN V.A IS 'col';",
     {"COMMENT ON VIEW V IS\r\n''", "COMMENT ON COLUMN V.A IS\r\n'col'", "--"}},
    // ------------------------------------------------- triggers of views
    {"Fb2NewViewWithATrigger",
     st_FireBird_2x,
     TBL,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\n" VIEW_TRG,
     {"/* Create Views... */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T", kViewStub, "--", "/* Alter created trigger... */",
      "ALTER TRIGGER TV\r\nAS BEGIN INSERT INTO T (ID, A) VALUES (1, NEW.A); END"}},
    {"Fb2ChangedViewKeepsItsTrigger",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\n" VIEW_TRG,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0;\n" VIEW_TRG,
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V */", kEmptyTV, "DROP TRIGGER TV", "DROP VIEW V",
      "/* Create altered view: V */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T WHERE A > 0", kViewStub, "/* Alter exist trigger... */",
      "ALTER TRIGGER TV\r\nAS BEGIN INSERT INTO T (ID, A) VALUES (1, NEW.A); END"}},
    {"Fb2TriggerOnAViewTheScriptDrops",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\n" VIEW_TRG,
     TBL,
     {"/* Empty trigger body before drop... */", kEmptyTV, "/* Drop Trigger... */", "DROP TRIGGER TV", "--",
      "/* Drop View... */", "DROP VIEW V", "--"}},
    {"Fb2TriggerOfAGoneViewAlreadyAStub",
     st_FireBird_2x,
     TBL "CREATE VIEW V (A) AS SELECT A FROM T;\n" TERM_ON
         "CREATE TRIGGER TV FOR V ACTIVE BEFORE INSERT POSITION 0   AS Declare variable I integer;\nBEGIN I = 0; END  "
         "^\n" TERM_OFF,
     TBL,
     {"/* Drop Trigger... */", "DROP TRIGGER TV", "--", "/* Drop View... */", "DROP VIEW V", "--"}},
    {"Fb2TriggerOfATableReadingAChangedView",
     st_FireBird_2x,
     TBL "CREATE TABLE L (X INTEGER);\nCREATE VIEW V (A) AS SELECT A FROM T;\n" TERM_ON
         "CREATE TRIGGER TL FOR L ACTIVE BEFORE INSERT POSITION 0 AS BEGIN SELECT MAX(A) FROM V INTO NEW.X; "
         "END^\n" TERM_OFF,
     TBL "CREATE TABLE L (X INTEGER);\nCREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0;\n" TERM_ON
         "CREATE TRIGGER TL FOR L ACTIVE BEFORE INSERT POSITION 0 AS BEGIN SELECT MAX(A) FROM V INTO NEW.X; "
         "END^\n" TERM_OFF,
     {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V */", std::string("ALTER TRIGGER TL\r\n") + kStub,
      "DROP VIEW V", "/* Create altered view: V */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T WHERE A > 0", "/* Alter exist trigger... */",
      "ALTER TRIGGER TL\r\nAS BEGIN SELECT MAX(A) FROM V INTO NEW.X; END"}},
    // ---------------------------------------------------------- triggers
    {"Fb2BodyChangedOnly",
     st_FireBird_2x,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN NEW.A = 1; END"),
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN NEW.A = 2; END"),
     {"/* Alter exist trigger... */", "ALTER TRIGGER TR\r\nAS BEGIN NEW.A = 2; END"}},
    {"Fb2MadeInactive",
     st_FireBird_2x,
     TBL TRG("ACTIVE", "BEFORE INSERT OR UPDATE", "0", "BEGIN NEW.A = 1; END"),
     TBL TRG("INACTIVE", "BEFORE INSERT OR UPDATE", "0", "BEGIN NEW.A = 1; END"),
     {"/* Alter exist trigger... */", "DROP TRIGGER TR",
      "CREATE TRIGGER TR FOR T\r\nINACTIVE BEFORE INSERT OR UPDATE POSITION 0 \r\nAS BEGIN NEW.A = 1; END"}},
    {"Fb3MovedAndBodyChanged",
     st_FireBird_3x,
     TBL TRG("ACTIVE", "AFTER UPDATE OR DELETE", "0", "BEGIN EXIT; END"),
     TBL TRG("ACTIVE", "AFTER UPDATE OR DELETE", "3", "BEGIN NEW.A = 0; END"),
     {"/* Alter exist trigger... */", "DROP TRIGGER TR",
      "CREATE TRIGGER TR FOR T\r\nACTIVE AFTER UPDATE OR DELETE POSITION 3 \r\nAS BEGIN NEW.A = 0; END"}},
    {"Fb2NewTriggersOfTwoEvents",
     st_FireBird_2x,
     TBL,
     TBL TERM_ON "CREATE TRIGGER T1 FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN EXIT; END^\n"
                 "CREATE TRIGGER T2 FOR T ACTIVE AFTER UPDATE OR DELETE POSITION 1 AS BEGIN EXIT; END^\n" TERM_OFF,
     {"/* Create Trigger... */",
      "CREATE TRIGGER T1 FOR T\r\nACTIVE BEFORE INSERT OR UPDATE POSITION 0 \r\nAS BEGIN EXIT; END",
      "CREATE TRIGGER T2 FOR T\r\nACTIVE AFTER UPDATE OR DELETE POSITION 1 \r\nAS BEGIN EXIT; END", "--"}},
    {"Fb2TriggerOnlyInTheDatabase",
     st_FireBird_2x,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END"),
     TBL,
     {"/* Drop Trigger... */", "DROP TRIGGER TR", "--"}},
    {"Fb2NewTriggerWithDescription",
     st_FireBird_2x,
     TBL,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'gat';",
     {"/* Create Trigger... */", "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN EXIT; END",
      "UPDATE RDB$TRIGGERS SET RDB$DESCRIPTION = \r\n'gat'\r\nWHERE RDB$TRIGGER_NAME = 'TR'", "--"}},
    {"Fb3NewTriggerWithDescription",
     st_FireBird_3x,
     TBL,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'gat';",
     {"/* Create Trigger... */", "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN EXIT; END",
      "COMMENT ON TRIGGER TR IS\r\n'gat'", "--"}},
    {"Fb3RecreatedTriggerKeepsItsDescription",
     st_FireBird_3x,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'gat';",
     TBL TRG("INACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'gat';",
     {"/* Alter exist trigger... */", "DROP TRIGGER TR",
      "CREATE TRIGGER TR FOR T\r\nINACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN EXIT; END",
      "COMMENT ON TRIGGER TR IS\r\n'gat'"}},
    {"Fb3DescriptionOnly",
     st_FireBird_3x,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'velho';",
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN EXIT; END") "COMMENT ON TRIGGER TR IS 'novo';",
     {"COMMENT ON TRIGGER TR IS\r\n'novo'"}},
    // ---------------------------------- columns and tables under them
    {"Fb3ColumnWidenedUnderATrigger",
     st_FireBird_3x,
     TBL TRG("ACTIVE", "BEFORE INSERT", "0", "BEGIN NEW.N = 'x'; END"),
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(40));\n" TRG("ACTIVE", "BEFORE INSERT", "0",
                                                                             "BEGIN NEW.N = 'x'; END"),
     {std::string("ALTER TRIGGER TR\r\n") + kStub, "ALTER TABLE T ALTER COLUMN N TYPE VARCHAR(40)",
      "/* Alter exist trigger... */", "ALTER TRIGGER TR\r\nAS BEGIN NEW.N = 'x'; END"}},
    {"Fb3ColumnDroppedUnderAView",
     st_FireBird_3x,
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20), VELHA INTEGER);\n"
     "CREATE VIEW V (ID, VELHA) AS SELECT ID, VELHA FROM T;",
     TBL "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;",
     {"/* Drop table-fields... */", "DROP VIEW V", "ALTER TABLE T DROP VELHA", "--", "/* Create Views... */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nID,\r\nN)\r\n AS \r\nSELECT ID, N FROM T",
      "--"}},
    {"Fb3TableDroppedUnderAViewAndATrigger",
     st_FireBird_3x,
     TBL "CREATE TABLE B (X INTEGER);\nCREATE VIEW V (X) AS SELECT X FROM B;\n" TRG(
         "ACTIVE", "AFTER INSERT", "0", "BEGIN INSERT INTO B (X) VALUES (NEW.A); END"),
     TBL "CREATE VIEW V (X) AS SELECT A FROM T;\n" TRG("ACTIVE", "AFTER INSERT", "0", "BEGIN EXIT; END"),
     {"RECONNECT", "/* Drop tables... */", "DROP VIEW V", std::string("ALTER TRIGGER TR\r\n") + kStub, "DROP TABLE B",
      "--", "/* Create Views... */", "/* Create view: V (ViwData.CreateDependDef) */",
      "CREATE VIEW V(\r\nX)\r\n AS \r\nSELECT A FROM T", "--", "/* Alter exist trigger... */",
      "ALTER TRIGGER TR\r\nAS BEGIN EXIT; END"}},
};

// Shares its name with the plain TEST cases below. GoogleTest lists the table-driven ones under
// Compare/ViewsAndTriggers, so the filter ViewsAndTriggers.* selects the plain ones alone;
// *ViewsAndTriggers.* selects both.
class ViewsAndTriggers : public ::testing::TestWithParam<Case> {};

// Besides the exact statements, the helper requires that the comparison reports no error and
// leaves nothing out as unsupported.
TEST_P(ViewsAndTriggers, Statements) { cmptest::ExpectKindCase(GetParam()); }

// A case's name field becomes the end of its test name, as in
// Compare/ViewsAndTriggers.Statements/Fb2MadeInactive, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Compare, ViewsAndTriggers, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

// The server's encoding of the firing type: one, two or three events.
TEST(ViewsAndTriggers, TriggerTypeTexts) {
    // Add one to the number, then read it in binary: the lowest bit is 0 for BEFORE and 1 for
    // AFTER, and each pair of bits above it is an event, 1 insert, 2 update, 3 delete. For 28 this
    // gives 29, binary 11101: AFTER, then 10 for update, then 11 for delete. For 17 it gives 18,
    // binary 10010: BEFORE, then insert, then update.
    const std::pair<int, const char*> cases[] = {
        {1, "BEFORE INSERT"},
        {2, "AFTER INSERT"},
        {3, "BEFORE UPDATE"},
        {6, "AFTER DELETE"},
        {17, "BEFORE INSERT OR UPDATE"},
        {28, "AFTER UPDATE OR DELETE"},
        {113, "BEFORE INSERT OR UPDATE OR DELETE"},
        {114, "AFTER INSERT OR UPDATE OR DELETE"},
    };
    for (const auto& [type, text] : cases) {
        // The object stands alone, with no structure read; the firing type is the one field the
        // test sets before asking for the text.
        dbc::TTrgData g(nullptr);
        g.TriggerType = type;
        // The number is added to the message because the loop goes on after a failure, and the
        // line alone would not tell which entry failed.
        EXPECT_EQ(g.GetTriggerTypeText(), text) << type;
    }
}

// A view marked for re-creation (a domain it uses goes away) is dropped and
// created again, the comments saying why; the mark is cleared on both sides.
TEST(ViewsAndTriggers, MarkedViewIsRecreated) {
    // Uses the default version, Firebird 2, and calls Read and Compare separately instead of Run,
    // so that the marks can be set between the two.
    cmptest::Comparison c;
    // The view's text is the same on both sides, so the marks are the one reason left for a
    // statement. The ASSERT also guards the FindView results below, which are used without a null
    // check.
    ASSERT_TRUE(c.Read(TBL "CREATE VIEW V (A) AS SELECT A FROM T;", TBL "CREATE VIEW V (A) AS SELECT A FROM T;"));
    c.master.objs().FindView("V")->Recreate = true;
    c.target.objs().FindView("V")->Recreate = true;
    // Without domains compared: their drop phase re-creates marked views first.
    c.comparer.CompareObjects.Exclude(dbc::coDomain);
    // Has to come after the marks and the exclusion of domains, as both are input to the
    // comparison.
    c.Compare();
    // The comments carry "(recreate)", which sets this case apart from a view whose text changed;
    // there the same comments end with the view's name.
    EXPECT_EQ(
        cmptest::Joined(c.Body()),
        cmptest::Joined({"/* Alter View (Drop, Create)... */", "/* Drop altered view: V (recreate) */", "DROP VIEW V",
                         "/* Create altered view: V (recreate) */", "/* Create view: V (ViwData.CreateDependDef) */",
                         "CREATE VIEW V(\r\nA)\r\n AS \r\nSELECT A FROM T"}));
    // A mark left standing would still ask for a re-creation the next time these structures are
    // compared. The lookup after the comparison also relies on V still being present in both
    // structures.
    EXPECT_FALSE(c.master.objs().FindView("V")->Recreate);
    EXPECT_FALSE(c.target.objs().FindView("V")->Recreate);
}

// A narrowing through a temporary column: the trigger that reads the column
// is emptied first (the server refuses the column's drop otherwise), switched
// off around the copy, and gets its body back at the end.
TEST(ViewsAndTriggers, Fb3ColumnCopiedUnderATrigger) {
    cmptest::Comparison c(st_FireBird_3x);
    // Set before Run, which reads and compares in one call; afterwards it would come too late to
    // affect the statements.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    // The same trigger text goes to both sides, so each statement about TR in the result is caused
    // by the column change and not by the trigger itself.
    const char* trg = TRG("ACTIVE", "BEFORE UPDATE", "0", "BEGIN NEW.N = UPPER(NEW.N); END");
    // The database comes first, with N at VARCHAR(20); the script narrows it to VARCHAR(10).
    ASSERT_TRUE(c.Run(std::string(TBL) + trg,
                      std::string("CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(10));\n") + trg));
    // The order protects the data: IBC$N_N is added with the new type and filled by a CAST before
    // N is renamed to IBC$O_N, so the old values exist until the copy is done. TR fires on
    // updates, so it is inactive while the UPDATE runs. The new column then takes the name N and
    // position 3, its place after ID and A, and the old one moves to 4 before its drop. The data
    // check lists values longer than 10 characters, so one of 11 would appear and one of 10 would
    // not.
    EXPECT_EQ(
        cmptest::Joined(c.Body()),
        cmptest::Joined({std::string("ALTER TRIGGER TR\r\n") + kStub,
                         "/* Data check: T.N changes from VARCHAR(20) to VARCHAR(10) through a copy; a row whose "
                         "value does not convert makes the copy fail and the change is undone. Rows to check: "
                         "SELECT * FROM T WHERE CHAR_LENGTH(N) > 10 */",
                         "ALTER TABLE T ADD IBC$N_N VARCHAR(10)", "ALTER TRIGGER TR INACTIVE",
                         "UPDATE T SET IBC$N_N = CAST(N AS VARCHAR(10))", "ALTER TRIGGER TR ACTIVE",
                         "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
                         "ALTER TABLE T ALTER COLUMN N POSITION 3", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 4",
                         "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "ALTER TRIGGER TR ACTIVE", "--",
                         "/* Alter exist trigger... */", "ALTER TRIGGER TR\r\nAS BEGIN NEW.N = UPPER(NEW.N); END"}));
    // This test does not go through ExpectKindCase, because it needs an option set first, so it
    // checks for itself that the change was not left out.
    EXPECT_TRUE(c.comparer.Unsupported().empty()) << cmptest::Joined(c.comparer.Unsupported());
}

// A view is dropped and created again only when everything its drop takes
// along comes back: without views, or without the triggers of a view, in
// the comparison, the column change under it is left out and said so.
TEST(ViewsAndTriggers, ColumnChangeUnderAViewNeedsTheKindsThatComeBack) {
    // V selects N, so changing N means dropping V, and trigger TV goes with its view. Both kinds
    // are therefore needed to restore what the drop takes away.
    const std::string db = TBL "CREATE VIEW V (A, N) AS SELECT A, N FROM T;\n" VIEW_TRG;
    // Only the width of N differs, 20 against 40. View and trigger are written as in the database,
    // so neither has a change of its own that could explain a statement.
    const std::string script =
        "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(40));\nCREATE VIEW V (A, N) AS SELECT A, N FROM "
        "T;\n" VIEW_TRG;
    // One kind is left out at a time, to show that each alone is enough to block the change. The
    // expected message is the same for both and names the view even when the triggers are the
    // missing kind.
    for (dbc::TCmpObjType left : {dbc::coView, dbc::coTrigger}) {
        // Built anew in each round, so that the kind excluded in the first round is compared again
        // in the second.
        cmptest::Comparison c(st_FireBird_3x);
        c.comparer.CompareObjects.Exclude(left);
        ASSERT_TRUE(c.Run(db, script));
        // An ASSERT, because the next check reads element 0. On failure it prints the generated
        // statements, which show what was done instead of the report.
        ASSERT_EQ(c.comparer.Unsupported().size(), 1u) << cmptest::Joined(c.Body());
        EXPECT_EQ(c.comparer.Unsupported()[0],
                  "not yet supported: the change of T(N) needs view V dropped and re-created; the change is not "
                  "generated");
        // The report alone would not prove that the view stays, so the statements are searched
        // too. The search looks for the words anywhere in a text, so a DROP VIEW inside a longer
        // statement or a comment would also fail.
        for (const std::string& s : c.Body()) EXPECT_EQ(s.find("DROP VIEW"), std::string::npos) << s;
    }
}

}  // namespace
