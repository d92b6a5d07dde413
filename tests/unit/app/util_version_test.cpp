// Version information of Windows modules: the PE reader, GetFileVersionNumbers and
// GetFileVersionText, and TAppVerInfo's choice of string table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/AppVerInfo.h"
#include "app/PEVersionReader.h"
#include "pe_builder.h"
#include "app/uFuncoes.h"
#include "temp_folder.h"

using namespace vantiro;
namespace fs = std::filesystem;

namespace {

// Windows language identifiers. As four hex digits they form the first half of a string table key;
// the second half is the code page, so 0x0416 with 1252 (0x04E4) gives "041604E4".
constexpr uint16_t PtBR = 0x0416;
constexpr uint16_t EnUS = 0x0409;

// The folder of one test.
class TempFolder : public test_support::TTempFolder {
public:
    TempFolder() : TTempFolder("util_version") {}
};

// Only key, company and version vary; the other four strings are the same in every table. Tests
// that build several tables tell them apart by the company name.
petest::StringTable Table(std::u16string Key, std::u16string Company, std::u16string Version) {
    return {std::move(Key),
            {{u"CompanyName", std::move(Company)},
             {u"FileDescription", u"M\u00f3dulo de Vendas"},
             {u"FileVersion", std::move(Version)},
             {u"LegalCopyright", u"\u00a9 Vantiro"},
             {u"OriginalFilename", u"Vendas.exe"},
             {u"Comments", u"Vers\u00e3o de teste"}}};
}

petest::VersionResource Module(uint16_t A, uint16_t B, uint16_t C, uint16_t D) {
    petest::VersionResource s;
    s.Major = A;
    s.Minor = B;
    s.Release = C;
    s.Build = D;
    s.Translations = {{PtBR, 1252}};
    s.Tables = {Table(u"041604E4", u"Vantiro Sistemas", u"2.80.8.0")};
    return s;
}

class FileVersionTest : public ::testing::Test {
protected:
    TempFolder dir;
};

TEST_F(FileVersionTest, ReadsTheFixedFileVersionOfPe32AndPe32Plus) {
    for (bool plus : {false, true}) {
        std::string f = dir.File(plus ? "x64.exe" : "x86.exe");
        petest::WriteFile(f, petest::BuildPE(Module(2, 80, 8, 0), plus));
        // Starting at 9 makes a value that the call did not set visible.
        uint16_t a = 9, b = 9, c = 9, d = 9;
        ASSERT_TRUE(GetFileVersionNumbers(f, a, b, c, d)) << f;
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 80);
        EXPECT_EQ(c, 8);
        EXPECT_EQ(d, 0);
        EXPECT_EQ(GetFileVersionText(f), "2.80.8.0");
    }
    std::string big = dir.File("big.exe");
    // Values near the top of 16 bits must be printed as unsigned numbers, so 65535 does not turn
    // into -1.
    petest::WriteFile(big, petest::BuildPE(Module(65535, 0, 1, 65534)));
    EXPECT_EQ(GetFileVersionText(big), "65535.0.1.65534");
}

TEST_F(FileVersionTest, NoVersionWhereThereIsNone) {
    std::string noRes = dir.File("nores.exe");
    petest::WriteFile(noRes, petest::BuildPE(nullptr));
    petest::VersionResource noFixed = Module(1, 2, 3, 4);
    // This module has its string table but no fixed version numbers, and the FileVersion string
    // must not be used in their place.
    noFixed.WithFixedInfo = false;
    std::string strings = dir.File("strings-only.exe");
    petest::WriteFile(strings, petest::BuildPE(noFixed));
    std::string text = dir.File("readme.txt");
    // The file starts with the "MZ" signature of a Windows program, but no headers follow it.
    petest::WriteFile(text, {'M', 'Z', 'h', 'e', 'l', 'l', 'o'});
    std::string empty = dir.File("empty.exe");
    petest::WriteFile(empty, {});

    // The last two entries are a path that does not exist and the test folder itself; both must be
    // answered without an exception.
    for (const std::string& f : {noRes, strings, text, empty, dir.File("missing.exe"), dir.File("")}) {
        uint16_t a = 9, b = 9, c = 9, d = 9;
        EXPECT_FALSE(GetFileVersionNumbers(f, a, b, c, d)) << f;
        // A failed call has to set all four numbers to zero. Left untouched they would add up to
        // 36.
        EXPECT_EQ(a + b + c + d, 0) << f;
        EXPECT_EQ(GetFileVersionText(f), "") << f;
        // A file without version information is never older than the server's.
        EXPECT_EQ(IsNewerVersion(GetFileVersionText(f), "9.9.9.9"), "N") << f;
    }
    // The string table alone is still read.
    auto info = ReadPEVersionInfo(strings);
    // The reader still returns a result here, so callers have to look at HasFixedInfo before they
    // use the fixed numbers.
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->HasFixedInfo);
    EXPECT_EQ(info->QueryString(PtBR, 1252, "FileVersion"), "2.80.8.0");
}

// A module built by a real resource compiler and linker (source beside it in tests/data).
TEST(PEVersionReaderTest, ReadsAnExecutableMadeByAResourceCompiler) {
    const std::string exe = std::string(VANTIRO_TEST_DATA) + "/util_vendas_ptbr.exe";
    EXPECT_EQ(GetFileVersionText(exe), "2.80.8.0");
    auto info = ReadPEVersionInfo(exe);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->Translations.size(), 1u);
    EXPECT_EQ(info->Translations[0].Language, PtBR);
    EXPECT_EQ(info->Translations[0].CodePage, 1252);
    // The upper 16 bits hold the major number and the lower 16 the minor one, so 2.80 is stored as
    // 2 * 65536 + 80 = 131152.
    EXPECT_EQ(info->FixedInfo.ProductVersionMS, (2u << 16) | 80u);

    TAppVerInfo pt(exe, PtBR);
    EXPECT_TRUE(pt.FromDefaultLanguage());
    EXPECT_EQ(pt.CompanyName(), "Vantiro Sistemas");
    // The literal is split because the 'd' after \xF3 would otherwise be read as another hex
    // digit. The strings come out in Windows-1252, one byte for each character.
    EXPECT_EQ(pt.FileDescription(),
              "M\xF3"
              "dulo de Vendas");
    EXPECT_EQ(pt.FileVersion(), "2.80.8.0");
    EXPECT_EQ(pt.LegalCopyright(), "\xA9 Vantiro");
    EXPECT_EQ(pt.OriginalFilename(), "Vendas.exe");
    EXPECT_EQ(pt.Comments(), "Vers\xE3o de teste");

    // On an English system the translation table leads to the same strings.
    TAppVerInfo en(exe, EnUS);
    // The file has no English table, so the strings are found through its translation entry and do
    // not count as the default language.
    EXPECT_FALSE(en.FromDefaultLanguage());
    EXPECT_EQ(en.FileVersion(), "2.80.8.0");
    EXPECT_EQ(en.Comments(), "Vers\xE3o de teste");
}

TEST(PEVersionReaderTest, EveryTruncationGivesNoAnswerAndNoCrash) {
    petest::Bytes image = petest::BuildPE(Module(2, 80, 8, 0));
    petest::Bytes block = petest::BuildVersionBlock(Module(2, 80, 8, 0));
    // The offset just behind the version block in the built image. Any cut before it loses part of
    // the block, and the reader must then give no answer at all rather than a partial one.
    const size_t blockEnd = 0x200 + 0x58 + block.size();
    // Shows that the whole image can be read, so the failures in the loop come from the cut.
    ASSERT_TRUE(ParsePEVersionInfo(image));
    for (size_t n = 0; n < blockEnd; ++n)
        EXPECT_FALSE(ParsePEVersionInfo(std::span(image.data(), n))) << "cut at " << n;
}

// A file that cannot be opened gives no bytes; the tests that use this check for that before they
// go on.
petest::Bytes ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return petest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Here the version block's place in the file is not worked out, so both outcomes are allowed for a
// cut. What is not allowed is an answer that differs from that of the whole file.
TEST(PEVersionReaderTest, TruncatedLinkerOutputGivesNoAnswerOrTheWholeAnswer) {
    const petest::Bytes image = ReadAll(std::string(VANTIRO_TEST_DATA) + "/util_vendas_ptbr.exe");
    auto full = ParsePEVersionInfo(image);
    ASSERT_TRUE(full);
    size_t answered = 0;
    for (size_t n = 0; n < image.size(); ++n) {
        auto info = ParsePEVersionInfo(std::span(image.data(), n));
        if (!info) continue;
        ++answered;  // cut after the version block: nothing of it may be missing
        EXPECT_EQ(info->FixedInfo.FileVersionLS, full->FixedInfo.FileVersionLS) << n;
        // An assertion, because the next line reads the first table.
        ASSERT_EQ(info->StringTables.size(), 1u) << n;
        EXPECT_EQ(info->StringTables[0].Strings.size(), 6u) << n;
    }
    // Keeps the loop honest: a reader that accepted most of the shortened images would pass the
    // checks above only by luck, so at least half of the cuts must give no answer.
    EXPECT_LT(answered, image.size() / 2);
}

TEST(PEVersionReaderTest, CorruptBytesNeverReadOutsideTheImage) {
    // Every byte of the headers, the resource tree and the version block overwritten
    // with values that make sizes and offsets absurd, in a built image and in linker
    // output. Under the sanitizers any read outside the image fails the run.
    const petest::Bytes images[] = {petest::BuildPE(Module(2, 80, 8, 0)),
                                    ReadAll(std::string(VANTIRO_TEST_DATA) + "/util_vendas_ptbr.exe")};
    for (const petest::Bytes& image : images) {
        // Without bytes the loops would run zero times and the test would pass without checking
        // anything.
        ASSERT_FALSE(image.empty());
        for (size_t i = 0; i < image.size(); ++i) {
            for (uint8_t v : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
                // A fresh copy for each change, so exactly one byte is wrong at a time. Each image
                // is parsed three times as often as it has bytes, which makes this test's time
                // grow with the square of the image size.
                petest::Bytes bad = image;
                bad[i] = v;
                auto info = ParsePEVersionInfo(bad);
                if (!info) continue;
                // A damaged image may still be accepted. Then no string may be longer than the
                // image it came from, which would show that a corrupt length had been believed.
                for (const auto& t : info->StringTables)
                    for (const auto& s : t.Strings) EXPECT_LE(s.Value.size(), image.size());
            }
        }
    }
}

TEST(PEVersionReaderTest, BlockWithZeroLengthChildStops) {
    petest::Bytes block = petest::BuildVersionBlock(Module(1, 0, 0, 0));
    // The first child (StringFileInfo) starts after the 52-byte fixed info.
    size_t child = (6 + 2 * 16 + 3) / 4 * 4 + 52;
    // The length is a 16-bit field, so both bytes are cleared. A reader that steps forward by this
    // length would stay on the same child forever.
    block[child] = 0;
    block[child + 1] = 0;
    // The block is parsed directly, without a PE image around it. What was read before the bad
    // child is kept: the fixed information is there, the list of tables is empty.
    auto info = ParseVersionInfoBlock(block);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->HasFixedInfo);
    EXPECT_TRUE(info->StringTables.empty());
}

TEST(PEVersionReaderTest, StringsBecomeWindows1252) {
    petest::VersionResource s = Module(1, 0, 0, 0);
    // The euro sign and the curly quotes have places of their own in Windows-1252: 0x80, 0x93 and
    // 0x94. The last two characters have none and become one '?' each, so the surrogate pair of
    // the second counts as a single character.
    s.Tables = {{u"041604E4", {{u"Comments", u"Vers\u00e3o \u20ac \u201cx\u201d \u65e5\U0001F600"}, {u"Empty", u""}}}};
    auto info = ParsePEVersionInfo(petest::BuildPE(s));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->QueryString(PtBR, 1252, "Comments"), "Vers\xE3o \x80 \x93x\x94 ??");
    // String names are found without regard to case.
    EXPECT_EQ(info->QueryString(PtBR, 1252, "comments"), "Vers\xE3o \x80 \x93x\x94 ??");
    // An empty string is a value, while a missing name gives no value at all. Callers can tell the
    // two apart.
    EXPECT_EQ(info->QueryString(PtBR, 1252, "Empty"), "");
    EXPECT_FALSE(info->QueryString(PtBR, 1252, "Missing"));
    EXPECT_FALSE(info->QueryString(EnUS, 1252, "Comments"));
}

TEST(PEVersionReaderTest, TranslationTableAndTableKeys) {
    petest::VersionResource s = Module(1, 0, 0, 0);
    s.Translations = {{EnUS, 1200}, {PtBR, 1252}};
    // The tables keep the order of the file. A key that is not hex digits does not make the reader
    // fail: the table stays in the list with KeyValid false.
    s.Tables = {Table(u"040904b0", u"A", u"1"), Table(u"041604E4", u"B", u"2"), Table(u"bogus", u"C", u"3")};
    auto info = ParsePEVersionInfo(petest::BuildPE(s));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->Translations.size(), 2u);
    EXPECT_EQ(info->Translations[0].Language, EnUS);
    EXPECT_EQ(info->Translations[0].CodePage, 1200);
    EXPECT_EQ(info->Translations[1].Language, PtBR);
    EXPECT_EQ(info->Translations[1].CodePage, 1252);
    ASSERT_EQ(info->StringTables.size(), 3u);
    EXPECT_EQ(info->StringTables[0].Key, "040904b0");  // lower-case hex is accepted
    // The key "040904b0" is matched by its numbers, language 0x0409 and code page 0x04B0, which is
    // 1200.
    EXPECT_EQ(info->QueryString(EnUS, 1200, "CompanyName"), "A");
    EXPECT_FALSE(info->StringTables[2].KeyValid);
}

// TAppVerInfo: the system's default language with code page 1252 first; else the first
// translation; else the first string table.
struct LanguageCase {
    const char* What;
    uint16_t SystemLanguage;
    std::vector<std::pair<uint16_t, uint16_t>> Translations;
    std::vector<petest::StringTable> Tables;
    const char* Company;  // expected
    // True only if the table was found by the system language with code page 1252, not when one of
    // the later choices led to the same table.
    bool FromDefault;
};

class AppVerInfoLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AppVerInfoLanguageTest, ChoosesTheStringTable) {
    const auto& c = GetParam();
    petest::VersionResource s = Module(2, 80, 8, 0);
    s.Translations = c.Translations;
    s.Tables = c.Tables;
    // The folder is local to the test body, so each case writes its own file.
    TempFolder dir;
    std::string f = dir.File("m.exe");
    petest::WriteFile(f, petest::BuildPE(s));
    TAppVerInfo v(f, c.SystemLanguage);
    EXPECT_EQ(v.CompanyName(), c.Company);
    EXPECT_EQ(v.FromDefaultLanguage(), c.FromDefault);
    if (*c.Company) {
        EXPECT_EQ(v.FileVersion(), "2.80.8.0");
        EXPECT_EQ(v.FileDescription(),
                  "M\xF3"
                  "dulo de Vendas");
        EXPECT_EQ(v.LegalCopyright(), "\xA9 Vantiro");
        EXPECT_EQ(v.OriginalFilename(), "Vendas.exe");
        EXPECT_EQ(v.Comments(), "Vers\xE3o de teste");
    } else {
        EXPECT_EQ(v.FileVersion(), "");
    }
}

// The company names "pt", "en", "uni" and "gb" show which table was taken. In the fourth case a
// Portuguese table exists, but with code page 1200; the first choice asks for 1252 and misses it,
// and the first translation then finds it, so FromDefault is false.
INSTANTIATE_TEST_SUITE_P(
    Tables, AppVerInfoLanguageTest,
    ::testing::Values(
        LanguageCase{
            "default language table", PtBR, {{PtBR, 1252}}, {Table(u"041604E4", u"pt", u"2.80.8.0")}, "pt", true},
        LanguageCase{"default table preferred to the first translation",
                     PtBR,
                     {{EnUS, 1252}, {PtBR, 1252}},
                     {Table(u"040904E4", u"en", u"2.80.8.0"), Table(u"041604e4", u"pt", u"2.80.8.0")},
                     "pt",
                     true},
        LanguageCase{"other system language: first translation",
                     EnUS,
                     {{PtBR, 1252}},
                     {Table(u"041604E4", u"pt", u"2.80.8.0")},
                     "pt",
                     false},
        LanguageCase{"default language with another code page: first translation",
                     PtBR,
                     {{PtBR, 1200}, {EnUS, 1252}},
                     {Table(u"040904E4", u"en", u"2.80.8.0"), Table(u"041604B0", u"uni", u"2.80.8.0")},
                     "uni",
                     false},
        LanguageCase{"translation names no table: first table",
                     EnUS,
                     {{0x0C0A, 1252}},
                     {Table(u"080904b0", u"gb", u"2.80.8.0")},
                     "gb",
                     false},
        LanguageCase{
            "no translation table: first table", EnUS, {}, {Table(u"041604E4", u"pt", u"2.80.8.0")}, "pt", false},
        LanguageCase{"no string table at all", PtBR, {{PtBR, 1252}}, {}, "", false}),
    [](const auto& Info) {
        // Test names may hold only letters, digits and underscores, so "default language table"
        // becomes "default_language_table". The labels must still differ from each other after
        // this change.
        std::string n = Info.param.What;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(AppVerInfoTest, StringMissingFromTheChosenTableStaysEmpty) {
    petest::VersionResource s = Module(1, 0, 0, 0);
    // The first table matches the system language but has a single string; the second has them
    // all. The choice is made once for the whole table, so CompanyName stays empty and "en" is not
    // borrowed from the other one.
    s.Tables = {{u"041604E4", {{u"FileVersion", u"1.0.0.0"}}}, Table(u"040904E4", u"en", u"9.9.9.9")};
    auto info = ParsePEVersionInfo(petest::BuildPE(s));
    ASSERT_TRUE(info);
    TAppVerInfo v(*info, PtBR);
    EXPECT_EQ(v.FileVersion(), "1.0.0.0");
    EXPECT_EQ(v.CompanyName(), "");
    EXPECT_EQ(v.TableLanguage(), PtBR);
    EXPECT_EQ(v.TableCodePage(), TAppVerInfo::CodePage1252);
}

TEST(AppVerInfoTest, FileWithoutVersionInformationGivesEmptyValues) {
    TempFolder dir;
    std::string f = dir.File("plain.exe");
    petest::WriteFile(f, petest::BuildPE(nullptr));
    // One file exists but has no version resource, the other does not exist. Neither may make the
    // constructor throw.
    for (const TAppVerInfo& v : {TAppVerInfo(f, PtBR), TAppVerInfo(dir.File("none.exe"), PtBR)}) {
        // The joined text is empty only if each of the six strings is.
        EXPECT_EQ(v.CompanyName() + v.FileDescription() + v.FileVersion() + v.LegalCopyright() + v.OriginalFilename() +
                      v.Comments(),
                  "");
    }
}

TEST(AppVerInfoTest, OwnVersionComesFromTheBuild) {
    TAppVerInfo v;
    // The build's version has three parts, and the fourth is always 0.
    EXPECT_EQ(v.FileVersion(), std::string(VANTIRO_VERSION) + ".0");
    EXPECT_EQ(v.FileVersion(), std::to_string(VANTIRO_VERSION_MAJOR) + "." + std::to_string(VANTIRO_VERSION_MINOR) +
                                   "." + std::to_string(VANTIRO_VERSION_PATCH) + ".0");
    EXPECT_EQ(v.CompanyName(), "Vantiro");
    // The name is that of the program now running, here the test program, so it cannot be compared
    // with a fixed text.
    EXPECT_EQ(v.OriginalFilename(), fs::path(GetExecutableFileName()).filename().string());
    EXPECT_FALSE(v.OriginalFilename().empty());
}

// The encoding after the dot and the modifier after '@' do not count. The region does: pt_BR and
// pt_PT have different numbers. de_LU gets the same number as de_DE, and names that are unknown or
// empty fall back to 0x0409, US English.
TEST(SystemLanguageTest, LocaleNamesMapToWindowsLanguageIds) {
    const struct {
        const char* Locale;
        uint16_t Id;
    } cases[] = {{"pt_BR.UTF-8", 0x0416}, {"pt_BR", 0x0416},      {"pt_PT.ISO-8859-1", 0x0816}, {"en_US.UTF-8", 0x0409},
                 {"en_GB", 0x0809},       {"de_DE@euro", 0x0407}, {"de_LU.UTF-8", 0x0407},      {"es_MX", 0x080A},
                 {"C", 0x0409},           {"POSIX", 0x0409},      {"C.UTF-8", 0x0409},          {"", 0x0409},
                 {"xx_YY", 0x0409}};
    for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocaleName(c.Locale), c.Id) << c.Locale;
}

TEST(SystemLanguageTest, LcAllWinsOverLang) {
    // The environment belongs to the whole process, so the old values are put back for the tests
    // that follow. Set tells a variable that was missing from one that was empty.
    struct Saved {
        const char* Name;
        std::string Value;
        bool Set;
    } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
    // The value is copied into a std::string, because the pointer from getenv may no longer be
    // valid after the setenv calls below.
    for (auto& s : saved)
        if (const char* v = std::getenv(s.Name)) s = {s.Name, v, true};
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    // These checks are EXPECT and not ASSERT, so that a failure still reaches the loop that
    // restores the environment.
    EXPECT_EQ(SystemDefaultLanguageId(), 0x0416);
    ::unsetenv("LC_ALL");
    // With LC_ALL gone and LC_MESSAGES cleared above, LANG is the one left to decide.
    EXPECT_EQ(SystemDefaultLanguageId(), 0x0409);
    for (auto& s : saved) {
        if (s.Set)
            ::setenv(s.Name, s.Value.c_str(), 1);
        else
            ::unsetenv(s.Name);
    }
}

}  // namespace
