// Passwords for the command line without showing them in the process list: a
// file named by --password-file, readable by its owner alone.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace vantiro::cli {

// The first line of File (without its line break). False, with a reason, when the
// file cannot be read or other users may read it.
bool ReadPasswordFile(const std::string& File, std::string& Password, std::string& Error);

// The database login of a command: --user, and --password or --password-file.
struct TLoginArgs {
    std::string user;
    std::string password;
    std::string passwordFile;
};

void AddLoginOptions(CLI::App* Command, TLoginArgs& Login);
// Reads the password file into Login.password, or warns on standard error that
// a --password shows in the process list. False (after a message) when the file
// cannot be used.
bool ResolvePassword(TLoginArgs& Login);

}  // namespace vantiro::cli
