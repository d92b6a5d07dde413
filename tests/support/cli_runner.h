// Running vantiro-update from a test: its exit status, standard output and
// standard error, through files of this process (tests run in parallel).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace cli_runner {

struct TCli {
    int Exit = -1;
    std::string Out, Err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A file name in the test's temporary folder no other call of this process uses.
inline std::string TempFile(const std::string& name, const std::string& ext) {
    static int n = 0;
    return ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n) + ext;
}

inline std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = TempFile(name, ".sql");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// `vantiro-update <args>`, standard input empty.
inline TCli Run(const std::string& args) {
    const std::string out = TempFile("cli", ".out"), err = TempFile("cli", ".err");
    const std::string cmd = std::string("'") + VANTIRO_CLI + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    TCli r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The same with a database login in the environment (never on the command line).
inline TCli RunAs(const std::string& user, const std::string& password, const std::string& args) {
    ::setenv("VANTIRO_DB_USER", user.c_str(), 1);
    ::setenv("VANTIRO_DB_PASSWORD", password.c_str(), 1);
    TCli r = Run(args);
    ::unsetenv("VANTIRO_DB_PASSWORD");
    ::unsetenv("VANTIRO_DB_USER");
    return r;
}

}  // namespace cli_runner
