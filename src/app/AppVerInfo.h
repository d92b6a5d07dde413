// Version information of a program: the six strings of its version resource's string
// table, read once when the object is made.
//
// Which string table: the one of the system's default language with code page 1252
// ("<lang>04E4"). When the file has no table of that language and code page, the first
// language and code page its translation table (VarFileInfo\Translation) lists; when
// that names no table either (or there is no translation table), the first string table
// of the file. Only the chosen table is consulted; a string it lacks stays empty.
//
// This program's own information: on Windows from its executable's version resource;
// elsewhere the executable is no PE image, and the values come from the build
// (VANTIRO_VERSION_MAJOR/MINOR/PATCH, written as four parts with build 0, e.g.
// 1.0.0.0, the form Windows version resources use).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantiro {

struct TPEVersionInfo;

// Windows language identifier of the system's default language. Windows: the system
// call. Elsewhere: from the locale named by LC_ALL, LC_MESSAGES or LANG (the first that
// is set), e.g. pt_BR.UTF-8 -> 0x0416; 0x0409 (English, United States) for C, POSIX or
// a locale not in the table.
uint16_t SystemDefaultLanguageId();
// The mapping used above, for one locale name ("pt_BR", "pt_BR.UTF-8", "de_DE@euro").
uint16_t LanguageIdFromLocaleName(std::string_view Locale);

class TAppVerInfo {
public:
    static constexpr uint16_t CodePage1252 = 0x04E4;

    // This program's version information.
    TAppVerInfo();
    // The version information of FileName, as a Windows system whose default language
    // is Language reads it.
    TAppVerInfo(const std::string& FileName, uint16_t Language);
    // The same, from an already read version resource.
    TAppVerInfo(const TPEVersionInfo& Info, uint16_t Language);

    const std::string& CompanyName() const { return companyName_; }
    const std::string& FileDescription() const { return fileDescription_; }
    const std::string& FileVersion() const { return fileVersion_; }
    const std::string& LegalCopyright() const { return legalCopyright_; }
    const std::string& OriginalFilename() const { return originalFilename_; }
    const std::string& Comments() const { return comments_; }

    // Language and code page of the string table the values came from ("0000"/"0000"
    // when none); FromDefaultLanguage is false when a fallback table was used.
    uint16_t TableLanguage() const { return tableLanguage_; }
    uint16_t TableCodePage() const { return tableCodePage_; }
    bool FromDefaultLanguage() const { return fromDefaultLanguage_; }

private:
    void Load(const TPEVersionInfo& Info, uint16_t Language);
    void LoadFromBuild();

    std::string companyName_;
    std::string fileDescription_;
    std::string fileVersion_;
    std::string legalCopyright_;
    std::string originalFilename_;
    std::string comments_;
    uint16_t tableLanguage_ = 0;
    uint16_t tableCodePage_ = 0;
    bool fromDefaultLanguage_ = false;
};

}  // namespace vantiro
