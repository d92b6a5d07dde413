// Firebird 3 functions in scripts: the declaration forms, the text written
// back, descriptions, drops, and the calls recorded as dependencies.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::DependsOn;
using scripttest::Reader;

namespace {

// Makes ^ the statement terminator, so the semicolons inside a function body do not end the CREATE
// statement. It is a macro because the cases join it to neighbouring string literals at compile
// time; a std::string constant could not be joined that way.
#define TERM "SET TERM ^ ;\r\n"

// One declaration of F and what the model must hold after reading it. The name becomes the suffix
// of the generated test, so it has to be unique and made of letters, digits or underscores.
struct FormCase {
    const char* name;
    const char* script;
    TUdfForm form;
    bool deterministic;
    const char* createSQL;  // what the model writes back
};

// googletest finds this by argument-dependent lookup and prints the case name in failure reports;
// without it the raw bytes of the struct would be shown.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FunctionForms : public testing::TestWithParam<FormCase> {};

// Checks a round trip: read the script, compare the model and its text, then read that text with a
// fresh reader and compare again. An error in either the parser or the writer breaks the second
// half.
TEST_P(FunctionForms, AreReadAndWrittenBack) {
    const FormCase& k = GetParam();
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(r.Read(k.script)) << r.FirstError();
    // The streamed message is evaluated when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    TUdfData* f = r.objs().FindFunction("F");
    // A fatal assertion, because the next lines dereference the pointer.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Form, k.form);
    EXPECT_EQ(f->Deterministic, k.deterministic);
    // Compared byte for byte, including the CRLF line ends. The expected text carries no
    // terminator.
    EXPECT_EQ(f->GetCreateSQL(), k.createSQL);
    // The text written back reads as the same function.
    Reader again(st_FireBird_3x);
    // GetCreateSQL returns a bare statement, so the terminator switch and the closing ^ are added
    // here. The engine and legacy forms, whose own scripts end with a semicolon, are read under ^
    // as well.
    ASSERT_TRUE(again.Read(std::string(TERM) + f->GetCreateSQL() + "^\r\n")) << again.FirstError();
    TUdfData* g = again.objs().FindFunction("F");
    ASSERT_NE(g, nullptr);
    // Compared with the same expected text, so writing must be stable: a second pass may not
    // change spacing, defaults or clause order.
    EXPECT_EQ(g->GetCreateSQL(), k.createSQL);
}

// The expected texts show what the writer normalizes. CREATE OR ALTER and RECREATE come back as
// plain CREATE, a missing parameter list becomes (), and DEFAULT 2 becomes = 2. Parameters after
// the first start a new line, while the body stays as typed. In StubThenAlter the second statement
// replaces parameters, return type and body, so INTEGER turns into BIGINT. A doubled quote, as in
// 'it''s', stays doubled.
INSTANTIATE_TEST_SUITE_P(
    Script, FunctionForms,
    testing::Values(
        FormCase{"Psql",
                 TERM "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS\r\nBEGIN\r\n  RETURN A + 1;\r\nEND^\r\n",
                 TUdfForm::Psql, false,
                 "CREATE FUNCTION F(A INTEGER)\r\nRETURNS INTEGER\r\nAS\r\nBEGIN\r\n  RETURN A + 1;\r\nEND"},
        FormCase{"ReturnsACondition",
                 TERM "CREATE FUNCTION F (A INTEGER) RETURNS BOOLEAN AS BEGIN RETURN A > 0 AND A < 9; END^\r\n",
                 TUdfForm::Psql, false,
                 "CREATE FUNCTION F(A INTEGER)\r\nRETURNS BOOLEAN\r\nAS\r\nBEGIN RETURN A > 0 AND A < 9; END"},
        FormCase{"NoParametersDeterministicNotNull",
                 TERM "CREATE FUNCTION F RETURNS VARCHAR(10) NOT NULL DETERMINISTIC AS BEGIN RETURN 'x'; END^\r\n",
                 TUdfForm::Psql, true,
                 "CREATE FUNCTION F()\r\nRETURNS VARCHAR(10) NOT NULL DETERMINISTIC\r\nAS\r\nBEGIN RETURN 'x'; END"},
        FormCase{"DefaultsAndLocals",
                 TERM "CREATE OR ALTER FUNCTION F (A INTEGER, B VARCHAR(5) = 'ab', C INTEGER DEFAULT 2)\r\n"
                      "RETURNS NUMERIC(18,2)\r\nAS\r\nDECLARE VARIABLE V INTEGER;\r\n"
                      "BEGIN V = A * C; RETURN V || B; END^\r\n",
                 TUdfForm::Psql, false,
                 "CREATE FUNCTION F(A INTEGER,\r\nB VARCHAR(5) = 'ab',\r\nC INTEGER = 2)\r\n"
                 "RETURNS NUMERIC(18,2)\r\nAS\r\nDECLARE VARIABLE V INTEGER;\r\nBEGIN V = A * C; RETURN V || B; END"},
        FormCase{"Recreate", TERM "RECREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN F(A - 1); END^\r\n",
                 TUdfForm::Psql, false,
                 "CREATE FUNCTION F(A INTEGER)\r\nRETURNS INTEGER\r\nAS\r\nBEGIN RETURN F(A - 1); END"},
        FormCase{"StubThenAlter",
                 TERM "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN NULL; END^\r\n"
                      "ALTER FUNCTION F (A INTEGER, B INTEGER) RETURNS BIGINT AS BEGIN RETURN A + B; END^\r\n",
                 TUdfForm::Psql, false,
                 "CREATE FUNCTION F(A INTEGER,\r\nB INTEGER)\r\nRETURNS BIGINT\r\nAS\r\nBEGIN RETURN A + B; END"},
        FormCase{"Engine", "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'udrlib!f' ENGINE UDR;\r\n",
                 TUdfForm::Engine, false,
                 "CREATE FUNCTION F(A INTEGER)\r\nRETURNS INTEGER\r\nEXTERNAL NAME 'udrlib!f' ENGINE UDR"},
        FormCase{"EngineWithBody",
                 "CREATE FUNCTION F (A VARCHAR(20)) RETURNS INTEGER DETERMINISTIC EXTERNAL NAME 'lib!f' "
                 "ENGINE JAVA AS 'it''s';\r\n",
                 TUdfForm::Engine, true,
                 "CREATE FUNCTION F(A VARCHAR(20))\r\nRETURNS INTEGER DETERMINISTIC\r\nEXTERNAL NAME 'lib!f' "
                 "ENGINE JAVA\r\nAS 'it''s'"},
        FormCase{"Legacy",
                 "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\r\n",
                 TUdfForm::Legacy, false,
                 "DECLARE EXTERNAL FUNCTION F\r\nINTEGER\r\nRETURNS INTEGER BY VALUE\r\nENTRY_POINT 'f' "
                 "MODULE_NAME 'm'"}),
    [](const testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

// Both spellings, COMMENT ON FUNCTION and COMMENT ON EXTERNAL FUNCTION, are used on functions made
// with CREATE FUNCTION. The terminator goes back to a semicolon after the two bodies, since the
// later statements end with one.
TEST(ScriptFunctions, DescriptionsAndDrops) {
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(r.Read(TERM "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END^\r\n"
                            "CREATE FUNCTION G (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END^\r\n"
                            "SET TERM ; ^\r\n"
                            "COMMENT ON FUNCTION F IS 'the f';\r\n"
                            "COMMENT ON PARAMETER F.A IS 'the a';\r\n"
                            "COMMENT ON EXTERNAL FUNCTION G IS 'the g';\r\n"
                            "DROP FUNCTION G;\r\n"))
        << r.FirstError();
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    TUdfData* f = r.objs().FindFunction("F");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description, "the f");
    // Fatal, because Params[0] is read next.
    ASSERT_EQ(f->Params.Count(), 1);
    EXPECT_EQ(f->Params[0]->Description, "the a");
    // A reference into the options held by the reader's objects. GetDescriptionSQL follows this
    // setting at the time of the call, so both styles can be tested without reading the script
    // again.
    auto& mode = r.objs().IBServerOptions.IBCompareOptions.UpdateDescriptionMode;
    mode = udSysTables;
    // In this mode the parameter is addressed by two keys, the function name and the argument
    // name, since an argument name alone is not unique.
    EXPECT_EQ(f->Params[0]->GetDescriptionSQL(),
              "UPDATE RDB$FUNCTION_ARGUMENTS SET RDB$DESCRIPTION = \r\n'the a'\r\n"
              "WHERE RDB$FUNCTION_NAME = 'F' AND RDB$ARGUMENT_NAME = 'A'");
    mode = udComment;
    EXPECT_EQ(f->Params[0]->GetDescriptionSQL(), "COMMENT ON PARAMETER F.A IS\r\n'the a'");
}

// Who calls F: each of these objects holds a dependency on it.
struct CallCase {
    const char* name;
    const char* script;
    // Selects the finder in the switch below; a new kind needs its own branch there.
    TObjType kind;
    // Name to look up. For otField it is a column of T2, not a table.
    const char* object;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class FunctionCalls : public testing::TestWithParam<CallCase> {};

// Each case script is appended to a common start that creates T and F and then restores the
// semicolon. A case with a body must therefore switch the terminator itself.
TEST_P(FunctionCalls, AreDependencies) {
    const CallCase& k = GetParam();
    Reader r(st_FireBird_3x);
    ASSERT_TRUE(r.Read(std::string("CREATE TABLE T (ID INTEGER, X INTEGER);\r\n" TERM
                                   "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A * 2; END^\r\n"
                                   "SET TERM ; ^\r\n") +
                       k.script))
        << r.FirstError();
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    TUdfData* f = r.objs().FindFunction("F");
    ASSERT_NE(f, nullptr);
    // Stays null for a kind without a branch, so the assertion after the switch reports it instead
    // of passing silently.
    TDbObj* obj = nullptr;
    switch (k.kind) {
        case otView: obj = r.objs().FindView(k.object); break;
        case otProcedure: obj = r.objs().FindProcedure(k.object); break;
        case otTrigger: obj = r.objs().FindTrigger(k.object); break;
        case otFunction: obj = r.objs().FindFunction(k.object); break;
        case otCheck: obj = r.objs().FindConstraint(k.object); break;
        case otField: obj = r.objs().FindTableColumn("T2", k.object); break;
        default: break;
    }
    ASSERT_NE(obj, nullptr) << k.object;
    EXPECT_TRUE(DependsOn(obj, f));
}

// The calls sit in different places: a select list, assignments, a check condition and a computed
// column. The Function case also calls itself and declares a local without the word VARIABLE, and
// the link to F must still be found. ComputedColumn creates T2 because T already exists.
INSTANTIATE_TEST_SUITE_P(
    Script, FunctionCalls,
    testing::Values(CallCase{"View", "CREATE VIEW V AS SELECT F(X) AS Y FROM T;\r\n", otView, "V"},
                    CallCase{"Procedure",
                             TERM "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = F(1); SUSPEND; END^\r\n",
                             otProcedure, "P"},
                    CallCase{"Trigger",
                             TERM "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.X = F(NEW.ID); END^\r\n",
                             otTrigger, "TR"},
                    CallCase{"Function",
                             TERM "CREATE FUNCTION G (A INTEGER) RETURNS INTEGER AS\r\nDECLARE R INTEGER;\r\n"
                                  "BEGIN R = F(A); IF (R > 10) THEN RETURN R; RETURN G(R); END^\r\n",
                             otFunction, "G"},
                    CallCase{"Check", "ALTER TABLE T ADD CONSTRAINT CK_T CHECK (F(X) < 100);\r\n", otCheck, "CK_T"},
                    CallCase{"ComputedColumn", "CREATE TABLE T2 (A INTEGER, B COMPUTED BY (F(A)));\r\n", otField, "B"}),
    [](const testing::TestParamInfo<CallCase>& i) { return std::string(i.param.name); });

// RETURN without a value is the error. The result of Read is not used; the test looks for the
// function name anywhere in the first error, leaving the rest of the wording free.
TEST(ScriptFunctions, BodyErrorNamesTheFunction) {
    Reader r(st_FireBird_3x);
    r.Read(TERM "CREATE FUNCTION BAD (A INTEGER) RETURNS INTEGER AS BEGIN RETURN ; END^\r\n");
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find("Function BAD"), std::string::npos) << r.errors.front();
}

}  // namespace
