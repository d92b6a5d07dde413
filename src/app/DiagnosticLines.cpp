/*
 * Formats each diagnostic as one text line, hands it to a callback or standard error, then
 * forwards a copy to the next sink.
 */
#include "app/DiagnosticLines.h"

#include <cstdio>

namespace vantiro {

std::string TDiagnosticLines::Position(const dbc::TDiagnostic& d) {
    if (d.FileName.empty()) return "";
    return d.FileName + ":" + std::to_string(d.Line) + ":" + std::to_string(d.Column) + ": ";
}

std::string TDiagnosticLines::Line(const dbc::TDiagnostic& d) {
    return Position(d) + (d.Level == dbc::mlWarning ? "warning: " : "") + d.Text;
}

void TDiagnosticLines::Message(const dbc::TDiagnostic& d) {
    const std::string line = Line(d);
    const bool positioned = !d.FileName.empty();
    if (d.Level == dbc::mlError) {
        ++Errors;
        if (FirstError.empty()) FirstError = line;
    }
    if (OnLine)
        OnLine(line, positioned);
    else
        std::fprintf(stderr, "%s%s\n", positioned ? "" : "vantiro-update: ", line.c_str());
    if (Next) {
        // The parameter is const, so the flag is cleared on a copy and the caller's diagnostic
        // stays as it was.
        dbc::TDiagnostic handled = d;
        handled.Unhandled = false;  // reported here
        Next->Message(handled);
    }
}

bool TDiagnosticLines::Progress(dbc::TObject* sender, int value, int maxValue) {
    // Without a next sink nobody can object, so the answer is true.
    return !Next || Next->Progress(sender, value, maxValue);
}

}  // namespace vantiro
