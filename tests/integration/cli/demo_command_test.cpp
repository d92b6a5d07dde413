// The README's main command, `bash scripts/demo.sh`, as a new user runs it:
// from a copy of the repository's files in a folder with nothing beside it
// (no corpus within reach, VANTIRO_CORPUS unset). It runs the program the
// build made (VANTIRO_CLI) instead of building another. The upgrade of the
// EMPLOYEE demo database converges, the demo shows what matters and not
// every warning, and the rows of our own come through byte for byte.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::TTempFolder;

std::string Quoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The repository's files: what git tracks or would track (build folders and
// out/ are ignored), or, outside a git checkout, everything but those.
std::vector<fs::path> RepositoryFiles(const fs::path& source) {
    std::vector<fs::path> files;
    const std::string cmd =
        "git -C " + Quoted(source.string()) + " ls-files -z --cached --others --exclude-standard 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::string name;
        for (int c; (c = std::fgetc(p)) != EOF;) {
            if (c != 0) {
                name += static_cast<char>(c);
                continue;
            }
            files.emplace_back(name);
            name.clear();
        }
        if (::pclose(p) == 0 && !files.empty()) return files;
        files.clear();
    }
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = fs::relative(it->path(), source);
        const std::string top = rel.begin()->string();
        if (top == ".git" || top == "out" || top.rfind("build", 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_directory()) files.push_back(rel);
    }
    return files;
}

// A copy of the repository's files in `into`.
void CopyRepository(const fs::path& source, const fs::path& into) {
    for (const fs::path& rel : RepositoryFiles(source)) {
        const fs::path from = source / rel, to = into / rel;
        if (!fs::exists(fs::symlink_status(from))) continue;  // deleted, not yet committed
        fs::create_directories(to.parent_path());
        if (fs::is_symlink(fs::symlink_status(from)))
            fs::copy_symlink(from, to);
        else
            fs::copy_file(from, to);
    }
}

struct TDemo {
    int Exit = -1;
    std::string Out, Err;
};

// `bash scripts/demo.sh` in the folder `repo`, VANTIRO_CORPUS as given
// (unset when empty).
TDemo RunDemo(const fs::path& repo, const std::string& corpus) {
    const std::string out = (repo / "demo.stdout").string(), err = (repo / "demo.stderr").string();
    std::string cmd = "cd " + Quoted(repo.string()) + " && env -u VANTIRO_CORPUS -u VANTIRO_DB_USER" +
                      " -u VANTIRO_DB_PASSWORD -u VANTIRO_SETTINGS_FILE VANTIRO_CLI=" + Quoted(VANTIRO_CLI);
    if (!corpus.empty()) cmd += " VANTIRO_CORPUS=" + Quoted(corpus);
    cmd += " bash scripts/demo.sh >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadBytes(out), ReadBytes(err)};
}

// The value after "<label>: " on a line of its own.
std::string LineValue(const std::string& text, const std::string& label) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
    return "";
}

const std::regex kConverged(R"((^|\n)Upgrade done: [0-9]+ statements run, 0 failed, 0 skipped, verified;)");

class DemoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const char* run = std::getenv("VANTIRO_TEST_RUN");
        Folder = std::make_unique<TTempFolder>("demo", run ? run : "");
        Repo = fs::path(Folder->Path()) / "vantiro";
        CopyRepository(VANTIRO_SOURCE_DIR, Repo);
        ASSERT_TRUE(fs::exists(Repo / "scripts/demo.sh"));
        ASSERT_FALSE(fs::exists(Repo.parent_path() / "shared")) << "something beside the copy";
    }
    std::unique_ptr<TTempFolder> Folder;
    fs::path Repo;
};

TEST_F(DemoCommand, FromAPlainCopyTheEmployeeUpgradeConverges) {
    const TDemo d = RunDemo(Repo, "");
    ASSERT_EQ(d.Exit, 0) << d.Out << d.Err;
    EXPECT_TRUE(std::regex_search(d.Out, kConverged)) << d.Out;
    // What --check counted first, the copy through a temporary column, and
    // nothing of the other data warnings.
    EXPECT_TRUE(std::regex_search(d.Out, std::regex(R"(\n   SALARY_HISTORY: [1-9][0-9]* rows \(rows lost)"))) << d.Out;
    EXPECT_NE(d.Out.find("\n   copy: EMPLOYEE.PHONE_EXT changes from VARCHAR(4) to SMALLINT\n"), std::string::npos)
        << d.Out;
    EXPECT_EQ(d.Err.find("vantiro-update:"), std::string::npos) << d.Err;
    EXPECT_EQ(d.Out.find("warning"), std::string::npos) << d.Out;
    // The backup, the script and the log, where the demo says they are.
    const fs::path out = Repo / "out/demo";
    EXPECT_EQ(LineValue(d.Out, "Backup"), (out / "backup/employee.gbk").string()) << d.Out;
    EXPECT_GT(fs::file_size(out / "backup/employee.gbk"), 0u);
    EXPECT_EQ(LineValue(d.Out, "Script"), (out / "upgrade.sql").string()) << d.Out;
    EXPECT_EQ(LineValue(d.Out, "Log"), (out / "upgrade.log").string()) << d.Out;
    EXPECT_NE(ReadBytes(out / "upgrade.sql").find("UPDATE EMPLOYEE SET IBC$N_PHONE_EXT = CAST(PHONE_EXT AS SMALLINT)"),
              std::string::npos);

    // The rows of demo/employee-rows.sql after the upgrade: their Windows-1252
    // names unchanged, their extensions numbers now.
    const std::string query = out.string() + "/rows.sql";
    test_support::WriteBytes(query,
                             "SET LIST ON;\n"
                             "SELECT emp_no, phone_ext, CAST(first_name || '/' || last_name AS VARCHAR(60) "
                             "CHARACTER SET OCTETS) AS names FROM employee WHERE emp_no >= 146 ORDER BY emp_no;\n"
                             "SELECT f.rdb$field_type FROM rdb$relation_fields r JOIN rdb$fields f ON "
                             "f.rdb$field_name = r.rdb$field_source WHERE r.rdb$relation_name = 'EMPLOYEE' "
                             "AND r.rdb$field_name = 'PHONE_EXT';\n");
    const std::string rows = (out / "rows.out").string();
    const int rc = std::system(("ISC_USER=SYSDBA isql-fb -q -b -i " + Quoted(query) + " " +
                                Quoted((out / "employee.fdb").string()) + " >" + Quoted(rows) + " 2>&1")
                                   .c_str());
    ASSERT_EQ(rc, 0) << ReadBytes(rows);
    std::vector<std::string> words;
    std::istringstream in(ReadBytes(rows));
    for (std::string w; in >> w;) words.push_back(w);
    // João/Conceição, Maria José/Gonçalves, Antônio/Araújo in Windows-1252;
    // field type 7: SMALLINT.
    const std::vector<std::string> expected{
        "EMP_NO",         "146", "PHONE_EXT", "301",    "NAMES", "4A6FE36F2F436F6E636569E7E36F",
        "EMP_NO",         "147", "PHONE_EXT", "302",    "NAMES", "4D61726961204A6F73E92F476F6EE7616C766573",
        "EMP_NO",         "148", "PHONE_EXT", "<null>", "NAMES", "416E74F46E696F2F417261FA6A6F",
        "RDB$FIELD_TYPE", "7"};
    EXPECT_EQ(words, expected) << ReadBytes(rows);
}

TEST_F(DemoCommand, WithTheCorpusTheErpUpgradeConverges) {
    const fs::path corpus = fs::path(VANTIRO_SOURCE_DIR) / "../shared/corpus";
    if (!fs::exists(corpus / "01-mtek-erp-final.sql")) GTEST_SKIP() << "no corpus beside the checkout";
    const TDemo d = RunDemo(Repo, fs::canonical(corpus).string());
    ASSERT_EQ(d.Exit, 0) << d.Out << d.Err;
    EXPECT_TRUE(std::regex_search(d.Out, kConverged)) << d.Out;
    EXPECT_EQ(LineValue(d.Out, "Backup"), (Repo / "out/demo/backup/erp.gbk").string()) << d.Out;
    EXPECT_EQ(d.Err.find("vantiro-update:"), std::string::npos) << d.Err;
}

TEST_F(DemoCommand, ACorpusFolderWithoutTheErpPairIsNamed) {
    const TDemo d = RunDemo(Repo, Folder->Path());
    EXPECT_EQ(d.Exit, 2);
    EXPECT_NE(d.Err.find("cannot read " + Folder->Path() + "/01-mtek-erp-final.sql"), std::string::npos) << d.Err;
    EXPECT_FALSE(fs::exists(Repo / "out/demo"));
}

}  // namespace
