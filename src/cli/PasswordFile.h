// Passwords for the command line without showing them in the process list: a
// file named by --password-file, readable by its owner alone.
#pragma once

#include <string>

namespace vantiro::cli {

// The first line of File (without its line break). False, with a reason, when the
// file cannot be read or other users may read it.
bool ReadPasswordFile(const std::string& File, std::string& Password, std::string& Error);

}  // namespace vantiro::cli
