/*
 * Reads a password from the first line of a file, after checking that neither group nor others may
 * read it; Password changes only on success.
 */
#include "PasswordFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vantiro::cli {

bool ReadPasswordFile(const std::string& File, std::string& Password, std::string& Error) {
    struct stat st;
    if (::stat(File.c_str(), &st) != 0) {
        Error = File + ": " + std::strerror(errno);
        return false;
    }
    if (st.st_mode & (S_IRGRP | S_IROTH)) {
        Error = File + ": other users may read this password file; allow its owner alone (chmod 600)";
        return false;
    }
    std::ifstream in(File, std::ios::binary);
    std::string line;
    // An empty file fails getline but reaches its end, so it yields an empty password, not an
    // error.
    if (!in || (!std::getline(in, line) && !in.eof()) || in.bad()) {
        Error = File + ": cannot read the file";
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Password = line;
    return true;
}

}  // namespace vantiro::cli
