// The per-row decision of the update check and the download, on real files in
// a program folder: Windows modules of known versions (built PE images),
// files without version information, missing files, the database package.
#include <string>

#include <gtest/gtest.h>

#include "app/UpdateServer.h"
#include "net_test_env.h"
#include "pe_builder.h"

using namespace vantiro;

namespace {

void WriteModule(const std::filesystem::path& Path, uint16_t A, uint16_t B, uint16_t C, uint16_t D) {
    petest::WriteFile(Path.string(), petest::Module(A, B, C, D));
}

}  // namespace

TEST(UpdateDecision, EachRowByItsKind) {
    net_test::TScratchDir app("app");
    WriteModule(app.Path() / "Vendas.exe", 2, 80, 8, 0);
    petest::WriteFile((app.Path() / "SemVersao.exe").string(), petest::BuildPE(nullptr));
    net_test::WriteFile(app.Path() / "Ajuda.chm", "not a module");
    net_test::WriteFile(app.Path() / "database.zip", "whatever");
    const std::string installed = "2.80.1";

    using D = TVersionDecision;
    struct TCase {
        const char* File;
        const char* Version;
        const char* FileType;
        D Expected;
    } cases[] = {
        {"Vendas.exe", "2.80.10.0", "", D::vdNewer},
        {"Vendas.exe", "2.80.8.1", "", D::vdNewer},
        {"Vendas.exe", "2.80.8.0", "", D::vdCurrent},
        {"Vendas.exe", "2.80.8", "", D::vdCurrent},  // missing parts count as zero
        {"Vendas.exe", "2.80.7.99", "", D::vdCurrent},
        {"Vendas.exe", "1.99", "", D::vdCurrent},
        {"Vendas.exe", "", "", D::vdCurrent},
        {"SemVersao.exe", "99.0", "", D::vdCurrent},  // no version information: never newer
        {"Ajuda.chm", "99.0", "", D::vdCurrent},
        {"Faltando.exe", "0.1", "", D::vdMissing},  // missing: whatever the version
        {"Faltando.chm", "", "", D::vdMissing},
        // The database package follows the installed database version, file or no file.
        {"database.zip", "2.80.10", "D", D::vdNewer},
        {"database.zip", "2.80.1", "D", D::vdCurrent},
        {"database.zip", "2.80.0", "D", D::vdCurrent},
        {"outro.zip", "2.80.2", "D", D::vdNewer},
        {"outro.zip", "2.80.1.0", "D", D::vdCurrent},
        {"../Vendas.exe", "9.0", "", D::vdRefused},
        {"..", "9.0", "D", D::vdRefused},
    };
    for (const auto& c : cases) {
        TVersionRow row{"M", c.File, c.Version, "", c.FileType, ""};
        EXPECT_EQ(DecideVersionRow(row, app.Dir(), installed), c.Expected)
            << c.File << " " << c.Version << " " << c.FileType;
    }
    // The folder may be given with or without its trailing separator.
    TVersionRow row{"M", "Vendas.exe", "2.80.10.0", "", "", ""};
    EXPECT_EQ(DecideVersionRow(row, app.Path().string(), installed), D::vdNewer);
    EXPECT_TRUE(NeedsDownload(D::vdNewer));
    EXPECT_TRUE(NeedsDownload(D::vdMissing));
    EXPECT_FALSE(NeedsDownload(D::vdCurrent));
    EXPECT_FALSE(NeedsDownload(D::vdRefused));
}
