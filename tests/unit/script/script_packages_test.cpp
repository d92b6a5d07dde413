// Packages in scripts: every form of header and body, what their users and
// their bodies depend on, and the routines that stay inside the package.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::DependsOn;
using scripttest::Reader;

namespace {

// Reads whole scripts that contain packages and checks the texts kept, the statements reported and
// the dependencies recorded. The scripts are put together from shared pieces, which are macros so
// that the compiler can join them with the literals around them. Most tests go through the script
// extractor by way of Reader, while StatementsOfTheKind runs the parser itself to see its events.
// This piece makes ^ the terminator from here on, so what follows it in a script must end with ^
// or first switch back.
#define TERM "SET TERM ^ ;\r\n"
// Used both as script input and as the expected text, so it carries no terminator and its line
// breaks count in the comparison.
#define HEADER                                                                                              \
    "BEGIN\r\n  PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20));\r\n  FUNCTION DBL (X INTEGER) RETURNS " \
    "INTEGER;\r\nEND"
// PRIV is missing from the header, so it exists only inside the body, and DBL calls it without a
// package name. That gives the dependency checks a name that must not resolve to an object
// outside.
#define BODY                                                                                       \
    "BEGIN\r\n  PROCEDURE GETV (I INTEGER) RETURNS (V VARCHAR(20)) AS\r\n  BEGIN SELECT V FROM T " \
    "WHERE ID = :I INTO :V; SUSPEND; END\r\n  FUNCTION PRIV (X INTEGER) RETURNS INTEGER AS BEGIN " \
    "RETURN X + X; END\r\n  FUNCTION DBL (X INTEGER) RETURNS INTEGER AS BEGIN RETURN PRIV(X); END\r\nEND"

// Goes in front of the package scripts, because the body of GETV selects from T.
const char* kTable = "SET SQL DIALECT 3;\r\nCREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(20));\r\n";

struct FormCase {
    const char* name;
    const char* script;
    // The texts are compared character for character. An empty body text stands for a package that
    // has only a header.
    const char* header;  // expected texts after AS
    const char* body;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, KeepHeaderAndBody) {
    // The version is given because a Reader without one reads for st_FireBird_2x.
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(r.Read(std::string(kTable) + GetParam().script)) << r.FirstError();
    TPkgData* p = r.objs().FindPackage("PK");
    ASSERT_NE(p, nullptr);
    // The text starts after AS and its line break, and stops before the terminator.
    EXPECT_EQ(p->Source, GetParam().header);
    EXPECT_EQ(p->BodySource, GetParam().body);
    // The routines inside belong to the package only.
    EXPECT_TRUE(r.objs().Procedures.Empty());
    EXPECT_TRUE(r.objs().Functions.Empty());
    // The general lookup by kind must give the same object as FindPackage, not another one of that
    // name.
    EXPECT_EQ(r.objs().Find(otPackage, "PK"), p);
}

// AlteredLater first creates a package with a routine OLD, and nothing of it may be left in either
// text. NoTerm has to read past the semicolons inside header and body, since there the ; also ends
// the statement. The function at the end turns each name into part of the test's name, so names
// must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Packages, Forms,
    testing::Values(
        FormCase{"Create", TERM "CREATE PACKAGE PK AS\r\n" HEADER "^\r\nCREATE PACKAGE BODY PK AS\r\n" BODY "^\r\n",
                 HEADER, BODY},
        FormCase{"HeaderOnly", TERM "CREATE PACKAGE PK AS\r\n" HEADER "^\r\n", HEADER, ""},
        FormCase{"CreateOrAlter",
                 TERM "CREATE OR ALTER PACKAGE PK AS\r\n" HEADER "^\r\nCREATE OR ALTER PACKAGE BODY PK AS\r\n" BODY
                      "^\r\n",
                 HEADER, BODY},
        FormCase{"Recreate",
                 TERM "RECREATE PACKAGE PK AS\r\n" HEADER "^\r\nRECREATE PACKAGE BODY PK AS\r\n" BODY "^\r\n", HEADER,
                 BODY},
        // A later statement replaces the text of the earlier one.
        FormCase{"AlteredLater",
                 TERM "CREATE PACKAGE PK AS BEGIN PROCEDURE OLD; END^\r\nCREATE PACKAGE BODY PK AS BEGIN PROCEDURE "
                      "OLD AS BEGIN END END^\r\nALTER PACKAGE PK AS\r\n" HEADER
                      "^\r\nRECREATE PACKAGE BODY PK AS\r\n" BODY "^\r\n",
                 HEADER, BODY},
        // Without SET TERM the body ends at its last END.
        FormCase{"NoTerm", "CREATE PACKAGE PK AS\r\n" HEADER ";\r\nCREATE PACKAGE BODY PK AS\r\n" BODY ";\r\n", HEADER,
                 BODY}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Packages, StatementsOfTheKind) {
    TIbExParser p;
    struct Rec {
        TStatementType type;
        std::string name;
        TStatementObjectKind kind;
        TStatementAction action;
    };
    std::vector<Rec> rec;
    // Records each statement as it is reported. The object and the texts passed along are ignored.
    p.OnStatement = [&](TObject*, const std::string&, TStatementType t, const std::string& name,
                        TStatementObjectKind kind, TStatementAction action, const std::string&, TStatement*& st) {
        rec.push_back({t, name, kind, action});
        // Hands no statement object back to the parser. The structure is filled all the same, as
        // the checks at the end of the test show.
        st = nullptr;
    };
    TObjs objs;
    p.Parse(SplitLines(TERM "CREATE PACKAGE PK AS\r\n" HEADER "^\r\nRECREATE PACKAGE BODY PK AS\r\n" BODY
                            "^\r\nSET TERM ; ^\r\nCOMMENT ON PACKAGE PK IS 'the package';\r\n"
                            "DROP PACKAGE BODY PK;\r\nDROP PACKAGE PK;\r\n"),
            &objs);
    ASSERT_FALSE(p.Messages.HasErrors()) << p.Messages[0].Text;
    // RECREATE of a body is expected as an alteration of the package, since the body has no object
    // of its own. For the same reason dropping the body and dropping the package give equal
    // records. The two SET TERM lines give none.
    const std::vector<Rec> want = {
        {TStatementType::Procedure, "PK", okPackage, saCreate},
        {TStatementType::Procedure, "PK", okPackage, saAlter},
        {TStatementType::Description, "PK", okPackage, saDescription},
        {TStatementType::Statement, "PK", okPackage, saDrop},
        {TStatementType::Statement, "PK", okPackage, saDrop},
    };
    // Checked first, because the loop below reads both lists by the same index.
    ASSERT_EQ(rec.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rec[i].type, want[i].type) << i;
        EXPECT_EQ(rec[i].name, want[i].name) << i;
        EXPECT_EQ(rec[i].kind, want[i].kind) << i;
        EXPECT_EQ(rec[i].action, want[i].action) << i;
    }
    // The package is still found although the script ends with DROP PACKAGE: the drop is reported
    // as a statement but does not remove the object here.
    ASSERT_NE(objs.FindPackage("PK"), nullptr);
    EXPECT_EQ(objs.FindPackage("PK")->Description, "the package");
}

// The users of a package's routines, and what a body uses.
struct DepCase {
    const char* name;
    const char* script;
    // Kind and name of the object whose dependencies are checked.
    TObjType kind;
    const char* object;
    // The complete list apart from columns: an entry without a dependency fails, and so does a
    // dependency without an entry.
    std::vector<std::pair<TObjType, std::string>> deps;
};

void PrintTo(const DepCase& c, std::ostream* os) { *os << c.name; }

class Uses : public testing::TestWithParam<DepCase> {};

TEST_P(Uses, AreRecorded) {
    Reader r(st_FireBird_3x);
    // Everything a case may refer to is created before the case's own script is added. The text
    // ends with ^ still in force, so a script that wants to use ; has to begin with SET TERM ; ^.
    const std::string schema = std::string(kTable) +
                               "CREATE GENERATOR G;\r\nCREATE EXCEPTION E 'e';\r\n"
                               "DECLARE EXTERNAL FUNCTION UDF_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
                               "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\r\n" TERM
                               "CREATE PROCEDURE SP RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^\r\n"
                               "CREATE PACKAGE PK AS\r\n" HEADER "^\r\nCREATE PACKAGE BODY PK AS\r\n" BODY "^\r\n";
    ASSERT_TRUE(r.Read(schema + GetParam().script)) << r.FirstError();
    TDbObj* obj = r.objs().Find(GetParam().kind, GetParam().object);
    ASSERT_NE(obj, nullptr);
    for (const auto& [kind, name] : GetParam().deps) {
        // Without this check a misspelled name in the table of cases would look like a missing
        // dependency.
        TDbObj* target = r.objs().Find(kind, name);
        ASSERT_NE(target, nullptr) << name;
        EXPECT_TRUE(DependsOn(obj, target)) << name;
    }
    // Nothing else: routine names inside a package resolve to nothing.
    std::string others;
    // Goes the other way round, from the recorded dependencies to the list. Each must have a
    // target, so a name that was noted but not resolved fails as well.
    for (TDependObj* d : obj->Dependencies) {
        ASSERT_NE(d->Target(), nullptr);
        // Columns are left out here, otherwise each case would have to list all columns its script
        // touches. The next test covers them.
        if (d->Target()->ObjType == otField) continue;
        bool listed = false;
        // Compares objects and not names, so an object of the same name but another kind does not
        // count as listed.
        for (const auto& [kind, name] : GetParam().deps) listed = listed || r.objs().Find(kind, name) == d->Target();
        // Collects the names, so one failure shows all unexpected dependencies together.
        if (!listed) others += d->Name() + " ";
    }
    EXPECT_EQ(others, "");
}

// A body's columns are references of their own: a column it names cannot be
// dropped before the body goes.
TEST(Packages, BodyUsesTheColumnsItNames) {
    Reader r(st_FireBird_3x);
    // U exists but is not named in the body, so it shows that columns are recorded by use and not
    // simply because they are in the structure.
    ASSERT_TRUE(r.Read(std::string(kTable) + "CREATE TABLE U (ID INTEGER, W INTEGER);\r\n" TERM
                                             "CREATE PACKAGE PK AS\r\n" HEADER "^\r\nCREATE PACKAGE BODY PK AS\r\n" BODY
                                             "^\r\n"))
        << r.FirstError();
    TPkgData* p = r.objs().FindPackage("PK");
    ASSERT_NE(p, nullptr);
    // ID appears only in the WHERE clause of GETV, V in its select list. Both places must count.
    EXPECT_TRUE(DependsOn(p, r.objs().FindTableColumn("T", "ID")));
    EXPECT_TRUE(DependsOn(p, r.objs().FindTableColumn("T", "V")));
    EXPECT_FALSE(DependsOn(p, r.objs().FindTableColumn("U", "W")));
    EXPECT_FALSE(DependsOn(p, r.objs().FindTable("U")));
}

// In the view, G is the alias of PK.GETV(1), while the schema also has a generator G, so taking
// the alias for the generator would add an unlisted dependency. In the last case HELP is a routine
// of the body itself and must leave no trace, but PK.DBL inside its argument must be found. The
// CASE there has an END that closes no BEGIN, and the body must not stop at it.
INSTANTIATE_TEST_SUITE_P(
    Packages, Uses,
    testing::Values(DepCase{"ViewSelectsFromAProcedureAndCallsAFunction",
                            "SET TERM ; ^\r\nCREATE VIEW V1 (V, D) AS SELECT G.V, PK.DBL(1) FROM PK.GETV(1) G;\r\n",
                            otView,
                            "V1",
                            {{otPackage, "PK"}}},
                    DepCase{"ProcedureExecutesAndCalls",
                            "CREATE PROCEDURE P1 RETURNS (R INTEGER) AS DECLARE S VARCHAR(20); BEGIN R = PK.DBL(3); "
                            "EXECUTE PROCEDURE PK.GETV(1) RETURNING_VALUES :S; SUSPEND; END^\r\n",
                            otProcedure,
                            "P1",
                            {{otPackage, "PK"}}},
                    DepCase{
                        "ProcedureSelectsFromAPackagedProcedure",
                        "CREATE PROCEDURE P2 RETURNS (S VARCHAR(20)) AS BEGIN FOR SELECT V FROM PK.GETV(1) INTO :S DO "
                        "SUSPEND; END^\r\n",
                        otProcedure,
                        "P2",
                        {{otPackage, "PK"}}},
                    DepCase{"TriggerCalls",
                            "CREATE TRIGGER TG FOR T BEFORE INSERT AS BEGIN NEW.ID = PK.DBL(NEW.ID); END^\r\n",
                            otTrigger,
                            "TG",
                            {{otTable, "T"}, {otPackage, "PK"}}},
                    // A body: tables, procedures, external functions, generators,
                    // exceptions and other packages; its own routines are none of them.
                    DepCase{"BodyUsesEveryKind",
                            "CREATE PACKAGE PK2 AS BEGIN PROCEDURE RUN; END^\r\n"
                            "CREATE PACKAGE BODY PK2 AS BEGIN\r\n"
                            "  PROCEDURE HELP (A INTEGER) AS BEGIN INSERT INTO T (ID) VALUES (:A); END\r\n"
                            "  PROCEDURE RUN AS DECLARE N INTEGER; DECLARE D DOUBLE PRECISION; BEGIN\r\n"
                            "    N = GEN_ID(G, 1); N = NEXT VALUE FOR G; D = UDF_ABS(-1);\r\n"
                            "    SELECT N FROM SP INTO :N; EXECUTE PROCEDURE HELP(PK.DBL(N));\r\n"
                            "    N = CASE WHEN N > 0 THEN 1 ELSE 0 END;\r\n"
                            "    IF (N < 0) THEN EXCEPTION E; END\r\n"
                            "END^\r\n",
                            otPackage,
                            "PK2",
                            {{otTable, "T"},
                             {otGenerator, "G"},
                             {otFunction, "UDF_ABS"},
                             {otProcedure, "SP"},
                             {otPackage, "PK"},
                             {otException, "E"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
