// The creation script of a structure, written line by line to a sink: a
// list of lines, or a file written in chunks as the script is built.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/model/dbcTypes.h"

namespace dbc {

class TObjs;

// Receives the creation script one line at a time.
class TScriptSink {
public:
    virtual ~TScriptSink() = default;
    // One line, text followed by tail, without its line break.
    virtual void Line(std::string_view text, std::string_view tail = {}) = 0;
};

// Appends every line to a list.
class TScriptLineSink final : public TScriptSink {
public:
    explicit TScriptLineSink(TStringList& lines) : lines_(lines) {}
    void Line(std::string_view text, std::string_view tail = {}) override;

private:
    TStringList& lines_;
};

// Writes every line with CR LF to a file, a chunk at a time; the file stays
// open and owned by the caller.
class TScriptFileSink final : public TScriptSink {
public:
    explicit TScriptFileSink(std::FILE* file, size_t chunkSize = 64 * 1024);
    TScriptFileSink(const TScriptFileSink&) = delete;
    TScriptFileSink& operator=(const TScriptFileSink&) = delete;
    void Line(std::string_view text, std::string_view tail = {}) override;
    // Writes what is buffered and flushes the file; false once any write failed.
    bool Finish();
    size_t LineCount() const { return lines_; }

private:
    void WriteBuffer();
    std::FILE* file_;
    size_t chunkSize_;
    std::string buffer_;
    size_t lines_ = 0;
    bool failed_ = false;
};

// The creation script of objs (what TObjs::BuildScript collects in Script),
// line by line into sink.
void BuildCreationScript(TObjs& objs, TScriptSink& sink);

}  // namespace dbc
