// Helpers of the integration tests of generators, exceptions, indices and
// constraints: a database with rows, a script, the Firebird 3 statements run
// on the server, and a new comparison that finds nothing left to change.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "compare_fb_helpers.h"

namespace kindsfb {

struct KindCase {
    const char* name;
    const char* database;  // with its rows
    const char* script;
    const char* keptRows;  // a query whose result must not change
};

inline void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// A table with rows for the cases, and its definition without them.
#define KINDS_ROWS                                                                 \
    "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20));\n"            \
    "INSERT INTO T VALUES (1, 10, 'um');\nINSERT INTO T VALUES (2, 20, 'dois');\n" \
    "INSERT INTO T VALUES (3, 10, 'tres');\n"
#define KINDS_TBL "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20));\n"

// Upgrades a database built from k.database to k.script: every statement
// runs, the kept rows are unchanged, a new comparison has nothing to change.
inline void RunAndConverge(const KindCase& k, const char* stem) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, stem, k.database);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const std::string kept = db.Rows(k.keptRows);
    const std::string script = std::string("SET SQL DIALECT 3;\n") + k.script;

    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, script)) << cmp.ReadError;
    EXPECT_TRUE(cmp.Errors.empty()) << cmptest_join(cmp.Errors);
    EXPECT_TRUE(cmp.Comparer.Unsupported().empty()) << cmptest_join(cmp.Comparer.Unsupported());
    ASSERT_FALSE(cmp.Changes().empty());
    if (std::getenv("SHOW")) std::cout << cmptest_join(cmp.Changes());
    for (const std::string& s : cmp.Changes()) EXPECT_EQ(s.find("RDB$"), std::string::npos) << s;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text() << cmptest_join(cmp.Changes());
    EXPECT_EQ(db.Rows(k.keptRows), kept);

    cmpfb::TComparison again;
    ASSERT_TRUE(again.Run(db, script)) << again.ReadError;
    EXPECT_TRUE(again.Changes().empty()) << cmptest_join(again.Changes());
}

}  // namespace kindsfb
