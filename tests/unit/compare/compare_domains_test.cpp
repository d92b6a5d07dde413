// Domains: a database DDL, a script DDL, and the exact statements the
// comparison adds after its header, under Firebird 2 (system-table forms
// where the server has no statement) and Firebird 3 (DDL only).
#include <gtest/gtest.h>

#include "compare_test_util.h"
#include "engine/compare/dbcComp_Dmn.h"
#include "engine/exec/dbcSQL_Exec.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;
using dbc::st_InterBase_6x;

// Rows of kCases fill this aggregate by position, so the order of the members is part of the
// table. The database text and the script text are both plain C strings: swapping them still
// compiles and silently turns a create case into a drop case.
struct Case {
    // Becomes the last part of the gtest name, so it has to be unique in the table and made of
    // letters, digits and underscores; gtest rejects a duplicate or a name with other characters.
    const char* name;
    // Picks the dialect of the expected statements. A changed description, for example, is an
    // UPDATE of RDB$FIELDS under st_FireBird_2x but COMMENT ON DOMAIN under st_FireBird_3x. This
    // value decides, not the prefix of the row's name: Fb2NumericScaleOnInterBase6 runs under
    // st_InterBase_6x.
    dbc::TIBSQLServerVersionType version;
    // Matters when a type shrinks. For VARCHAR(20) to VARCHAR(10), false gives a plain ALTER
    // DOMAIN under both Firebird versions, while true gives an UPDATE of the lengths in RDB$FIELDS
    // under Firebird 2. Under Firebird 3, true makes the comparison copy the columns through a
    // temporary domain.
    bool allowConversion;
    // The state to start from. A domain found here but not in the script is dropped, as D is in
    // Fb2DomainOnlyInTheDatabase.
    const char* database;
    // The state to reach. The statements expected are those that turn the database into this,
    // never the other way round.
    const char* script;
    // The whole body in order, comments included; an empty list means that equal definitions must
    // add nothing. For a shrink under Firebird 3 with conversion the undo statements are listed
    // too, at the end and in reverse order of creation. In Fb3ShrinkWithConversion the last four
    // lines drop IBC$N_D2, IBC$N_M, IBC$N_N and then IBC$D, which is why DROP DOMAIN IBC$D appears
    // twice: once as the normal cleanup and once as an undo.
    std::vector<std::string> expected;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// Case. Without it a failing test would show the parameter as a dump of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A macro and not a constant, because the rows join it to neighbouring string literals at compile
// time. It has to follow the CREATE DOMAIN text, since column N refers to D. N is the second of
// two columns, hence POSITION 2 for the new column and POSITION 3 for the old one in
// Fb3NotNullDomainShrinks.
#define TBL_D "CREATE TABLE T (ID INTEGER NOT NULL, N D);\n"

// The positions in Fb3ShrinkWithConversion follow from the column count. T has ID, N, M, Z, and
// the two temporary columns make six. The new N moves to 2 and the old one to 6, where it is
// dropped. Five columns remain, so M's turn uses 3 and 5. U has one column plus one temporary,
// giving 1 and 2. In Fb3NotNullDomainShrinks the temporary domain starts nullable and gets SET NOT
// NULL after the UPDATE has filled the new column, because rows already in the table have no value
// there until then.
const Case kCases[] = {
    // ------------------------------------------------------------ new, dropped, equal
    {"Fb2NewDomain",
     st_FireBird_2x,
     false,
     "",
     "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'a' NOT NULL;",
     {"/* Create Domains... */", "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'a' NOT NULL"}},
    {"Fb2NewDomainWithDescription",
     st_FireBird_2x,
     false,
     "",
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0);\nCOMMENT ON DOMAIN D IS 'it''s';",
     {"/* Create Domains... */", "CREATE DOMAIN D AS INTEGER CHECK(VALUE > 0)",
      "UPDATE RDB$FIELDS SET RDB$DESCRIPTION = \r\n'it''s'\r\nWHERE RDB$FIELD_NAME = 'D'"}},
    {"Fb3NewDomainWithDescription",
     st_FireBird_3x,
     false,
     "",
     "CREATE DOMAIN D AS INTEGER;\nCOMMENT ON DOMAIN D IS 'it''s';",
     {"/* Create Domains... */", "CREATE DOMAIN D AS INTEGER", "COMMENT ON DOMAIN D IS\r\n'it''s'"}},
    {"Fb2DomainOnlyInTheDatabase",
     st_FireBird_2x,
     false,
     "CREATE DOMAIN D AS INTEGER;\nCREATE DOMAIN K AS DATE;",
     "CREATE DOMAIN K AS DATE;",
     {"/* Drop domains... */", "DROP DOMAIN D"}},
    {"Fb3IdenticalDomains",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'a' NOT NULL CHECK (VALUE <> '');\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'a' NOT NULL CHECK (VALUE <> '');\n" TBL_D,
     {}},
    {"Fb2IdenticalDomains",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS NUMERIC(15,2) DEFAULT 0;\n" TBL_D,
     "CREATE DOMAIN D AS NUMERIC(15,2) DEFAULT 0;\n" TBL_D,
     {}},

    // ------------------------------------------------------------ length and type
    {"Fb2WidenedVarchar",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS VARCHAR(20);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(40);\n" TBL_D,
     {"ALTER DOMAIN D TYPE VARCHAR(40)"}},
    {"Fb3WidenedVarchar",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(20);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(40);\n" TBL_D,
     {"ALTER DOMAIN D TYPE VARCHAR(40)"}},
    {"Fb3WidenedDomainSetsTheComputedColumnAgain",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(20);\nCREATE TABLE T (ID INTEGER NOT NULL, N D, F COMPUTED BY (N || '!'));",
     "CREATE DOMAIN D AS VARCHAR(40);\nCREATE TABLE T (ID INTEGER NOT NULL, N D, F COMPUTED BY (N || '!'));",
     {"ALTER DOMAIN D TYPE VARCHAR(40)", "ALTER TABLE T ALTER COLUMN F COMPUTED BY (N || '!')"}},
    {"Fb3WidenedKeyColumnsLoseTheirKeysFirst",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER;\nCREATE TABLE P (ID D NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID));\n"
     "CREATE TABLE F (ID INTEGER NOT NULL, P_ID D, CONSTRAINT FK_F FOREIGN KEY (P_ID) REFERENCES P (ID));",
     "CREATE DOMAIN D AS BIGINT;\nCREATE TABLE P (ID D NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID));\n"
     "CREATE TABLE F (ID INTEGER NOT NULL, P_ID D, CONSTRAINT FK_F FOREIGN KEY (P_ID) REFERENCES P (ID));",
     {"ALTER TABLE F DROP CONSTRAINT FK_F", "RECONNECT", "ALTER TABLE P DROP CONSTRAINT PK_P",
      "ALTER DOMAIN D TYPE BIGINT", "/* Create Primary Key... */", "ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID)",
      "/* Create Foreign Key... */", "ALTER TABLE F ADD CONSTRAINT FK_F FOREIGN KEY (P_ID) REFERENCES P (ID)",
      "RECONNECT", "--"}},
    {"Fb3IntegerWidenedToBigint",
     st_FireBird_3x,
     false,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     "CREATE DOMAIN D AS BIGINT;\n" TBL_D,
     {"ALTER DOMAIN D TYPE BIGINT"}},
    {"Fb2ShrinkWithConversion",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS VARCHAR(20);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(10);\n" TBL_D,
     {"UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=10, RDB$CHARACTER_LENGTH=10\r\n  WHERE RDB$FIELD_NAME='D'"}},
    {"Fb2ShrinkWithoutConversion",
     st_FireBird_2x,
     false,
     "CREATE DOMAIN D AS VARCHAR(20);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(10);\n" TBL_D,
     {"ALTER DOMAIN D TYPE VARCHAR(10)"}},
    {"Fb3ShrinkWithoutConversion",
     st_FireBird_3x,
     false,
     "CREATE DOMAIN D AS VARCHAR(20);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(10);\n" TBL_D,
     {"ALTER DOMAIN D TYPE VARCHAR(10)"}},
    {"Fb3ShrinkWithConversion",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(40) DEFAULT 'x';\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, N D NOT NULL, M D, Z INTEGER);\nCREATE TABLE U (D2 D);\n"
     "COMMENT ON COLUMN T.M IS 'eme';",
     "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'x';\n"
     "CREATE TABLE T (ID INTEGER NOT NULL, N D NOT NULL, M D, Z INTEGER);\nCREATE TABLE U (D2 D);\n"
     "COMMENT ON COLUMN T.M IS 'eme';",
     {"/* Data check: domain D changes from VARCHAR(40) to VARCHAR(10) through a new domain; a value that does not "
      "convert makes the copy fail and the change is undone. Rows to check: SELECT COUNT(*) FROM T WHERE "
      "CHAR_LENGTH(N) > 10 Rows to check: SELECT COUNT(*) FROM T WHERE CHAR_LENGTH(M) > 10 Rows to check: "
      "SELECT COUNT(*) FROM U WHERE CHAR_LENGTH(D2) > 10 */",
      "CREATE DOMAIN IBC$D AS VARCHAR(10) DEFAULT 'x'",
      "ALTER TABLE T ADD IBC$N_N IBC$D",
      "ALTER TABLE T ADD IBC$N_M IBC$D",
      "ALTER TABLE U ADD IBC$N_D2 IBC$D",
      "UPDATE T SET IBC$N_N = N, IBC$N_M = M",
      "UPDATE U SET IBC$N_D2 = D2",
      "ALTER TABLE T ALTER COLUMN N DROP NOT NULL",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N",
      "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 2",
      "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 6",
      "ALTER TABLE T DROP IBC$O_N",
      "ALTER TABLE T ALTER COLUMN M TO IBC$O_M",
      "ALTER TABLE T ALTER COLUMN IBC$N_M TO M",
      "ALTER TABLE T ALTER COLUMN M POSITION 3",
      "ALTER TABLE T ALTER COLUMN IBC$O_M POSITION 5",
      "ALTER TABLE T DROP IBC$O_M",
      "ALTER TABLE U ALTER COLUMN D2 TO IBC$O_D2",
      "ALTER TABLE U ALTER COLUMN IBC$N_D2 TO D2",
      "ALTER TABLE U ALTER COLUMN D2 POSITION 1",
      "ALTER TABLE U ALTER COLUMN IBC$O_D2 POSITION 2",
      "ALTER TABLE U DROP IBC$O_D2",
      "DROP DOMAIN D",
      "CREATE DOMAIN D AS VARCHAR(10) DEFAULT 'x'",
      "ALTER TABLE T ALTER COLUMN N TYPE D",
      "ALTER TABLE T ALTER COLUMN N SET NOT NULL",
      "ALTER TABLE T ALTER COLUMN M TYPE D",
      "ALTER TABLE U ALTER COLUMN D2 TYPE D",
      "DROP DOMAIN IBC$D",
      "COMMENT ON COLUMN T.M IS\r\n'eme'",
      "ALTER TABLE U DROP IBC$N_D2",
      "ALTER TABLE T DROP IBC$N_M",
      "ALTER TABLE T DROP IBC$N_N",
      "DROP DOMAIN IBC$D"}},
    {"Fb3NotNullDomainShrinks",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER NOT NULL;\n" TBL_D,
     "CREATE DOMAIN D AS SMALLINT NOT NULL;\n" TBL_D,
     {"/* Data check: domain D changes from INTEGER to SMALLINT through a new domain; a value that does not "
      "convert makes the copy fail and the change is undone. Rows to check: SELECT COUNT(*) FROM T WHERE N IS NOT "
      "NULL */",
      "CREATE DOMAIN IBC$D AS SMALLINT", "ALTER TABLE T ADD IBC$N_N IBC$D", "UPDATE T SET IBC$N_N = N",
      "ALTER DOMAIN IBC$D SET NOT NULL", "ALTER TABLE T ALTER COLUMN N TO IBC$O_N",
      "ALTER TABLE T ALTER COLUMN IBC$N_N TO N", "ALTER TABLE T ALTER COLUMN N POSITION 2",
      "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 3", "ALTER TABLE T DROP IBC$O_N", "DROP DOMAIN D",
      "CREATE DOMAIN D AS SMALLINT", "ALTER TABLE T ALTER COLUMN N TYPE D", "ALTER DOMAIN D SET NOT NULL",
      "DROP DOMAIN IBC$D", "ALTER TABLE T DROP IBC$N_N", "DROP DOMAIN IBC$D"}},
    {"Fb3NoCastBetweenTheTypes",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS DATE;\n" TBL_D,
     "CREATE DOMAIN D AS TIME;\n" TBL_D,
     {"/* DataType conversion not supported (no CAST from DATE to TIME):\r\nALTER DOMAIN D TYPE TIME */"}},
    {"Fb2NumericScaleOnInterBase6",
     st_InterBase_6x,
     true,
     "CREATE DOMAIN D AS NUMERIC(9,2);\n" TBL_D,
     "CREATE DOMAIN D AS NUMERIC(12,4);\n" TBL_D,
     {"ALTER DOMAIN D TYPE NUMERIC(12,4)"}},

    // ------------------------------------------------------------ check
    {"Fb2CheckChanged",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0);\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE >= 0);\n" TBL_D,
     {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D DROP CONSTRAINT", "ALTER DOMAIN D ADD CHECK(VALUE >= 0)"}},
    {"Fb3CheckChanged",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0);\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE >= 0);\n" TBL_D,
     {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D DROP CONSTRAINT", "ALTER DOMAIN D ADD CHECK(VALUE >= 0)"}},
    {"Fb3CheckAdded",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE >= 0);\n" TBL_D,
     {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D ADD CHECK(VALUE >= 0)"}},
    {"Fb3CheckRemoved",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0);\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D DROP CONSTRAINT"}},
    {"Ib6CheckChanged",
     st_InterBase_6x,
     true,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0);\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER CHECK (VALUE >= 0);\n" TBL_D,
     {"/* Alter Domain: D - Check(...) */", "CREATE DOMAIN IBC$TEMP AS INTEGER CHECK(VALUE >= 0)",
      "Update RDB$Fields set Rdb$Validation_Source =\r\n"
      "(Select Rdb$Validation_Source from Rdb$Fields where Rdb$Field_Name='IBC$TEMP'),\r\n"
      "Rdb$Validation_BLR =\r\n"
      "(Select Rdb$Validation_BLR from Rdb$Fields where Rdb$Field_Name='IBC$TEMP')\r\n"
      "where RDB$FIELD_NAME='D'",
      "DROP DOMAIN IBC$TEMP"}},

    // ------------------------------------------------------------ default and nullability
    {"Fb2DefaultRemoved",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS VARCHAR(5) DEFAULT 'a';\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(5);\n" TBL_D,
     {"ALTER DOMAIN D DROP DEFAULT"}},
    {"Fb3DefaultRemoved",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(5) DEFAULT 'a';\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(5);\n" TBL_D,
     {"ALTER DOMAIN D DROP DEFAULT"}},
    {"Fb3DefaultInDoubleQuotesSet",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS VARCHAR(5);\n" TBL_D,
     "CREATE DOMAIN D AS VARCHAR(5) DEFAULT \"it's\";\n" TBL_D,
     {"ALTER DOMAIN D SET DEFAULT 'it''s'"}},
    {"Fb2NotNullAdded",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER NOT NULL;\n" TBL_D,
     {"Update Rdb$Fields set Rdb$Null_Flag = 1\r\nwhere Rdb$Field_Name='D'"}},
    {"Fb3NotNullAdded",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER NOT NULL;\n" TBL_D,
     {"/* Data check: rows with NULL in a column of domain D make SET NOT NULL fail: SELECT COUNT(*) FROM T WHERE "
      "N IS NULL; */",
      "ALTER DOMAIN D SET NOT NULL"}},
    {"Fb3NotNullRemoved",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER NOT NULL;\n" TBL_D,
     "CREATE DOMAIN D AS INTEGER;\n" TBL_D,
     {"ALTER DOMAIN D DROP NOT NULL"}},

    // ------------------------------------------------------------ descriptions
    {"Fb2DescriptionChanged",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D AS INTEGER;\nCOMMENT ON DOMAIN D IS 'a';",
     "CREATE DOMAIN D AS INTEGER;\nCOMMENT ON DOMAIN D IS 'b';",
     {"UPDATE RDB$FIELDS SET RDB$DESCRIPTION = \r\n'b'\r\nWHERE RDB$FIELD_NAME = 'D'"}},
    {"Fb3DescriptionChanged",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D AS INTEGER;\nCOMMENT ON DOMAIN D IS 'a';",
     "CREATE DOMAIN D AS INTEGER;\nCOMMENT ON DOMAIN D IS 'b';",
     {"COMMENT ON DOMAIN D IS\r\n'b'"}},
};

// An empty fixture that just carries the parameter type. The table cases are registered as
// Compare/Domains and the plain TESTs further down as Domains, so a filter of Domains.* picks the
// latter alone, while *Domains.* picks both.
class Domains : public ::testing::TestWithParam<Case> {};

// One full comparison per row. A change that cannot be made still has to pass the last two checks:
// in Fb3NoCastBetweenTheTypes the refusal is a comment in the body, not an entry in the error list
// or in Unsupported.
TEST_P(Domains, Statements) {
    const Case& k = GetParam();
    cmptest::Comparison c(k.version);
    // Has to be set before Run, which does the comparison and takes nothing but the two texts.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = k.allowConversion;
    // ASSERT, because the body means nothing if the run itself failed.
    ASSERT_TRUE(c.Run(k.database, k.script));
    // Joining both lists lets one string comparison check the text and the order of the statements
    // together.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(k.expected));
    // Checked apart from the body, so that a row whose statements match still fails when the run
    // reported an error.
    EXPECT_TRUE(c.errors.empty()) << cmptest::Joined(c.errors);
    EXPECT_TRUE(c.comparer.Unsupported().empty()) << cmptest::Joined(c.comparer.Unsupported());
}

// The lambda replaces gtest's default numbering, so a failure reads
// Compare/Domains.Statements/Fb2NewDomain and a row can be added or moved without renaming the
// others.
INSTANTIATE_TEST_SUITE_P(Compare, Domains, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The copy through the new domain is one guarded group: its undo statements
// drop what the group added, and nothing else of the group is an undo.
TEST(Domains, ShrinkThroughANewDomainIsOneGuardedGroup) {
    cmptest::Comparison c(st_FireBird_3x);
    // Without this the same input gives a single ALTER DOMAIN D TYPE VARCHAR(10), as in
    // Fb3ShrinkWithoutConversion, and there would be no copy to look at.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    ASSERT_TRUE(c.Run("CREATE DOMAIN D AS VARCHAR(40);\n" TBL_D, "CREATE DOMAIN D AS VARCHAR(10);\n" TBL_D));
    // Zero stands for "no group seen yet"; the first statement's group number then becomes the one
    // that the rest must share.
    int32_t group = 0;
    std::vector<std::string> undo;
    for (int i = 0; i < c.List().Count(); ++i) {
        const dbc::TStatement* st = c.List().Statements(i);
        // Comments such as the data check notice are entries of the same list but are not
        // executed, so the group rule is not applied to them.
        if (st->StatementType != dbc::TStatementType::Statement) continue;
        // A statement outside a group would not be covered by the undo. Stopping here also keeps
        // zero from being taken as the reference number.
        ASSERT_NE(st->Group, 0) << st->Text();
        if (group == 0) group = st->Group;
        EXPECT_EQ(st->Group, group) << st->Text();
        // Collected in list order, since the order of the undo statements is part of what is
        // checked.
        if (st->Undo) undo.push_back(st->Text());
    }
    // The reverse of how the group built things up: IBC$D was created first and IBC$N_N added
    // second. The column has to go first because Firebird refuses to drop a domain that a column
    // still uses.
    EXPECT_EQ(cmptest::Joined(undo), cmptest::Joined({"ALTER TABLE T DROP IBC$N_N", "DROP DOMAIN IBC$D"}));
    // One changed domain gives one warning, whatever the number of statements in its group.
    ASSERT_EQ(c.comparer.DataWarnings.size(), 1u);
}

// A dropped domain whose view the script keeps: the view goes with the
// domain and the script's view is created right after the drops.
TEST(Domains, DroppedDomainRecreatesTheViewTheScriptKeeps) {
    // D exists in the database alone, while V is the same on both sides. V therefore has no
    // difference of its own, and the statements expected for it come from the drop of the domain.
    cmptest::Comparison c(st_FireBird_2x);
    // Leaves tables out of the comparison, although column A goes from D to VARCHAR(10), so that
    // the test looks at what the domain's drop does by itself.
    c.comparer.CompareObjects.Exclude(dbc::coTable);
    ASSERT_TRUE(
        c.Run("CREATE DOMAIN D AS VARCHAR(10);\nCREATE TABLE T (ID INTEGER, A D);\n"
              "CREATE VIEW V AS SELECT ID, A FROM T;",
              "CREATE TABLE T (ID INTEGER, A VARCHAR(10));\nCREATE VIEW V AS SELECT ID, A FROM T;"));
    // Kept in a named variable because the iterators below point into it and must all belong to
    // the same vector.
    const std::vector<std::string> body = c.Body();
    const auto drop = std::find(body.begin(), body.end(), "/* Drop domains... */");
    // Without the marker the range below would be empty; stopping here prints the whole body
    // instead of a comparison against nothing.
    ASSERT_NE(drop, body.end()) << cmptest::Joined(body);
    // The braces build a vector from the iterator pair, that is, from the marker to the end of the
    // body. Statements before the marker are not checked, but anything extra after the CREATE VIEW
    // makes the test fail.
    EXPECT_EQ(cmptest::Joined({drop, body.end()}),
              cmptest::Joined({"/* Drop domains... */", "DROP VIEW V", "DROP DOMAIN D",
                               "/* Create view: V (ViwData.CreateDependDef) */",
                               "CREATE VIEW V(\r\nID,\r\nA)\r\n AS \r\nSELECT ID, A FROM T"}))
        << cmptest::Joined(body);
}

// Procedures and triggers that use a shrinking domain are emptied before its
// columns move; a procedure whose parameters use the domain is emptied with
// the new type itself as its parameters' type, so that it holds neither the
// old domain nor the temporary one while they are dropped. (Their
// bodies come back through the procedure and trigger phases.)
TEST(Domains, Fb3ShrinkEmptiesTheProceduresAndTriggersThatUseTheDomain) {
    // Calls the domain routine directly, so the setup that Run would otherwise cover is done by
    // hand, in this order: read the texts, attach a statement list, set the options and
    // structures, prepare, then alter.
    cmptest::Comparison c(st_FireBird_3x);
    // Shared by both sides, so the domain's length is the sole difference. P uses D in a parameter
    // and, by TYPE OF, in a result; Q and TR use it in a local variable. K is the counter-example:
    // its D is the content of a string literal and must not count as a use.
    const std::string ddl = std::string("CREATE TABLE T (ID INTEGER NOT NULL, N D);\nSET TERM ^;\n") +
                            "CREATE PROCEDURE P (A D, B INTEGER) RETURNS (R TYPE OF D) AS BEGIN R = A; SUSPEND; END^\n"
                            "CREATE PROCEDURE Q AS DECLARE VARIABLE V D; BEGIN V = 'a'; END^\n"
                            "CREATE PROCEDURE K AS DECLARE VARIABLE V VARCHAR(1); BEGIN V = 'D'; END^\n"
                            "CREATE TRIGGER TR FOR T BEFORE INSERT AS DECLARE VARIABLE V TYPE OF D; "
                            "BEGIN V = NEW.N; END^\nSET TERM ;^\n";
    ASSERT_TRUE(c.Read("CREATE DOMAIN D AS VARCHAR(40);\n" + ddl, "CREATE DOMAIN D AS VARCHAR(10);\n" + ddl));
    // The domain routine alone, as the driver calls it once the procedure and
    // trigger phases are in the comparison.
    dbc::TSQLExec list;
    // The comparer keeps a pointer to this local list, which is destroyed before c because it is
    // declared after it; hence the reset at the end of the test.
    c.comparer.SetSQLExec(&list);
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    // Master is the script's side and target the database's. Mixing them up would make the routine
    // widen D from 10 to 40 instead of shrinking it.
    c.comparer.SetDBStructureMaster(&c.master.structure);
    c.comparer.SetDBStructureTarget(&c.target.structure);
    c.comparer.PrepareComparison();
    // Both object sets carry their own list pointer and server version, separate from the
    // comparer's, so setting the comparer alone is not enough.
    for (dbc::TObjs* o : {c.comparer.MasterObjs(), c.comparer.TargetObjs()}) {
        o->SQLExec = &list;
        o->IBServerOptions.SQLServerVersion = st_FireBird_3x;
    }
    // M is the wanted definition, VARCHAR(10), and T the present one, VARCHAR(40); AlterIBDomain
    // takes them in that order.
    dbc::TDmnData* M = c.comparer.MasterObjs()->FindDomain("D");
    dbc::TDmnData* T = c.comparer.TargetObjs()->FindDomain("D");
    ASSERT_TRUE(dbc::AlterIBDomain(c.comparer, M, T));
    std::vector<std::string> firstStatements;
    // Seven entries are enough to show that the emptying comes before the copy: two each for P and
    // Q (a comment and an ALTER), one for TR, then the new domain and the first added column. The
    // later steps are covered by Fb3ShrinkWithConversion.
    for (int i = 0; i < list.Count() && firstStatements.size() < 7; ++i) {
        const dbc::TStatement* st = list.Statements(i);
        // Skips the data check notice by its prefix and leaves it out of the count of seven. Other
        // comments, such as the one that announces the emptying of P, are kept.
        if (st->StatementType == dbc::TStatementType::Comment && st->Text().rfind("/* Data check", 0) == 0) continue;
        firstStatements.push_back(cmptest::Show(st));
    }
    // P keeps its parameter names and order, with both D and TYPE OF D written out as VARCHAR(10),
    // while B stays INTEGER. K does not appear at all.
    EXPECT_EQ(cmptest::Joined(firstStatements),
              cmptest::Joined({"/* Empty P for the change of domain D */",
                               "ALTER PROCEDURE P(A VARCHAR(10),\r\nB INTEGER)\r\n RETURNS(R VARCHAR(10))\r\n AS\r\n"
                               " BEGIN SUSPEND; END",
                               "/* Empty Q for the change of domain D */", "ALTER PROCEDURE Q AS\r\n BEGIN EXIT; END",
                               "ALTER TRIGGER TR\r\n AS Declare variable I integer;\r\nBEGIN I = 0; END",
                               "CREATE DOMAIN IBC$D AS VARCHAR(10)", "ALTER TABLE T ADD IBC$N_N IBC$D"}));
    // The script's procedures and trigger wait for their bodies.
    EXPECT_TRUE(c.comparer.MasterObjs()->FindProcedure("P")->NeedsBody);
    // Q has no parameters, so its flag shows that a use in a local variable is enough.
    EXPECT_TRUE(c.comparer.MasterObjs()->FindProcedure("Q")->NeedsBody);
    // A plain text search for D would flag K as well, because of the literal 'D' in its body.
    EXPECT_FALSE(c.comparer.MasterObjs()->FindProcedure("K")->NeedsBody);
    EXPECT_TRUE(c.comparer.MasterObjs()->FindTrigger("TR")->NeedsBody);
    // Detaches the list before it goes out of scope, so that the comparer is not left with a
    // dangling pointer while c is destroyed.
    c.comparer.SetSQLExec(nullptr);
}

// A domain whose quoted name holds a doubled quote is found in the bodies
// that declare variables of it, and only there.
TEST(Domains, Fb3ShrinkFindsAQuotedNameWithAQuoteInside) {
    // In SQL the name "D""Q" stands for D"Q, so a search of the bodies has to deal with the
    // doubled quote.
    cmptest::Comparison c(st_FireBird_3x);
    // Two near misses surround the real use in P. K declares a variable of another domain, D"QX,
    // whose name starts with the same characters; L has the quoted name inside a string literal. A
    // prefix match would catch K, and a search that ignores literals' limits would catch L.
    const std::string ddl = std::string("CREATE DOMAIN \"D\"\"QX\" AS VARCHAR(5);\n") +
                            "CREATE TABLE T (ID INTEGER NOT NULL, N \"D\"\"Q\");\nSET TERM ^;\n"
                            "CREATE PROCEDURE P AS DECLARE VARIABLE V \"D\"\"Q\"; BEGIN V = 'a'; END^\n"
                            "CREATE PROCEDURE K AS DECLARE VARIABLE V \"D\"\"QX\"; BEGIN V = 'a'; END^\n"
                            "CREATE PROCEDURE L AS DECLARE VARIABLE V VARCHAR(3); BEGIN V = '\"D\"\"Q\"'; END^\n"
                            "SET TERM ;^\n";
    ASSERT_TRUE(
        c.Read("CREATE DOMAIN \"D\"\"Q\" AS VARCHAR(40);\n" + ddl, "CREATE DOMAIN \"D\"\"Q\" AS VARCHAR(10);\n" + ddl));
    dbc::TSQLExec list;
    // The same manual setup as in the test above, with the same need to detach the list at the
    // end.
    c.comparer.SetSQLExec(&list);
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    c.comparer.SetDBStructureMaster(&c.master.structure);
    c.comparer.SetDBStructureTarget(&c.target.structure);
    c.comparer.PrepareComparison();
    for (dbc::TObjs* o : {c.comparer.MasterObjs(), c.comparer.TargetObjs()}) {
        o->SQLExec = &list;
        o->IBServerOptions.SQLServerVersion = st_FireBird_3x;
    }
    // FindDomain is given the bare name, with one quote inside and none around it, not the
    // spelling used in the SQL text.
    ASSERT_TRUE(dbc::AlterIBDomain(c.comparer, c.comparer.MasterObjs()->FindDomain("D\"Q"),
                                   c.comparer.TargetObjs()->FindDomain("D\"Q")));
    // The outcome is read from the flags alone; the statements in the list are not compared here.
    EXPECT_TRUE(c.comparer.MasterObjs()->FindProcedure("P")->NeedsBody);
    // D"QX is a different domain and does not change, so K must keep its body.
    EXPECT_FALSE(c.comparer.MasterObjs()->FindProcedure("K")->NeedsBody);
    // The text in L is data assigned to a VARCHAR(3) variable, not a declaration.
    EXPECT_FALSE(c.comparer.MasterObjs()->FindProcedure("L")->NeedsBody);
    c.comparer.SetSQLExec(nullptr);
}

}  // namespace
