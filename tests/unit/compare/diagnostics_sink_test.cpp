// The diagnostics sink of the engine components: every message reaches it once,
// with its sender and position, whether or not an event took it; the events and
// message lists stay filled; a stop asked for from the progress callback ends
// the work as a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "compare_test_util.h"
#include "engine/database/dbcDBEngine.h"
#include "recording_sink.h"

using namespace dbc;
using test_support::TRecordingSink;

namespace {

// One component made to report one error. Run installs the sink (and, when
// asked, an event handler that records into Events) and returns the sender.
struct ErrorCase {
    const char* name;
    std::string text;
    std::function<TObject*(TRecordingSink& sink, std::vector<std::string>* events)> run;
    // How many entries the component's message list holds afterwards (-1: it keeps none);
    // the sink receives as many (one where there is no list).
    int listed;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

struct Components {
    TCustomExtract extract;
    TCustomSQLExec list;
    TDBComparer comparer;
    TDBCCustomConnection connection;
    scripttest::Reader reader{st_FireBird_3x};
};

Components* Made = nullptr;

TErrorMessageEvent Recorder(std::vector<std::string>* events) {
    if (!events) return nullptr;
    return [events](TObject*, const std::string& t) { events->push_back(t); };
}

const ErrorCase kErrorCases[] = {
    {"Extractor", "bad",
     [](TRecordingSink& s, std::vector<std::string>* e) -> TObject* {
         Made->extract.Diagnostics = &s;
         Made->extract.SetOnErrorMessage(Recorder(e));
         Made->extract.DoErrorMessage("bad");
         return &Made->extract;
     },
     1},
    {"StatementList", "boom",
     [](TRecordingSink& s, std::vector<std::string>* e) -> TObject* {
         Made->list.Diagnostics = &s;
         Made->list.OnErrorMessage = Recorder(e);
         Made->list.DoErrorMessage("boom");
         EXPECT_EQ(Made->list.ErrorCount, 1);
         return &Made->list;
     },
     -1},
    {"Comparer", "TDBComparer(C): property DBStructureTarget not assigned.",
     [](TRecordingSink& s, std::vector<std::string>* e) -> TObject* {
         Made->comparer.Name = "C";
         Made->comparer.Diagnostics = &s;
         Made->comparer.OnErrorMessage = Recorder(e);
         Made->comparer.Compare();
         return &Made->comparer;
     },
     -1},
    {"Connection", "CREATE DATABASE not implemented (TDBCCustomConnection).",
     [](TRecordingSink& s, std::vector<std::string>* e) -> TObject* {
         Made->connection.Diagnostics = &s;
         Made->connection.OnErrorMessage = Recorder(e);
         EXPECT_FALSE(Made->connection.CreateDatabase());
         return &Made->connection;
     },
     -1},
    {"ScriptParser", "Missing: <)> (<Terminator>)",
     [](TRecordingSink& s, std::vector<std::string>* e) -> TObject* {
         Made->reader.extract.Diagnostics = &s;
         Made->reader.extract.SetOnErrorMessage(Recorder(e));
         EXPECT_FALSE(Made->reader.Read("SET SQL DIALECT 3;\nCREATE TABLE A (X INTEGER;\n"));
         return nullptr;  // the extractor's parser
     },
     2},  // the missing ")", then the missing terminator at the end
};

class ErrorsReachTheSink : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorsReachTheSink, OnceWithItsSenderTheEventAndTheListStillFilled) {
    const ErrorCase& c = GetParam();
    for (bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "with an event handler" : "without an event handler");
        Components made;
        Made = &made;
        TRecordingSink sink;
        std::vector<std::string> events;
        TObject* sender = c.run(sink, handled ? &events : nullptr);
        Made = nullptr;
        ASSERT_EQ(sink.Messages.size(), static_cast<size_t>(std::max(c.listed, 1)))
            << ::testing::PrintToString(sink.Texts());
        const TDiagnostic& d = sink.Messages[0];
        EXPECT_EQ(d.Level, mlError);
        // The event gets the parser's first error with its position appended.
        EXPECT_EQ(d.Text, c.text);
        if (sender) {
            EXPECT_EQ(d.Sender, sender);
        }
        EXPECT_NE(d.Sender, nullptr);
        // Only a message no event took is one a window shows in a box: the
        // parser's event (and so its box) is for its first error only.
        EXPECT_EQ(d.Unhandled, !handled);
        for (size_t i = 1; i < sink.Messages.size(); ++i) EXPECT_FALSE(sink.Messages[i].Unhandled);
        if (handled) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].rfind(c.text, 0), 0u) << events[0];
        }
        if (c.listed >= 0) {
            TMsgManager& list = sender ? made.extract.GetMessages() : made.reader.messages();
            EXPECT_EQ(static_cast<int>(list.Count()), c.listed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Components, ErrorsReachTheSink, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticsSink, AScriptErrorCarriesItsFileLineAndColumn) {
    scripttest::Reader r(st_FireBird_3x);
    TRecordingSink sink;
    r.extract.Diagnostics = &sink;
    r.extract.SetOnErrorMessage(nullptr);
    EXPECT_FALSE(r.Read("SET SQL DIALECT 3;\nCREATE TABLE A (X INTEGER);\n  CREATE TABLE B (X INTEGER;\n"));
    std::vector<const TDiagnostic*> errors;
    for (const auto& d : sink.Messages)
        if (d.Level == mlError) errors.push_back(&d);
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(sink.Texts());
    EXPECT_EQ(errors[0]->Text, "Missing: <)> (<Terminator>)");
    EXPECT_EQ(errors[0]->FileName, "0");
    EXPECT_EQ(errors[0]->Line, 3);
    EXPECT_EQ(errors[0]->Column, 28);  // 0-based, just past the ";" that came instead of ")"
    EXPECT_TRUE(errors[0]->Unhandled);
    EXPECT_FALSE(errors[1]->Unhandled);
    // The message list holds the same texts and positions, in the same order.
    const TMsgManager& m = r.messages();
    ASSERT_EQ(m.Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i].Text, errors[i]->Text);
        EXPECT_EQ(m[i].Line, errors[i]->Line);
        EXPECT_EQ(m[i].Column, errors[i]->Column);
    }
    // Table A, read before the error, is there.
    EXPECT_NE(r.objs().FindTable("A"), nullptr);
}

// A script of n tables, one per line.
std::string Tables(int n) {
    std::string s = "SET SQL DIALECT 3;\n";
    for (int i = 1; i <= n; ++i) s += "CREATE TABLE T" + std::to_string(i) + " (X INTEGER);\n";
    return s;
}

TEST(DiagnosticsSink, StoppingAScriptReadEndsItAsAFailureWithTheTablesBeforeTheStop) {
    scripttest::Reader r(st_FireBird_3x);
    TRecordingSink sink;
    sink.StopAt = [](int line, int) { return line == 4; };  // the parser is on line 4
    r.extract.Diagnostics = &sink;
    EXPECT_FALSE(r.Read(Tables(8)));
    EXPECT_TRUE(r.extract.Cancelled());
    EXPECT_EQ(r.FirstError(), ParsingCancelledText);
    // Only the stop is an error: the cut statement is not reported as a syntax error.
    std::vector<std::string> errors;
    for (const auto& d : sink.Messages)
        if (d.Level == mlError) errors.push_back(d.Text);
    EXPECT_EQ(errors, (std::vector<std::string>{ParsingCancelledText}));
    EXPECT_NE(r.objs().FindTable("T1"), nullptr);
    EXPECT_EQ(r.objs().FindTable("T8"), nullptr);
    // A read that nobody stops reads everything and is not cancelled.
    TRecordingSink quiet;
    r.extract.Diagnostics = &quiet;
    EXPECT_TRUE(r.Read(Tables(8)));
    EXPECT_FALSE(r.extract.Cancelled());
    EXPECT_NE(r.objs().FindTable("T8"), nullptr);
    EXPECT_FALSE(quiet.Steps.empty());
}

TEST(DiagnosticsSink, StoppingAComparisonLeavesNoScriptAndReportsTheStop) {
    struct Case {
        int stopAtPhase;  // 0: never
        bool cancelled;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{17, true}, Case{40, true}}) {
        SCOPED_TRACE(c.stopAtPhase);
        cmptest::Comparison cmp(st_FireBird_3x);
        TRecordingSink sink;
        sink.StopAt = [&](int phase, int) { return phase == c.stopAtPhase; };
        cmp.comparer.Diagnostics = &sink;
        ASSERT_TRUE(cmp.Run("CREATE TABLE A (X INTEGER);\n",
                            "CREATE TABLE A (X INTEGER, Y INTEGER);\nCREATE TABLE B (X INTEGER);\n"));
        EXPECT_EQ(cmp.comparer.Cancelled(), c.cancelled);
        EXPECT_EQ(cmp.comparer.Messages.HasErrors(), c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(cmp.List().Count(), 0);
            EXPECT_EQ(cmp.errors, (std::vector<std::string>{ComparisonCancelledText}));
            ASSERT_EQ(sink.Messages.size(), 1u);
            EXPECT_EQ(sink.Messages[0].Text, ComparisonCancelledText);
            EXPECT_EQ(sink.Steps.back().first, c.stopAtPhase);
        } else {
            EXPECT_TRUE(cmp.errors.empty());
            EXPECT_TRUE(cmptest::Joined(cmp.Body()).find("CREATE TABLE B") != std::string::npos)
                << cmptest::Joined(cmp.Body());
            // Every phase but the last reported its step.
            ASSERT_FALSE(sink.Steps.empty());
            EXPECT_EQ(sink.Steps.back().first + 1, sink.Steps.back().second);
        }
    }
}

}  // namespace
