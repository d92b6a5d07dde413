/*
 * Fills a set of version strings from a PE version resource, or from build-time numbers where the
 * program is no PE image. The constructors obtain a parsed resource and hand it to Load, which
 * picks one string table and copies the strings it finds. Outside Windows the default constructor
 * calls LoadFromBuild instead. The language that steers the choice is the system's own on Windows,
 * and otherwise is derived from the locale variables through a fixed table.
 */
#include "app/AppVerInfo.h"

#include "app/PEVersionReader.h"
#include "app/uFuncoes.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef VANTIRO_VERSION_MAJOR
// The build normally defines the three numbers; without them the version reads 0.0.0.0.
#define VANTIRO_VERSION_MAJOR 0
#endif
#ifndef VANTIRO_VERSION_MINOR
#define VANTIRO_VERSION_MINOR 0
#endif
#ifndef VANTIRO_VERSION_PATCH
#define VANTIRO_VERSION_PATCH 0
#endif

namespace vantiro {

namespace {

struct TLocaleLanguage {
    const char* Name;  // language_TERRITORY or language alone
    uint16_t Id;
};

// Entries are matched by equality, so their order does not matter. The ones without a territory
// serve locales whose territory is not listed.
constexpr TLocaleLanguage LocaleLanguages[] = {
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"pt", 0x0816},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_CA", 0x1009},
    {"en_AU", 0x0C09}, {"en", 0x0409},    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A},
    {"es_CO", 0x240A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es", 0x0C0A},    {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C},
    {"fr", 0x040C},    {"de_DE", 0x0407}, {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},    {"it_IT", 0x0410},
    {"it", 0x0410},    {"nl_NL", 0x0413}, {"nl", 0x0413},    {"ru_RU", 0x0419}, {"ru", 0x0419},    {"pl_PL", 0x0415},
    {"pl", 0x0415},    {"ja_JP", 0x0411}, {"ja", 0x0411},    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh", 0x0804},
};

constexpr uint16_t EnglishUS = 0x0409;

}  // namespace

// Tries the full name, then the language alone, then gives up on English. "pt_AO.UTF-8" is cut to
// "pt_AO", which is not listed, and "pt" then gives 0x0816.
uint16_t LanguageIdFromLocaleName(std::string_view Locale) {
    // Drop ".codeset" and "@modifier".
    Locale = Locale.substr(0, Locale.find_first_of(".@"));
    for (const auto& l : LocaleLanguages)
        if (Locale == l.Name) return l.Id;
    std::string_view language = Locale.substr(0, Locale.find('_'));
    for (const auto& l : LocaleLanguages)
        if (language == l.Name) return l.Id;
    return EnglishUS;
}

uint16_t SystemDefaultLanguageId() {
#ifdef _WIN32
    return GetSystemDefaultLangID();
#else
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable that is set but empty counts as unset, so the next one is tried.
        if (v && *v) return LanguageIdFromLocaleName(v);
    }
    return EnglishUS;
#endif
}

TAppVerInfo::TAppVerInfo() {
#ifdef _WIN32
    // When the executable has no readable version resource, all strings stay empty and the table
    // language stays 0.
    if (auto info = ReadPEVersionInfo(GetExecutableFileName())) Load(*info, SystemDefaultLanguageId());
#else
    LoadFromBuild();
#endif
}

TAppVerInfo::TAppVerInfo(const std::string& FileName, uint16_t Language) {
    if (auto info = ReadPEVersionInfo(FileName)) Load(*info, Language);
}

TAppVerInfo::TAppVerInfo(const TPEVersionInfo& Info, uint16_t Language) { Load(Info, Language); }

// The table pointer points into Info, so the strings are copied before returning and Info need not
// outlive the call.
void TAppVerInfo::Load(const TPEVersionInfo& Info, uint16_t Language) {
    const TVersionStringTable* table = Info.FindStringTable(Language, CodePage1252);
    // Taken before the fallbacks, which may still set table, so it tells only whether the first
    // choice was found.
    fromDefaultLanguage_ = table != nullptr;
    if (!table && !Info.Translations.empty())
        table = Info.FindStringTable(Info.Translations.front().Language, Info.Translations.front().CodePage);
    if (!table && !Info.StringTables.empty()) table = &Info.StringTables.front();
    if (!table) return;
    tableLanguage_ = table->Language;
    tableCodePage_ = table->CodePage;
    struct {
        const char* Name;
        std::string* Value;
    } const fields[] = {{"CompanyName", &companyName_},           {"FileDescription", &fileDescription_},
                        {"FileVersion", &fileVersion_},           {"LegalCopyright", &legalCopyright_},
                        {"OriginalFilename", &originalFilename_}, {"Comments", &comments_}};
    for (const auto& f : fields)
        if (const std::string* v = table->Find(f.Name)) *f.Value = *v;
}

void TAppVerInfo::LoadFromBuild() {
    companyName_ = "Vantiro";
    fileDescription_ = "Update";
    fileVersion_ = std::to_string(VANTIRO_VERSION_MAJOR) + "." + std::to_string(VANTIRO_VERSION_MINOR) + "." +
                   std::to_string(VANTIRO_VERSION_PATCH) + ".0";
    std::string exe = GetExecutableFileName();
    // Without a separator find_last_of returns npos, and npos + 1 is 0, which keeps the whole
    // name.
    originalFilename_ = exe.substr(exe.find_last_of("/\\") + 1);
    fromDefaultLanguage_ = true;
}

}  // namespace vantiro
