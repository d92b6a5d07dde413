/*
 * Registers the sign subcommand and carries it out: the key is loaded once, then each listed file
 * is signed and its signature written beside it. A key that does not load ends the run with 2
 * before any file is signed, while a file that fails is reported and counted and the loop goes on
 * to the next.
 */
#include "SignCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Signature.h"

namespace vantiro::cli {

namespace fs = std::filesystem;

CLI::App* AddSignCommand(CLI::App& app, SignArgs& args) {
    auto* sub = app.add_subcommand("sign",
                                   "Sign update files for publishing: writes FILE.sig beside each FILE, "
                                   "signed for the name FILE has on the download server");
    sub->add_option("--key", args.key, "PEM file of the publisher's Ed25519 private key")
        ->option_text("PRIVATE_KEY")
        ->required();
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
    int failed = 0;
    for (const std::string& file : args.files) {
        // Signed for the name the catalogue gives it: its file name.
        const std::string name = fs::path(file).filename().string();
        std::string signature;
        if (!signer.Sign(file, name, signature, error)) {
            std::fprintf(stderr, "vantiro-update: %s\n", error.c_str());
            ++failed;
            continue;
        }
        // The suffix is added to the whole path, so data/app.zip gives data/app.zip.sig; a
        // signature already there is overwritten.
        const std::string sigPath = file + ".sig";
        std::ofstream out(sigPath, std::ios::binary | std::ios::trunc);
        out.write(signature.data(), static_cast<std::streamsize>(signature.size()));
        // Closed before the test below, so that a write error that shows only when the buffer is
        // flushed is caught too.
        out.close();
        if (!out) {
            std::fprintf(stderr, "vantiro-update: cannot write %s\n", sigPath.c_str());
            ++failed;
            continue;
        }
        std::printf("%s\n", sigPath.c_str());
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace vantiro::cli
