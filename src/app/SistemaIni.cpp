/*
 * Reads and writes single values of the settings file, whose full name the constructor works out
 * once. Each read or write builds its own TIniFile on that name, so no parsed contents are kept
 * here between calls.
 */
#include "app/SistemaIni.h"

#include "app/IniFile.h"

#include <filesystem>
#include <system_error>

namespace vantiro {

TSistemaIni::TSistemaIni(const std::string& AppDir) : fileName_(IniFileInFolder(AppDir, FileNameOnly)) {}

bool TSistemaIni::Exists() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileName_, ec);
}

std::string TSistemaIni::ReadAtiva() const { return TIniFile(fileName_).ReadString(SectionEmpresas, KeyAtiva, ""); }

std::string TSistemaIni::ReadDatabasePath() const {
    TIniFile ini(fileName_);
    std::string ativa = ini.ReadString(SectionEmpresas, KeyAtiva, "");
    // With Ativa=01 the key read is Dir01; without Ativa it is plain Dir.
    return ini.ReadString(SectionDados, KeyDirPrefix + ativa, "");
}

std::string TSistemaIni::ReadSituacao() const {
    return TIniFile(fileName_).ReadString(SectionAtualizacao, KeySituacao, "");
}

void TSistemaIni::WriteSituacao(const std::string& Flag) {
    TIniFile(fileName_).WriteString(SectionAtualizacao, KeySituacao, Flag);
}

}  // namespace vantiro
