// Test-side builder of minimal Windows PE images carrying a version resource, laid out
// as a resource compiler and linker lay them out: DOS header, PE header, optional
// header (PE32 or PE32+), one ".rsrc" section with the three-level resource directory
// (type RT_VERSION, name 1, one language) and the VS_VERSIONINFO block.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace petest {

using Bytes = std::vector<uint8_t>;

struct StringTable {
    std::u16string Key;  // e.g. u"041604E4"
    std::vector<std::pair<std::u16string, std::u16string>> Strings;
};

struct VersionResource {
    bool WithFixedInfo = true;
    uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
    bool WithVarFileInfo = true;
    std::vector<std::pair<uint16_t, uint16_t>> Translations;  // language, code page
    std::vector<StringTable> Tables;
};

namespace detail {

inline void Put16(Bytes& B, uint16_t V) {
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
}
inline void Put32(Bytes& B, uint32_t V) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
inline void Set16(Bytes& B, size_t Off, uint16_t V) {
    B[Off] = static_cast<uint8_t>(V);
    B[Off + 1] = static_cast<uint8_t>(V >> 8);
}
inline void Set32(Bytes& B, size_t Off, uint32_t V) {
    for (int i = 0; i < 4; ++i) B[Off + i] = static_cast<uint8_t>(V >> (8 * i));
}
inline void Pad4(Bytes& B) {
    while (B.size() % 4) B.push_back(0);
}

// One version node: header, key, padding, value, padding, children (each 4-aligned).
// wLength covers everything but the padding after the last child.
inline Bytes Node(const std::u16string& Key, const Bytes& Value, uint16_t ValueLength, uint16_t Type,
                  const std::vector<Bytes>& Children) {
    Bytes b;
    Put16(b, 0);
    Put16(b, ValueLength);
    Put16(b, Type);
    for (char16_t c : Key) Put16(b, static_cast<uint16_t>(c));
    Put16(b, 0);
    Pad4(b);
    b.insert(b.end(), Value.begin(), Value.end());
    for (const Bytes& c : Children) {
        Pad4(b);
        b.insert(b.end(), c.begin(), c.end());
    }
    Set16(b, 0, static_cast<uint16_t>(b.size()));
    return b;
}

inline Bytes TextNode(const std::u16string& Key, const std::u16string& Text) {
    Bytes v;
    for (char16_t c : Text) Put16(v, static_cast<uint16_t>(c));
    Put16(v, 0);
    return Node(Key, v, static_cast<uint16_t>(Text.size() + 1), 1, {});
}

}  // namespace detail

// The VS_VERSIONINFO block (the RT_VERSION resource's data).
inline Bytes BuildVersionBlock(const VersionResource& S) {
    using namespace detail;
    Bytes fixed;
    if (S.WithFixedInfo) {
        Put32(fixed, 0xFEEF04BD);
        Put32(fixed, 0x00010000);
        Put32(fixed, (uint32_t{S.Major} << 16) | S.Minor);
        Put32(fixed, (uint32_t{S.Release} << 16) | S.Build);
        Put32(fixed, (uint32_t{S.Major} << 16) | S.Minor);
        Put32(fixed, (uint32_t{S.Release} << 16) | S.Build);
        Put32(fixed, 0x3F);
        Put32(fixed, 0);
        Put32(fixed, 0x00040004);  // VOS_NT_WINDOWS32
        Put32(fixed, 1);           // VFT_APP
        Put32(fixed, 0);
        Put32(fixed, 0);
        Put32(fixed, 0);
    }
    std::vector<Bytes> children;
    if (!S.Tables.empty()) {
        std::vector<Bytes> tables;
        for (const StringTable& t : S.Tables) {
            std::vector<Bytes> strings;
            for (const auto& [k, v] : t.Strings) strings.push_back(TextNode(k, v));
            tables.push_back(Node(t.Key, {}, 0, 1, strings));
        }
        children.push_back(Node(u"StringFileInfo", {}, 0, 1, tables));
    }
    if (S.WithVarFileInfo) {
        Bytes tr;
        for (const auto& [lang, cp] : S.Translations) {
            Put16(tr, lang);
            Put16(tr, cp);
        }
        Bytes var = Node(u"Translation", tr, static_cast<uint16_t>(tr.size()), 0, {});
        children.push_back(Node(u"VarFileInfo", {}, 0, 1, {var}));
    }
    return Node(u"VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), 0, children);
}

// A PE image. With VersionBlock null the image has no resource section at all.
inline Bytes BuildPE(const Bytes* VersionBlock, bool Pe32Plus = false, uint16_t ResourceLanguage = 0x0409) {
    using namespace detail;
    constexpr uint32_t FileAlign = 0x200, SectionRva = 0x1000;
    Bytes img(0x40, 0);
    img[0] = 'M';
    img[1] = 'Z';
    Set32(img, 0x3C, 0x40);
    Put32(img, 0x00004550);  // "PE\0\0"
    const uint16_t optSize = Pe32Plus ? 240 : 224;
    Put16(img, Pe32Plus ? 0x8664 : 0x014C);
    Put16(img, VersionBlock ? 1 : 0);  // sections
    Put32(img, 0);
    Put32(img, 0);
    Put32(img, 0);
    Put16(img, optSize);
    Put16(img, 0x0102);
    size_t opt = img.size();
    img.resize(opt + optSize, 0);
    Set16(img, opt, Pe32Plus ? 0x20B : 0x10B);
    Set32(img, opt + 16, 0);                         // entry point
    Set32(img, opt + (Pe32Plus ? 32 : 32), 0x1000);  // section alignment
    Set32(img, opt + 36, FileAlign);
    Set32(img, opt + 60, FileAlign);  // size of headers
    size_t dirCount = opt + (Pe32Plus ? 108 : 92);
    Set32(img, dirCount, 16);

    Bytes rsrc;
    if (VersionBlock) {
        // Root: one id entry (RT_VERSION) -> name level at 0x18 -> language level at
        // 0x30 -> data entry at 0x48 -> block at 0x58.
        auto dir = [&](uint32_t Id, uint32_t Target) {
            for (int i = 0; i < 12; ++i) rsrc.push_back(0);
            Put16(rsrc, 0);
            Put16(rsrc, 1);
            Put32(rsrc, Id);
            Put32(rsrc, Target);
        };
        dir(16, 0x80000000u | 0x18);
        dir(1, 0x80000000u | 0x30);
        dir(ResourceLanguage, 0x48);
        Put32(rsrc, SectionRva + 0x58);
        Put32(rsrc, static_cast<uint32_t>(VersionBlock->size()));
        Put32(rsrc, 0);
        Put32(rsrc, 0);
        while (rsrc.size() < 0x58) rsrc.push_back(0);
        rsrc.insert(rsrc.end(), VersionBlock->begin(), VersionBlock->end());
        Set32(img, dirCount + 4 + 2 * 8, SectionRva);
        Set32(img, dirCount + 4 + 2 * 8 + 4, static_cast<uint32_t>(rsrc.size()));

        uint32_t raw = (static_cast<uint32_t>(rsrc.size()) + FileAlign - 1) / FileAlign * FileAlign;
        size_t sec = img.size();
        img.resize(sec + 40, 0);
        const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
        for (int i = 0; i < 8; ++i) img[sec + i] = static_cast<uint8_t>(name[i]);
        Set32(img, sec + 8, static_cast<uint32_t>(rsrc.size()));
        Set32(img, sec + 12, SectionRva);
        Set32(img, sec + 16, raw);
        Set32(img, sec + 20, FileAlign);
        Set32(img, sec + 36, 0x40000040);
        rsrc.resize(raw, 0);
    }
    img.resize(FileAlign, 0);
    img.insert(img.end(), rsrc.begin(), rsrc.end());
    return img;
}

inline Bytes BuildPE(const VersionResource& S, bool Pe32Plus = false) {
    Bytes block = BuildVersionBlock(S);
    return BuildPE(&block, Pe32Plus);
}

// A module of the product: a PE file whose version resource holds A.B.C.D,
// in Brazilian Portuguese and Windows-1252, as the installed modules have.
inline Bytes Module(uint16_t A, uint16_t B, uint16_t C, uint16_t D) {
    VersionResource res;
    res.Major = A;
    res.Minor = B;
    res.Release = C;
    res.Build = D;
    res.Translations = {{0x0416, 1252}};
    res.Tables = {{u"041604E4", {{u"FileVersion", u"x"}}}};
    return BuildPE(res);
}

inline std::string ModuleText(uint16_t A, uint16_t B, uint16_t C, uint16_t D) {
    Bytes b = Module(A, B, C, D);
    return std::string(b.begin(), b.end());
}

inline void WriteFile(const std::string& Path, const Bytes& B) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
}

}  // namespace petest
