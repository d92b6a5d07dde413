// Running vantiro-update from a test: its exit status, standard output and
// standard error, through files of this process (tests run in parallel).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace cli_runner {

struct TCli {
    int Exit = -1;
    std::string Out, Err;
};

inline std::string Slurp(const std::string& path) { return test_support::ReadBytes(path); }

// A file name in the test's temporary folder no other call of this process
// (or thread) uses.
// A path of its own under the test's temporary folder, with nothing there: a
// file left by an earlier run whose process had the same id is removed (a
// log is appended to, and would hold that run's lines).
inline std::string TempFile(const std::string& name, const std::string& ext) {
    static std::atomic<int> n{0};
    const std::string path =
        ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n) + ext;
    std::remove(path.c_str());
    return path;
}

inline std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = TempFile(name, ".sql");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// `vantiro-update <args>` run in the folder cwd (this process's own when empty),
// with vars added to its environment; standard input empty.
inline TCli RunIn(const std::string& cwd, const std::string& args,
                  const std::map<std::string, std::string>& vars = {}) {
    const std::string out = TempFile("cli", ".out"), err = TempFile("cli", ".err");
    std::string cmd = std::string("'") + VANTIRO_CLI + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    if (!cwd.empty()) cmd = "cd '" + cwd + "' && " + cmd;
    for (const auto& [k, v] : vars) ::setenv(k.c_str(), v.c_str(), 1);
    const int rc = std::system(cmd.c_str());
    for (const auto& kv : vars) ::unsetenv(kv.first.c_str());
    TCli r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

inline TCli Run(const std::string& args) { return RunIn("", args); }

// The same with a database login in the environment (never on the command line).
inline TCli RunAs(const std::string& user, const std::string& password, const std::string& args) {
    return RunIn("", args, {{"VANTIRO_DB_USER", user}, {"VANTIRO_DB_PASSWORD", password}});
}

}  // namespace cli_runner
