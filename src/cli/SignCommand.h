// vantiro-update sign: the publisher's detached signatures of update files.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vantiro::cli {

struct SignArgs {
    std::string key;                 // PEM file of the Ed25519 private key
    std::string version;             // --file-version: the version of a file without one of its own
    std::vector<std::string> files;  // each gets FILE.sig2 and FILE.sig beside it
};

CLI::App* AddSignCommand(CLI::App& app, SignArgs& args);
// 0 every file signed; 1 some file could not be signed (unreadable, no
// version, or a --file-version its own version contradicts); 2 bad usage or no key.
int RunSign(const SignArgs& args);

}  // namespace vantiro::cli
