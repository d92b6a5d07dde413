// The report of a database upgrade run for the support technician: a short
// HTML page in Portuguese, whole in itself (no script, no style sheet, no
// image from elsewhere), written beside resultado.txt and log.txt.
#pragma once

#include <string>

#include "app/UpgradeSequence.h"

namespace vantiro {

// The page, UTF-8.
std::string UpgradeReportHtml(const TUpgradeSequenceInput& Input, const TUpgradeSequenceResult& Result);

}  // namespace vantiro
