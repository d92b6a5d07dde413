// Windows INI files, read through SimpleIni and written the way Windows writes them.
//
// - Text is bytes (Windows-1252 in practice); nothing is converted.
// - Section and key names are matched without regard to case, Windows-1252 letters
//   included ("ATUALIZAÇÃO" matches "Atualização").
// - Reading: the first section of a name and the first key of a name in it count;
//   values are trimmed; lines starting with ";" or "#" are comments.
// - Writing one value edits the file's bytes in place of a rewrite: only the value of
//   that key's line changes (its "key=" prefix is kept as written), a missing key is
//   added as "key=value" after the last non-blank line of its section, a missing
//   section is added at the end of the file. Every other byte stays as it was,
//   line breaks included: a new line takes the file's own line break (CR LF when the
//   file has one, or is new).
// - Like Windows' own INI writing, each write reads the file afresh and writes it back
//   at once, so values written by another program meanwhile are kept.
// - A write goes to a temporary file beside the file, which takes the file's place only
//   when it is complete and flushed to disk: a failure or a crash half-way leaves the
//   old file whole. A file that exists but cannot be read is never written.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantiro {

// Writing the file failed; what() reads "Unable to write to " + file name + ": " + the
// system's message.
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Case-insensitive comparison of Windows-1252 names, as INI files match them.
bool SameIniName(const std::string& A, const std::string& B);

// Dir (with or without a trailing separator) joined with Name. Where the file system
// tells case apart and no file of exactly that name exists, an existing file whose name
// differs from Name only in case is taken instead (SISTEMA.INI for sistema.ini).
std::string IniFileInFolder(const std::string& Dir, const std::string& Name);

class TIniFile {
public:
    // Reads FileName when it exists; a missing file reads as empty, and so does one
    // that cannot be read (ReadError() then says why).
    explicit TIniFile(std::string FileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // Whether the file existed when last read.
    bool Exists() const { return exists_; }
    // The system's message when the file exists but could not be read; else empty.
    const std::string& ReadError() const { return readError_; }
    // Reads the file again.
    void Reload();

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    // Section names, in file order, as written.
    std::vector<std::string> ReadSections() const;
    // Key names of Section, in file order, as written.
    std::vector<std::string> ReadSection(const std::string& Section) const;

    // Writes Value under Section and Ident in the file (see above). Raises
    // EIniFileException when the file cannot be read or written; the file is then
    // left as it was.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);

    // The bytes of Text with Value written under Section and Ident, by the rules above.
    static std::string WriteValueInText(const std::string& Text, const std::string& Section, const std::string& Ident,
                                        const std::string& Value);

private:
    void Parse(const std::string& Text);

    struct TImpl;
    std::string fileName_;
    bool exists_ = false;
    std::string readError_;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace vantiro
