/*
 * Reads and writes an INI file in two separate ways. Reads are answered from a SimpleIni copy
 * parsed from the whole file, while a write never uses SimpleIni to produce output: it reads the
 * file afresh, edits the one affected line as text, replaces the file through a temporary one and
 * then parses the new text. Comments, blank lines, spacing and line breaks outside that edit thus
 * survive. Both ways must agree on which names are equal, so the SimpleIni comparator and the line
 * editor share FoldWin1252.
 */
#include "app/IniFile.h"

#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantiro {

namespace {

// Lower case of a Windows-1252 byte: A-Z, the accented capitals 0xC0-0xDE (not the
// multiplication sign 0xD7), and the capitals S, OE, Z with caron or ligature and Y
// with diaeresis at 0x8A, 0x8C, 0x8E, 0x9F.
unsigned char FoldWin1252(unsigned char C) {
    // The offset is 32 here and in the accented range (0xC7 becomes 0xE7), but 16 for three of the
    // capitals below, and 0x9F goes to 0xFF, hence the switch.
    if (C >= 'A' && C <= 'Z') return static_cast<unsigned char>(C + 32);
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return static_cast<unsigned char>(C + 32);
    switch (C) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return C;
    }
}

// The ordering SimpleIni uses for section and key names. Names equal after folding compare false
// both ways, which makes them the same entry; a prefix sorts first, so "Ab" comes before "abc".
struct TWin1252NoCase {
    bool operator()(const char* Left, const char* Right) const {
        for (; *Left && *Right; ++Left, ++Right) {
            int a = FoldWin1252(static_cast<unsigned char>(*Left));
            int b = FoldWin1252(static_cast<unsigned char>(*Right));
            if (a != b) return a < b;
        }
        return *Right != 0;
    }
};

using TSimpleIni = CSimpleIniTempl<char, TWin1252NoCase, SI_ConvertA<char>>;

// Missing and Failed are kept apart because WriteString may create a missing file but must not
// overwrite an unreadable one.
enum class TReadResult { Missing, Read, Failed };

// The file's bytes. A file that is not there reads as Missing; one that is there but
// cannot be read (no permission, a folder, an I/O error) as Failed, with the system's
// message in Error.
TReadResult ReadFileBytes(const std::string& FileName, std::string& Text, std::string& Error) {
    Text.clear();
    std::FILE* f = std::fopen(FileName.c_str(), "rb");
    if (!f) {
        // ENOTDIR means that a part of the path is not a folder, so the file cannot be there
        // either.
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return TReadResult::Missing;
        Error = std::strerror(err);
        return TReadResult::Failed;
    }
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) Text.append(buf, n);
    // Saved before fclose, which may change errno.
    int err = errno;
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) {
        // The bytes read before the error are dropped, so a caller never sees part of a file.
        Text.clear();
        Error = std::strerror(err);
        return TReadResult::Failed;
    }
    return TReadResult::Read;
}

// Writes Bytes to a new file beside FileName and puts it in FileName's place only once
// it is complete and on disk, so that a failure or a crash half-way leaves the old file
// as it was. The old file's permission bits are kept. False, with the system's message,
// on any failure (the temporary file is removed again).
bool ReplaceFileBytes(const std::string& FileName, const std::string& Bytes, std::string& Error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = FileName;
    // The rename below would replace a symbolic link itself; resolving it first keeps the link and
    // replaces the file it points to.
    if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);
    static std::mt19937_64 rng{std::random_device{}()};
    std::string temp;
    std::FILE* f = nullptr;
    for (int i = 0; i < 50 && !f; ++i) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", static_cast<unsigned long long>(rng() & 0xffffffffULL));
        temp = target.string() + suffix;
        // The "x" mode refuses an existing file, so another writer's temporary file is never
        // overwritten. Only a name already taken leads to another try, 50 at most; any other error
        // ends the loop with its errno intact.
        f = std::fopen(temp.c_str(), "wbx");
        if (!f && errno != EEXIST) break;
    }
    if (!f) {
        Error = std::strerror(errno);
        return false;
    }
    // Takes the error code by value, since closing and removing may change errno. A null f marks a
    // file already closed.
    auto fail = [&](int Err) {
        Error = std::strerror(Err);
        if (f) std::fclose(f);
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    };
#ifndef _WIN32
    struct stat st;
    // When the target does not exist yet, stat fails and the new file keeps its default
    // permissions.
    if (::stat(target.c_str(), &st) == 0 && ::fchmod(::fileno(f), st.st_mode & 07777) != 0) return fail(errno);
#endif
    if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), f) != Bytes.size()) return fail(errno);
    // The order matters: fflush hands the stdio buffer to the system, and only then can the sync
    // below put those bytes on disk.
    if (std::fflush(f) != 0) return fail(errno);
#ifdef _WIN32
    if (::_commit(::_fileno(f)) != 0) return fail(errno);
#else
    if (::fsync(::fileno(f)) != 0) return fail(errno);
#endif
    int closed = std::fclose(f);
    // Cleared before the result is checked, so that fail does not close the file a second time.
    f = nullptr;
    if (closed != 0) return fail(errno);
    // The temporary file lies in the target's own folder, so this is a rename within one file
    // system and not a copy.
    fs::rename(temp, target, ec);
    if (ec) {
        Error = ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The result points into S's characters and is valid only as long as they are.
std::string_view Trim(std::string_view S) {
    while (!S.empty() && (IsBlank(S.front()) || S.front() == '\r' || S.front() == '\n')) S.remove_prefix(1);
    while (!S.empty() && (IsBlank(S.back()) || S.back() == '\r' || S.back() == '\n')) S.remove_suffix(1);
    return S;
}

// Joining Content and Break of every line gives the original text back byte for byte.
struct TLine {
    std::string Content;
    std::string Break;  // "\r\n", "\n", "\r" or "" for a last line without one
};

std::vector<TLine> SplitLinesKeepingBreaks(const std::string& Text) {
    std::vector<TLine> lines;
    size_t i = 0;
    while (i < Text.size()) {
        size_t e = Text.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            lines.push_back({Text.substr(i), ""});
            break;
        }
        // "\r\n" counts as one break: "a\r\nb\n" gives "a" with "\r\n" and "b" with "\n", and no
        // empty line after the last break.
        size_t len = (Text[e] == '\r' && e + 1 < Text.size() && Text[e + 1] == '\n') ? 2 : 1;
        lines.push_back({Text.substr(i, e - i), Text.substr(e, len)});
        i = e + len;
    }
    return lines;
}

// How SimpleIni reads one line: a comment, a section header, a key line, or nothing.
enum class TLineKind { Other, Comment, Section, Key };

// Name is set only for Section and Key, ValueStart only for Key. For "  Port = 80" the name is
// "Port" and ValueStart is 9, the index of the "8".
TLineKind ClassifyLine(std::string_view Content, std::string& Name, size_t& ValueStart) {
    size_t b = 0;
    while (b < Content.size() && IsBlank(Content[b])) ++b;
    if (b == Content.size()) return TLineKind::Other;
    if (Content[b] == ';' || Content[b] == '#') return TLineKind::Comment;
    if (Content[b] == '[') {
        size_t close = Content.find(']', b + 1);
        if (close == std::string_view::npos) return TLineKind::Other;
        Name = std::string(Trim(Content.substr(b + 1, close - b - 1)));
        return TLineKind::Section;
    }
    // The first "=" ends the key, so a value may itself contain "=".
    size_t eq = Content.find('=', b);
    if (eq == std::string_view::npos) return TLineKind::Other;
    std::string_view key = Trim(Content.substr(b, eq - b));
    if (key.empty()) return TLineKind::Other;
    Name = std::string(key);
    // Blanks after "=" count as part of the prefix, so replacing the value keeps them. For an
    // empty value ValueStart ends up as the length of the line.
    ValueStart = eq + 1;
    while (ValueStart < Content.size() && IsBlank(Content[ValueStart])) ++ValueStart;
    return TLineKind::Key;
}

void CheckName(const std::string& Text, const char* Forbidden, const char* What) {
    if (Text.find_first_of(Forbidden) != std::string::npos)
        throw std::invalid_argument(std::string("INI ") + What + " contains a forbidden character");
}

}  // namespace

bool SameIniName(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (FoldWin1252(static_cast<unsigned char>(A[i])) != FoldWin1252(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

// Finds the file whatever the letter case of its name on disk, as a case-sensitive file system
// needs. The exact spelling wins; without any match the exact path is returned, which a later
// write can create. An unreadable folder simply yields no entries.
std::string IniFileInFolder(const std::string& Dir, const std::string& Name) {
    std::string dir = Dir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string exact = dir + Name;
    std::error_code ec;
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        std::string name = entry.path().filename().string();
        if (SameIniName(name, Name) && entry.is_regular_file(ec)) return dir + name;
    }
    return exact;
}

struct TIniFile::TImpl {
    // With multi-key on, a repeated key keeps each of its values instead of the last one replacing
    // the others.
    TSimpleIni Ini{false, true, false};  // bytes as they are, multi-key, no multi-line
};

TIniFile::TIniFile(std::string FileName) : fileName_(std::move(FileName)), impl_(new TImpl) { Reload(); }

TIniFile::~TIniFile() = default;

void TIniFile::Parse(const std::string& Text) {
    // LoadData adds to what is already loaded, so the old entries must go first.
    impl_->Ini.Reset();
    impl_->Ini.LoadData(Text.data(), Text.size());
}

void TIniFile::Reload() {
    std::string text;
    readError_.clear();
    switch (ReadFileBytes(fileName_, text, readError_)) {
        case TReadResult::Missing: exists_ = false; break;
        case TReadResult::Read: exists_ = true; break;
        // The file counts as existing, with the reason in readError_. Its text is empty, so reads
        // return their defaults.
        case TReadResult::Failed: exists_ = true; break;
    }
    Parse(text);
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
    // Null means that the key is absent; a key with an empty value returns the empty string, not
    // Default.
    const char* v = impl_->Ini.GetValue(Section.c_str(), Ident.c_str(), nullptr);
    return v ? std::string(v) : Default;
}

bool TIniFile::SectionExists(const std::string& Section) const {
    return impl_->Ini.GetSection(Section.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
    return impl_->Ini.GetValue(Section.c_str(), Ident.c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    TSimpleIni::TNamesDepend names;
    impl_->Ini.GetAllSections(names);
    // SimpleIni returns names in its own sorted order; LoadOrder restores the order of the file.
    names.sort(TSimpleIni::Entry::LoadOrder());
    std::vector<std::string> out;
    // The nameless section, which holds the keys before the first header, is left out.
    for (const auto& n : names)
        if (*n.pItem) out.emplace_back(n.pItem);
    return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
    TSimpleIni::TNamesDepend names;
    impl_->Ini.GetAllKeys(Section.c_str(), names);
    names.sort(TSimpleIni::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& n : names) out.emplace_back(n.pItem);
    return out;
}

// Returns Text with one value changed or added, without touching the file. Writing y=2 to section
// A of "[A]\r\nx=1\r\n[B]\r\n" sets insertAfter to 1, the line of x, and gives
// "[A]\r\nx=1\r\ny=2\r\n[B]\r\n".
std::string TIniFile::WriteValueInText(const std::string& Text, const std::string& Section, const std::string& Ident,
                                       const std::string& Value) {
    // A line break would let a name or value start a line of its own, and "]" or "=" would end the
    // name early when the file is read back.
    CheckName(Section, "\r\n]", "section");
    CheckName(Ident, "\r\n=", "key");
    CheckName(Value, "\r\n", "value");
    // ClassifyLine trims key names, so a key with surrounding blanks would never be found again
    // and each write would add another line.
    if (Trim(Ident).empty() || Trim(Ident).size() != Ident.size())
        throw std::invalid_argument("INI key is empty or has surrounding blanks");

    // A UTF-8 signature stays in front of the first line.
    size_t bom = Text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::vector<TLine> lines = SplitLinesKeepingBreaks(Text.substr(bom));
    // New lines take the first break found in the text; "\r\n" serves only a text without one.
    std::string lineBreak = "\r\n";
    for (const TLine& l : lines)
        if (!l.Break.empty()) {
            lineBreak = l.Break;
            break;
        }

    // Keys before the first header belong to the section without a name.
    bool inSection = Section.empty();
    bool sectionSeen = Section.empty();
    bool inFirstBlock = Section.empty();
    // Stays -1 for the nameless section when no key precedes the first header; the entry then
    // becomes the first line.
    long insertAfter = -1;  // last key line (or the header) of the section's first block
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        size_t valueStart = 0;
        switch (ClassifyLine(lines[i].Content, name, valueStart)) {
            case TLineKind::Section:
                inSection = SameIniName(name, Section);
                // A section may appear in several blocks. An existing key is found in any of them,
                // but a new key goes into the first.
                inFirstBlock = inSection && !sectionSeen;
                if (inFirstBlock) insertAfter = static_cast<long>(i);
                sectionSeen = sectionSeen || inSection;
                break;
            case TLineKind::Key:
                if (!inSection) break;
                if (SameIniName(name, Ident)) {
                    // Only the text after ValueStart changes, so "Port = 80" becomes "Port = 81"
                    // with its spelling and spacing kept. A later duplicate of the key stays as it
                    // is.
                    lines[i].Content = lines[i].Content.substr(0, valueStart) + Value;
                    std::string out = Text.substr(0, bom);
                    for (const TLine& l : lines) out += l.Content + l.Break;
                    return out;
                }
                if (inFirstBlock) insertAfter = static_cast<long>(i);
                break;
            default: break;
        }
    }

    TLine entry{Ident + "=" + Value, lineBreak};
    if (sectionSeen) {
        // A last line without a break needs one now, or "x=1" and the new entry would run together
        // as "x=1y=2".
        if (insertAfter >= 0 && lines[static_cast<size_t>(insertAfter)].Break.empty())
            lines[static_cast<size_t>(insertAfter)].Break = lineBreak;
        lines.insert(lines.begin() + (insertAfter + 1), entry);
    } else {
        if (!lines.empty() && lines.back().Break.empty()) lines.back().Break = lineBreak;
        lines.push_back({"[" + Section + "]", lineBreak});
        lines.push_back(entry);
    }
    std::string out = Text.substr(0, bom);
    for (const TLine& l : lines) out += l.Content + l.Break;
    return out;
}

// Works on the file's present contents, not on the parsed copy, so changes made by others since
// the last load are kept.
void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    std::string text;
    std::string error;
    // A file that is there but cannot be read is never replaced by one holding only
    // the new value.
    if (ReadFileBytes(fileName_, text, error) == TReadResult::Failed)
        throw EIniFileException("Unable to write to " + fileName_ + ": " + error);
    // Throws for a forbidden name or value before anything is written. For a missing file the text
    // is empty, and the result is just the header, if the section has a name, and the key.
    std::string updated = WriteValueInText(text, Section, Ident, Value);
    if (!ReplaceFileBytes(fileName_, updated, error))
        throw EIniFileException("Unable to write to " + fileName_ + ": " + error);
    // Reached only after the file was replaced; a failed write leaves the parsed values and the
    // state as they were.
    exists_ = true;
    readError_.clear();
    Parse(updated);
}

}  // namespace vantiro
