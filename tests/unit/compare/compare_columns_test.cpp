// Column and table changes: a database DDL, a script DDL, and the exact
// statements the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;
using dbc::st_InterBase_6x;

// One row of the table: the schema a database has, the schema a script wants, and the complete
// output that must turn the first into the second. Rows are filled by position, so a field added
// or moved here means touching the initialisers in kCases too.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores; GoogleTest rejects anything else.
    const char* name;
    // Decides the form of the output. A new default is one ALTER TABLE on Firebird 2.x, but on
    // InterBase 6 it goes through the domain IBCXXX and updates of RDB$RELATION_FIELDS and
    // RDB$FIELDS.
    dbc::TIBSQLServerVersionType version;
    // Goes into AllowDataTypeConversion. For VARCHAR(40) to VARCHAR(20), false gives no output on
    // Firebird 2.x and only a comment on Firebird 3, while true gives a catalogue update or a
    // copy. It also picks the route where both values allow the change: D1 to D2 on Firebird 2.x
    // is ALTER TABLE with TYPE D2 for false and an update of RDB$FIELD_SOURCE for true.
    bool allowConversion;
    const char* database;
    // The wanted state, read as the master, while the database string is read as the target.
    // Objects a row is not about must be the same in both strings, or their differences would add
    // statements to the output.
    const char* script;
    // Holds comments as well as statements, in order, with "--" standing for an empty closing
    // line. An empty list is a real expectation: the difference yields no output at all, as in
    // Fb2BigintToIntegerNoRowCoversIt.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Tail of the direct updates of RDB$FIELDS for column N of table T. A column's type sits in the
// domain row that RDB$FIELD_SOURCE names, hence the subselect. The text must match byte for byte,
// with \r\n and no spaces round the equals signs; Fb2DoubleToTimestamp expects such spaces and so
// spells out its own. Rows that put text before it wrap the first literal in std::string, because
// two char pointers cannot be added.
const char* const kWhereTN =
    "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\r\n"
    "  WHERE RDB$FIELD_NAME='N' AND RDB$RELATION_NAME='T')";

// A macro, so that it joins the neighbouring string literals at compile time. It stands on both
// sides, so the trigger, the grant and the description are no difference in themselves. The
// trigger raises ID on each update, so the UPDATE that fills a temporary column would alter ID in
// the rows if the trigger stayed active. SET TERM is needed because the trigger body has a
// semicolon of its own.
#define FB3_TRIGGER_AND_GRANT                                                                    \
    "SET TERM ^ ;\nCREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN NEW.ID = NEW.ID + 1; END^\n" \
    "SET TERM ; ^\nGRANT UPDATE (N) ON T TO U1;\nCOMMENT ON COLUMN T.N IS 'nome';\n"

// The Firebird 3 rows do not write to the system tables, which that server refuses; they narrow a
// type through a copy. In Fb3VarcharShrunkThroughATemporaryColumn the table is ID, N, Z and
// IBC$N_N is added as the fourth column. After the two renames the order is ID, IBC$O_N, Z, N. N
// POSITION 2 gives ID, N, IBC$O_N, Z, and IBC$O_N POSITION 4 puts the old column last, so dropping
// it leaves ID, N, Z. NOT NULL is set on the new N only when it is filled and in place.
const Case kCases[] = {
    // ---------------------------------------------------------- Firebird 2.x
    {"Fb2VarcharWidened",
     st_FireBird_2x,
     false,
     "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(20));",
     "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(40));",
     {"ALTER TABLE T ALTER COLUMN N TYPE VARCHAR(40)"}},
    {"Fb2VarcharWidenedUnderAView",
     st_FireBird_2x,
     false,
     "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(20));\nCREATE VIEW V (N) AS SELECT N FROM T;",
     "CREATE TABLE T (ID INTEGER NOT NULL, N VARCHAR(40));\nCREATE VIEW V (N) AS SELECT N FROM T;",
     {"DROP VIEW V", "ALTER TABLE T ALTER COLUMN N TYPE VARCHAR(40)", "/* Create Views... */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nN)\r\n AS \r\nSELECT N FROM T", "--"}},
    {"Fb2VarcharShrunkWithConversion",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N VARCHAR(40));",
     "CREATE TABLE T (N VARCHAR(20));",
     {std::string("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=20,RDB$CHARACTER_LENGTH=20,\r\n RDB$FIELD_TYPE=37\r\n") +
      kWhereTN}},
    {"Fb2VarcharShrunkWithoutConversion",
     st_FireBird_2x,
     false,
     "CREATE TABLE T (N VARCHAR(40));",
     "CREATE TABLE T (N VARCHAR(20));",
     {}},
    {"Fb2IntegerToBigint",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N BIGINT);",
     {"ALTER TABLE T ALTER COLUMN N TYPE BIGINT"}},
    {"Fb2BigintToIntegerNoRowCoversIt",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N BIGINT);",
     "CREATE TABLE T (N INTEGER);",
     {}},
    {"Fb2IntegerToSmallint",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N SMALLINT);",
     {std::string("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=2, RDB$FIELD_TYPE=7\r\n") + kWhereTN}},
    {"Fb2IntegerToSmallintMarksViews",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER);\nCREATE VIEW V (N) AS SELECT N FROM T;",
     "CREATE TABLE T (N SMALLINT);\nCREATE VIEW V (N) AS SELECT N FROM T;",
     {std::string("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=2, RDB$FIELD_TYPE=7\r\n") + kWhereTN, "DROP VIEW V",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nN)\r\n AS \r\nSELECT N FROM T"}},
    {"Fb2DoubleToTimestamp",
     st_FireBird_2x,
     false,
     "CREATE TABLE T (N DOUBLE PRECISION);",
     "CREATE TABLE T (N TIMESTAMP);",
     {"UPDATE RDB$FIELDS SET RDB$FIELD_TYPE = 35\r\n"
      "  WHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\r\n"
      "  WHERE RDB$FIELD_NAME = 'N' AND RDB$RELATION_NAME = 'T')"}},
    {"Fb2DomainToDomain",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D1);",
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D2);",
     {"UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_SOURCE='D2' WHERE RDB$FIELD_NAME='N' AND RDB$RELATION_NAME='T'"}},
    {"Fb2DomainToDomainWithoutConversion",
     st_FireBird_2x,
     false,
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D1);",
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D2);",
     {"ALTER TABLE T ALTER COLUMN N TYPE D2"}},
    {"Fb2BigintDomainToInteger",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D BIGINT;\nCREATE TABLE T (N D);",
     "CREATE DOMAIN D BIGINT;\nCREATE TABLE T (N INTEGER);",
     {"Alter Table T ADD IBCTEMP INTEGER",
      "Update Rdb$Relation_Fields Set Rdb$Field_Source=\r\n(Select R.Rdb$Field_Source from Rdb$Relation_Fields R\r\n"
      "where R.Rdb$Relation_Name = 'T' and R.Rdb$Field_Name='IBCTEMP')\r\nWHERE RDB$FIELD_NAME='N' AND "
      "RDB$RELATION_NAME='T'",
      "Alter Table T DROP IBCTEMP"}},
    {"Fb2IntegerDomainToInteger",
     st_FireBird_2x,
     true,
     "CREATE DOMAIN D INTEGER;\nCREATE TABLE T (N D);",
     "CREATE DOMAIN D INTEGER;\nCREATE TABLE T (N INTEGER);",
     {"ALTER TABLE T ALTER COLUMN N TYPE INTEGER"}},
    {"Fb2DefaultChanged",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER DEFAULT 1);",
     "CREATE TABLE T (N INTEGER DEFAULT 5);",
     {"ALTER TABLE T ALTER COLUMN N SET DEFAULT 5"}},
    {"Fb2DefaultRemoved",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER DEFAULT 1);",
     "CREATE TABLE T (N INTEGER);",
     {"ALTER TABLE T ALTER COLUMN N DROP DEFAULT"}},
    {"Ib6DefaultThroughTemporaryDomain",
     st_InterBase_6x,
     true,
     "CREATE TABLE T (N INTEGER DEFAULT 1);",
     "CREATE TABLE T (N INTEGER DEFAULT 5);",
     {"CREATE DOMAIN IBCXXX INTEGER DEFAULT 5",
      "UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=\r\n(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where "
      "RDB$FIELD_NAME='IBCXXX'),\r\nRDB$DEFAULT_VALUE=\r\n(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where "
      "RDB$FIELD_NAME='IBCXXX')\r\nWHERE RDB$FIELD_NAME='N' AND RDB$RELATION_NAME='T'",
      "DROP DOMAIN IBCXXX",
      "UPDATE RDB$FIELDS SET RDB$DEFAULT_VALUE = NULL,\r\nRDB$DEFAULT_SOURCE = '' WHERE RDB$FIELD_NAME =\r\n(SELECT "
      "RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\r\nWHERE RDB$FIELD_NAME = 'N' AND RDB$RELATION_NAME = 'T')"}},
    {"Fb2NotNullAdded",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N INTEGER NOT NULL);",
     {"/* Alter Field (Null / Not Null)... */",
      "UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 1 WHERE RDB$FIELD_NAME='N' AND RDB$RELATION_NAME='T'", "--"}},
    {"Fb2BlobSubType",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (N BLOB SUB_TYPE 0);",
     "CREATE TABLE T (N BLOB SUB_TYPE 1);",
     {std::string("UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = 1\r\n") + kWhereTN}},
    {"Fb2ComputedExpression",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (A INTEGER, N COMPUTED BY (A * 2));",
     "CREATE TABLE T (A INTEGER, N COMPUTED BY (A * 3));",
     {"/* Alter Field (Computed)... */", "ALTER TABLE T DROP N", "ALTER TABLE T ADD N COMPUTED BY (A * 3)", "--"}},
    {"Fb2NewAndDroppedColumns",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (ID INTEGER, OLD_C INTEGER);",
     "CREATE TABLE T (ID INTEGER, NEW_C VARCHAR(10));",
     {"ALTER TABLE T ADD NEW_C VARCHAR(10)", "/* Drop table-fields... */", "ALTER TABLE T DROP OLD_C", "--",
      "ALTER TABLE T ALTER COLUMN NEW_C POSITION 2"}},
    {"Fb2NewTableWithComputedColumn",
     st_FireBird_2x,
     true,
     "CREATE TABLE A (X INTEGER);",
     "CREATE TABLE A (X INTEGER);\nCREATE TABLE T (P INTEGER, Q COMPUTED BY (P + 1));",
     {"/* Create Table... */", "CREATE TABLE T(P INTEGER)", "--", "ALTER TABLE T ADD Q COMPUTED BY (P + 1)", "--",
      "ALTER TABLE T ALTER COLUMN P POSITION 1", "ALTER TABLE T ALTER COLUMN Q POSITION 2"}},
    {"Fb2DroppedTable",
     st_FireBird_2x,
     true,
     "CREATE TABLE A (X INTEGER);\nCREATE TABLE GONE (Y INTEGER);",
     "CREATE TABLE A (X INTEGER);",
     {"RECONNECT", "/* Drop tables... */", "DROP TABLE GONE", "--"}},
    {"Fb2PositionsRewritten",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (A INTEGER, B INTEGER);",
     "CREATE TABLE T (B INTEGER, A INTEGER);",
     {"ALTER TABLE T ALTER COLUMN B POSITION 1"}},
    {"Fb2DescriptionOnly",
     st_FireBird_2x,
     true,
     "CREATE TABLE T (A INTEGER);",
     "CREATE TABLE T (A INTEGER);\nCOMMENT ON COLUMN T.A IS 'Quantidade';",
     {"UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n'Quantidade'\r\nWHERE RDB$RELATION_NAME = 'T' AND "
      "RDB$FIELD_NAME = 'A'"}},

    // ------------------------------------------------------------ Firebird 3
    {"Fb3VarcharWidened",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N VARCHAR(20));",
     "CREATE TABLE T (N VARCHAR(40));",
     {"ALTER TABLE T ALTER COLUMN N TYPE VARCHAR(40)"}},
    {"Fb3VarcharShrunkWithoutConversion",
     st_FireBird_3x,
     false,
     "CREATE TABLE T (N VARCHAR(40));",
     "CREATE TABLE T (N VARCHAR(20));",
     {"/* DataType conversion not supported: \r\nALTER TABLE T ALTER COLUMN N TYPE VARCHAR(20) */", "--"}},
    {"Fb3VarcharShrunkThroughATemporaryColumn",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (ID INTEGER, N VARCHAR(40) DEFAULT 'x' NOT NULL, Z INTEGER);\n" FB3_TRIGGER_AND_GRANT,
     "CREATE TABLE T (ID INTEGER, N VARCHAR(20) DEFAULT 'x' NOT NULL, Z INTEGER);\n" FB3_TRIGGER_AND_GRANT,
     {"/* Data check: T.N changes from VARCHAR(40) to VARCHAR(20) through a copy; a row whose value does not convert "
      "makes the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE CHAR_LENGTH(N) > 20 */",
      "ALTER TABLE T ADD IBC$N_N VARCHAR(20) DEFAULT 'x'", "ALTER TRIGGER T_BU INACTIVE",
      "UPDATE T SET IBC$N_N = CAST(N AS VARCHAR(20))", "ALTER TRIGGER T_BU ACTIVE",
      "ALTER TABLE T ALTER COLUMN N DROP NOT NULL", "ALTER TABLE T ALTER COLUMN N TO IBC$O_N",
      "ALTER TABLE T ALTER COLUMN IBC$N_N TO N", "ALTER TABLE T ALTER COLUMN N POSITION 2",
      "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 4", "ALTER TABLE T DROP IBC$O_N",
      "ALTER TABLE T ALTER COLUMN N SET NOT NULL", "COMMENT ON COLUMN T.N IS\r\n'nome'", "ALTER TABLE T DROP IBC$N_N",
      "ALTER TRIGGER T_BU ACTIVE", "--"}},
    {"Fb3IntegerToSmallintThroughATemporaryColumn",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N SMALLINT);",
     {"/* Data check: T.N changes from INTEGER to SMALLINT through a copy; a row whose value does not convert makes "
      "the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE N NOT BETWEEN -32768 AND 32767 */",
      "ALTER TABLE T ADD IBC$N_N SMALLINT", "UPDATE T SET IBC$N_N = CAST(N AS SMALLINT)",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 2",
      "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "--"}},
    {"Fb3IntegerToSmallintUnderAView",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER);\nCREATE VIEW V (N) AS SELECT N FROM T;",
     "CREATE TABLE T (N SMALLINT);\nCREATE VIEW V (N) AS SELECT N FROM T;",
     {"DROP VIEW V",
      "/* Data check: T.N changes from INTEGER to SMALLINT through a copy; a row whose value does not convert makes "
      "the copy fail and the change is undone. Rows to check: SELECT * FROM T WHERE N NOT BETWEEN -32768 AND 32767 */",
      "ALTER TABLE T ADD IBC$N_N SMALLINT", "UPDATE T SET IBC$N_N = CAST(N AS SMALLINT)",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 2",
      "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "--", "/* Create Views... */",
      "/* Create view: V (ViwData.CreateDependDef) */", "CREATE VIEW V(\r\nN)\r\n AS \r\nSELECT N FROM T", "--"}},
    {"Fb3BlobSubTypeThroughATemporaryColumn",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N BLOB SUB_TYPE 0);",
     "CREATE TABLE T (N BLOB SUB_TYPE 1);",
     {"/* Data check: T.N changes from BLOB SEGMENT SIZE 80 to BLOB SUB_TYPE 1 SEGMENT SIZE 80 through a copy; a "
      "row whose value does not convert makes the copy fail and the change is undone. Rows to check: SELECT * FROM "
      "T WHERE N IS NOT NULL */",
      "ALTER TABLE T ADD IBC$N_N BLOB SUB_TYPE 1 SEGMENT SIZE 80", "UPDATE T SET IBC$N_N = CAST(N AS BLOB SUB_TYPE 1)",
      "ALTER TABLE T ALTER COLUMN N TO IBC$O_N", "ALTER TABLE T ALTER COLUMN IBC$N_N TO N",
      "ALTER TABLE T ALTER COLUMN N POSITION 1", "ALTER TABLE T ALTER COLUMN IBC$O_N POSITION 2",
      "ALTER TABLE T DROP IBC$O_N", "ALTER TABLE T DROP IBC$N_N", "--"}},
    {"Fb3IntegerToBigint",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N BIGINT);",
     {"ALTER TABLE T ALTER COLUMN N TYPE BIGINT"}},
    {"Fb3DoubleToTimestamp",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N DOUBLE PRECISION);",
     "CREATE TABLE T (N TIMESTAMP);",
     {"/* DataType conversion not supported (no CAST from DOUBLE PRECISION to TIMESTAMP):\r\nALTER TABLE T ALTER "
      "COLUMN N TYPE TIMESTAMP */",
      "--"}},
    {"Fb3DomainToDomainSameType",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 INTEGER;\nCREATE TABLE T (N D1);",
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 INTEGER;\nCREATE TABLE T (N D2);",
     {"ALTER TABLE T ALTER COLUMN N TYPE D2"}},
    {"Fb3DomainToWiderDomain",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D1);",
     "CREATE DOMAIN D1 INTEGER;\nCREATE DOMAIN D2 BIGINT;\nCREATE TABLE T (N D2);",
     {"ALTER TABLE T ALTER COLUMN N TYPE D2"}},
    {"Fb3DomainToPlainType",
     st_FireBird_3x,
     true,
     "CREATE DOMAIN D INTEGER;\nCREATE TABLE T (N D);",
     "CREATE DOMAIN D INTEGER;\nCREATE TABLE T (N INTEGER);",
     {"ALTER TABLE T ALTER COLUMN N TYPE INTEGER"}},
    {"Fb3DefaultChanged",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER DEFAULT 1);",
     "CREATE TABLE T (N INTEGER DEFAULT 5);",
     {"ALTER TABLE T ALTER COLUMN N SET DEFAULT 5"}},
    {"Fb3NotNullAdded",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER);",
     "CREATE TABLE T (N INTEGER NOT NULL);",
     {"/* Alter Field (Null / Not Null)... */",
      "/* Data check: rows with NULL in T.N make SET NOT NULL fail: SELECT COUNT(*) FROM T WHERE N IS NULL */",
      "ALTER TABLE T ALTER COLUMN N SET NOT NULL", "--"}},
    {"Fb3NotNullDropped",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER NOT NULL);",
     "CREATE TABLE T (N INTEGER);",
     {"/* Alter Field (Null / Not Null)... */", "ALTER TABLE T ALTER COLUMN N DROP NOT NULL", "--"}},
    {"Fb3ComputedExpression",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (A INTEGER, N COMPUTED BY (A * 2));",
     "CREATE TABLE T (A INTEGER, N COMPUTED BY (A * 3));",
     {"/* Alter Field (Computed)... */", "ALTER TABLE T ALTER COLUMN N COMPUTED BY (A * 3)", "--"}},
    {"Fb3NewNotNullColumnWithoutDefault",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (A INTEGER);",
     "CREATE TABLE T (A INTEGER, B INTEGER NOT NULL);",
     {"/* Data check: T.B is a new NOT NULL column without a default; the server refuses it while T has rows "
      "(SELECT COUNT(*) FROM T): give it a default or empty the table */",
      "ALTER TABLE T ADD B INTEGER NOT NULL"}},
    {"Fb3DescriptionOnly",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (A INTEGER);",
     "CREATE TABLE T (A INTEGER);\nCOMMENT ON COLUMN T.A IS 'Quantidade';",
     {"COMMENT ON COLUMN T.A IS\r\n'Quantidade'"}},
    {"Fb3ArrayOfAnotherDimensionCount",
     st_FireBird_3x,
     true,
     "CREATE TABLE T (N INTEGER [1:5]);",
     "CREATE TABLE T (N INTEGER [1:5, 1:2]);",
     {"/* Array conversion not supported:\r\nALTER TABLE T ALTER COLUMN N TYPE INTEGER [1:5, 1:2] */", "--"}},
};

// Holds nothing, since each test builds its own Comparison; rows share no state and can run alone
// or in any order.
class ColumnChange : public ::testing::TestWithParam<Case> {};

TEST_P(ColumnChange, GivesExactlyTheseStatements) {
    const Case& k = GetParam();
    cmptest::Comparison c(k.version);
    // Must be set before Run, which both reads the schemas and compares them.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = k.allowConversion;
    // ASSERT, since after a DDL that was not read the list says nothing about the comparison. Both
    // first errors are shown because either side can be the one that failed.
    ASSERT_TRUE(c.Run(k.database, k.script)) << c.target.FirstError() << c.master.FirstError();
    // The whole output after the header is compared, so an extra comment, a missing closing line
    // or two swapped statements fail the row just as a wrong statement does.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined(k.expected));
    // A change the comparison turns down is not an error: Fb3DoubleToTimestamp expects a comment
    // in the body and still an empty error list.
    EXPECT_TRUE(c.errors.empty()) << cmptest::Joined(c.errors);
}

// The generator puts the row's name where GoogleTest would put a running index, so a test keeps
// its name when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnChange, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Firebird has no ALTER TABLE that makes a permanent table temporary, so the change is a drop and
// a create. Both versions must give the same warning and the same two statements; only the
// description depends on the version.
TEST(TableChange, BecomingGlobalTemporaryRecreatesTheTableAndSaysTheRowsAreLost) {
    for (auto version : {st_FireBird_2x, st_FireBird_3x}) {
        cmptest::Comparison c(version);
        ASSERT_TRUE(c.Run("CREATE TABLE T (A INTEGER);",
                          "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT PRESERVE ROWS;\n"
                          "COMMENT ON COLUMN T.A IS 'x';"))
            << c.master.FirstError();
        // Firebird 3 gets COMMENT ON, 2.x an update of RDB$RELATION_FIELDS.
        const std::string desc = version == st_FireBird_3x
                                     ? "COMMENT ON COLUMN T.A IS\r\n'x'"
                                     : "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n'x'\r\nWHERE "
                                       "RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'A'";
        // The order matters: the warning stands ahead of DROP TABLE, so whoever reads the script
        // meets it before the loss, and the description comes last because it needs the new
        // column.
        EXPECT_EQ(cmptest::Joined(c.Body()),
                  cmptest::Joined({"/* Data loss: T is dropped and created again as a global temporary table; all its "
                                   "rows are lost (SELECT COUNT(*) FROM T) */",
                                   "DROP TABLE T",
                                   "CREATE GLOBAL TEMPORARY TABLE T(A INTEGER)\r\n ON COMMIT PRESERVE ROWS", desc}));
        // The loss is reported twice, as the comment in the body and as one entry in DataWarnings.
        EXPECT_EQ(c.comparer.DataWarnings.size(), 1u);
    }
}

// Dropping T would take IX_T with it, so the change is held back as a whole: neither the drop nor
// the create may appear.
TEST(TableChange, ATableWithAnIndexIsNotRecreatedUntilIndicesAreCompared) {
    cmptest::Comparison c(st_FireBird_3x);
    // Read without Compare leaves room to change a schema by hand in between. The two DDLs are
    // equal, so nothing differs yet.
    ASSERT_TRUE(c.Read("CREATE TABLE T (A INTEGER);\nCREATE INDEX IX_T ON T (A);",
                       "CREATE TABLE T (A INTEGER);\nCREATE INDEX IX_T ON T (A);"));
    // The master is the wanted side, so this asks for T to become temporary and is the only
    // difference.
    c.master.objs().FindTable("T")->GlobalTemporary = true;
    c.Compare();
    EXPECT_EQ(cmptest::Joined(c.Body()),
              cmptest::Joined({"/* not yet supported: the re-creation of T as a global temporary table needs index "
                               "IX_T dropped and re-created; the change is not generated */"}));
    // The refusal is also counted here, so it can be noticed without searching the text of the
    // body.
    EXPECT_EQ(c.comparer.Unsupported().size(), 1u);
}

// The readers give a primary key's columns NOT NULL on both sides; a script
// column that accepts NULL inside the key is made here.
TEST(TableChange, TheNotNullOfAPrimaryKeyColumnStays) {
    cmptest::Comparison c(st_FireBird_3x);
    // One DDL for both sides, so that the flag set below is the only difference.
    const char* ddl = "CREATE TABLE T (N INTEGER NOT NULL, CONSTRAINT PK_T PRIMARY KEY (N));";
    ASSERT_TRUE(c.Read(ddl, ddl));
    // The wanted N now accepts NULL while the one in the database does not. For an ordinary column
    // this gives ALTER COLUMN N DROP NOT NULL, as in Fb3NotNullDropped.
    c.master.objs().FindTableColumn("T", "N")->Nullable = true;
    c.Compare();
    // The heading and the closing line are written as for a real change, but a comment takes the
    // place of the ALTER TABLE.
    EXPECT_EQ(
        cmptest::Joined(c.Body()),
        cmptest::Joined({"/* Alter Field (Null / Not Null)... */",
                         "/* T.N stays NOT NULL: the server keeps the columns of a primary key NOT NULL */", "--"}));
}

TEST(TableChange, TheNotNullOfAnIdentityColumnStays) {
    cmptest::Comparison c(st_FireBird_3x);
    // The DDL does not say NOT NULL and has no key, yet the expected text calls N NOT NULL: being
    // an identity column is enough.
    const char* ddl = "CREATE TABLE T (N INTEGER GENERATED BY DEFAULT AS IDENTITY);";
    ASSERT_TRUE(c.Read(ddl, ddl));
    c.master.objs().FindTableColumn("T", "N")->Nullable = true;
    c.Compare();
    EXPECT_EQ(cmptest::Joined(c.Body()),
              cmptest::Joined({"/* Alter Field (Null / Not Null)... */",
                               "/* T.N stays NOT NULL: the server keeps an identity column NOT NULL */", "--"}));
}

// The copy through a temporary column is one guarded group; its undo
// statements close it.
TEST(TableChange, TheTemporaryColumnCopyIsOneGroupWithItsUndoStatements) {
    cmptest::Comparison c(st_FireBird_3x);
    // With false, a shrunk VARCHAR gives just a comment on Firebird 3, and there would be no group
    // to look at.
    c.comparer.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    // Two tables, so that their group numbers can be compared. T has a trigger and needs two undo
    // statements; U has none and needs one.
    ASSERT_TRUE(
        c.Run("CREATE TABLE T (ID INTEGER, N VARCHAR(40));\n" FB3_TRIGGER_AND_GRANT "CREATE TABLE U (M INTEGER);",
              "CREATE TABLE T (ID INTEGER, N VARCHAR(20));\n" FB3_TRIGGER_AND_GRANT "CREATE TABLE U (M SMALLINT);"));
    std::vector<std::string> undo;
    // Group numbers in order of appearance, one entry for each run of equal numbers.
    std::vector<int32_t> groups;
    for (int i = 0; i < c.List().Count(); ++i) {
        const dbc::TStatement* st = c.List().Statements(i);
        // A comment has nothing to guard, so it must carry group 0 even when it stands next to the
        // statements of a group.
        if (st->StatementType == dbc::TStatementType::Comment) {
            EXPECT_EQ(st->Group, 0) << st->Text();
            continue;
        }
        if (st->Group == 0) continue;
        // Only the last entry is looked at, so a group that is interrupted by another and then
        // resumes is entered twice: T, U, T would give three entries and fail the size check
        // below.
        if (groups.empty() || groups.back() != st->Group) groups.push_back(st->Group);
        // In the first group a normal statement after an undo statement is a failure. From the
        // second group on, undo already holds the texts of T, so the condition lets the normal
        // statements of U through.
        if (st->Undo)
            undo.push_back(st->Text());
        else
            EXPECT_TRUE(undo.empty() || groups.size() > 1) << "a statement after the undo statements: " << st->Text();
    }
    ASSERT_EQ(groups.size(), 2u);  // one per table, each its own number
    EXPECT_NE(groups[0], groups[1]);
    // Undoing drops the copy and then turns the trigger on again, since the failure may have come
    // while it was inactive. The name of the copy is built from the column: N gives IBC$N_N and M
    // gives IBC$N_M.
    EXPECT_EQ(cmptest::Joined(undo), cmptest::Joined({"ALTER TABLE T DROP IBC$N_N", "ALTER TRIGGER T_BU ACTIVE",
                                                      "ALTER TABLE U DROP IBC$N_M"}));
}

}  // namespace
