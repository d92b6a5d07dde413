// Windows INI files (TIniFile) and sistema.ini (TSistemaIni).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "app/IniFile.h"
#include "app/SistemaIni.h"
#include "temp_folder.h"

using namespace vantiro;
namespace fs = std::filesystem;

namespace {

// The folder of one test.
class TempFolder : public test_support::TTempFolder {
public:
    // Each object gets a folder of its own, "ini_file_" plus a random ending, so tests running
    // side by side never share a sistema.ini.
    TempFolder() : TTempFolder("ini_file") {}
};

// Binary mode keeps CR LF and the Windows-1252 bytes exactly as given. The stream is a temporary,
// closed at the end of the statement, so the bytes are in the file before the next line of a test
// reads it.
void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file; tests that care
// about the difference check existence separately.
std::string ReadBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sistema.ini as the product's modules write it: Windows-1252, CR LF, comments,
// blank lines, keys in several spellings.
const std::string Sistema =
    "; Vantiro - configura\xE7\xE3o\r\n"
    "[Empresas]\r\n"
    "Ativa=02\r\n"
    "Nome01=Loja Centro\r\n"
    "\r\n"
    "[DADOS]\r\n"
    "Dir01=servidor:C:\\DADOS\\LOJA01.GDB\r\n"
    "dir02 = servidor:C:\\DADOS\\S\xC3O PAULO.GDB  \r\n"
    "\r\n"
    "[Atualiza\xE7\xE3o]\r\n"
    "SITUA\xC7\xC3O=S\r\n"
    "Ultima=2.80.8.0\r\n"
    "\r\n"
    "[Impress\xE3o]\r\n"
    "Porta=LPT1\r\n";

class IniFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Must stay declared after dir: members are initialised in order, and this path is built from
    // the folder's.
    std::string file = dir.File("sistema.ini");
    void SetUp() override { WriteBytes(file, Sistema); }
};

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseWindows1252LettersIncluded) {
    TIniFile ini(file);
    const struct {
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"Empresas", "Ativa", "02"},
        {"EMPRESAS", "ativa", "02"},
        {"dados", "DIR02", "servidor:C:\\DADOS\\S\xC3O PAULO.GDB"},  // trimmed, bytes kept
        {"Atualiza\xE7\xE3o", "Situa\xE7\xE3o", "S"},
        {"ATUALIZA\xC7\xC3O", "situa\xE7\xE3o", "S"},
        {"atualiza\xE7\xE3o", "ULTIMA", "2.80.8.0"},
        {"IMPRESS\xC3O", "porta", "LPT1"},
    };
    // No expected value is "?", so a lookup that falls back to its default shows up as a mismatch.
    for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.Section, c.Key, "?"), c.Value) << c.Section << "/" << c.Key;
    // Only case is folded, not accents: a plain "c" or "a" does not match the accented letter of
    // the file.
    EXPECT_EQ(ini.ReadString("Atualizacao", "Situacao", "default"), "default");
    // Dir02 exists, but under [DADOS]; a key is looked up only in the section asked for.
    EXPECT_EQ(ini.ReadString("Empresas", "Dir02", "default"), "default");
    EXPECT_TRUE(ini.SectionExists("impress\xE3o"));
    EXPECT_TRUE(ini.ValueExists("dados", "DIR01"));
    EXPECT_FALSE(ini.ValueExists("dados", "Dir03"));
    // Names come back in file order and in the file's own spelling, whatever spelling the caller
    // uses.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Empresas", "DADOS", "Atualiza\xE7\xE3o", "Impress\xE3o"}));
    EXPECT_EQ(ini.ReadSection("Dados"), (std::vector<std::string>{"Dir01", "dir02"}));
}

TEST_F(IniFileTest, WritingAnExistingValueChangesOnlyThatValue) {
    TIniFile ini(file);
    ini.WriteString("ATUALIZA\xC7\xC3O", "Situa\xE7\xE3o", "N");
    std::string expected = Sistema;
    // Ten bytes, because each accented letter is one byte in Windows-1252: eight for the key, one
    // for "=" and one for the value. The key keeps its upper case although the caller wrote it in
    // mixed case.
    expected.replace(expected.find("SITUA\xC7\xC3O=S"), 10, "SITUA\xC7\xC3O=N");
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(ini.ReadString("Atualiza\xE7\xE3o", "Situa\xE7\xE3o", ""), "N");

    // "key = value" keeps its spacing; trailing blanks of the old value go.
    ini.WriteString("Dados", "Dir02", "srv:/d/x.fdb");
    // The replaced piece includes the two blanks after the old value, so the expected line ends
    // right after "x.fdb".
    expected.replace(expected.find("dir02 = "), std::string("dir02 = servidor:C:\\DADOS\\S\xC3O PAULO.GDB  ").size(),
                     "dir02 = srv:/d/x.fdb");
    EXPECT_EQ(ReadBytes(file), expected);
}

TEST_F(IniFileTest, MissingKeyGoesAfterTheLastKeyOfItsSection) {
    TIniFile(file).WriteString("empresas", "Nome02", "Loja S\xE3o Jo\xE3o");
    std::string expected = Sistema;
    // The match starts at the line break ending the Nome01 line; adding 2 steps past it, so the
    // new key lands before the blank line that separates the sections.
    expected.insert(expected.find("\r\n\r\n[DADOS]") + 2, "Nome02=Loja S\xE3o Jo\xE3o\r\n");
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(TIniFile(file).ReadString("Empresas", "nome02", ""), "Loja S\xE3o Jo\xE3o");
}

TEST_F(IniFileTest, MissingSectionIsAppended) {
    TIniFile(file).WriteString("Novo", "Chave", "1");
    // The old text already ends in CR LF, so the header follows directly, with no blank line
    // added.
    EXPECT_EQ(ReadBytes(file), Sistema + "[Novo]\r\nChave=1\r\n");
}

TEST_F(IniFileTest, ValueWrittenByAnotherProgramMeanwhileIsKept) {
    // Constructed before the file changes behind its back. The write has to start from the bytes
    // now on disk; starting from those seen here would turn Porta back to LPT1.
    TIniFile ini(file);
    std::string changed = Sistema;
    changed.replace(changed.find("Porta=LPT1"), 10, "Porta=COM1");
    WriteBytes(file, changed);
    ini.WriteString("Empresas", "Ativa", "01");
    TIniFile again(file);
    EXPECT_EQ(again.ReadString("Impress\xE3o", "Porta", ""), "COM1");
    EXPECT_EQ(again.ReadString("Empresas", "Ativa", ""), "01");
}

// Before and After are whole file texts, compared byte for byte; What only labels a failure.
struct TextCase {
    const char* What;
    std::string Before;
    const char* Section;
    const char* Key;
    const char* Value;
    std::string After;
};

class WriteValueInTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(WriteValueInTextTest, EditsOnlyWhatIsNeeded) {
    const auto& c = GetParam();
    // The edit is a static function from text to text, so these cases need no file on disk.
    EXPECT_EQ(TIniFile::WriteValueInText(c.Before, c.Section, c.Key, c.Value), c.After) << c.What;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WriteValueInTextTest,
    ::testing::Values(
        TextCase{"empty text", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        TextCase{"LF file keeps LF", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        TextCase{"LF file, new key", "[A]\nx=1\n\n[B]\n", "a", "k", "v", "[A]\nx=1\nk=v\n\n[B]\n"},
        TextCase{"no line break at the end", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        TextCase{"no line break, new section", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        TextCase{"empty section gets the key after its header", "[A]\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "v",
                 "[A]\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
        TextCase{"first of duplicate keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "9", "[A]\r\nk=9\r\nk=2\r\n"},
        TextCase{"key found in a repeated section", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", "A", "y", "5",
                 "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=5\r\n"},
        TextCase{"new key goes to the first of repeated sections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", "A", "z", "5",
                 "[A]\r\nx=1\r\nz=5\r\n[B]\r\n[A]\r\ny=2\r\n"},
        TextCase{"key of the same name in another section untouched", "[B]\r\nk=1\r\n[A]\r\nk=2\r\n", "A", "k", "3",
                 "[B]\r\nk=1\r\n[A]\r\nk=3\r\n"},
        TextCase{"commented key is no key", "[A]\r\n;k=1\r\n", "A", "k", "2", "[A]\r\nk=2\r\n;k=1\r\n"},
        TextCase{"indented header and key", "  [ A ]  \r\n  k =1\r\n", "a", "k", "2", "  [ A ]  \r\n  k =2\r\n"},
        TextCase{"empty value", "[A]\r\nk=\r\n", "A", "k", "S", "[A]\r\nk=S\r\n"},
        TextCase{"writes an empty value", "[A]\r\nk=S\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        TextCase{"value with = and ;", "[A]\r\nk=1\r\n", "A", "k", "a=b;c", "[A]\r\nk=a=b;c\r\n"},
        TextCase{"UTF-8 signature stays first", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2",
                 "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
        TextCase{"key before any section", "k=1\r\n[A]\r\nk=2\r\n", "", "k", "3", "k=3\r\n[A]\r\nk=2\r\n"},
        TextCase{"new key before any section", "[A]\r\nk=2\r\n", "", "k", "3", "k=3\r\n[A]\r\nk=2\r\n"}));

TEST(IniFileReadTest, FirstOfDuplicateKeysAndRepeatedSectionsMerged) {
    TempFolder dir;
    std::string f = dir.File("d.ini");
    WriteBytes(f, "[A]\r\nk=1\r\nk=2\r\n[B]\r\n[a]\r\ny=3\r\n");
    TIniFile ini(f);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "y", ""), "3");
    // The write has to change the same duplicate that reading returns. Were the second one
    // changed, the next read would still give "1".
    ini.WriteString("A", "k", "9");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "9");
    EXPECT_EQ(ReadBytes(f), "[A]\r\nk=9\r\nk=2\r\n[B]\r\n[a]\r\ny=3\r\n");
}

TEST(IniFileErrorsTest, BadNamesAndUnwritableFilesRaise) {
    // A line break in the value would put "b" on a line of its own.
    EXPECT_THROW(TIniFile::WriteValueInText("", "A", "k", "a\r\nb"), std::invalid_argument);
    // Written out, this would be "k=x=v", which reads back as key "k" with the value "x=v".
    EXPECT_THROW(TIniFile::WriteValueInText("", "A", "k=x", "v"), std::invalid_argument);
    EXPECT_THROW(TIniFile::WriteValueInText("", "A]", "k", "v"), std::invalid_argument);
    // Blanks around a key are dropped on reading, so a key starting with one could not be found
    // again under its own name.
    EXPECT_THROW(TIniFile::WriteValueInText("", "A", " k", "v"), std::invalid_argument);
    EXPECT_THROW(TIniFile::WriteValueInText("", "A", "", "v"), std::invalid_argument);

    TempFolder dir;
    // Constructing and reading tolerate a missing folder and give the defaults; only the write
    // raises.
    TIniFile ini(dir.File("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
    try {
        ini.WriteString("A", "k", "v");
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + dir.File("no/such/folder/x.ini") + ": No such file or directory");
    }
}

// Runs Body in a child process and returns its wait status; the child exits 0 when
// Body returns.
template <class F>
int InChild(F Body) {
    // The child leaves through _exit on each path, an exception giving 99. Returning or calling
    // exit could run the parent's cleanup a second time, including the removal of the temporary
    // folder the parent still needs.
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            Body();
        } catch (...) {
            ::_exit(99);
        }
        ::_exit(0);
    }
    // Holds the raw wait status, not an exit code; callers take it apart with WIFEXITED,
    // WIFSIGNALED and the like.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(IniFileSafeWriteTest, AFileThatCannotBeReadIsNeverOverwritten) {
    TempFolder dir;
    const std::string f = dir.File("sistema.ini");
    WriteBytes(f, Sistema);
    fs::permissions(f, fs::perms::owner_write);  // write-only: cannot be read
    // mkdtemp gives access to the owner alone. Without this the unprivileged child could not enter
    // the folder, and would meet an unreachable file instead of an unreadable one.
    fs::permissions(dir.Path(), fs::perms::all);
    // Root reads anything: the test then runs as an ordinary user in a child.
    fs::permissions(f, fs::perms::owner_write | fs::perms::others_write);
    // Exit codes tell the outcomes apart: 0 is the expected refusal, 3 a failed change of user, 4
    // a file not reported as present but unreadable, 5 another message, 6 a write that went
    // through.
    int status = InChild([&] {
        // The group goes first: once the root user id is given up, the process may no longer
        // change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        TIniFile ini(f);
        if (!ini.Exists() || ini.ReadError().empty()) ::_exit(4);
        try {
            // The file is writable for this user, so the refusal has to come from the failed read
            // and not from a failed write.
            TSistemaIni(dir.Path()).WriteSituacao("N");
        } catch (const EIniFileException& e) {
            ::_exit(std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 5);
        }
        ::_exit(6);  // written over
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent needs read permission back before it can compare the contents.
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(f), Sistema) << "the file is left as it was";
    // A default-constructed iterator is the end, so this checks that the folder is not empty.
    EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST(IniFileSafeWriteTest, AWriteKilledHalfWayLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string f = dir.File("sistema.ini");
    WriteBytes(f, Sistema);
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Far above the 65536 bytes allowed below, so the limit is reached whatever the rest of the
    // file adds.
    const std::string big(200000, 'x');
    // The child may write files of 64 KiB at most: the kernel kills it (SIGXFSZ) in
    // the middle of writing the new contents.
    int status = InChild([&] {
        // Soft and hard limit alike. It is set after the fork, so the test process itself stays
        // unlimited.
        struct rlimit lim {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        TIniFile(f).WriteString("Atualiza\xE7\xE3o", "Grande", big);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The old contents survive because the new ones are not written into this file directly.
    EXPECT_EQ(ReadBytes(f), Sistema);

    // Where the failure is reported instead of killing, it raises and cleans up.
    status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, the same limit makes the write fail with EFBIG, whose text is
        // the "File too large" looked for below.
        struct rlimit lim {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            TIniFile(f).WriteString("Atualiza\xE7\xE3o", "Grande", big);
        } catch (const EIniFileException& e) {
            ::_exit(std::string(e.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(f), Sistema);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    // The killed child left its temporary file beside; the reported failure did not.
    EXPECT_EQ(names.size(), 2u);

    // A complete write replaces the file and keeps its permissions.
    TIniFile(f).WriteString("Atualiza\xE7\xE3o", "Situa\xE7\xE3o", "N");
    EXPECT_EQ(TIniFile(f).ReadString("Atualiza\xE7\xE3o", "Situa\xE7\xE3o", ""), "N");
    // The mode set near the start, 0640, has to be carried over to the replacement, which would
    // otherwise have the mode it was created with.
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

class SistemaIniTest : public ::testing::Test {
protected:
    // Starts without a sistema.ini; each test writes the one it needs.
    TempFolder dir;
};

TEST_F(SistemaIniTest, ActiveCompanyChoosesTheDatabaseKey) {
    WriteBytes(dir.File("sistema.ini"), Sistema);
    // The folder is accepted with a trailing slash here and without one further down.
    TSistemaIni s(dir.Path() + "/");
    EXPECT_TRUE(s.Exists());
    EXPECT_EQ(s.ReadAtiva(), "02");
    // Ativa=02 gives the key Dir02, which matches the file's "dir02" without regard to case.
    EXPECT_EQ(s.ReadDatabasePath(), "servidor:C:\\DADOS\\S\xC3O PAULO.GDB");

    std::string other = Sistema;
    other.replace(other.find("Ativa=02"), 8, "Ativa=01");
    WriteBytes(dir.File("sistema.ini"), other);
    EXPECT_EQ(TSistemaIni(dir.Path()).ReadDatabasePath(), "servidor:C:\\DADOS\\LOJA01.GDB");
}

TEST_F(SistemaIniTest, MissingFileOrEntryReadsEmpty) {
    TSistemaIni none(dir.Path());
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(none.ReadAtiva(), "");
    EXPECT_EQ(none.ReadDatabasePath(), "");

    WriteBytes(dir.File("sistema.ini"), "[Empresas]\r\nAtiva=03\r\n[Dados]\r\nDir01=x:y\r\n");
    // Ativa=03 asks for Dir03, which is missing; Dir01 is not taken in its place.
    EXPECT_EQ(TSistemaIni(dir.Path()).ReadDatabasePath(), "");
    // Without Ativa the key is plain "Dir".
    WriteBytes(dir.File("sistema.ini"), "[Dados]\r\nDir=x:y\r\n");
    EXPECT_EQ(TSistemaIni(dir.Path()).ReadDatabasePath(), "x:y");
}

TEST_F(SistemaIniTest, UpperCaseFileNameIsFound) {
    WriteBytes(dir.File("SISTEMA.INI"), Sistema);
    TSistemaIni s(dir.Path());
    // FileName reports the spelling found on disk, so the later write goes to that file and does
    // not create a second one in lower case.
    EXPECT_EQ(s.FileName(), dir.File("SISTEMA.INI"));
    EXPECT_EQ(s.ReadAtiva(), "02");
    s.WriteSituacao("N");
    EXPECT_FALSE(fs::exists(dir.File("sistema.ini")));
    EXPECT_EQ(s.ReadSituacao(), "N");
}

TEST_F(SistemaIniTest, InstallationFlagIsWrittenInWindows1252) {
    TSistemaIni s(dir.Path());
    s.WriteSituacao("N");  // no file yet
    // Section and key are created in the writer's own spelling, with CR LF as the line break of a
    // new file.
    EXPECT_EQ(ReadBytes(s.FileName()), "[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=N\r\n");

    WriteBytes(s.FileName(), Sistema);
    s.WriteSituacao("N");
    std::string expected = Sistema;
    // An existing flag keeps the file's upper-case spelling; only the value byte goes from S to N.
    expected.replace(expected.find("SITUA\xC7\xC3O=S"), 10, "SITUA\xC7\xC3O=N");
    EXPECT_EQ(ReadBytes(s.FileName()), expected);

    // A file without the section gets it, and keeps everything else.
    const std::string noFlag = "[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=srv:C:\\X.GDB\r\n";
    WriteBytes(s.FileName(), noFlag);
    s.WriteSituacao("S");
    EXPECT_EQ(ReadBytes(s.FileName()), noFlag + "[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=S\r\n");
    EXPECT_EQ(s.ReadSituacao(), "S");
    // The same object reads the rewritten file, and the database path is unchanged by the flag's
    // write.
    EXPECT_EQ(s.ReadDatabasePath(), "srv:C:\\X.GDB");
}

}  // namespace
