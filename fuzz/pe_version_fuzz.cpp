// libFuzzer target over the PE version reader: the bytes are a module's image
// (first byte even) or a bare VS_VERSIONINFO block (first byte odd). Whatever
// comes back must be usable: the string tables are looked up and converted.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/PEVersionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> bytes(data + 1, size - 1);
    auto info = (data[0] & 1) ? vantiro::ParseVersionInfoBlock(bytes) : vantiro::ParsePEVersionInfo(bytes);
    if (!info) return 0;
    for (const auto& t : info->Translations) {
        if (const auto* table = info->FindStringTable(t.Language, t.CodePage)) {
            for (const char* name : {"FileVersion", "CompanyName", "Comments"}) (void)table->Find(name);
        }
        (void)info->QueryString(t.Language, t.CodePage, "FileVersion");
    }
    return 0;
}
