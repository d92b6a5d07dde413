// The backup's file name comes from the database path, which the operator or
// a settings file gives: whatever it holds, the name stays in the backup
// folder and is a plain file name on Windows and Linux.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/UpgradeRun.h"

namespace {

struct TCase {
    const char* Path;
    const char* Expected;
};

const TCase kCases[] = {
    {"server:C:\\DADOS\\LOJA.GDB", "LOJA.gbk"},
    {"127.0.0.1/3050:/var/lib/firebird/loja.fdb", "loja.gbk"},
    {"/dados/loja.fdb", "loja.gbk"},
    {"/dados/loja.2024.fdb", "loja.2024.gbk"},
    {"server:/dados/..", "database.gbk"},
    {"server:/dados/../..", "database.gbk"},
    {"server:C:\\DADOS\\..\\..\\Windows\\win.ini", "win.gbk"},
    {"server:/dados/", "database.gbk"},
    {"server:C:loja.fdb", "loja.gbk"},
    {"server:/dados/loja.fdb:stream", "stream.gbk"},
    {"server:/dados/.hidden.fdb", "hidden.gbk"},
    {"server:/dados/a<b>c|d?e*f\"g.fdb", "a_b_c_d_e_f_g.gbk"},
    {"server:/dados/linha\nnova.fdb", "linha_nova.gbk"},
    {"server:/dados/nome. .fdb", "nome.gbk"},
    {"server:/dados/CON.fdb", "_CON.gbk"},
    {"server:/dados/lpt1.fdb", "_lpt1.gbk"},
    {"server:/dados/CONTA.fdb", "CONTA.gbk"},
    {"server:/dados/COM10.fdb", "COM10.gbk"},
};

class BackupName : public ::testing::TestWithParam<TCase> {};

TEST_P(BackupName, StaysInTheFolder) {
    const std::string name = vantiro::BackupFileName(GetParam().Path);
    EXPECT_EQ(name, GetParam().Expected);
    const std::filesystem::path joined = std::filesystem::path("/backup") / name;
    EXPECT_EQ(joined.parent_path(), std::filesystem::path("/backup")) << name;
    EXPECT_EQ(joined.lexically_normal(), joined) << name;
}

INSTANTIATE_TEST_SUITE_P(Paths, BackupName, ::testing::ValuesIn(kCases));

}  // namespace
