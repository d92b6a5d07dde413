// One schema read from its script and from a database created from that
// script gives the same objects and texts; the creation scripts written from
// both readings are the same and create the same schema on the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fb_schema_dump.h"
#include "fb_script_db.h"
#include "schema_fixtures.h"
#include "schema_agreement.h"

using namespace dbc;

namespace {

using schema_fixtures::TFixture;

// The creation script without its header (up to the first empty line).
std::string Body(const std::string& script) {
    size_t at = script.find("\r\n\r\n");
    return at == std::string::npos ? script : script.substr(at + 4);
}

std::string CreationScript(TObjs& objs) {
    objs.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;  // as extract writes it
    TStringList lines;
    objs.WriteScript(lines);
    return JoinLines(lines) + CRLF;
}

// The system tables of a database, as the server describes them.
std::string ServerSchema(const fb_test::TFbEnv& env, const std::string& tcpName, const std::string& charset) {
    fb_test::TFbConn conn(env, tcpName, charset);
    return fb_schema_dump::Dump(conn);
}

// Each fixture: a database created from it on the server, and the two
// readings of the schema, from the script and from that database.
class ReaderAgreement : public ::testing::TestWithParam<TFixture> {
protected:
    void SetUp() override {
        FB_NEED_SERVER(env);
        const TFixture& f = GetParam();
        SCHEMA_FIXTURE_TEXT(text, f);
        db = std::make_unique<fb_script_db::TScriptDb>(env, std::string("agree_") + f.Name, text);
        ASSERT_TRUE(db->Created) << db->Output;
        script = std::make_unique<fb_script_db::TScriptReading>(f.Name, text, fb_test::ServerVersion());
        ASSERT_TRUE(script->Result) << script->AllErrors();
        conn = std::make_unique<fb_test::TFbConn>(env, db->TcpName);
        ASSERT_TRUE(database.Run(conn->Conn)) << database.AllErrors();
    }
    fb_test::TFbEnv env;
    std::unique_ptr<fb_script_db::TScriptDb> db;
    std::unique_ptr<fb_script_db::TScriptReading> script;
    std::unique_ptr<fb_test::TFbConn> conn;
    fb_extract::TRun database;
};

TEST_P(ReaderAgreement, ScriptAndDatabaseGiveTheSameSchema) {
    EXPECT_EQ(database.Objs().IBServerOptions.SQLServerVersion, fb_test::ServerVersion());  // from the ODS
    schema_agreement::TAgreement agreement(script->Objs(), database.Objs());
    EXPECT_EQ(agreement.Report(), "");
    EXPECT_EQ(Body(CreationScript(script->Objs())), Body(CreationScript(database.Objs())));
}

// The creation script written from either reading creates, on the server,
// the schema the fixture creates.
TEST_P(ReaderAgreement, CreationScriptsCreateTheSameSchema) {
    const std::string charset =
        database.Objs().IBServerOptions.DBCharSet().empty() ? "NONE" : database.Objs().IBServerOptions.DBCharSet();
    const std::string expected = ServerSchema(env, db->TcpName, charset);
    ASSERT_FALSE(expected.empty());
    struct {
        const char* side;
        TObjs& objs;
    } sides[] = {{"script", script->Objs()}, {"database", database.Objs()}};
    for (auto& side : sides) {
        fb_script_db::TScriptDb made(env, std::string("made_") + GetParam().Name, CreationScript(side.objs));
        ASSERT_TRUE(made.Created) << "the creation script of the " << side.side << " side:\n" << made.Output;
        EXPECT_EQ(ServerSchema(env, made.TcpName, charset), expected) << "from the " << side.side << " side";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderAgreement, schema_fixtures::All(), schema_fixtures::Name);

}  // namespace
