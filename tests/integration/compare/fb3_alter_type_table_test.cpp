// What ALTER TABLE ... ALTER ... TYPE accepts between Firebird 3's types (on
// Firebird 3, and on Firebird 4, which accepts the same), measured on the
// server for each pair of types, against the comparer's table of it; and
// where the comparer counts on a CAST, that the CAST exists.
#include <gtest/gtest.h>

#include "compare_fb_helpers.h"
#include "engine/compare/dbcCompColumn.h"

namespace {

// Both texts are pasted unchanged into SQL, so each must be a type that the server and the script
// reader both understand.
struct Pair {
    const char* from;
    const char* to;
};

// No expected answer is listed, as both answers are worked out at run time. Many pairs sit on
// either side of a limit. INTEGER needs 11 characters for -2147483648, so VARCHAR(11) holds every
// value and VARCHAR(5) does not. NUMERIC(9,2) has 7 digits before the point: NUMERIC(15,8) keeps
// 7, NUMERIC(15,9) only 6.
const Pair kPairs[] = {
    {"INTEGER", "BIGINT"},
    {"BIGINT", "INTEGER"},
    {"INTEGER", "SMALLINT"},
    {"SMALLINT", "INTEGER"},
    {"SMALLINT", "BIGINT"},
    {"VARCHAR(20)", "VARCHAR(40)"},
    {"VARCHAR(40)", "VARCHAR(20)"},
    {"CHAR(10)", "CHAR(20)"},
    {"CHAR(10)", "VARCHAR(20)"},
    {"VARCHAR(10)", "CHAR(10)"},
    {"INTEGER", "VARCHAR(11)"},
    {"INTEGER", "VARCHAR(5)"},
    {"VARCHAR(20)", "INTEGER"},
    {"NUMERIC(15,2)", "VARCHAR(20)"},
    {"NUMERIC(15,2)", "VARCHAR(21)"},
    {"NUMERIC(9,2)", "NUMERIC(15,2)"},
    {"NUMERIC(15,2)", "NUMERIC(9,2)"},
    {"NUMERIC(15,2)", "NUMERIC(15,4)"},
    {"NUMERIC(15,4)", "NUMERIC(15,2)"},
    {"NUMERIC(9,2)", "NUMERIC(9,3)"},
    {"NUMERIC(9,2)", "NUMERIC(15,8)"},
    {"NUMERIC(9,2)", "NUMERIC(15,9)"},
    {"NUMERIC(9,2)", "NUMERIC(5,2)"},
    {"NUMERIC(9,2)", "NUMERIC(4,2)"},
    {"NUMERIC(4,2)", "NUMERIC(9,2)"},
    {"INTEGER", "NUMERIC(18,2)"},
    {"INTEGER", "NUMERIC(9,2)"},
    {"NUMERIC(9,2)", "INTEGER"},
    {"BIGINT", "NUMERIC(18,2)"},
    {"NUMERIC(9,2)", "DOUBLE PRECISION"},
    {"BIGINT", "DOUBLE PRECISION"},
    {"INTEGER", "FLOAT"},
    {"SMALLINT", "FLOAT"},
    {"FLOAT", "DOUBLE PRECISION"},
    {"DOUBLE PRECISION", "FLOAT"},
    {"FLOAT", "NUMERIC(15,2)"},
    {"DOUBLE PRECISION", "INTEGER"},
    {"DOUBLE PRECISION", "TIMESTAMP"},
    {"TIMESTAMP", "DOUBLE PRECISION"},
    {"DOUBLE PRECISION", "VARCHAR(30)"},
    {"DOUBLE PRECISION", "VARCHAR(23)"},
    {"DATE", "TIMESTAMP"},
    {"TIMESTAMP", "DATE"},
    {"TIME", "TIMESTAMP"},
    {"TIMESTAMP", "TIME"},
    {"DATE", "VARCHAR(10)"},
    {"TIME", "VARCHAR(13)"},
    {"TIME", "VARCHAR(12)"},
    {"TIMESTAMP", "VARCHAR(25)"},
    {"TIMESTAMP", "VARCHAR(24)"},
    {"BLOB SUB_TYPE 0", "BLOB SUB_TYPE 1"},
    {"BLOB SUB_TYPE 1", "VARCHAR(100)"},
    {"VARCHAR(100)", "BLOB SUB_TYPE 1"},
    {"BOOLEAN", "INTEGER"},
    {"INTEGER", "BOOLEAN"},
    {"BOOLEAN", "VARCHAR(10)"},
};

// Expects a reader that has already read a script creating table P; the lookup is not checked. The
// result refers to the reader's own objects, so the reader must outlive its use.
const dbc::TFldData& Column(scripttest::Reader& r) { return *r.objs().FindTable("P")->Fields[0]; }

TEST(Fb3AlterType, TheComparersTableIsWhatTheServerAccepts) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_alter_table", "");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    int n = 0;
    // Differences are gathered and reported together at the end, so one run shows every pair that
    // disagrees instead of stopping at the first.
    std::string mismatches;
    for (const Pair& p : kPairs) {
        // Each pair gets a new table, P1, P2 and so on, so an accepted change cannot affect the
        // next pair. The tables stay empty, so the answer depends on the types and not on stored
        // values.
        const std::string table = "P" + std::to_string(++n);
        db.Conn->Exec("CREATE TABLE " + table + " (C " + p.from + ")");
        // An exception from the ALTER is a measured answer here and not a test failure. The CREATE
        // TABLE stands outside the try, so a type the server does not know is not mistaken for a
        // refused change.
        bool accepted = true;
        std::string why;
        try {
            db.Conn->Exec("ALTER TABLE " + table + " ALTER COLUMN C TYPE " + p.to);
        } catch (const std::exception& e) {
            accepted = false;
            why = e.what();
        }
        // Two readers are needed because both scripts create a table named P, the name Column
        // looks up. It is unrelated to the numbered tables on the server.
        scripttest::Reader from(fb_test::ServerVersion()), to(fb_test::ServerVersion());
        ASSERT_TRUE(from.Read(std::string("SET SQL DIALECT 3;\nCREATE TABLE P (C ") + p.from + ");"));
        ASSERT_TRUE(to.Read(std::string("SET SQL DIALECT 3;\nCREATE TABLE P (C ") + p.to + ");"));
        const bool predicted = dbc::AlterTypeAccepted(Column(from), Column(to), fb_test::ServerVersion());
        // A difference in either direction counts. The server's error text is added when it
        // refused, and is empty when it accepted.
        if (predicted != accepted)
            mismatches += std::string(p.from) + " -> " + p.to + ": server " + (accepted ? "accepts" : "refuses") +
                          ", table says " + (predicted ? "accepts" : "refuses") + " " + why + "\n";
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches;
}

// The value is an SQL literal inserted as it stands, so text and dates carry their own quotes.
struct CastCase {
    const char* from;
    const char* to;
    const char* value;
};

// Where the comparer says a CAST exists, it converts a fitting value; where
// it says none does, the server has none either.
TEST(Fb3AlterType, CastsTheCopyCountsOnExist) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    cmpfb::TDb db(env, "cmp_casts", "");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    // The value has to fit both types, because a conversion that fails on its value looks the same
    // as a missing CAST. That is why 42 is used for VARCHAR(5).
    const CastCase cases[] = {
        {"VARCHAR(10)", "INTEGER", "'42'"},
        {"INTEGER", "VARCHAR(5)", "42"},
        {"NUMERIC(15,2)", "NUMERIC(15,4)", "1.25"},
        {"DOUBLE PRECISION", "NUMERIC(9,2)", "1.5"},
        {"BLOB SUB_TYPE 0", "BLOB SUB_TYPE 1", "'x'"},
        {"BLOB SUB_TYPE 1", "VARCHAR(10)", "'x'"},
        {"VARCHAR(10)", "BLOB SUB_TYPE 1", "'x'"},
        {"TIME", "TIMESTAMP", "'10:00:00'"},
        {"VARCHAR(20)", "DATE", "'2020-01-02'"},
        {"BOOLEAN", "VARCHAR(5)", "TRUE"},
        {"DOUBLE PRECISION", "TIMESTAMP", "1.5"},
        {"DATE", "INTEGER", "'2020-01-02'"},
        {"INTEGER", "BOOLEAN", "1"},
        {"DATE", "TIME", "'2020-01-02'"},
        {"BLOB SUB_TYPE 1", "INTEGER", "'42'"},
        {"BLOB SUB_TYPE 0", "DATE", "'2020-01-02'"},
        {"INTEGER", "BLOB SUB_TYPE 1", "42"},
    };
    std::string mismatches;
    for (const CastCase& k : cases) {
        bool works = true;
        try {
            // The inner CAST gives the literal the source type and the outer one is the conversion
            // being measured. The first case becomes CAST(CAST('42' AS VARCHAR(10)) AS INTEGER).
            // RDB$DATABASE holds a single row, so the expression is evaluated once.
            db.Conn->Scalar(std::string("SELECT CAST(CAST(") + k.value + " AS " + k.from + ") AS " + k.to +
                            ") FROM RDB$DATABASE");
        } catch (const std::exception&) {
            // Any error counts as no CAST, one raised by the inner CAST included.
            works = false;
        }
        // CastExists compares column definitions, so each type is wrapped in a one-column table
        // and read back from it.
        scripttest::Reader from(fb_test::ServerVersion()), to(fb_test::ServerVersion());
        ASSERT_TRUE(from.Read(std::string("SET SQL DIALECT 3;\nCREATE TABLE P (C ") + k.from + ");"));
        ASSERT_TRUE(to.Read(std::string("SET SQL DIALECT 3;\nCREATE TABLE P (C ") + k.to + ");"));
        // The message says what the server does; the comparer's answer is the opposite.
        if (dbc::CastExists(Column(from), Column(to)) != works)
            mismatches += std::string(k.from) + " -> " + k.to + (works ? ": the server casts it" : ": no cast") + "\n";
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches;
}

}  // namespace
