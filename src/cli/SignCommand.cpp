/*
 * Signs a list of files with one private key and writes two signature files beside each. RunSign
 * first loads the key and checks the optional version, and a failure there ends the command before
 * any file is handled. It then takes the files one at a time: it settles the version, makes both
 * signatures in memory and writes them out. A file that fails is reported and counted, and the
 * loop goes on with the next one.
 */
#include "cli/SignCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Signature.h"
#include "app/uFuncoes.h"

namespace vantiro::cli {

namespace fs = std::filesystem;

namespace {

// The stream is closed before its state is tested, so that an error met while flushing the last
// buffered bytes counts as well. A file that could not be opened also gives false.
bool WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Two versions agree when neither is newer than the other, so the comparison follows
// IsNewerVersion's ordering and not the spelling of the strings.
bool SameVersion(const std::string& A, const std::string& B) {
    return IsNewerVersion(A, B) == "N" && IsNewerVersion(B, A) == "N";
}

}  // namespace

CLI::App* AddSignCommand(CLI::App& app, SignArgs& args) {
    auto* sub = app.add_subcommand("sign",
                                   "Sign update files for publishing: writes FILE.sig2 (name, version and hash "
                                   "signed) and FILE.sig (name and hash, for older programs) beside each FILE, "
                                   "signed for the name FILE has on the download server");
    sub->add_option("--key", args.key, "PEM file of the publisher's Ed25519 private key")
        ->option_text("PRIVATE_KEY")
        ->required();
    sub->add_option("--file-version", args.version,
                    "The version a file without a version of its own (a help file) is signed as: the "
                    "catalogue's tx_versao; a file with its own version must agree with it")
        ->option_text("VERSION");
    sub->add_option("files", args.files, "The files to sign")->required()->expected(1, -1);
    return sub;
}

int RunSign(const SignArgs& args) {
    TFileSigner signer;
    std::string error;
    if (!signer.LoadPrivateKey(args.key, error)) {
        std::fprintf(stderr, "vantiro-update: %s\n", error.c_str());
        return 2;
    }
    if (!args.version.empty() && !IsSignableVersion(args.version)) {
        std::fprintf(stderr, "vantiro-update: --file-version %s is not 1 to 20 letters, digits and dots\n",
                     args.version.c_str());
        return 2;
    }
    // With three files of which the second fails, this ends at 1 and the exit code is 1, yet the
    // first and third have their signatures.
    int failed = 0;
    for (const std::string& file : args.files) {
        // Signed for the name the catalogue gives it: its file name.
        const std::string name = fs::path(file).filename().string();
        // Signed as the version it carries itself: an executable's version
        // resource, the version line of a package's database.sql.
        const std::string own = EmbeddedVersion(file, name);
        std::string version = own;
        if (own.empty() && args.version.empty()) {
            std::fprintf(stderr,
                         "vantiro-update: %s: no version of its own (version resource, or the version line of "
                         "database.sql): give the catalogue's with --file-version\n",
                         file.c_str());
            ++failed;
            continue;
        }
        // The file's own version wins. --file-version fills in when there is none and otherwise
        // serves as a cross-check, where a disagreement rejects the file instead of overriding it.
        if (own.empty()) {
            version = args.version;
        } else if (!args.version.empty() && !SameVersion(own, args.version)) {
            std::fprintf(stderr, "vantiro-update: %s: its own version is %s, not %s\n", file.c_str(), own.c_str(),
                         args.version.c_str());
            ++failed;
            continue;
        }
        TVersionedSignature versioned;
        std::string legacy;
        // Both signatures are made before either is written, so a signing error leaves the
        // signature files on disk as they were.
        if (!signer.SignVersioned(file, name, version, versioned, error) || !signer.Sign(file, name, legacy, error)) {
            std::fprintf(stderr, "vantiro-update: %s: %s\n", file.c_str(), error.c_str());
            ++failed;
            continue;
        }
        const std::string sig2Path = file + VersionedSignatureSuffix;
        const std::string sigPath = file + ".sig";
        // The chain stops at the first write that fails and keeps that path for the message. If
        // the .sig2 file fails, the .sig file is not attempted; if the .sig file fails, the new
        // .sig2 file stays in place.
        const char* unwritten = !WriteBytes(sig2Path, FormatSignatureFile(versioned)) ? sig2Path.c_str()
                                : !WriteBytes(sigPath, legacy)                        ? sigPath.c_str()
                                                                                      : nullptr;
        if (unwritten) {
            std::fprintf(stderr, "vantiro-update: cannot write %s\n", unwritten);
            ++failed;
            continue;
        }
        // Standard output lists just the files whose two signatures were both written; failures go
        // to standard error.
        std::printf("%s %s\n%s\n", sig2Path.c_str(), version.c_str(), sigPath.c_str());
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace vantiro::cli
