// Extraction of the database package. Every member is checked before anything
// is written: a name that leaves the target folder (absolute, "..", a drive
// letter, a backslash path), a link or other special file, or a member larger
// than the space left refuses the whole archive. Each file is written under a
// temporary name and renamed when complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantiro {

struct TUnzipResult {
    int Extracted = 0;     // files written; 0 means failure
    bool Refused = false;  // the archive was refused by the checks above (nothing written)
    std::string Error;     // why nothing, or not everything, was extracted
};

// SpaceLeft is the free space of the folder's file system; it is measured when
// not given.
TUnzipResult ExtractZip(const std::string& Archive, const std::string& Folder,
                        std::optional<std::uintmax_t> SpaceLeft = std::nullopt);

}  // namespace vantiro
