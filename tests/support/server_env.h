// The environment the test servers' start scripts print (scripts/servers/*.sh):
// one reader for every server, and the rule for a missing server: the test is
// skipped, or fails when VANTIRO_REQUIRE_SERVERS=1 (the test command sets it).
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace test_support {

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline bool RequireServers() { return Env("VANTIRO_REQUIRE_SERVERS") == "1"; }

// The first of the names that is unset, or empty when all are set.
inline std::string MissingEnv(std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Env(n).empty()) return n;
    return {};
}

}  // namespace test_support

// Skips the test, or fails it when servers are required, when `missing`
// names an unset variable. Use in SetUp or at the top of a test body.
#define TEST_NEED_SERVER_VARS(missing, server)                                                 \
    do {                                                                                       \
        const std::string missing_ = (missing);                                                \
        if (!missing_.empty()) {                                                               \
            if (::test_support::RequireServers())                                              \
                FAIL() << missing_ << " is not set: start the " server " test server with "    \
                       << "scripts/servers/";                                                  \
            else                                                                               \
                GTEST_SKIP() << missing_ << " is not set: " server " test server not started"; \
        }                                                                                      \
    } while (0)
