// The one way engine components report to their caller: a sink, owned by the
// caller and handed to each component (parser, extractors, comparer, executor,
// connection). A component always fills its own message list and fires its
// own events first; the sink then receives every message with its position,
// and every progress step, where it may ask the work to stop.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/dbcMsgMngr.h"
#include "engine/model/dbcTypes.h"

namespace dbc {

struct TDiagnostic {
    std::string Text;
    uint8_t Level = mlError;    // mlWarning or mlError
    TObject* Sender = nullptr;  // the reporting component
    TDbObj* Object = nullptr;   // the object it concerns, when known
    std::string FileName;       // the script, when the message has a position in one
    int32_t Line = 0;           // 1-based; 0: no position
    int32_t Column = 0;         // 0-based
    // No event of the component took the message: a window shows such texts
    // in a message box, a command line prints them as it prints the others.
    bool Unhandled = false;
};

class TDiagnosticSink {
public:
    virtual ~TDiagnosticSink() = default;
    virtual void Message(const TDiagnostic& diagnostic) = 0;
    // Called between units of long work; false asks the work to stop. The
    // component then reports the stop as an error and returns failure.
    virtual bool Progress(TObject* sender, int value, int maxValue);
};

// Helpers for the components: the sink may be absent.
inline void Report(TDiagnosticSink* sink, const TDiagnostic& diagnostic) {
    if (sink) sink->Message(diagnostic);
}
inline bool KeepGoing(TDiagnosticSink* sink, TObject* sender, int value, int maxValue) {
    return !sink || sink->Progress(sender, value, maxValue);
}

// The error texts of work stopped from the progress callback.
extern const char* const ReadingCancelledText;
extern const char* const ParsingCancelledText;
extern const char* const ComparisonCancelledText;
extern const char* const ExecutionCancelledText;

}  // namespace dbc
