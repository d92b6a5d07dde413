// The database reader and its diagnostics sink on the real server: a failed
// attachment reaches the caller's sink once, from the reader, even when the
// connection shares that sink; a stop asked for from the progress callback
// ends the read as a failure at once and leaves the connection closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fb_extract_helpers.h"
#include "recording_sink.h"

using namespace dbc;
using fb_extract::TRun;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class ExtractSink : public ::testing::Test {
protected:
    void SetUp() override { FB_NEED_SERVER(env); }
    fb_test::TFbEnv env;
};

TEST_F(ExtractSink, AFailedAttachmentIsOneMessageFromTheReader) {
    for (bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "with an event handler" : "without an event handler");
        test_support::TRecordingSink sink;
        TDBCConnectionFB conn;
        conn.Database.DatabaseName = fb_test::Server(env) + ":" + env.Dir + "/no_such_database.fdb";
        conn.Database.UserName = env.User;
        conn.Database.Password = env.Password;
        conn.Diagnostics = &sink;
        TRun r;
        if (!handled) r.Extract.SetOnErrorMessage(nullptr);
        r.Extract.Diagnostics = &sink;
        EXPECT_FALSE(r.Run(conn));
        ASSERT_EQ(sink.Messages.size(), 1u) << ::testing::PrintToString(sink.Texts());
        const TDiagnostic& d = sink.Messages[0];
        EXPECT_EQ(d.Sender, &r.Extract);
        EXPECT_EQ(d.Level, mlError);
        EXPECT_THAT(d.Text, HasSubstr("no_such_database.fdb"));
        EXPECT_THAT(d.Text, Not(HasSubstr(env.Password)));
        EXPECT_EQ(d.Unhandled, !handled);
        EXPECT_EQ(r.Errors.size(), handled ? 1u : 0u);
        ASSERT_EQ(r.Extract.Messages.Count(), 1u);
        EXPECT_EQ(r.Extract.Messages[0].Text, d.Text);
        EXPECT_FALSE(r.Extract.Cancelled());
        // After the read the connection reports to the sink again.
        EXPECT_EQ(conn.Diagnostics, &sink);
    }
}

// A body the recogniser cannot read is a warning for the caller, never an error
// of the read: the sink sees exactly what the message list holds.
TEST_F(ExtractSink, AnUnreadableBodyIsOneWarningNamingTheObject) {
    fb_test::TFbTestDb db(env, "extract_sink_body");
    ASSERT_TRUE(db.Created) << db.CreateError;
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    c.Exec("CREATE PROCEDURE P_ODD AS BEGIN RDB$SET_CONTEXT('USER_SESSION', 'X', '1'); END");
    c.Conn.SetConnected(false);
    test_support::TRecordingSink sink;
    TRun r;
    r.Extract.Diagnostics = &sink;
    EXPECT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    ASSERT_EQ(sink.Messages.size(), r.Extract.Messages.Count()) << ::testing::PrintToString(sink.Texts());
    ASSERT_FALSE(sink.Messages.empty());
    for (size_t i = 0; i < sink.Messages.size(); ++i) {
        EXPECT_EQ(sink.Messages[i].Level, mlWarning);
        EXPECT_EQ(sink.Messages[i].Text, r.Extract.Messages[i].Text);
        EXPECT_THAT(sink.Messages[i].Text, HasSubstr("P_ODD"));
        EXPECT_EQ(sink.Messages[i].Object, r.Objs().FindProcedure("P_ODD"));
    }
}

TEST_F(ExtractSink, StoppingTheReadEndsItAsACancelledFailure) {
    fb_test::TFbTestDb db(env, "extract_sink");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        for (int i = 1; i <= 5; ++i) c.Exec("CREATE TABLE T" + std::to_string(i) + " (X INTEGER)");
        c.Exec("CREATE SEQUENCE G1");
    }
    struct Case {
        const char* name;
        int stopAtStep;  // -1: never
        bool tablesRead;
    };
    const Case cases[] = {
        {"never", -1, true},
        {"before anything is read", 0, false},
        {"after the tables", 3, true},  // steps: functions, domains, tables
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fb_test::TFbConn conn(env, db.TcpName);
        test_support::TRecordingSink sink;
        sink.StopAt = [&](int value, int) { return value == c.stopAtStep; };
        TRun r;
        r.Extract.Diagnostics = &sink;
        const bool ok = r.Run(conn.Conn);
        const bool cancelled = c.stopAtStep >= 0;
        EXPECT_EQ(ok, !cancelled) << r.AllErrors();
        EXPECT_EQ(r.Extract.Cancelled(), cancelled);
        EXPECT_EQ(r.Errors, cancelled ? std::vector<std::string>{ReadingCancelledText} : std::vector<std::string>{});
        EXPECT_EQ(sink.Texts(), r.Errors);
        EXPECT_FALSE(conn.Conn.GetConnected());
        EXPECT_FALSE(r.Extract.MainQuery);
        EXPECT_EQ(r.Objs().Tables.Count(), c.tablesRead ? 5 : 0);
        // Nothing after the stop: generators come after the tables.
        EXPECT_EQ(r.Objs().Generators.Count(), cancelled ? 0 : 1);
        // The stop happened at the step asked for: no later step was shown.
        ASSERT_FALSE(r.Progress.empty());
        EXPECT_EQ(r.Progress.back().first, cancelled ? c.stopAtStep : 16);
    }
}

}  // namespace
