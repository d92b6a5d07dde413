// vantiro-update extract --script: output, messages and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExtractCommand : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vantiro_cli_extract_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        auto p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    Result Run(const std::string& args) {
        auto out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        std::string cmd = std::string(VANTIRO_CLI) + " " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        Result r;
        int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    std::filesystem::path dir_;
};

TEST_F(ExtractCommand, WritesTheCreationScriptOfSeveralFiles) {
    auto a = Write("a.sql", "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, L VARCHAR(15) [5]);\n");
    auto b = Write("b.sql", "CREATE VIEW V AS SELECT ID FROM A;\n");
    Result r = Run("extract --script '" + a + "' '" + b + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("CREATE TABLE A"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[1:5]"), std::string::npos) << "array bounds are written back";
    EXPECT_NE(r.out.find("CREATE VIEW V"), std::string::npos);
    EXPECT_NE(r.out.find("\r\n"), std::string::npos) << "scripts use CR LF";

    auto o = (dir_ / "out.sql").string();
    r = Run("extract --script '" + a + "' -o '" + o + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(Slurp(o).find("CREATE TABLE A"), std::string::npos);
}

TEST_F(ExtractCommand, ParseErrorsGoToStandardErrorWithTheirPosition) {
    auto bad = Write("bad.sql", "CREATE TABLE A (ID INTEGER);\nFOO BAR;\n");
    Result r = Run("extract --script '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad + ":2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unknown statement: <Ident>"), std::string::npos) << r.err;
}

TEST_F(ExtractCommand, UnreadableInputIsBadUsage) {
    auto good = Write("good.sql", "CREATE TABLE A (ID INTEGER);\n");
    Result r = Run("extract --script '" + good + "' '" + (dir_ / "missing.sql").string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.sql"), std::string::npos) << r.err;
    r = Run("extract");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
