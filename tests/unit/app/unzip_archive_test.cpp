// Extraction of the database package: the space check on the sizes the archive
// declares (before anything is written), and members whose data does not match
// the size they declare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Unzip.h"
#include "temp_folder.h"
#include "zip_archive.h"

namespace fs = std::filesystem;
using test_support::TZipMember;

namespace {

// The names in the folder, sorted.
std::vector<std::string> Listing(const std::string& Folder) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(Folder)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

struct TSpaceCase {
    const char* Name;
    std::vector<TZipMember> Members;
    std::optional<std::uintmax_t> SpaceLeft;  // measured on the folder when empty
    std::string Error;                        // "": every member is extracted
};

class UnzipSpace : public ::testing::TestWithParam<TSpaceCase> {};

TEST_P(UnzipSpace, DeclaredSizesAreCheckedAgainstTheSpaceLeftBeforeWriting) {
    const TSpaceCase& c = GetParam();
    test_support::TTempFolder dir("unzip_space");
    test_support::WriteZip(dir.File("database.zip"), c.Members);
    const vantiro::TUnzipResult r = vantiro::ExtractZip(dir.File("database.zip"), dir.Path(), c.SpaceLeft);
    EXPECT_EQ(r.Error, c.Error);
    if (c.Error.empty()) {
        EXPECT_FALSE(r.Refused);
        ASSERT_EQ(r.Extracted, static_cast<int>(c.Members.size()));
        for (const TZipMember& m : c.Members) EXPECT_EQ(test_support::ReadBytes(dir.File(m.Name)), m.Bytes) << m.Name;
    } else {
        EXPECT_TRUE(r.Refused);
        EXPECT_EQ(r.Extracted, 0);
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"database.zip"});
    }
}

std::string Kb(std::size_t N, char Fill = 'x') { return std::string(N * 1000, Fill); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UnzipSpace,
    ::testing::Values(TSpaceCase{"MemberLargerThanTheSpaceLeft",
                                 {{"database.sql", Kb(10)}},
                                 9999,
                                 "database.sql: larger than the space left"},
                      // The uncompressed size counts, not the few bytes the zeros take in the archive.
                      TSpaceCase{"CompressedMemberLargerThanTheSpaceLeft",
                                 {{"leia.txt", "x"}, {"database.sql", Kb(1000, '\0')}},
                                 100000,
                                 "database.sql: larger than the space left"},
                      TSpaceCase{"MembersTogetherLargerThanTheSpaceLeft",
                                 {{"database.sql", Kb(6)}, {"dados/extra.sql", Kb(6)}},
                                 10000,
                                 "the members are larger than the space left"},
                      TSpaceCase{
                          "MembersThatFitExactly", {{"database.sql", Kb(6)}, {"dados/extra.sql", Kb(4)}}, 10000, ""},
                      TSpaceCase{"SpaceMeasuredOnTheFolder", {{"database.sql", Kb(10)}}, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<TSpaceCase>& i) { return std::string(i.param.Name); });

// A member whose data is longer or shorter than the size its headers declare is
// not extracted, and no part of it is left behind.
TEST(UnzipDeclaredSize, DataThatDoesNotMatchTheDeclaredSizeIsNotExtracted) {
    for (const std::uint32_t declared : {10u, 5000u}) {
        SCOPED_TRACE(declared);
        test_support::TTempFolder dir("unzip_declared");
        test_support::WriteZip(dir.File("database.zip"), {{"database.sql", Kb(1)}}, true);
        std::string bytes = test_support::ReadBytes(dir.File("database.zip"));
        test_support::DeclareSize(bytes, declared);
        dir.Write("database.zip", bytes);
        const vantiro::TUnzipResult r = vantiro::ExtractZip(dir.File("database.zip"), dir.Path());
        EXPECT_EQ(r.Extracted, 0);
        EXPECT_FALSE(r.Refused);
        // Read as far as the member's data, not refused as an unreadable archive.
        EXPECT_EQ(r.Error.rfind("database.sql: ", 0), 0u) << r.Error;
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"database.zip"});
    }
}

}  // namespace
