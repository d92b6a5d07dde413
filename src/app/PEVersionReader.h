// Reader of the version resource (VS_VERSIONINFO) of a Windows PE image, over the
// file's bytes, on any operating system.
//
// What is read: the fixed file information (VS_FIXEDFILEINFO), the translation table
// (VarFileInfo\Translation) and every string table (StringFileInfo\<lang><codepage>)
// with its strings. Strings are stored in the file as UTF-16 and are returned as
// Windows-1252 bytes; characters outside that code page become "?".
//
// A file that cannot be read, is not a PE image, has no version resource, or whose
// headers or resource tree are cut short or inconsistent gives no result; reading never
// goes beyond the file's bytes and never throws for bad input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantiro {

// VS_FIXEDFILEINFO, field for field.
struct TFixedFileInfo {
    uint32_t Signature = 0;
    uint32_t StrucVersion = 0;
    uint32_t FileVersionMS = 0;
    uint32_t FileVersionLS = 0;
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    uint32_t FileDateMS = 0;
    uint32_t FileDateLS = 0;
};

// One entry of VarFileInfo\Translation.
struct TVersionTranslation {
    uint16_t Language = 0;
    uint16_t CodePage = 0;
};

// One String of a string table; both texts in Windows-1252.
struct TVersionString {
    std::string Name;
    std::string Value;
};

struct TVersionStringTable {
    std::string Key;        // as written in the file, e.g. "041604E4"
    bool KeyValid = false;  // Key is eight hexadecimal digits
    uint16_t Language = 0;  // first four digits of Key
    uint16_t CodePage = 0;  // last four digits of Key
    std::vector<TVersionString> Strings;

    // Value of the string Name (matched without regard to ASCII case, as
    // VerQueryValue does); nullptr when the table has no such string.
    const std::string* Find(std::string_view Name) const;
};

struct TPEVersionInfo {
    bool HasFixedInfo = false;  // root value present with the 0xFEEF04BD signature
    TFixedFileInfo FixedInfo;
    std::vector<TVersionTranslation> Translations;
    std::vector<TVersionStringTable> StringTables;

    // The string table registered under Language and CodePage; nullptr when none.
    const TVersionStringTable* FindStringTable(uint16_t Language, uint16_t CodePage) const;
    // The value at "\StringFileInfo\<Language><CodePage>\<Name>", if present.
    std::optional<std::string> QueryString(uint16_t Language, uint16_t CodePage, std::string_view Name) const;
};

// Version resource of the PE image in FileName.
std::optional<TPEVersionInfo> ReadPEVersionInfo(const std::string& FileName);
// Version resource of a PE image held in memory.
std::optional<TPEVersionInfo> ParsePEVersionInfo(std::span<const uint8_t> Image);
// A VS_VERSIONINFO block alone (the data of an RT_VERSION resource).
std::optional<TPEVersionInfo> ParseVersionInfoBlock(std::span<const uint8_t> Block);

// UTF-16 to Windows-1252, as Windows converts for the ANSI code page 1252: the 27
// printable characters of 0x80-0x9F by their Unicode points, U+0000-U+00FF as the same
// byte, anything else as "?".
std::string Utf16ToWin1252(std::u16string_view Text);

}  // namespace vantiro
