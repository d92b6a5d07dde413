// Constraints: a database DDL, a script DDL, and the exact statements the
// comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;

using Case = cmptest::KindCase;

// The table that foreign keys refer to. K is not part of the key, which lets a case widen PK_M
// from (ID) to (ID, K). It is a macro so that it joins the literals next to it, and the final line
// break keeps the following DDL on its own line.
#define MASTER_T "CREATE TABLE M (ID INTEGER NOT NULL, K INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID));\n"
// Starts without constraints, so each case adds just the ones it is about. ID is NOT NULL and can
// become a primary key, M_ID accepts NULL as ON DELETE SET NULL requires, and Q serves the checks
// and unique keys.
#define DETAIL_T "CREATE TABLE D (ID INTEGER NOT NULL, M_ID INTEGER, Q INTEGER);\n"

// The rows fix the order between dependent constraints: a foreign key goes before the key it
// refers to and comes back after it. When PK_M grows from (ID) to (ID, K), FK_D is dropped and
// created again although its own text is the same on both sides. An unnamed primary key is removed
// through the system tables on 2.x, while 3.x just leaves a comment.
const Case kCases[] = {
    {"Fb2NewPrimaryKey",
     st_FireBird_2x,
     DETAIL_T,
     DETAIL_T "ALTER TABLE D ADD CONSTRAINT PK_D PRIMARY KEY (ID);",
     {"/* Create Primary Key... */", "ALTER TABLE D ADD CONSTRAINT PK_D PRIMARY KEY (ID)", "--"}},
    {"Fb2ConstraintOnlyInTheDatabase",
     st_FireBird_2x,
     DETAIL_T "ALTER TABLE D ADD CONSTRAINT UQ_D UNIQUE (Q);",
     DETAIL_T,
     {"RECONNECT", "ALTER TABLE D DROP CONSTRAINT UQ_D"}},
    {"Fb2ForeignKeyRuleChanged",
     st_FireBird_2x,
     MASTER_T DETAIL_T "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID);",
     MASTER_T DETAIL_T "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID) ON DELETE CASCADE;",
     {"ALTER TABLE D DROP CONSTRAINT FK_D", "RECONNECT", "/* Create Foreign Key... */",
      "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID) ON DELETE CASCADE", "RECONNECT", "--"}},
    {"Fb2PrimaryKeyChangedWithItsForeignKeys",
     st_FireBird_2x,
     MASTER_T DETAIL_T "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID);",
     "CREATE TABLE M (ID INTEGER NOT NULL, K INTEGER NOT NULL, CONSTRAINT PK_M PRIMARY KEY (ID, K));\n" DETAIL_T
     "ALTER TABLE M ADD CONSTRAINT UQ_M UNIQUE (ID);\n"
     "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID);",
     {"RECONNECT", "ALTER TABLE D DROP CONSTRAINT FK_D", "ALTER TABLE M DROP CONSTRAINT PK_M", "RECONNECT",
      "/* Create Primary Key... */", "ALTER TABLE M ADD CONSTRAINT PK_M PRIMARY KEY (ID, K)", "/* Create Unique... */",
      "ALTER TABLE M ADD CONSTRAINT UQ_M UNIQUE (ID)", "/* Create Foreign Key... */",
      "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID)", "RECONNECT", "--"}},
    {"Fb2CheckChanged",
     st_FireBird_2x,
     DETAIL_T "ALTER TABLE D ADD CONSTRAINT CK_Q CHECK (Q > 0);",
     DETAIL_T "ALTER TABLE D ADD CONSTRAINT CK_Q CHECK (Q >= 0);",
     {"ALTER TABLE D DROP CONSTRAINT CK_Q", "/* Create Check... */", "ALTER TABLE D ADD CONSTRAINT CK_Q CHECK(Q >= 0)",
      "--"}},
    {"Fb2EqualUnnamedChecks",
     st_FireBird_2x,
     DETAIL_T "ALTER TABLE D ADD CHECK (Q > 0);",
     DETAIL_T "ALTER TABLE D ADD CHECK (Q > 0);",
     {}},
    {"Fb2UnnamedPrimaryKeyGone",
     st_FireBird_2x,
     "CREATE TABLE D (ID INTEGER NOT NULL, PRIMARY KEY (ID));",
     "CREATE TABLE D (ID INTEGER NOT NULL);",
     {"RECONNECT",
      "Delete from Rdb$Relation_Constraints\r\nwhere Rdb$Relation_Name = 'D'\r\n"
      "and Rdb$Constraint_Type = 'PRIMARY KEY'",
      "RECONNECT"}},
    {"Fb3UnnamedPrimaryKeyGoneIsNoSystemTableWrite",
     st_FireBird_3x,
     "CREATE TABLE D (ID INTEGER NOT NULL, PRIMARY KEY (ID));",
     "CREATE TABLE D (ID INTEGER NOT NULL);",
     {"/* Cannot drop the constraint without a name: ALTER TABLE D ADD PRIMARY KEY (ID) */"}},
    {"Fb3NamedDropAndCreate",
     st_FireBird_3x,
     MASTER_T DETAIL_T "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID) ON UPDATE CASCADE;",
     MASTER_T DETAIL_T "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID) ON DELETE SET NULL;\n"
                       "ALTER TABLE D ADD CONSTRAINT CK_D CHECK (Q BETWEEN 1 AND 9);",
     {"ALTER TABLE D DROP CONSTRAINT FK_D", "RECONNECT", "/* Create Foreign Key... */",
      "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (M_ID) REFERENCES M (ID) ON DELETE SET NULL", "RECONNECT",
      "/* Create Check... */", "ALTER TABLE D ADD CONSTRAINT CK_D CHECK(Q BETWEEN 1 AND 9)", "--"}},
    {"Fb3ColumnChangedUnderAUniqueKey",
     st_FireBird_3x,
     DETAIL_T "ALTER TABLE D ADD CONSTRAINT UQ_Q UNIQUE (Q);",
     "CREATE TABLE D (ID INTEGER NOT NULL, M_ID INTEGER, Q BIGINT);\nALTER TABLE D ADD CONSTRAINT UQ_Q UNIQUE (Q);",
     {"RECONNECT", "ALTER TABLE D DROP CONSTRAINT UQ_Q", "ALTER TABLE D ALTER COLUMN Q TYPE BIGINT",
      "/* Create Unique... */", "ALTER TABLE D ADD CONSTRAINT UQ_Q UNIQUE (Q)", "--"}},
};

// GoogleTest reports the table rows under Compare/Constraints, so they do not clash with the plain
// tests below that use the suite name Constraints.
class Constraints : public ::testing::TestWithParam<Case> {};

// The checks live in a helper shared with other kinds of objects. Its rows carry no conversion
// switch, unlike those of the column tests.
TEST_P(Constraints, Statements) { cmptest::ExpectKindCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Compare, Constraints, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

// Leaving a kind out must work in both directions: CK_Q exists just in the database and must not
// be dropped, PK_D just in the script and must not be created.
TEST(Constraints, OnlyTheKindsInTheSet) {
    cmptest::Comparison c(st_FireBird_3x);
    // The set has to be narrowed before Run, which already compares.
    c.comparer.CompareObjects.Exclude(dbc::coPrimaryKey);
    c.comparer.CompareObjects.Exclude(dbc::coCheck);
    ASSERT_TRUE(c.Run(DETAIL_T "ALTER TABLE D ADD CONSTRAINT CK_Q CHECK (Q > 0);",
                      DETAIL_T "ALTER TABLE D ADD CONSTRAINT PK_D PRIMARY KEY (ID);\n"
                               "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (ID) REFERENCES D (ID);"));
    // FK_D is created even though the primary key it refers to is left out, so a dependency does
    // not bring an excluded kind back.
    EXPECT_EQ(
        cmptest::Joined(c.Body()),
        cmptest::Joined({"/* Create Foreign Key... */",
                         "ALTER TABLE D ADD CONSTRAINT FK_D FOREIGN KEY (ID) REFERENCES D (ID)", "RECONNECT", "--"}));
}

// The same change as in the row Fb3ColumnChangedUnderAUniqueKey, where UQ_Q is dropped, Q altered
// and UQ_Q created again. A unique key can be the target of foreign keys, and with those out of
// the set the change is refused instead.
TEST(Constraints, WithoutForeignKeysInTheSetAColumnUnderAKeyIsStillRefused) {
    cmptest::Comparison c(st_FireBird_3x);
    c.comparer.CompareObjects.Exclude(dbc::coForeignKey);
    ASSERT_TRUE(c.Run(DETAIL_T "ALTER TABLE D ADD CONSTRAINT UQ_Q UNIQUE (Q);",
                      "CREATE TABLE D (ID INTEGER NOT NULL, M_ID INTEGER, Q BIGINT);\n"
                      "ALTER TABLE D ADD CONSTRAINT UQ_Q UNIQUE (Q);"));
    // An ASSERT, as the next line reads the first entry.
    ASSERT_EQ(c.comparer.Unsupported().size(), 1u);
    // Looks for the part that names the constraint and its table, so the rest of the message may
    // change without breaking the test.
    EXPECT_NE(c.comparer.Unsupported()[0].find("unique constraint UQ_Q on D"), std::string::npos);
}

}  // namespace
