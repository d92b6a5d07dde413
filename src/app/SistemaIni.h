// The installation's settings file sistema.ini in the program folder: which company's
// database is active, and the installation flag the product's other modules read.
//
//   [Empresas]      Ativa=01             identifier of the active company
//   [Dados]         Dir01=server:path    that company's Firebird database
//   [Atualização]   Situação=S|N         "S" while an update is being installed
//
// Section and key names are Windows-1252 bytes and are matched without regard to case.
#pragma once

#include <string>

namespace vantiro {

class TSistemaIni {
public:
    static constexpr const char* FileNameOnly = "sistema.ini";
    static constexpr const char* SectionEmpresas = "Empresas";
    static constexpr const char* KeyAtiva = "Ativa";
    static constexpr const char* SectionDados = "Dados";
    static constexpr const char* KeyDirPrefix = "Dir";
    static constexpr const char* SectionAtualizacao = "Atualiza\xE7\xE3o";
    static constexpr const char* KeySituacao = "Situa\xE7\xE3o";
    static constexpr const char* Installing = "S";
    static constexpr const char* Idle = "N";

    // AppDir: the program folder, with or without a trailing separator. Where the file
    // system tells case apart, an existing file whose name differs from "sistema.ini"
    // only in case (SISTEMA.INI) is the one used.
    explicit TSistemaIni(const std::string& AppDir);

    // Full name of the file (whether it exists or not).
    const std::string& FileName() const { return fileName_; }
    bool Exists() const;

    // Ativa of [Empresas]; empty when missing.
    std::string ReadAtiva() const;
    // "Dir" + Ativa of [Dados]: server name, colon, path; empty when missing.
    std::string ReadDatabasePath() const;
    // Situação of [Atualização]; empty when missing. The workflow only writes it.
    std::string ReadSituacao() const;
    // Writes Situação of [Atualização], creating the file, section or key as needed
    // and leaving everything else in the file as it was. Raises EIniFileException when
    // the file cannot be written.
    void WriteSituacao(const std::string& Flag);

private:
    std::string fileName_;
};

}  // namespace vantiro
