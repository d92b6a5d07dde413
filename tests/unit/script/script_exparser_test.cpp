// The body reader: dependencies of views, procedures, triggers and
// expressions, error prefixes, later Firebird syntax and bad input.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::DependsOn;
using scripttest::Reader;

namespace {

// Checks what the body reader finds in views, procedures, triggers, indices and constraints, and
// how it reports what it cannot read. Most tests append a script to this small schema, read both
// with a Reader, and then look for dependencies or compare the first error. Others drive
// TIbExParser directly, giving it a source already held by an object or a bare EXECUTE BLOCK. The
// last group uses extreme nesting to show that the parser stops with an error. The schema leaves
// the terminator at ; again, so appended scripts must switch it themselves for bodies.
const char* kSchema =
    "SET SQL DIALECT 3;\r\n"
    "CREATE GENERATOR G_ID;\r\n"
    "CREATE EXCEPTION E_BAD 'bad';\r\n"
    "CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, C VARCHAR(10), CONSTRAINT PK_T PRIMARY KEY (ID));\r\n"
    "CREATE TABLE U (ID INTEGER NOT NULL, T_ID INTEGER, Y INTEGER);\r\n"
    "CREATE INDEX IX_U ON U (T_ID);\r\n"
    "SET TERM ^ ;\r\n"
    "CREATE PROCEDURE P (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END^\r\n"
    "SET TERM ; ^\r\n";

// One object of the script and the dependencies it must have.
struct DepCase {
    const char* name;
    const char* script;
    TObjType kind;       // ObjType of the object
    // Found again by kind and name after reading, so the kind has to be one that Find() handles.
    const char* object;  // its name
    // expected dependencies: (kind of target, target name, field name)
    std::vector<std::tuple<TObjType, std::string, std::string>> deps;
};

TDbObj* Find(TObjs& o, TObjType kind, const std::string& name) {
    switch (kind) {
        case otTable: return o.FindTable(name);
        case otView: return o.FindView(name);
        case otProcedure: return o.FindProcedure(name);
        case otTrigger: return o.FindTrigger(name);
        case otGenerator: return o.FindGenerator(name);
        case otException: return o.FindException(name);
        case otIndex: return o.FindIndex(name);
        case otFunction: return o.FindFunction(name);
        // Constraints are looked up by name alone; otCheck is the one constraint kind the cases
        // use.
        case otCheck: return o.FindConstraint(name);
        // A kind without a branch gives null, and the caller's assertion then fails with the name,
        // so a new kind in a case needs a branch here too.
        default: return nullptr;
    }
}

void PrintTo(const DepCase& c, std::ostream* os) { *os << c.name; }

class Dependencies : public testing::TestWithParam<DepCase> {};

TEST_P(Dependencies, AreFound) {
    Reader r;
    // The schema comes first, so its tables, generator, exception, index and procedure exist
    // before the body that refers to them is read.
    ASSERT_TRUE(r.Read(std::string(kSchema) + GetParam().script)) << r.FirstError();
    TDbObj* obj = Find(r.objs(), GetParam().kind, GetParam().object);
    ASSERT_NE(obj, nullptr) << GetParam().object;
    // Each listed dependency must be there, but others are allowed; these cases do not show that a
    // body registers nothing more.
    for (auto& [kind, name, field] : GetParam().deps) {
        TDbObj* target = Find(r.objs(), kind, name);
        // The owner is checked before its column, so a missing table is reported as such and not
        // as a missing column.
        ASSERT_NE(target, nullptr) << name;
        // A field name counts for tables and views alone. The column lookups differ by kind, and
        // the casts bring both results to the one pointer type the conditional expression needs.
        if (!field.empty() && (kind == otTable || kind == otView)) {
            // a column reference is registered on the column itself
            TDbObj* col = kind == otTable ? static_cast<TDbObj*>(r.objs().FindTableColumn(name, field))
                                          : static_cast<TDbObj*>(r.objs().FindViewColumn(name, field));
            ASSERT_NE(col, nullptr) << name << "." << field;
            EXPECT_TRUE(DependsOn(obj, col)) << GetParam().name << ": " << name << "." << field;
        } else {
            // With an empty field the object itself is the target, as for {otTable, "T", ""},
            // where the procedure also has DELETE FROM T.
            EXPECT_TRUE(DependsOn(obj, target)) << GetParam().name << ": " << name;
        }
    }
}

// The cases cover the ways a name reaches its column: through an alias, without a qualifier, from
// an outer query, through NEW, a CTE or a derived table. For "view_over_view" the target is column
// C of V4, the view that was read, and not T.C beneath it. The name function passes the case names
// on to gtest, so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Dependencies,
    testing::Values(
        DepCase{"view_alias", "CREATE VIEW V1 AS SELECT A.X FROM T A;", otView, "V1", {{otTable, "T", "X"}}},
        DepCase{"view_plain", "CREATE VIEW V2 AS SELECT X FROM T;", otView, "V2", {{otTable, "T", "X"}}},
        DepCase{"view_join",
                "CREATE VIEW V3 (A, B) AS SELECT T.C, U.Y FROM T JOIN U ON U.T_ID = T.ID WHERE T.X > 0;",
                otView,
                "V3",
                {{otTable, "T", "C"}, {otTable, "U", "Y"}, {otTable, "U", "T_ID"}, {otTable, "T", "ID"}}},
        DepCase{"view_over_view",
                "CREATE VIEW V4 AS SELECT X, C FROM T;\r\nCREATE VIEW V5 AS SELECT V.C FROM V4 V;",
                otView,
                "V5",
                {{otView, "V4", "C"}}},
        DepCase{"view_subquery_outer_ref",
                "CREATE VIEW V6 AS SELECT T.ID, (SELECT MAX(Y) FROM U WHERE U.T_ID = T.ID) AS M FROM T;",
                otView,
                "V6",
                {{otTable, "U", "Y"}, {otTable, "U", "T_ID"}, {otTable, "T", "ID"}}},
        DepCase{"trigger_new_and_gen",
                "SET TERM ^ ;\r\nCREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN "
                "NEW.ID = GEN_ID(G_ID, 1); NEW.C = 'x'; END^\r\nSET TERM ; ^",
                otTrigger,
                "TR",
                {{otTable, "T", "ID"}, {otTable, "T", "C"}, {otGenerator, "G_ID", ""}}},
        DepCase{"procedure_statements",
                "SET TERM ^ ;\r\nCREATE PROCEDURE Q AS DECLARE VARIABLE V INTEGER; BEGIN "
                "SELECT MAX(X) FROM T INTO :V; EXECUTE PROCEDURE P :V RETURNING_VALUES :V; "
                "UPDATE U SET Y = :V WHERE ID = 1; INSERT INTO U (ID, T_ID) VALUES (1, 2); "
                "DELETE FROM T WHERE ID = 0; IF (V IS NULL) THEN EXCEPTION E_BAD; "
                "FOR SELECT R FROM P(1) INTO :V DO V = V + 1; "
                "V = NEXT VALUE FOR G_ID; END^\r\nSET TERM ; ^",
                otProcedure,
                "Q",
                {{otTable, "T", "X"},
                 {otProcedure, "P", ""},
                 {otTable, "U", "Y"},
                 {otTable, "U", "T_ID"},
                 {otTable, "T", ""},
                 {otException, "E_BAD", ""},
                 {otGenerator, "G_ID", ""}}},
        DepCase{"plan_index",
                "CREATE VIEW V7 AS SELECT Y FROM U PLAN (U INDEX (IX_U));",
                otView,
                "V7",
                {{otIndex, "IX_U", ""}}},
        DepCase{"check_constraint",
                "ALTER TABLE U ADD CONSTRAINT CK_U CHECK (Y > T_ID);",
                otCheck,
                "CK_U",
                {{otTable, "U", "Y"}, {otTable, "U", "T_ID"}}},
        // Firebird 2.5 and 3 syntax real scripts use
        DepCase{"create_or_alter_and_returning",
                "SET TERM ^ ;\r\nCREATE OR ALTER PROCEDURE Q2 RETURNS (N INTEGER) AS BEGIN "
                "INSERT INTO U (ID, Y) VALUES (GEN_ID(G_ID, 1), 2) RETURNING ID INTO :N; "
                "UPDATE OR INSERT INTO T (ID, X) VALUES (1, 2) MATCHING (ID); END^\r\nSET TERM ; ^",
                otProcedure,
                "Q2",
                {{otTable, "U", "Y"}, {otTable, "T", "X"}, {otGenerator, "G_ID", ""}}},
        DepCase{"window_functions_and_case",
                "CREATE VIEW V8 AS SELECT ID, ROW_NUMBER() OVER (PARTITION BY X ORDER BY C DESC NULLS LAST) AS RN, "
                "CASE WHEN X > 0 THEN 'p' ELSE 'n' END AS S, COALESCE(C, '') || 'x' AS CC, "
                "EXTRACT(YEAR FROM CURRENT_DATE) AS YY, CAST(X AS VARCHAR(10)) AS XS FROM T;",
                otView,
                "V8",
                {{otTable, "T", "X"}, {otTable, "T", "C"}, {otTable, "T", "ID"}}},
        DepCase{"cte_and_derived_table",
                "CREATE VIEW V9 AS WITH W AS (SELECT T_ID FROM U) SELECT D.ID FROM (SELECT ID FROM T) D "
                "LEFT JOIN W ON W.T_ID = D.ID;",
                otView,
                "V9",
                {{otTable, "U", "T_ID"}, {otTable, "T", "ID"}}},
        DepCase{"boolean_identity_recreate_execute_statement",
                "RECREATE TABLE B1 (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, F BOOLEAN);\r\n"
                "SET TERM ^ ;\r\nCREATE TRIGGER TB FOR B1 ACTIVE BEFORE INSERT POSITION 0 AS "
                "DECLARE S VARCHAR(100); BEGIN NEW.F = TRUE; S = 'x'; EXECUTE STATEMENT S; "
                "IN AUTONOMOUS TRANSACTION DO INSERT INTO U (ID) VALUES (1); END^\r\nSET TERM ; ^",
                otTrigger,
                "TB",
                {{otTable, "B1", "F"}, {otTable, "U", "ID"}}}),
    [](const testing::TestParamInfo<DepCase>& i) { return std::string(i.param.name); });

TEST(ExParser, UnknownGeneratorAddsNothing) {
    Reader r;
    // NO_GEN exists nowhere in the script. Reading must still succeed, since a body may name an
    // object that the script does not create.
    ASSERT_TRUE(r.Read(std::string(kSchema) +
                       "SET TERM ^ ;\r\nCREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(NO_GEN, 1); "
                       "END^\r\nSET TERM ; ^"))
        << r.FirstError();
    auto* trg = r.objs().FindTrigger("TR");
    int generators = 0;
    for (auto* d : trg->Dependencies)
        if (d->ObjType() == otGenerator) ++generators;
    // Counting every generator record, not looking for one name, also catches a wrong link to
    // G_ID, the generator the schema does have.
    EXPECT_EQ(generators, 0);
}

TEST(ExParser, LocalVariableIsNoColumnOutsideQueries) {
    Reader r;
    // X is a local variable, a generator and a column of T at once. The body has no query, so its
    // assignments can mean the variable alone.
    ASSERT_TRUE(r.Read(std::string(kSchema) +
                       "CREATE GENERATOR X;\r\nSET TERM ^ ;\r\nCREATE PROCEDURE Q AS DECLARE VARIABLE X INTEGER; "
                       "BEGIN X = 1; X = X + 1; END^\r\nSET TERM ; ^"))
        << r.FirstError();
    EXPECT_FALSE(DependsOn(r.objs().FindProcedure("Q"), r.objs().FindGenerator("X")));
}

struct PrefixCase {
    const char* script;
    // The full text, made of the object's kind and name, a colon, and the message.
    const char* error;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.script; }

class ErrorPrefixes : public testing::TestWithParam<PrefixCase> {};

TEST_P(ErrorPrefixes, NameTheObject) {
    Reader r;
    // The schema reads without errors, so the first error has to come from the appended statement.
    EXPECT_FALSE(r.Read(std::string(kSchema) + GetParam().script));
    EXPECT_EQ(r.FirstError(), GetParam().error);
}

// A computed column is named by table and field, as in "Field T/Z". The part in angle brackets is
// where reading stopped: in "NEW.X = )" a value was due and ")" came, giving <)>, while the PLAN
// case shows the kind of symbol, <Ident>, and not its text FOO.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorPrefixes,
    testing::Values(
        PrefixCase{"SET TERM ^ ;\r\nCREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.X = ); END^",
                   "Trigger TR: Invalid factor in expression (<)>)"},
        PrefixCase{"SET TERM ^ ;\r\nCREATE PROCEDURE Q AS BEGIN FOO BAR; END^",
                   "Procedure Q: Invalid statement (? assignment)"},
        PrefixCase{"CREATE VIEW V AS SELECT X FROM T WITH FOO;", "View V: Must be: WITH LOCK / WITH CHECK OPTION"},
        PrefixCase{"CREATE INDEX IX ON T COMPUTED BY (X + );", "Index IX: Invalid factor in expression (<)>)"},
        PrefixCase{"ALTER TABLE T ADD CONSTRAINT CK CHECK (X >);",
                   "Check-constraint CK: Invalid factor in expression (<)>)"},
        PrefixCase{"ALTER TABLE T ADD Z COMPUTED BY (X *);", "Field T/Z: Invalid factor in expression (<)>)"},
        PrefixCase{"SET TERM ^ ;\r\nCREATE PROCEDURE Q AS BEGIN SELECT X FROM T PLAN FOO; END^",
                   "Procedure Q: Invalid symbol in PLAN-expression: <Ident>"}));

TEST(ExParser, ParseObjectBodyRereadsASource) {
    Reader r;
    ASSERT_TRUE(r.Read(kSchema)) << r.FirstError();
    // Built by hand and not from a script, so the parser has just a name and a bare source to work
    // on.
    TViwData view(r.structure.Objs);
    view.Name = "VX";
    view.Source = "SELECT U.Y FROM U WHERE U.T_ID IN (SELECT ID FROM T)";
    TIbExParser p;
    // Names in the source are resolved against the structure that r has read, so r must outlive
    // the parser's use of it. The dialect is set by hand because no SET SQL DIALECT statement
    // passes through this parser.
    p.Objs = r.structure.Objs;
    p.ServerOptions.SetSQLDialect(3);
    p.ParseObjectBody(&view);
    EXPECT_FALSE(p.Messages.HasErrors());
    EXPECT_TRUE(DependsOn(&view, r.objs().FindTableColumn("U", "Y")));
    EXPECT_TRUE(DependsOn(&view, r.objs().FindTableColumn("T", "ID")));

    // expressions kept with or without their parentheses
    TIdxData idx(r.structure.Objs);
    idx.Name = "IX_EXPR";
    // An expression has no FROM clause; its columns Y and T_ID can be resolved only through the
    // table named here.
    idx.TableName = "U";
    // Stored without outer parentheses, whereas the check below keeps both its keyword and its
    // parentheses; the reader has to accept either form.
    idx.Source = "UPPER(Y) || T_ID";
    p.ParseObjectBody(&idx);
    EXPECT_FALSE(p.Messages.HasErrors());
    EXPECT_TRUE(DependsOn(&idx, r.objs().FindTableColumn("U", "T_ID")));
    TCtrData check(r.structure.Objs);
    // Names the kind of constraint, since the same class is used for others as well.
    check.SetConstraintType(ctCheck);
    check.Name = "CK_X";
    check.TableName = "T";
    check.Source = "CHECK (X > 0)";
    p.ParseObjectBody(&check);
    EXPECT_FALSE(p.Messages.HasErrors());
    EXPECT_TRUE(DependsOn(&check, r.objs().FindTableColumn("T", "X")));

    // A generator has no body to read. The parser must say so with an error rather than return as
    // if the source had been read.
    TGnrData g(r.structure.Objs);
    g.Source = "x";
    std::vector<std::string> shown;
    p.OnError = [&](TObject*, const std::string& t) { shown.push_back(t); };
    p.ParseObjectBody(&g);
    ASSERT_TRUE(p.Messages.HasErrors());
    // The last message is taken, so the check does not depend on whether earlier messages are
    // still in the list.
    EXPECT_EQ(p.Messages[p.Messages.Count() - 1].Text, "Body parsing for DB-Obj: (TGnrData) not implemented.");
}

TEST(ExParser, BodyErrorFromADatabaseIsKeptWithItsObject) {
    // There is no structure behind this procedure and none is set on the parser, so the syntax
    // error has to be found and reported without any name lookup.
    TPrcData prc(nullptr);
    prc.Name = "P";
    prc.Source = "BEGIN X = ; END";
    TIbExParser p;
    p.OnError = [](TObject*, const std::string&) {};
    p.ParseObjectBody(&prc);
    ASSERT_TRUE(p.Messages.HasErrors());
    // The message holds the address of the object that was passed in, which lets a caller match an
    // error to its object without parsing the text.
    EXPECT_EQ(p.Messages[0].Object, &prc);
    // After "X =" a value is due, and the semicolon that comes in its place is quoted as <;>.
    EXPECT_EQ(p.Messages[0].Text, "Procedure P: Invalid factor in expression (<;>)");
}

TEST(ExParser, DeepNestingIsAnErrorNotACrash) {
    std::string expr;
    // Each parenthesis nests the expression one level deeper. With no depth limit, 100000 levels
    // of recursion could exhaust the stack and end the whole test program, not just this test.
    for (int i = 0; i < 100000; ++i) expr += "(";
    Reader r;
    EXPECT_FALSE(
        r.Read(std::string(kSchema) + "CREATE VIEW V AS SELECT " + expr + " FROM T;\r\nCREATE TABLE Z (A INTEGER);"));
    EXPECT_NE(r.FirstError().find("Nesting too deep"), std::string::npos) << r.FirstError();
    // The nested text contains no semicolon, so the one after FROM T ends the bad statement and
    // CREATE TABLE Z is read as usual.
    EXPECT_NE(r.objs().FindTable("Z"), nullptr) << "reading goes on after the statement";
}

TEST(ExParser, DeeplyNestedBlocksAndSubqueries) {
    std::string body = "BEGIN ";
    // Statements nest here instead of expressions: each IF is the body of the one before it, 5000
    // deep around a single EXIT.
    for (int i = 0; i < 5000; ++i) body += "IF (1 = 1) THEN ";
    body += "EXIT; END";
    Reader r;
    EXPECT_FALSE(r.Read("SET TERM ^ ;\r\nCREATE PROCEDURE Q AS " + body + "^\r\nSET TERM ; ^"));
    std::string q = "SELECT 1 FROM T";
    // Builds from the inside out. The first turn gives SELECT (SELECT 1 FROM T) FROM T, and each
    // further turn wraps the result again, so queries and expressions nest in alternation.
    for (int i = 0; i < 3000; ++i) q = "SELECT (" + q + ") FROM T";
    Reader r2;
    // As with the blocks above, what counts is that reading returns with a failure; the wording of
    // the error is left open.
    EXPECT_FALSE(r2.Read(std::string(kSchema) + "CREATE VIEW V AS " + q + ";"));
}

TEST(ExParser, ExecuteBlockAtStatementLevel) {
    TIbExParser p;
    int statements = 0;
    p.OnStatement = [&](TObject*, const std::string&, TStatementType, const std::string&, TStatementObjectKind,
                        TStatementAction, const std::string&, TStatement*& st) {
        ++statements;
        // The statement is an output parameter passed by reference; null hands no statement object
        // back to the parser.
        st = nullptr;
    };
    // The terminator stays ; here although the block contains semicolons, so the parser has to
    // follow the block to its END to find where the statement stops.
    p.Parse(SplitLines("EXECUTE BLOCK (X INTEGER = ?) RETURNS (Y INTEGER) AS\r\nDECLARE Z INTEGER;\r\n"
                       "BEGIN Z = 1; Y = Z; SUSPEND; END;\r\nCOMMIT;"),
            nullptr);
    EXPECT_FALSE(p.Messages.HasErrors()) << (p.Messages.Count() ? p.Messages[0].Text : "");
    // Splitting the block at its inner semicolons would raise the count above one.
    EXPECT_EQ(statements, 1);
}

}  // namespace
