// The DDL parser: objects, recorded statements, error texts and the final links.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::DependsOn;
using scripttest::Reader;

namespace {

// Runs small DDL scripts through the parser and checks what it builds: objects and their fields,
// the statements passed to an event, the exact text of the first error and the links between
// objects. Most tests give a script to Reader, require success, fetch objects by name and then ask
// DependsOn about links, which are made after the statements are read. One test drives TIbExParser
// itself to see its statement event. Trigger events and error texts run as tables of cases, each
// with a Reader of its own.
struct TriggerCase {
    const char* events;
    int type;
    int eventBits;
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.events; }

class TriggerTypes : public testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerTypes, CodeAndEvents) {
    Reader r;
    ASSERT_TRUE(r.Read(std::string("CREATE TABLE T (A INTEGER);\r\nSET TERM ^ ;\r\nCREATE TRIGGER TR FOR T ") +
                       GetParam().events + " AS BEGIN END^\r\nSET TERM ; ^"))
        << r.FirstError();
    auto* trg = r.objs().FindTrigger("TR");
    ASSERT_NE(trg, nullptr);
    EXPECT_EQ(trg->TriggerType, GetParam().type);
    EXPECT_EQ(trg->Events, GetParam().eventBits);
    EXPECT_EQ(trg->RelationName, "T");
    EXPECT_TRUE(DependsOn(trg, r.objs().FindTable("T")));
}

// Events adds 2 for insert, 4 for update and 8 for delete, so all three give 14. The type also
// holds the timing: add 1, and the lowest bit is set for AFTER, while the next pairs of bits hold
// the events in turn as 1 insert, 2 update, 3 delete. UPDATE OR DELETE is 27, as 28 = 2 x 2 + 3 x
// 8; AFTER DELETE is 6, as 7 = 1 + 3 x 2. ACTIVE and POSITION change neither number.
INSTANTIATE_TEST_SUITE_P(Events, TriggerTypes,
                         testing::Values(TriggerCase{"BEFORE INSERT", 1, 2}, TriggerCase{"AFTER DELETE", 6, 8},
                                         TriggerCase{"BEFORE INSERT OR UPDATE", 17, 6},
                                         TriggerCase{"BEFORE INSERT OR UPDATE OR DELETE", 113, 14},
                                         TriggerCase{"BEFORE UPDATE OR DELETE", 27, 12},
                                         TriggerCase{"ACTIVE AFTER UPDATE POSITION 3", 4, 4}));

TEST(IbParser, TableColumnsConstraintsAndDomains) {
    Reader r;
    ASSERT_TRUE(
        r.Read("SET SQL DIALECT 3;\r\n"
               "CREATE DOMAIN D_ID AS INTEGER NOT NULL;\r\n"
               "CREATE DOMAIN D_NAME AS VARCHAR(30) CHARACTER SET WIN1252 DEFAULT 'x' CHECK (VALUE <> '');\r\n"
               "CREATE TABLE A (ID D_ID, NAME D_NAME DEFAULT 'x', PRICE NUMERIC(15,2) DEFAULT -1,\r\n"
               "  MEMO BLOB SUB_TYPE TEXT SEGMENT SIZE 100, \"Mixed\" CHAR(2),\r\n"
               "  CONSTRAINT PK_A PRIMARY KEY (ID));\r\n"
               "CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, A_ID INTEGER REFERENCES A (ID) ON DELETE CASCADE,\r\n"
               "  CONSTRAINT CK_B CHECK (A_ID > 0));\r\n"))
        << r.FirstError();
    auto* a = r.objs().FindTable("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Fields.Count(), 5);
    auto* name = a->Fields.Find("NAME");
    EXPECT_EQ(name->TypeCode, dtDomain);
    EXPECT_EQ(name->DomainName, "D_NAME");
    EXPECT_EQ(name->Default, "") << "the domain's own default is not repeated";
    EXPECT_EQ(a->Fields.Find("PRICE")->Precision, 15);
    EXPECT_EQ(a->Fields.Find("PRICE")->Scale, 2);
    EXPECT_EQ(a->Fields.Find("PRICE")->Default, "-1");
    EXPECT_EQ(a->Fields.Find("MEMO")->SubType(), 1);
    EXPECT_EQ(a->Fields.Find("MEMO")->SegmentLength(), 100);
    EXPECT_NE(a->Fields.Find("Mixed"), nullptr);
    // SeqNo counts from 0, so the fifth column has 4.
    EXPECT_EQ(a->Fields.Find("Mixed")->SeqNo, 4);
    EXPECT_TRUE(DependsOn(name, r.objs().FindDomain("D_NAME")));
    auto* dom = r.objs().FindDomain("D_NAME");
    EXPECT_EQ(dom->Definition->Check(), "(VALUE <> '')");
    EXPECT_EQ(dom->Definition->CharSet, "WIN1252");
    EXPECT_FALSE(r.objs().FindDomain("D_ID")->Definition->Nullable);

    auto* pk = r.objs().FindConstraint("PK_A");
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->ConstraintType, ctPrimaryKey);
    EXPECT_EQ(pk->Columns, TStringList{"ID"});
    auto* ck = r.objs().FindConstraint("CK_B");
    ASSERT_NE(ck, nullptr);
    EXPECT_EQ(ck->Source, "(A_ID > 0)");
    int fks = 0;
    // The reference in B has no name in the script, so it is looked for by type. The counter makes
    // sure that the checks inside ran, and for one key only.
    for (auto* c : r.objs().Constraints)
        if (c->ConstraintType == ctForeignKey) {
            ++fks;
            EXPECT_EQ(c->TableName, "B");
            EXPECT_EQ(c->RefTable, "A");
            EXPECT_EQ(c->OnDelete, faCascade);
            EXPECT_TRUE(DependsOn(c, pk)) << "a foreign key is linked to the key it references";
        }
    EXPECT_EQ(fks, 1);
}

TEST(IbParser, ArrayColumnsKeepTheirBounds) {
    Reader r;
    // One number in brackets is an upper bound with 1 as the lower, so [5] is 1 to 5; a pair gives
    // both bounds, and a comma parts the dimensions. C has its character set after the bounds,
    // where it must still be read.
    ASSERT_TRUE(
        r.Read("CREATE TABLE T (A VARCHAR(15) [5], B INTEGER [0:3, -1:1], C CHAR(2) [4] CHARACTER SET "
               "WIN1252, D INTEGER);"))
        << r.FirstError();
    auto* t = r.objs().FindTable("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Fields.Count(), 4);
    auto* a = t->Fields.Find("A");
    ASSERT_EQ(a->Dimensions().size(), 1u);
    EXPECT_EQ(a->Dimensions()[0].Lower, 1);
    EXPECT_EQ(a->Dimensions()[0].Upper, 5);
    auto* b = t->Fields.Find("B");
    ASSERT_EQ(b->Dimensions().size(), 2u);
    EXPECT_EQ(b->Dimensions()[1].Lower, -1);
    EXPECT_EQ(b->Dimensions()[1].Upper, 1);
    EXPECT_EQ(t->Fields.Find("C")->CharSet, "WIN1252");
    EXPECT_NE(b->GetTypeText().find("[0:3"), std::string::npos) << b->GetTypeText();
}

TEST(IbParser, ProcedureBodyWithSemicolonsNeedsNoSetTerm) {
    Reader r;
    // No SET TERM is given, so the parser itself must tell the semicolons inside the body from the
    // one that ends the statement.
    ASSERT_TRUE(
        r.Read("CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS\r\n"
               "DECLARE VARIABLE Z INTEGER;\r\nBEGIN Z = X; Y = Z; SUSPEND; END;\r\n"
               "CREATE TABLE AFTER_IT (A INTEGER);"))
        << r.FirstError();
    auto* p = r.objs().FindProcedure("P");
    ASSERT_NE(p, nullptr);
    // The text starts after AS with the line break there removed, keeps the break between the
    // declaration and BEGIN, and stops before the semicolon that ends the statement.
    EXPECT_EQ(p->Source, "DECLARE VARIABLE Z INTEGER;\r\nBEGIN Z = X; Y = Z; SUSPEND; END");
    EXPECT_EQ(p->InputParams.Count(), 1);
    EXPECT_EQ(p->OutputParams.Count(), 1);
    EXPECT_NE(r.objs().FindTable("AFTER_IT"), nullptr) << "the terminator is ';' again";
}

TEST(IbParser, AlterProcedureReplacesParametersAndBody) {
    Reader r;
    // ALTER PROCEDURE replaces the whole parameter list and does not add to it: A is gone, and B
    // and C remain. The count stays 1 because no second P is made.
    ASSERT_TRUE(
        r.Read("SET TERM ^ ;\r\nCREATE PROCEDURE P (A INTEGER) AS BEGIN EXIT; END^\r\n"
               "ALTER PROCEDURE P (B INTEGER, C INTEGER) AS BEGIN SUSPEND; END^\r\nSET TERM ; ^"))
        << r.FirstError();
    auto* p = r.objs().FindProcedure("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.objs().Procedures.Count(), 1);
    ASSERT_EQ(p->InputParams.Count(), 2);
    EXPECT_EQ(p->InputParams[0]->Name, "B");
    EXPECT_EQ(p->Source, "BEGIN SUSPEND; END");
}

TEST(IbParser, GrantsMergeAcrossStatements) {
    Reader r;
    // Four GRANT statements give three grants: the two on T to U are merged into one, while T to R
    // and R to U2 stay apart.
    ASSERT_TRUE(
        r.Read("CREATE TABLE T (A INTEGER);\r\nCREATE ROLE R;\r\n"
               "GRANT SELECT, INSERT ON T TO U;\r\nGRANT UPDATE ON T TO U;\r\nGRANT DELETE ON T TO R;\r\n"
               "GRANT R TO U2 WITH ADMIN OPTION;"))
        << r.FirstError();
    int toU = 0;
    for (auto* g : r.objs().Grants) {
        if (g->Grantee == "U") {
            ++toU;
            EXPECT_TRUE(g->Has(gpSelect) && g->Has(gpInsert) && g->Has(gpUpdate));
            EXPECT_EQ(g->ObjectType, 0);
            EXPECT_EQ(g->GrantKind, coUserGrant);
        }
        if (g->Grantee == "R") {
            // TO R does not say that R is a role; the kind can be known from the CREATE ROLE read
            // before it.
            EXPECT_EQ(g->GrantKind, coRoleGrant);
        }
        if (g->Grantee == "U2") {
            EXPECT_EQ(g->ObjectType, 13);
            EXPECT_EQ(g->GrantOption, 1);
        }
    }
    EXPECT_EQ(toU, 1);
    EXPECT_EQ(r.objs().Grants.Count(), 3);
}

TEST(IbParser, IndexRepeatingAConstraintIsRemoved) {
    Reader r;
    // The index PK_T has the name, table and column of the constraint, for which Firebird makes an
    // index by itself, so creating both would clash. IX_B, on another column, shows that the
    // removal goes no further.
    ASSERT_TRUE(
        r.Read("CREATE TABLE T (A INTEGER NOT NULL, B INTEGER);\r\n"
               "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A);\r\n"
               "CREATE INDEX PK_T ON T (A);\r\nCREATE DESCENDING INDEX IX_B ON T (B);"))
        << r.FirstError();
    EXPECT_EQ(r.objs().FindIndex("PK_T"), nullptr);
    ASSERT_NE(r.objs().FindIndex("IX_B"), nullptr);
    EXPECT_TRUE(r.objs().FindIndex("IX_B")->Descending);
    EXPECT_TRUE(r.Logged("Remove index: ")) << "the removal is logged";
    bool found = false;
    for (auto& l : r.log)
        if (l.rfind("Remove index: ", 0) == 0) found = l.find("\r\nfor constraint: ") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(IbParser, SecondPrimaryKeyBecomesUniqueWithWarnings) {
    Reader r;
    // The table already has an unnamed primary key on A. The second key is turned into a unique
    // constraint and the read still succeeds, since this is a warning and not an error.
    ASSERT_TRUE(
        r.Read("CREATE TABLE T (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (A));\r\n"
               "ALTER TABLE T ADD CONSTRAINT PK2 PRIMARY KEY (B);"))
        << r.FirstError();
    EXPECT_EQ(r.objs().FindConstraint("PK2")->ConstraintType, ctUnique);
    bool warned = false;
    for (size_t i = 0; i < r.messages().Count(); ++i)
        if (r.messages()[i].Text == "Duplicate Primary Key, Table: T (convert to Unique)") warned = true;
    EXPECT_TRUE(warned);
}

// One call of the statement event, copied into strings of its own so that it can be compared after
// parsing ends. In the expected list parent is the table for a column and empty otherwise.
struct Recorded {
    TStatementType type;
    std::string name;
    TStatementObjectKind kind;
    TStatementAction action;
    std::string parent;
    std::string sql;
};

TEST(IbParser, StatementEventRecordsEachStatement) {
    TIbExParser p;
    std::vector<Recorded> rec;
    p.OnStatement = [&](TObject*, const std::string& sql, TStatementType t, const std::string& name,
                        TStatementObjectKind kind, TStatementAction action, const std::string& parent,
                        TStatement*& st) {
        rec.push_back({t, name, kind, action, parent, sql});
        st = nullptr;
    };
    p.Parse(SplitLines("SET SQL DIALECT 3;\r\nSET NAMES WIN1252;\r\nCREATE TABLE T (A INTEGER);\r\n"
                       "ALTER TABLE T ADD B INTEGER;\r\nALTER TABLE T DROP A;\r\nCREATE GENERATOR G;\r\n"
                       "SET GENERATOR G TO 5;\r\nINSERT INTO T VALUES (1);\r\nDROP TABLE T;\r\nCOMMIT WORK;"),
            nullptr);
    ASSERT_FALSE(p.Messages.HasErrors()) << p.Messages[0].Text;
    // Ten statements give nine entries, because COMMIT WORK is not passed on. An ALTER TABLE is
    // recorded by what it does to the column, so ADD B is a creation of B with parent T, and SET
    // GENERATOR counts as an alteration. The texts come without their terminator.
    std::vector<Recorded> want = {
        {TStatementType::SqlDialect, "3", okNone, saNone, "", "SET SQL DIALECT 3"},
        {TStatementType::SetNames, "WIN1252", okNone, saNone, "", "SET NAMES WIN1252"},
        {TStatementType::Statement, "T", okTable, saCreate, "", "CREATE TABLE T (A INTEGER)"},
        {TStatementType::Statement, "B", okColumn, saCreate, "T", "ALTER TABLE T ADD B INTEGER"},
        {TStatementType::Statement, "A", okColumn, saDrop, "T", "ALTER TABLE T DROP A"},
        {TStatementType::Statement, "G", okGenerator, saCreate, "", "CREATE GENERATOR G"},
        {TStatementType::Statement, "G", okGenerator, saAlter, "", "SET GENERATOR G TO 5"},
        {TStatementType::Statement, "T", okTable, saInsert, "", "INSERT INTO T VALUES (1)"},
        {TStatementType::Statement, "T", okTable, saDrop, "", "DROP TABLE T"},
    };
    ASSERT_EQ(rec.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rec[i].type, want[i].type) << i;
        EXPECT_EQ(rec[i].name, want[i].name) << i;
        EXPECT_EQ(rec[i].kind, want[i].kind) << i;
        EXPECT_EQ(rec[i].action, want[i].action) << i;
        EXPECT_EQ(rec[i].parent, want[i].parent) << i;
        EXPECT_EQ(rec[i].sql, want[i].sql) << i;
    }
}

struct ErrorCase {
    const char* script;
    const char* firstError;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.script; }

class ParseErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrors, FirstErrorText) {
    Reader r;
    EXPECT_FALSE(r.Read(GetParam().script));
    EXPECT_EQ(r.FirstError(), GetParam().firstError);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.size(), 1u) << "only the first error is shown";
}

// Texts are compared whole. Those of the form Missing: a (b) name what was expected and then what
// was found, which is <EOF> for the two scripts that stop early. "A" counts as a string value
// since no SET SQL DIALECT 3 comes before it. In the comma case ADD C is taken as the whole ALTER
// TABLE, so only a terminator may follow it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseErrors,
    testing::Values(ErrorCase{"FOO BAR;", "Unknown statement: <Ident>"},
                    ErrorCase{"CREATE TABLE T (\"A\" INTEGER);", "Missing: <Ident> (<String value>)"},
                    ErrorCase{"CREATE TABLE T (A INTEGER);\r\nALTER TABLE T ADD C INTEGER, ADD D INTEGER;",
                              "Missing: <TERM> (<,>)"},
                    ErrorCase{"CREATE FOO X;", "Unknown CREATE statement."},
                    ErrorCase{"ALTER FOO X;", "Unknown ALTER-statement."},
                    ErrorCase{"CREATE TABLE T (A INTEGER) X;", "Missing: <TERM> (<Ident>: X)"},
                    ErrorCase{"CREATE TABLE T (A BLOB SUB_TYPE FOO);", "Unknown blob-subtype."},
                    ErrorCase{"CREATE TRIGGER X FOR T INSERT AS BEGIN END;", "Missing: BEFORE / AFTER"},
                    ErrorCase{"CREATE DOMAIN D INTEGER DEFAULT );", "DEFAUT <value> error..."},
                    ErrorCase{"CREATE TABLE T (A INTEGER);\r\nALTER INDEX X FOO;",
                              "Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)"},
                    ErrorCase{"SET TERM", "Missing: <TERM> (<EOF>)"},
                    ErrorCase{"CREATE TABLE T (A INTEGER", "Missing: <)> (<EOF>)"},
                    ErrorCase{")", "Missing/unknown: DDL-statement: <)>"}));

TEST(IbParser, QuotedNamesKeepCaseAfterDialect3) {
    Reader r;
    // Under dialect 3 double quotes make a name and keep its case, so table t and column A are
    // found as written, while the bare b is stored as B. The same "A" is an error in the cases
    // above, where no dialect is set.
    ASSERT_TRUE(r.Read("SET SQL DIALECT 3;\r\nCREATE TABLE \"t\" (\"A\" INTEGER, b INTEGER);")) << r.FirstError();
    auto* t = r.objs().FindTable("t");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->Fields.Find("A"), nullptr);
    EXPECT_NE(t->Fields.Find("B"), nullptr);
    EXPECT_EQ(r.objs().IBServerOptions.SQLDialect(), 3);
}

TEST(IbParser, ViewUsersOfADomainColumnDependOnTheDomain) {
    Reader r;
    ASSERT_TRUE(
        r.Read("CREATE DOMAIN D AS INTEGER;\r\nCREATE TABLE T (A D, B INTEGER);\r\n"
               "CREATE VIEW V AS SELECT A, B FROM T;"))
        << r.FirstError();
    auto* v = r.objs().FindView("V");
    auto* d = r.objs().FindDomain("D");
    ASSERT_NE(v, nullptr);
    // The view names only T's columns; D is reached through the type of A, so the link is looked
    // for with that column's name.
    EXPECT_TRUE(DependsOn(v, d, "A"));
}

// A view that casts to a domain depends on it; a procedure's cast does not
// (its variables of a domain are found in its text).
TEST(IbParser, ViewCastingToADomainDependsOnIt) {
    Reader r;
    ASSERT_TRUE(
        r.Read("CREATE DOMAIN D AS VARCHAR(5);\r\nCREATE DOMAIN E AS INTEGER;\r\nCREATE TABLE T (A INTEGER);\r\n"
               "CREATE VIEW V (X, Y) AS SELECT CAST(A AS D), COALESCE(CAST(A AS TYPE OF E), 0) FROM T;\r\n"
               "CREATE VIEW W AS SELECT CAST(A AS VARCHAR(5)) X FROM T;\r\n"))
        << r.FirstError();
    auto* d = r.objs().FindDomain("D");
    auto* e = r.objs().FindDomain("E");
    // V casts to D directly and to E by TYPE OF inside COALESCE, so nested casts count too. W
    // casts to VARCHAR(5), the very type behind D, but does not name the domain and so gets no
    // link.
    EXPECT_TRUE(DependsOn(r.objs().FindView("V"), d));
    EXPECT_TRUE(DependsOn(r.objs().FindView("V"), e));
    EXPECT_FALSE(DependsOn(r.objs().FindView("W"), d));
}

// Every target of COMMENT ON that Firebird 3 has is read: collations carry
// their descriptions; character sets (the server's), blob filters and users
// (the security database's) are run as written and are no part of the schema.
TEST(IbParser, CommentOnEveryFirebird3Target) {
    const char* forms[] = {
        "COMMENT ON CHARACTER SET UTF8 IS 'utf';",      "COMMENT ON COLLATION UNICODE_CI IS 'system';",
        "COMMENT ON FILTER F_TXT IS 'filter';",         "COMMENT ON USER SYSDBA IS 'admin';",
        "COMMENT ON USER U2 USING PLUGIN Srp IS NULL;", "COMMENT ON SCHEMA IS 'the database';",
        "COMMENT ON DATABASE IS 'the database';",
    };
    // Each form is read alone after a table, which must still be there afterwards. UNICODE_CI is
    // not created by the script, yet a comment on it is accepted.
    for (const char* form : forms) {
        Reader r;
        EXPECT_TRUE(r.Read(std::string("CREATE TABLE T (A INTEGER);\r\n") + form)) << form << ": " << r.FirstError();
        EXPECT_NE(r.objs().FindTable("T"), nullptr) << form;
    }
    Reader r;
    ASSERT_TRUE(
        r.Read("CREATE COLLATION CI FOR UTF8 FROM UNICODE CASE INSENSITIVE;\r\n"
               "COMMENT ON COLLATION CI IS 'sem caixa';"))
        << r.FirstError();
    ASSERT_NE(r.objs().FindCollation("CI"), nullptr);
    EXPECT_EQ(r.objs().FindCollation("CI")->Description, "sem caixa");
    Reader bad;
    EXPECT_FALSE(bad.Read("COMMENT ON CHARACTER UTF8 IS 'x';"));
}

TEST(IbParser, CommentsAndDescribeSetDescriptions) {
    Reader r;
    // The doubled quote in the literal is stored as one. DESCRIBE FIELD writes the same
    // description as COMMENT ON COLUMN, so the later 'again' replaces 'col'.
    ASSERT_TRUE(
        r.Read("CREATE TABLE T (A INTEGER);\r\nCOMMENT ON TABLE T IS 'It''s';\r\n"
               "COMMENT ON COLUMN T.A IS 'col';\r\nDESCRIBE FIELD A TABLE T 'again';"))
        << r.FirstError();
    EXPECT_EQ(r.objs().FindTable("T")->Description, "It's");
    EXPECT_EQ(r.objs().FindTableColumn("T", "A")->Description, "again");
}

TEST(IbParser, SetTermAtTheVeryEndDoesNotLoop) {
    Reader r;
    // The text ends where the new terminator should stand. The read has to stop with an error
    // instead of looking for more, and T, finished before, is kept.
    EXPECT_FALSE(r.Read("CREATE TABLE T (A INTEGER);\r\nSET TERM"));
    EXPECT_NE(r.objs().FindTable("T"), nullptr);
}

}  // namespace

namespace {

// A view without a column list takes its columns' names from the select list:
// an unquoted name is upper case whether or not a qualifier is written before
// it; a quoted one is as written.
TEST(IbParser, ViewColumnsNamedByTheSelectList) {
    Reader r;
    ASSERT_TRUE(
        r.Read("SET SQL DIALECT 3;\r\nCREATE TABLE T (A INTEGER, B INTEGER, \"c\" INTEGER, D INTEGER);\r\n"
               "CREATE VIEW V AS SELECT t.a, b, T.\"c\", \"T\".d, a + b AS sum_ab, t.a AS \"x\" FROM T;"))
        << r.FirstError();
    TViwData* v = r.objs().FindView("V");
    ASSERT_NE(v, nullptr);
    std::vector<std::string> names;
    for (TFldData* c : v->Columns) names.push_back(c->Name);
    // Names come in the order of the select list. In "T".d only the qualifier is quoted, so the
    // column is D. An alias wins over the column's own name and follows the same case rule: sum_ab
    // becomes SUM_AB, while "x" stays x.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "c", "D", "SUM_AB", "x"}));
}

}  // namespace
