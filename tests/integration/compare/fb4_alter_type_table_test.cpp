// What Firebird 4's ALTER TABLE ... ALTER ... TYPE accepts between its new
// types (INT128, DECFLOAT, NUMERIC of more than 18 digits, the time zone
// types) and the older ones, measured on the server for each pair against
// the comparer's table of it; and where the comparer counts on a CAST for a
// copy, that the CAST exists. Firebird 3 has none of these types.
#include <gtest/gtest.h>

#include "compare_fb_helpers.h"
#include "engine/compare/dbcCompColumn.h"

namespace {

// Every ordered pair of these in which one side is a Firebird 4 type.
const char* const kFb4Types[] = {"INT128",      "NUMERIC(19,2)",       "NUMERIC(38,4)",
                                 "DECIMAL(25)", "DECFLOAT(16)",        "DECFLOAT(34)",
                                 "DECFLOAT",    "TIME WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE"};
const char* const kOlderTypes[] = {"SMALLINT",      "INTEGER", "BIGINT",           "NUMERIC(4,2)",   "NUMERIC(9,2)",
                                   "NUMERIC(18,4)", "FLOAT",   "DOUBLE PRECISION", "DATE",           "TIME",
                                   "TIMESTAMP",     "BOOLEAN", "VARCHAR(30)",      "BLOB SUB_TYPE 1"};
// Text lengths about the ones each new type needs: targets only.
const char* const kTexts[] = {"VARCHAR(22)", "VARCHAR(23)", "VARCHAR(41)", "VARCHAR(42)", "VARCHAR(45)",
                              "VARCHAR(46)", "VARCHAR(47)", "CHAR(48)",    "VARCHAR(57)", "VARCHAR(58)"};

struct Pair {
    std::string from, to;
};

std::vector<Pair> Pairs() {
    std::vector<Pair> r;
    for (const char* a : kFb4Types) {
        for (const char* b : kFb4Types)
            if (std::string(a) != b) r.push_back({a, b});
        for (const char* b : kOlderTypes) {
            r.push_back({a, b});
            r.push_back({b, a});
        }
        for (const char* b : kTexts) r.push_back({a, b});
    }
    return r;
}

const dbc::TFldData& Column(scripttest::Reader& r) { return *r.objs().FindTable("P")->Fields[0]; }

bool Read(scripttest::Reader& r, const std::string& type) {
    return r.Read("SET SQL DIALECT 3;\nCREATE TABLE P (C " + type + ");");
}

TEST(Fb4AlterType, TheComparersTableIsWhatTheServerAccepts) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    const std::vector<Pair> pairs = Pairs();
    std::string tables;
    for (size_t i = 0; i < pairs.size(); ++i)
        tables += "CREATE TABLE P" + std::to_string(i) + " (C " + pairs[i].from + ");\n";
    cmpfb::TDb db(env, "cmp_alter_table4", tables);
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    std::string mismatches;
    int accepted = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        bool works = true;
        std::string why;
        try {
            db.Conn->Exec("ALTER TABLE P" + std::to_string(i) + " ALTER COLUMN C TYPE " + p.to);
        } catch (const std::exception& e) {
            works = false;
            why = e.what();
        }
        accepted += works;
        scripttest::Reader from(dbc::st_FireBird_4x), to(dbc::st_FireBird_4x);
        ASSERT_TRUE(Read(from, p.from)) << p.from;
        ASSERT_TRUE(Read(to, p.to)) << p.to;
        // One type under two names (DECFLOAT is DECFLOAT(34)) is no change to the comparer.
        if (Column(from).GetTypeText() == Column(to).GetTypeText()) continue;
        const bool predicted = dbc::AlterTypeAccepted(Column(from), Column(to), dbc::st_FireBird_4x);
        if (predicted != works)
            mismatches += p.from + " -> " + p.to + ": server " + (works ? "accepts" : "refuses") + ", table says " +
                          (predicted ? "accepts" : "refuses") + " " + why + "\n";
        // Firebird 3 has none of these types: its table accepts none of the pairs.
        EXPECT_FALSE(dbc::AlterTypeAccepted(Column(from), Column(to), dbc::st_FireBird_3x)) << p.from << " -> " << p.to;
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches;
    // The table is no list of refusals: the server takes many of the pairs.
    EXPECT_GT(accepted, 50);
}

struct CastCase {
    const char* from;
    const char* to;
    const char* value;
};

// Where the comparer says a CAST exists, it converts a fitting value; where
// it says none does, the server has none either.
TEST(Fb4AlterType, CastsTheCopyCountsOnExist) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() < 4) GTEST_SKIP() << "Firebird 4's types";
    cmpfb::TDb db(env, "cmp_casts4", "");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    const CastCase cases[] = {
        {"DECFLOAT(34)", "INT128", "1.5"},
        {"INT128", "BIGINT", "42"},
        {"NUMERIC(38,4)", "NUMERIC(18,2)", "1.25"},
        {"DECFLOAT(16)", "DOUBLE PRECISION", "1.5"},
        {"DOUBLE PRECISION", "DECFLOAT(16)", "1.5"},
        {"VARCHAR(40)", "DECFLOAT(34)", "'1.5E3'"},
        {"INT128", "VARCHAR(10)", "42"},
        {"TIMESTAMP", "TIMESTAMP WITH TIME ZONE", "'2020-01-01 10:00'"},
        {"TIMESTAMP WITH TIME ZONE", "TIMESTAMP", "'2020-01-01 10:00 America/Sao_Paulo'"},
        {"TIME", "TIME WITH TIME ZONE", "'10:00'"},
        {"TIME WITH TIME ZONE", "TIME", "'10:00 +03:00'"},
        {"TIME WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE", "'10:00 America/Sao_Paulo'"},
        {"TIMESTAMP WITH TIME ZONE", "DATE", "'2020-01-01 10:00 America/Sao_Paulo'"},
        {"DATE", "TIMESTAMP WITH TIME ZONE", "'2020-01-01'"},
        {"VARCHAR(60)", "TIMESTAMP WITH TIME ZONE", "'2020-01-01 10:00 Europe/Berlin'"},
        {"TIME WITH TIME ZONE", "DATE", "'10:00 America/Sao_Paulo'"},
        {"DATE", "TIME WITH TIME ZONE", "'2020-01-01'"},
        {"BOOLEAN", "INT128", "TRUE"},
        {"DECFLOAT(16)", "TIMESTAMP", "1.5"},
        {"DOUBLE PRECISION", "TIMESTAMP WITH TIME ZONE", "1.5"},
        {"DATE", "DECFLOAT(34)", "'2020-01-01'"},
        {"BLOB SUB_TYPE 1", "INT128", "'1'"},
    };
    std::string mismatches;
    for (const CastCase& k : cases) {
        bool works = true;
        try {
            // The result as text: the connection's legacy binding would take
            // the new types for older ones.
            db.Conn->Scalar(std::string("SELECT CAST(CAST(CAST(") + k.value + " AS " + k.from + ") AS " + k.to +
                            ") AS VARCHAR(80)) FROM RDB$DATABASE");
        } catch (const std::exception&) {
            works = false;
        }
        scripttest::Reader from(dbc::st_FireBird_4x), to(dbc::st_FireBird_4x);
        ASSERT_TRUE(Read(from, k.from));
        ASSERT_TRUE(Read(to, k.to));
        if (dbc::CastExists(Column(from), Column(to)) != works)
            mismatches += std::string(k.from) + " -> " + k.to + (works ? ": the server casts it" : ": no cast") + "\n";
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches;
}

}  // namespace
