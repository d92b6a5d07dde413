// Generators and exceptions upgraded on the real server: created, dropped,
// altered and described; a generator on both sides keeps its value.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// G_KEEP stands at 500 in the database while the script sets it to 1, and the query reads it with
// a step of 0, which does not advance it, so taking over the script's value would show. The
// doubled quotes in the description and the message check that generated statements escape them
// again.
const KindCase kCases[] = {
    {"GeneratorsCreatedAndDropped",
     KINDS_ROWS "CREATE GENERATOR G_KEEP;\nSET GENERATOR G_KEEP TO 500;\nCREATE SEQUENCE G_GONE;\n"
                "COMMENT ON SEQUENCE G_KEEP IS 'antes';",
     KINDS_TBL "CREATE GENERATOR G_KEEP;\nSET GENERATOR G_KEEP TO 1;\nCREATE GENERATOR \"g nova\";\n"
               "COMMENT ON GENERATOR \"g nova\" IS 'numera''cao';\nCOMMENT ON GENERATOR G_KEEP IS 'depois';",
     "SELECT GEN_ID(G_KEEP, 0) FROM RDB$DATABASE UNION ALL SELECT COUNT(*) FROM T"},
    {"ExceptionsCreatedAlteredDropped",
     KINDS_ROWS "CREATE EXCEPTION E_GONE 'x';\nCREATE EXCEPTION E_MSG 'Valor invalido';\n"
                "COMMENT ON EXCEPTION E_MSG IS 'velha';",
     KINDS_TBL "CREATE EXCEPTION E_MSG 'Valor d''entrada invalido';\nCOMMENT ON EXCEPTION E_MSG IS 'nova';\n"
               "CREATE EXCEPTION E_NEW 'nova';\nCOMMENT ON EXCEPTION E_NEW IS 'descr';",
     "SELECT ID, A, N FROM T ORDER BY ID"},
};

class GeneratorsAndExceptionsFb3 : public ::testing::TestWithParam<KindCase> {};

TEST_P(GeneratorsAndExceptionsFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_gnr_exc"); }

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorsAndExceptionsFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The generator kept its value, the exception holds its new message.
TEST(GeneratorsAndExceptionsFb3, ServerStateAfterTheUpgrade) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    // The value 41 is set only here; the script creates G without one, so a generator dropped and
    // created again would lose it.
    cmpfb::TDb db(env, "cmp_gnr_exc_state",
                  KINDS_ROWS "CREATE GENERATOR G;\nSET GENERATOR G TO 41;\nCREATE EXCEPTION E 'a';");
    ASSERT_TRUE(db.Error.empty()) << db.Error;
    cmpfb::TComparison cmp;
    ASSERT_TRUE(cmp.Run(db, "SET SQL DIALECT 3;\n" KINDS_TBL "CREATE GENERATOR G;\nCREATE EXCEPTION E 'it''s';"))
        << cmp.ReadError;
    cmpfb::TRunResult run = cmpfb::RunList(*db.Conn, cmp.List());
    ASSERT_TRUE(run.Failed.empty()) << run.Text();
    // A step of 0 reads the generator without moving it.
    EXPECT_EQ(db.Scalar("SELECT GEN_ID(G, 0) FROM RDB$DATABASE"), "41");
    // The script's 'it''s' is stored with a single quote; a message escaped twice or not at all
    // would not match.
    EXPECT_EQ(db.Scalar("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E'"), "it's");
}

}  // namespace
