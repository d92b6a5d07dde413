// The creation script written through a sink: to a list of lines, or to a
// file in chunks.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/model/dbcScriptWriter.h"
#include "model_test_util.h"
#include "temp_folder.h"

using namespace dbc;
using namespace modeltest;

namespace {

// A table and a procedure whose body mixes CR, LF and CR LF line breaks,
// blank lines and trailing blanks.
void BuildSample(TObjs& o) {
    SetupIB(o);
    o.ScriptOptions.SQLDialect = false;
    TTblData* t = AddTable(o, "T", {{"ID", dtInteger}});
    AddColumn(t->Fields, &o, "NAME", dtVarChar, 10);
    AddProcedure(o, "P", "BEGIN\r  EXIT;\n\r\n\rEND \r\n\t");
}

const TStringList kSampleLines = {
    "CREATE TABLE T(ID INTEGER,",
    "NAME VARCHAR(10));",
    "",
    "SET TERM ^ ;",
    "CREATE PROCEDURE P AS",
    " BEGIN EXIT; END",
    "^",
    "SET TERM ; ^",
    "",
    "SET TERM ^ ;",
    "ALTER PROCEDURE P AS",
    "BEGIN",
    "  EXIT;",
    "",
    "",
    "END",
    "^",
    "SET TERM ; ^",
    "",
};

TEST(ScriptSink, LinesSplitAtEveryKindOfLineBreak) {
    TDBStructure s;
    BuildSample(*s.Objs);
    TStringList lines;
    TScriptLineSink sink(lines);
    BuildCreationScript(*s.Objs, sink);
    EXPECT_EQ(lines, kSampleLines);
}

TEST(ScriptSink, FileGetsEveryLineWithCrLfWhateverTheChunkSize) {
    std::string expected;
    for (const auto& l : kSampleLines) expected += l + "\r\n";
    test_support::TTempFolder folder("vantiro_script_sink");
    // A chunk of one byte writes at every line; one larger than the script
    // writes only at the end.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{30}, expected.size(), size_t{1} << 16}) {
        SCOPED_TRACE(chunk);
        TDBStructure s;
        BuildSample(*s.Objs);
        const std::string path = folder.File("out.sql");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        TScriptFileSink sink(f, chunk);
        BuildCreationScript(*s.Objs, sink);
        EXPECT_TRUE(sink.Finish());
        EXPECT_EQ(sink.LineCount(), kSampleLines.size());
        std::fclose(f);
        EXPECT_EQ(test_support::ReadBytes(path), expected);
    }
}

TEST(ScriptSink, FinishReportsAFailedWrite) {
    test_support::TTempFolder folder("vantiro_script_sink");
    const std::string existing = folder.Write("in.sql", "x");
    struct Case {
        const char* what;
        std::string path;
        const char* mode;
        size_t chunk;
        bool unbuffered;  // the first chunk written fails at once
    };
    const Case cases[] = {
        {"device full, failing at the flush", "/dev/full", "wb", size_t{1} << 16, false},
        {"device full, failing while building", "/dev/full", "wb", 1, true},
        {"stream open for reading", existing, "rb", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* f = std::fopen(c.path.c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        if (c.unbuffered) std::setvbuf(f, nullptr, _IONBF, 0);
        TDBStructure s;
        BuildSample(*s.Objs);
        TScriptFileSink sink(f, c.chunk);
        BuildCreationScript(*s.Objs, sink);
        EXPECT_FALSE(sink.Finish());
        std::fclose(f);
    }
}

}  // namespace
