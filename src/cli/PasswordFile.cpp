/*
 * Takes a command's login options and settles which password it will use. AddLoginOptions binds
 * the options to a TLoginArgs. Once the command line is parsed, ResolvePassword must run before
 * the login is used, since it copies the first line of a password file over Login.password. A file
 * that cannot be used stops the command with a message, while a password typed on the command line
 * only draws a warning.
 */
#include "cli/PasswordFile.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vantiro::cli {

bool ReadPasswordFile(const std::string& File, std::string& Password, std::string& Error) {
    struct stat st;
    if (::stat(File.c_str(), &st) != 0) {
        Error = File + ": " + std::strerror(errno);
        return false;
    }
    // Either read bit is enough to refuse the file: mode 0640 fails on the group bit, 0600 passes.
    if (st.st_mode & (S_IRGRP | S_IROTH)) {
        Error = File + ": other users may read this password file; allow its owner alone (chmod 600)";
        return false;
    }
    std::ifstream in(File, std::ios::binary);
    std::string line;
    // Reaching the end of the file is no failure: a last line without a line break is accepted,
    // and an empty file gives an empty password.
    if (!in || (!std::getline(in, line) && !in.eof()) || in.bad()) {
        Error = File + ": cannot read the file";
        return false;
    }
    // The file is opened in binary mode, so a line ending in CR LF still carries its CR here:
    // "abc\r" becomes "abc". A single CR is removed, other trailing characters stay part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Password = line;
    return true;
}

void AddLoginOptions(CLI::App* Command, TLoginArgs& Login) {
    Command->add_option("--user", Login.user, "Database user (else VANTIRO_DB_USER, else the deployment settings)");
    // The option is kept in a variable so that --password-file can exclude it: giving both is a
    // parse error.
    auto* password = Command->add_option("--password", Login.password,
                                         "Database password (else VANTIRO_DB_PASSWORD, else the deployment settings); "
                                         "other users of the machine can see it in the process list: prefer "
                                         "VANTIRO_DB_PASSWORD or --password-file");
    Command
        ->add_option("--password-file", Login.passwordFile,
                     "File whose first line is the database password; only its owner may read it")
        ->excludes(password);
}

bool ResolvePassword(TLoginArgs& Login) {
    if (!Login.passwordFile.empty()) {
        std::string error;
        if (!ReadPasswordFile(Login.passwordFile, Login.password, error)) {
            std::fprintf(stderr, "vantiro-update: %s\n", error.c_str());
            return false;
        }
    } else if (!Login.password.empty()) {
        std::fputs(
            "vantiro-update: warning: --password shows in the process list to every user of this machine; "
            "use --password-file or VANTIRO_DB_PASSWORD\n",
            stderr);
    }
    return true;
}

}  // namespace vantiro::cli
