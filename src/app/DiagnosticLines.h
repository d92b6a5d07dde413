// The diagnostics sink of the command line and of the comparison runs: every
// message becomes one line, "file:line:column: " before it where it has a
// position and "warning: " before a warning's text; errors are counted and
// the first kept. Progress, and the messages as handled, go on to Next.
#pragma once

#include <functional>
#include <string>

#include "engine/model/dbcDiagnostics.h"

namespace vantiro {

class TDiagnosticLines : public dbc::TDiagnosticSink {
public:
    // Unset: standard error, "vantiro-update: " before a line without a position.
    std::function<void(const std::string& line, bool positioned)> OnLine;
    dbc::TDiagnosticSink* Next = nullptr;  // not owned
    int Errors = 0;
    std::string FirstError;

    void Message(const dbc::TDiagnostic& diagnostic) override;
    bool Progress(dbc::TObject* sender, int value, int maxValue) override;

    static std::string Position(const dbc::TDiagnostic& diagnostic);
    static std::string Line(const dbc::TDiagnostic& diagnostic);
};

}  // namespace vantiro
