/*
 * Finds the version resource in a PE image and decodes it into fixed fields, translations and
 * string tables. ParseImage walks from the DOS header through the PE headers and section table to
 * the resource tree, reading through TByteSource so that a memory span and an open file share one
 * path. It copies the resource into a buffer and hands it to ParseVersionInfoBlock, which decodes
 * nested nodes with ParseNode and Children. From there on offsets count from the block's start,
 * and bounds come from each node's clamped end.
 */
#include "app/PEVersionReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vantiro {

namespace {

constexpr uint32_t FixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t RtVersion = 16;
// The size is taken from the image, so this also caps the buffer ParseImage allocates for it.
constexpr size_t MaxVersionBlock = 1u << 20;    // a version resource is a few KB
constexpr uint32_t MaxDirectoryEntries = 4096;  // per resource directory
constexpr uint16_t MaxSections = 96;            // the PE format's own limit

// Random access to the image's bytes; every read is bounds-checked.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual bool Read(uint64_t Offset, void* Dest, size_t Count) = 0;

    bool U16(uint64_t Offset, uint16_t& Value) {
        uint8_t b[2];
        if (!Read(Offset, b, 2)) return false;
        // Built byte by byte, so the value is read as little-endian on any host and at any
        // alignment. Value is left untouched when the read fails.
        Value = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint64_t Offset, uint32_t& Value) {
        uint8_t b[4];
        if (!Read(Offset, b, 4)) return false;
        Value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
                (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
};

class TSpanSource final : public TByteSource {
public:
    explicit TSpanSource(std::span<const uint8_t> Data) : data_(Data) {}
    bool Read(uint64_t Offset, void* Dest, size_t Count) override {
        // Offset is compared first so that the subtraction cannot wrap. With 10 bytes, offset 8
        // and count 4, only 2 remain and the read is refused; Offset + Count could overflow
        // instead.
        if (Offset > data_.size() || Count > data_.size() - Offset) return false;
        if (Count) std::memcpy(Dest, data_.data() + Offset, Count);
        return true;
    }

private:
    std::span<const uint8_t> data_;
};

class TFileSource final : public TByteSource {
public:
    // Borrows the open file and does not close it. If the size cannot be found, size_ stays 0 and
    // every read of one byte or more fails.
    explicit TFileSource(std::FILE* F) : f_(F) {
        if (std::fseek(f_, 0, SEEK_END) == 0) {
            long n = std::ftell(f_);
            if (n > 0) size_ = static_cast<uint64_t>(n);
        }
    }
    bool Read(uint64_t Offset, void* Dest, size_t Count) override {
        if (Offset > size_ || Count > size_ - Offset) return false;
        if (Count == 0) return true;
        // The cast loses nothing: Offset is at most size_, which itself came from a long.
        if (std::fseek(f_, static_cast<long>(Offset), SEEK_SET) != 0) return false;
        return std::fread(Dest, 1, Count, f_) == Count;
    }

private:
    std::FILE* f_;
    uint64_t size_ = 0;
};

// Rd16 and Rd32 do no bounds check, unlike TByteSource; callers must make sure that the 2 or 4
// bytes at Off lie within B.
uint16_t Rd16(std::span<const uint8_t> B, size_t Off) { return static_cast<uint16_t>(B[Off] | (B[Off + 1] << 8)); }
uint32_t Rd32(std::span<const uint8_t> B, size_t Off) {
    return static_cast<uint32_t>(B[Off]) | (static_cast<uint32_t>(B[Off + 1]) << 8) |
           (static_cast<uint32_t>(B[Off + 2]) << 16) | (static_cast<uint32_t>(B[Off + 3]) << 24);
}
size_t Align4(size_t N) { return (N + 3) & ~static_cast<size_t>(3); }

// One node of the version tree: wLength, wValueLength, wType, szKey, padding, value,
// padding, children. Offsets are relative to the block's start.
struct TNode {
    size_t Begin = 0;
    size_t End = 0;  // Begin + wLength, clamped to the parent's end
    uint16_t ValueLength = 0;
    uint16_t Type = 0;
    std::u16string Key;
    size_t ValueBegin = 0;
    size_t ValueEnd = 0;
    size_t ChildrenBegin = 0;
};

// Decodes the node at Off, which may not reach past Limit; Limit itself must not exceed the size
// of B, since the reads below rely on it. A header under 6 bytes or a key without its terminating
// zero gives no node, while a length that is too large is cut to Limit.
std::optional<TNode> ParseNode(std::span<const uint8_t> B, size_t Off, size_t Limit) {
    if (Off > Limit || Limit - Off < 6) return std::nullopt;
    TNode n;
    n.Begin = Off;
    uint16_t length = Rd16(B, Off);
    if (length < 6) return std::nullopt;
    n.End = (length > Limit - Off) ? Limit : Off + length;
    n.ValueLength = Rd16(B, Off + 2);
    n.Type = Rd16(B, Off + 4);
    size_t p = Off + 6;
    bool terminated = false;
    while (p + 2 <= n.End) {
        char16_t c = static_cast<char16_t>(Rd16(B, p));
        p += 2;
        if (c == 0) {
            terminated = true;
            break;
        }
        n.Key.push_back(c);
    }
    if (!terminated) return std::nullopt;
    // For the root, 6 header bytes plus 16 UTF-16 units of "VS_VERSION_INFO" and its zero end at
    // 38, so the value starts at 40. The min keeps padding from pushing the start past the node's
    // end.
    n.ValueBegin = std::min(Align4(p), n.End);
    // Type 1 marks a text value, whose length is taken here as a count of 2-byte characters; other
    // types count bytes. A length that was in bytes already comes out too large and is cut at the
    // node's end.
    size_t valueBytes = n.Type == 1 ? size_t{n.ValueLength} * 2 : size_t{n.ValueLength};
    n.ValueEnd = std::min(n.ValueBegin + valueBytes, n.End);
    n.ChildrenBegin = std::min(Align4(n.ValueEnd), n.End);
    return n;
}

// Children of Parent, in file order; stops at the first malformed child.
std::vector<TNode> Children(std::span<const uint8_t> B, const TNode& Parent) {
    std::vector<TNode> out;
    size_t off = Parent.ChildrenBegin;
    // The first test guards the subtraction, because aligning the last child's end may carry off
    // beyond Parent.End. An accepted child spans at least 6 bytes, so off advances each round and
    // the loop ends.
    while (off < Parent.End && Parent.End - off >= 6) {
        auto child = ParseNode(B, off, Parent.End);
        if (!child) break;
        size_t next = Align4(child->End);
        out.push_back(std::move(*child));
        if (next <= off) break;
        off = next;
    }
    return out;
}

// A text value: UTF-16 up to its terminating zero. Compilers disagree on whether
// wValueLength counts characters or bytes, so read up to the node's end instead.
std::u16string TextValue(std::span<const uint8_t> B, const TNode& N) {
    std::u16string s;
    if (N.ValueLength == 0) return s;
    for (size_t p = N.ValueBegin; p + 2 <= N.End; p += 2) {
        char16_t c = static_cast<char16_t>(Rd16(B, p));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

bool EqualsAscii(std::u16string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i] != static_cast<unsigned char>(B[i])) return false;
    return true;
}

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool EqualsNoCaseAscii(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
    return true;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Splits a key such as "041604E4" into language 0x0416 and code page 0x04E4 (1252) by shifting in
// four bits per digit. With another length or a non-hex character, KeyValid stays false and both
// numbers stay 0.
void ParseTableKey(TVersionStringTable& T) {
    if (T.Key.size() != 8) return;
    uint32_t v = 0;
    for (char c : T.Key) {
        int d = HexDigit(c);
        if (d < 0) return;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    T.KeyValid = true;
    T.Language = static_cast<uint16_t>(v >> 16);
    T.CodePage = static_cast<uint16_t>(v & 0xFFFF);
}

void ReadStringFileInfo(std::span<const uint8_t> B, const TNode& Sfi, TPEVersionInfo& Info) {
    // A table whose key does not parse is still stored with its strings, though FindStringTable
    // passes over it. Repeated names are kept too, and Find returns the first.
    for (const TNode& table : Children(B, Sfi)) {
        TVersionStringTable t;
        t.Key = Utf16ToWin1252(table.Key);
        ParseTableKey(t);
        for (const TNode& str : Children(B, table))
            t.Strings.push_back({Utf16ToWin1252(str.Key), Utf16ToWin1252(TextValue(B, str))});
        Info.StringTables.push_back(std::move(t));
    }
}

void ReadVarFileInfo(std::span<const uint8_t> B, const TNode& Vfi, TPEVersionInfo& Info) {
    for (const TNode& var : Children(B, Vfi)) {
        if (!EqualsAscii(var.Key, "Translation")) continue;
        // Each entry is 4 bytes, language then code page; a remainder shorter than that is
        // ignored.
        for (size_t p = var.ValueBegin; p + 4 <= var.ValueEnd; p += 4)
            Info.Translations.push_back({Rd16(B, p), Rd16(B, p + 2)});
    }
}

// Section table entry, the parts needed to map an RVA to a file offset.
struct TSection {
    uint32_t VirtualSize = 0;
    uint32_t VirtualAddress = 0;
    uint32_t SizeOfRawData = 0;
    uint32_t PointerToRawData = 0;
};

// File offset of Rva, with the number of bytes of raw data from there to the end of
// its section; false when Rva lies in no section's raw data.
bool RvaToOffset(const std::vector<TSection>& Sections, uint32_t Rva, uint64_t& Offset, uint64_t& Available) {
    for (const TSection& s : Sections) {
        // The larger of the two sizes decides whether the section covers Rva, since raw data may
        // be padded beyond the virtual size or fall short of it.
        uint64_t span = std::max(s.VirtualSize, s.SizeOfRawData);
        if (Rva < s.VirtualAddress || Rva - s.VirtualAddress >= span) continue;
        uint64_t delta = Rva - s.VirtualAddress;
        if (delta >= s.SizeOfRawData) return false;  // in zero-filled memory only
        // For a section at address 0x4000 with 0x600 raw bytes at file offset 0x1200, Rva 0x4058
        // gives Offset 0x1258 and Available 0x5A8.
        Offset = uint64_t{s.PointerToRawData} + delta;
        Available = s.SizeOfRawData - delta;
        return true;
    }
    return false;
}

// The first entry of the resource directory at DirOffset (relative to the resource
// section) whose id is Id, or its first entry when Id is negative. Out: the entry's
// OffsetToData field.
bool FindDirectoryEntry(TByteSource& Src, uint64_t ResBase, uint32_t DirOffset, int64_t Id, uint32_t& Target) {
    uint16_t named = 0, ids = 0;
    // A resource directory has a 16-byte header that ends in the counts of named and numbered
    // entries; the 8-byte entries follow, named ones first.
    if (!Src.U16(ResBase + DirOffset + 12, named) || !Src.U16(ResBase + DirOffset + 14, ids)) return false;
    uint32_t count = std::min<uint32_t>(uint32_t{named} + ids, MaxDirectoryEntries);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t e = ResBase + DirOffset + 16 + uint64_t{i} * 8;
        uint32_t name = 0, data = 0;
        if (!Src.U32(e, name) || !Src.U32(e + 4, data)) return false;
        // The top bit of the name field marks a string name, so such an entry can never match a
        // numeric Id. A negative Id accepts whichever entry comes first, named or not.
        if (Id < 0 || (!(name & 0x80000000u) && name == static_cast<uint32_t>(Id))) {
            Target = data;
            return true;
        }
    }
    return false;
}

std::optional<TPEVersionInfo> ParseImage(TByteSource& Src) {
    uint16_t mz = 0;
    uint32_t peOffset = 0, peSig = 0;
    if (!Src.U16(0, mz) || mz != 0x5A4D) return std::nullopt;                                               // "MZ"
    // Offsets are widened to 64 bits from here on, so a huge peOffset cannot wrap round to a small
    // one; it simply fails the bounds check in Read.
    if (!Src.U32(0x3C, peOffset) || !Src.U32(peOffset, peSig) || peSig != 0x00004550) return std::nullopt;  // "PE\0\0"
    uint64_t coff = uint64_t{peOffset} + 4;
    uint16_t sectionCount = 0, optSize = 0, magic = 0;
    if (!Src.U16(coff + 2, sectionCount) || !Src.U16(coff + 16, optSize)) return std::nullopt;
    uint64_t opt = coff + 20;
    if (!Src.U16(opt, magic)) return std::nullopt;
    uint64_t dirCountAt = 0;
    if (magic == 0x10B)
        dirCountAt = 92;  // PE32
    else if (magic == 0x20B)
        dirCountAt = 108;  // PE32+
    else
        return std::nullopt;
    uint32_t dirCount = 0;
    // Offset of the directory count within the optional header, which differs because PE32+ has
    // wider address fields. With the count and two 8-byte entries before it, the resource entry
    // starts at 112 for PE32 and at 128 for PE32+.
    if (optSize < dirCountAt + 4 || !Src.U32(opt + dirCountAt, dirCount)) return std::nullopt;
    // The resource table is data directory 2; it must lie inside the optional header.
    uint64_t resDir = opt + dirCountAt + 4 + 2 * 8;
    if (dirCount < 3 || resDir + 8 > opt + optSize) return std::nullopt;
    uint32_t resRva = 0, resSize = 0;
    if (!Src.U32(resDir, resRva) || !Src.U32(resDir + 4, resSize)) return std::nullopt;
    if (resRva == 0 || resSize == 0) return std::nullopt;

    if (sectionCount > MaxSections) return std::nullopt;
    std::vector<TSection> sections;
    // The section table starts where the optional header ends by its declared size, not by the
    // size its magic suggests. Each entry takes 40 bytes.
    uint64_t sec = opt + optSize;
    for (uint16_t i = 0; i < sectionCount; ++i, sec += 40) {
        TSection s;
        if (!Src.U32(sec + 8, s.VirtualSize) || !Src.U32(sec + 12, s.VirtualAddress) ||
            !Src.U32(sec + 16, s.SizeOfRawData) || !Src.U32(sec + 20, s.PointerToRawData))
            return std::nullopt;
        sections.push_back(s);
    }

    uint64_t resBase = 0, resAvail = 0;
    if (!RvaToOffset(sections, resRva, resBase, resAvail)) return std::nullopt;

    // Type RT_VERSION, then its first name, then its first language.
    uint32_t level = 0;
    // The top bit of an entry's data field means that it leads to another directory. It must be
    // set on the first two levels and clear on the third, where the offset leads to the data
    // entry. The fixed three steps also mean that a tree pointing back at itself cannot cause a
    // loop.
    if (!FindDirectoryEntry(Src, resBase, 0, RtVersion, level) || !(level & 0x80000000u)) return std::nullopt;
    if (!FindDirectoryEntry(Src, resBase, level & 0x7FFFFFFFu, -1, level) || !(level & 0x80000000u))
        return std::nullopt;
    if (!FindDirectoryEntry(Src, resBase, level & 0x7FFFFFFFu, -1, level) || (level & 0x80000000u)) return std::nullopt;
    // Offsets within the tree count from resBase, but the data entry holds an RVA, which has to go
    // through the section table again.
    uint32_t dataRva = 0, dataSize = 0;
    if (!Src.U32(resBase + level, dataRva) || !Src.U32(resBase + level + 4, dataSize)) return std::nullopt;
    if (dataSize == 0 || dataSize > MaxVersionBlock) return std::nullopt;
    uint64_t dataOff = 0, dataAvail = 0;
    // The whole block must lie in the raw data of one section; a block that is cut short is
    // refused here and not decoded in part.
    if (!RvaToOffset(sections, dataRva, dataOff, dataAvail) || dataAvail < dataSize) return std::nullopt;
    std::vector<uint8_t> block(dataSize);
    if (!Src.Read(dataOff, block.data(), block.size())) return std::nullopt;
    return ParseVersionInfoBlock(block);
}

// Unicode points of Windows-1252 bytes 0x80-0x9F; 0 for the five unassigned bytes.
constexpr char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string Utf16ToWin1252(std::u16string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // U+0081 stays byte 0x81, but U+0080 becomes "?", because byte 0x80 would read back as the
        // euro sign.
        if (c >= 0x80 && c <= 0x9F) {  // C1 controls: kept only where 1252 has no character
            out.push_back(Cp1252High[c - 0x80] == 0 ? static_cast<char>(c) : '?');
            continue;
        }
        // The low half is skipped while c keeps the high half, which matches no table entry and so
        // leaves "?". An unpaired surrogate gives its own "?" and does not swallow the next
        // character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF)
            ++i;  // one "?" for a surrogate pair
        char b = '?';
        // The table index plus 0x80 is the byte: U+0161 is found at index 26 and gives 0x9A. The
        // zero slots cannot match, since a zero character was already handled by the first branch.
        for (int k = 0; k < 32; ++k)
            if (Cp1252High[k] == c) b = static_cast<char>(0x80 + k);
        out.push_back(b);
    }
    return out;
}

// The result points into Strings, so it holds only while the table exists and its list is
// unchanged.
const std::string* TVersionStringTable::Find(std::string_view Name) const {
    for (const TVersionString& s : Strings)
        if (EqualsNoCaseAscii(s.Name, Name)) return &s.Value;
    return nullptr;
}

// KeyValid has to be tested, because a table with a malformed key keeps language 0 and code page 0
// and would otherwise answer a query for 0 and 0.
const TVersionStringTable* TPEVersionInfo::FindStringTable(uint16_t Language, uint16_t CodePage) const {
    for (const TVersionStringTable& t : StringTables)
        if (t.KeyValid && t.Language == Language && t.CodePage == CodePage) return &t;
    return nullptr;
}

// Looks only in the one table for this pair and does not fall back to another language. A string
// that is present but empty comes back as an empty string, not as no result.
std::optional<std::string> TPEVersionInfo::QueryString(uint16_t Language, uint16_t CodePage,
                                                       std::string_view Name) const {
    const TVersionStringTable* t = FindStringTable(Language, CodePage);
    if (!t) return std::nullopt;
    const std::string* v = t->Find(Name);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<TPEVersionInfo> ParseVersionInfoBlock(std::span<const uint8_t> Block) {
    auto root = ParseNode(Block, 0, Block.size());
    if (!root || !EqualsAscii(root->Key, "VS_VERSION_INFO")) return std::nullopt;
    TPEVersionInfo info;
    // The 13 fields of 4 bytes need 52 bytes. If the value is shorter or the signature differs,
    // HasFixedInfo stays false but the string tables and translations are still read.
    if (root->ValueEnd - root->ValueBegin >= 52 && Rd32(Block, root->ValueBegin) == FixedInfoSignature) {
        // The pointers stand in the order the fields have in the file, as entry i is filled from
        // byte 4 * i of the value.
        uint32_t* f[] = {
            &info.FixedInfo.Signature,     &info.FixedInfo.StrucVersion,     &info.FixedInfo.FileVersionMS,
            &info.FixedInfo.FileVersionLS, &info.FixedInfo.ProductVersionMS, &info.FixedInfo.ProductVersionLS,
            &info.FixedInfo.FileFlagsMask, &info.FixedInfo.FileFlags,        &info.FixedInfo.FileOS,
            &info.FixedInfo.FileType,      &info.FixedInfo.FileSubtype,      &info.FixedInfo.FileDateMS,
            &info.FixedInfo.FileDateLS};
        for (size_t i = 0; i < 13; ++i) *f[i] = Rd32(Block, root->ValueBegin + 4 * i);
        info.HasFixedInfo = true;
    }
    for (const TNode& child : Children(Block, *root)) {
        if (EqualsAscii(child.Key, "StringFileInfo"))
            ReadStringFileInfo(Block, child, info);
        else if (EqualsAscii(child.Key, "VarFileInfo"))
            ReadVarFileInfo(Block, child, info);
    }
    return info;
}

// The result owns copies of its strings, so Image needs to stay valid only during the call.
std::optional<TPEVersionInfo> ParsePEVersionInfo(std::span<const uint8_t> Image) {
    TSpanSource src(Image);
    return ParseImage(src);
}

std::optional<TPEVersionInfo> ReadPEVersionInfo(const std::string& FileName) {
    // Binary mode keeps Windows from translating line breaks, which would upset the offsets. The
    // unique_ptr closes the file on every way out, and src only borrows it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(FileName.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    TFileSource src(f.get());
    return ParseImage(src);
}

}  // namespace vantiro
