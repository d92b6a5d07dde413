/*
 * Holds the cancellation texts and the default Progress, which returns true, so a sink that
 * overrides only Message never stops the work.
 */
#include "engine/model/dbcDiagnostics.h"

namespace dbc {

bool TDiagnosticSink::Progress(TObject*, int, int) { return true; }

const char* const ReadingCancelledText = "Reading cancelled.";
const char* const ParsingCancelledText = "Parsing cancelled.";
const char* const ComparisonCancelledText = "Comparison cancelled.";
const char* const ExecutionCancelledText = "Execution cancelled.";

}  // namespace dbc
