// The script extractor: file names, loading, results, and real scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "script_test_util.h"
#include "temp_folder.h"

using namespace dbc;
using scripttest::DependsOn;
using scripttest::Reader;

namespace {

// Feeds SQL scripts to the extractor and checks the schema objects, links and messages that come
// out. The file name tests use a TIBScriptExtract alone; those on loading put it in FileExtract,
// which ties it to a TDBStructure and collects its errors, and take their files from TempDir. The
// other tests hand text to Reader and then look objects up by name. A structure must be set before
// ExtractDatabase is called. A failed run may still leave objects in it, so result, messages and
// contents are checked apart.
struct NameCase {
    const char* value;
    TStringList files;
};

// gtest finds this through the type's namespace and prints a failing case with it; without it the
// struct would be shown as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.value; }

class ScriptFileNames : public testing::TestWithParam<NameCase> {};

TEST_P(ScriptFileNames, Split) {
    TIBScriptExtract e;
    e.SetScriptFileName(GetParam().value);
    EXPECT_EQ(e.FileNames, GetParam().files) << GetParam().value;
    EXPECT_EQ(e.ScriptFileName(), GetParam().value);
}

// Text with no quotes is one name, spaces included, so c:\my dir\a.sql stays whole. Quoted text
// gives one name for each quoted part that is not empty: in the last case the bare x and the empty
// pair are dropped, which leaves two names.
INSTANTIATE_TEST_SUITE_P(Rules, ScriptFileNames,
                         testing::Values(NameCase{"a.sql", {"a.sql"}}, NameCase{"\"a.sql\"", {"a.sql"}},
                                         NameCase{"", {}}, NameCase{"c:\\my dir\\a.sql", {"c:\\my dir\\a.sql"}},
                                         NameCase{"\"c:\\my dir\\a.sql\" \"b.sql\"", {"c:\\my dir\\a.sql", "b.sql"}},
                                         NameCase{"\"a b.sql\" x \"\" \"c.sql\"", {"a b.sql", "c.sql"}}));

class TempDir : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder_.Write(name, text); }
    test_support::TTempFolder folder_{"vantiro_script"};
};

// extract works on structure through a pointer, so structure is declared first and destroyed last.
// The error handler captures this, so an object must stay where it was built: a copy would still
// report into the first one's errors.
struct FileExtract {
    TDBStructure structure;
    TIBScriptExtract extract;
    std::vector<std::string> errors;
    FileExtract() {
        extract.Name = "ScriptExtract";
        extract.SetDBStructure(&structure);
        extract.SetOnErrorMessage([this](TObject*, const std::string& e) { errors.push_back(e); });
    }
};

TEST_F(TempDir, TwoFilesFillOneStructureInOrder) {
    auto a = Write("first part.sql", "CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY);\n");
    // The two statements are parted by a lone carriage return and the last ends in CR LF, while
    // the first file uses LF, so three kinds of line end are read.
    auto b = Write("b.sql",
                   "CREATE TABLE B (A_ID INTEGER);\rALTER TABLE B ADD CONSTRAINT FK_B FOREIGN KEY (A_ID) "
                   "REFERENCES A (ID);\r\n");
    FileExtract f;
    // Two names need quotes: unquoted, the whole text would count as one name. The order matters
    // too, as the second file's foreign key refers to table A of the first.
    f.extract.SetScriptFileName("\"" + a + "\" \"" + b + "\"");
    ASSERT_TRUE(f.extract.ExtractDatabase()) << (f.errors.empty() ? "" : f.errors[0]);
    auto* fk = f.structure.Objs->FindConstraint("FK_B");
    ASSERT_NE(fk, nullptr);
    EXPECT_TRUE(DependsOn(fk, f.structure.Objs->FindTable("A"))) << "linked by FinishParse";
    // a second run gives the same structure
    ASSERT_TRUE(f.extract.ExtractDatabase());
    // Still two tables and not four: a run does not add to what the last one left. The two
    // constraints are A's unnamed primary key and FK_B.
    EXPECT_EQ(f.structure.Objs->Tables.Count(), 2);
    EXPECT_EQ(f.structure.Objs->Constraints.Count(), 2);
}

TEST_F(TempDir, MissingFirstFileStillReadsTheSecond) {
    auto b = Write("b.sql", "CREATE TABLE B (ID INTEGER);\n");
    FileExtract f;
    std::string missing = folder_.File("none.sql");
    f.extract.SetScriptFileName("\"" + missing + "\" \"" + b + "\"");
    EXPECT_FALSE(f.extract.ExtractDatabase());
    ASSERT_FALSE(f.errors.empty());
    EXPECT_EQ(f.errors[0], "File not found: " + missing);
    EXPECT_NE(f.structure.Objs->FindTable("B"), nullptr);
    // The list callers read holds the failure too.
    ASSERT_TRUE(f.extract.GetMessages().HasErrors());
    EXPECT_EQ(f.extract.GetMessages()[0].Text, "File not found: " + missing);
}

TEST(ScriptExtract, ResultRules) {
    FileExtract f;
    f.extract.SetScriptFileName("x.sql");
    f.extract.OnLoadScript = [](TObject*, const std::string&, TStringList&, bool& loaded) { loaded = false; };
    EXPECT_FALSE(f.extract.ExtractDatabase());
    ASSERT_FALSE(f.errors.empty());
    EXPECT_EQ(f.errors.back(), "Script not load: x.sql");

    f.errors.clear();
    f.extract.SetScriptFileName("");
    EXPECT_FALSE(f.extract.ExtractDatabase());
    EXPECT_EQ(f.errors.back(), "ScriptFileName(s) is empty. (TIBScriptExtract) ScriptExtract");
    EXPECT_TRUE(f.extract.GetMessages().HasErrors());

    // Neither a structure nor a file name is set here, and the first error is about the structure,
    // so that problem is reported ahead of the missing names.
    TIBScriptExtract lone;
    lone.Name = "Lone";
    std::vector<std::string> errs;
    lone.SetOnErrorMessage([&](TObject*, const std::string& e) { errs.push_back(e); });
    EXPECT_FALSE(lone.ExtractDatabase());
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs[0], "DBStructure not assigned. (TIBScriptExtract) Lone");
}

TEST(ScriptExtract, ParseErrorSkipsFinishParse) {
    Reader r;
    // The first statement is good and the second is not, so PK_A exists by the time the read
    // fails, but the step that links objects has not run.
    EXPECT_FALSE(r.Read("CREATE TABLE A (ID INTEGER NOT NULL, CONSTRAINT PK_A PRIMARY KEY (ID));\r\nFOO;"));
    auto* pk = r.objs().FindConstraint("PK_A");
    ASSERT_NE(pk, nullptr);
    EXPECT_FALSE(DependsOn(pk, r.objs().FindTable("A"))) << "links are made only after a clean read";
}

// ---- real scripts ------------------------------------------------------------------

std::string ReadGz(const std::string& path) {
    std::string cmd = "gzip -dc '" + path + "'";
    FILE* f = ::popen(cmd.c_str(), "r");
    std::string out;
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

// Tries the places in order: the unpacked copy of the build when the macro is defined, the packed
// copies, then the plain file. The first that exists wins; with none the result is empty and the
// tests fail rather than skip.
std::string EmployeeScript() {
#ifdef VANTIRO_EMPLOYEE_SQL
    // The Windows build runs no gzip: its build folder holds the script unpacked.
    if (std::filesystem::exists(VANTIRO_EMPLOYEE_SQL)) {
        std::ifstream in(VANTIRO_EMPLOYEE_SQL, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
#endif
    for (const char* p : {"/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz",
                          "/usr/share/doc/firebird3.0-examples/examples/empbuild/employee.sql.gz"})
        if (std::filesystem::exists(p)) return ReadGz(p);
    for (const char* p : {"/usr/share/doc/firebird3.0-examples/examples/empbuild/employee.sql"})
        if (std::filesystem::exists(p)) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return "";
}

TEST(RealScripts, FirebirdEmployeeExample) {
    std::string text = EmployeeScript();
    ASSERT_FALSE(text.empty()) << "employee.sql of firebird3.0-examples (scripts/install-deps.sh installs it)";
    Reader r(st_FireBird_2x);
    ASSERT_TRUE(r.Read(text)) << r.FirstError();
    auto& o = r.objs();
    EXPECT_EQ(o.Domains.Count(), 15);
    EXPECT_EQ(o.Tables.Count(), 10);
    EXPECT_EQ(o.Views.Count(), 1);
    EXPECT_EQ(o.Procedures.Count(), 10);
    EXPECT_EQ(o.Triggers.Count(), 4);
    EXPECT_EQ(o.Generators.Count(), 2);
    EXPECT_EQ(o.Exceptions.Count(), 5);
    EXPECT_EQ(o.Indices.Count(), 12);
    EXPECT_EQ(o.Grants.Count(), 21);
    int pks = 0, fks = 0, checks = 0, uniques = 0;
    for (auto* c : o.Constraints) {
        pks += c->ConstraintType == ctPrimaryKey;
        fks += c->ConstraintType == ctForeignKey;
        checks += c->ConstraintType == ctCheck;
        uniques += c->ConstraintType == ctUnique;
    }
    EXPECT_EQ(pks, 10);
    EXPECT_EQ(fks, 14);
    EXPECT_EQ(checks, 14);
    EXPECT_EQ(uniques, 2);

    // array columns
    auto* lang = o.FindTableColumn("JOB", "LANGUAGE_REQ");
    ASSERT_NE(lang, nullptr);
    ASSERT_EQ(lang->Dimensions().size(), 1u);
    EXPECT_EQ(lang->Dimensions()[0].Upper, 5);
    auto* quart = o.FindTableColumn("PROJ_DEPT_BUDGET", "QUART_HEAD_CNT");
    ASSERT_NE(quart, nullptr);
    ASSERT_EQ(quart->Dimensions().size(), 1u);
    EXPECT_EQ(quart->Dimensions()[0].Upper, 4);

    // bodies and their dependencies
    auto* view = o.FindView("PHONE_LIST");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(DependsOn(view, o.FindTableColumn("EMPLOYEE", "PHONE_EXT")));
    EXPECT_TRUE(DependsOn(view, o.FindTableColumn("DEPARTMENT", "LOCATION")));
    auto* setEmpNo = o.FindTrigger("SET_EMP_NO");
    ASSERT_NE(setEmpNo, nullptr);
    EXPECT_TRUE(DependsOn(setEmpNo, o.FindGenerator("EMP_NO_GEN")));
    EXPECT_TRUE(DependsOn(setEmpNo, o.FindTableColumn("EMPLOYEE", "EMP_NO")));
    EXPECT_TRUE(setEmpNo->Active) << "ALTER TRIGGER ... ACTIVE at the end of the script";
    auto* deptBudget = o.FindProcedure("DEPT_BUDGET");
    ASSERT_NE(deptBudget, nullptr);
    EXPECT_TRUE(DependsOn(deptBudget, o.FindTableColumn("DEPARTMENT", "BUDGET")));
    auto* shipOrder = o.FindProcedure("SHIP_ORDER");
    ASSERT_NE(shipOrder, nullptr);
    EXPECT_TRUE(DependsOn(shipOrder, o.FindException("ORDER_ALREADY_SHIPPED")));
    auto* addEmpProj = o.FindProcedure("ADD_EMP_PROJ");
    EXPECT_TRUE(DependsOn(addEmpProj, o.FindException("UNKNOWN_EMP_ID")));
    auto* allLangs = o.FindProcedure("ALL_LANGS");
    EXPECT_TRUE(DependsOn(allLangs, o.FindProcedure("SHOW_LANGS")));
    // Column and domain share the name SALARY; each Find call searches its own kind, and the link
    // must run from the one to the other.
    auto* salary = o.FindTableColumn("EMPLOYEE", "SALARY");
    EXPECT_TRUE(DependsOn(salary, o.FindDomain("SALARY")));
}

TEST(RealScripts, TruncatedEmployeeScriptsReportPositions) {
    std::string text = EmployeeScript();
    ASSERT_FALSE(text.empty());
    int failed = 0;
    // Cuts at 97, 1596, 3095 and so on up to the text's size. Each prefix gets a new Reader, so no
    // objects or messages carry over.
    for (size_t cut = 97; cut < text.size(); cut += 1499) {
        Reader r(st_FireBird_2x);
        // A cut can fall just after a finished statement; such a prefix is a valid script and is
        // not counted.
        if (r.Read(text.substr(0, cut))) continue;
        ++failed;
        ASSERT_TRUE(r.messages().HasErrors()) << cut;
        for (size_t i = 0; i < r.messages().Count(); ++i) {
            EXPECT_GE(r.messages()[i].Line, 1) << cut;
            EXPECT_EQ(r.messages()[i].FileName, "0");
        }
    }
    EXPECT_GT(failed, 10) << "most cuts fall inside a statement";
    // unterminated comment and string at the end
    for (const char* tail : {"/* open comment", "'open string", "SET TERM ^ ;\r\nCREATE PROCEDURE P AS BEGIN"}) {
        Reader r;
        // Each tail is still open when U's statement comes, so the read must fail. T was complete
        // before that and has to stay.
        EXPECT_FALSE(r.Read(std::string("CREATE TABLE T (A INTEGER);\r\n") + tail + "\r\nCREATE TABLE U (B INTEGER);"))
            << tail;
        EXPECT_NE(r.objs().FindTable("T"), nullptr);
    }
}

TEST(RealScripts, Corpus) {
    std::filesystem::path dir = std::filesystem::path(VANTIRO_SOURCE_DIR) / ".." / "shared" / "corpus";
    // The corpus is optional: a missing folder skips the test, but a folder with no .sql file
    // fails it at the last check.
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".sql") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses round the first argument matter: without them the line would
        // declare a function named text.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Reader r(st_FireBird_2x);
        EXPECT_TRUE(r.Read(text)) << entry.path() << ": " << r.FirstError();
        EXPECT_GT(r.objs().Tables.Count() + r.objs().Views.Count() + r.objs().Procedures.Count(), 0) << entry.path();
    }
    EXPECT_GT(files, 0);
}

}  // namespace

// The clauses of a sequence's creation, each form the servers take.
TEST(ScriptForms, SequenceClauses) {
    for (const char* form : {"CREATE SEQUENCE S;", "CREATE GENERATOR S;", "CREATE SEQUENCE S START WITH -5;",
                             "CREATE OR ALTER SEQUENCE S RESTART;", "CREATE OR ALTER SEQUENCE S RESTART WITH 7;",
                             "RECREATE SEQUENCE S START WITH 1 INCREMENT BY 2;"}) {
        SCOPED_TRACE(form);
        Reader r(st_FireBird_3x);
        // S is new in each Reader, so the CREATE OR ALTER and RECREATE forms must create it. Table
        // T behind it shows that the clause was read up to its own semicolon and no further.
        ASSERT_TRUE(r.Read(std::string("SET SQL DIALECT 3;\n") + form + "\nCREATE TABLE T (A INTEGER);\n"))
            << r.FirstError();
        EXPECT_NE(r.objs().FindGenerator("S"), nullptr);
        EXPECT_NE(r.objs().FindTable("T"), nullptr);
    }
}
