// One schema read from its script and from a database created from that
// script gives the same objects and texts; the creation scripts written from
// both readings are the same and create the same schema on the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fb_schema_dump.h"
#include "fb_script_db.h"
#include "schema_agreement.h"

using namespace dbc;

namespace {

const char* const kEmployeeGz = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

struct TFixture {
    const char* Name;
    std::string Path;  // empty: the EMPLOYEE example
};

void PrintTo(const TFixture& f, std::ostream* os) { *os << f.Name; }

std::string FixtureText(const TFixture& f) {
    if (!f.Path.empty()) return fb_extract::ReadFile(f.Path);
    int status = 0;
    return fb_script_db::Shell("gzip -dc '" + std::string(kEmployeeGz) + "'", status);
}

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

class ReaderAgreement : public ::testing::TestWithParam<TFixture> {
protected:
    void SetUp() override { FB_NEED_SERVER(env); }
    fb_test::TFbEnv env;
};

TEST_P(ReaderAgreement, ScriptAndDatabaseGiveTheSameSchema) {
    const TFixture& f = GetParam();
    const std::string text = FixtureText(f);
    ASSERT_FALSE(text.empty()) << f.Name;
    fb_script_db::TScriptDb db(env, std::string("agree_") + f.Name, text);
    ASSERT_TRUE(db.Created) << db.Output;

    fb_script_db::TScriptReading script(f.Name, text);
    ASSERT_TRUE(script.Result) << script.AllErrors();
    fb_test::TFbConn conn(env, db.TcpName);
    fb_extract::TRun database;
    ASSERT_TRUE(database.Run(conn.Conn)) << database.AllErrors();
    EXPECT_EQ(database.Objs().IBServerOptions.SQLServerVersion, st_FireBird_3x);

    schema_agreement::TAgreement agreement(script.Objs(), database.Objs());
    EXPECT_EQ(agreement.Report(), "");
    EXPECT_EQ(Body(CreationScript(script.Objs())), Body(CreationScript(database.Objs())));
}

// The system tables of a database, as the server describes them.
std::string ServerSchema(const fb_test::TFbEnv& env, const std::string& tcpName, const std::string& charset) {
    fb_test::TFbConn conn(env, tcpName, charset);
    return fb_schema_dump::Dump(conn);
}

// The creation script written from either reading creates, on the server,
// the schema the fixture creates.
TEST_P(ReaderAgreement, CreationScriptsCreateTheSameSchema) {
    const TFixture& f = GetParam();
    const std::string text = FixtureText(f);
    fb_script_db::TScriptDb original(env, std::string("orig_") + f.Name, text);
    ASSERT_TRUE(original.Created) << original.Output;
    fb_script_db::TScriptReading script(f.Name, text);
    ASSERT_TRUE(script.Result) << script.AllErrors();
    fb_test::TFbConn conn(env, original.TcpName);
    fb_extract::TRun database;
    ASSERT_TRUE(database.Run(conn.Conn)) << database.AllErrors();

    const std::string charset = database.Objs().IBServerOptions.DBCharSet().empty()
                                    ? "NONE"
                                    : database.Objs().IBServerOptions.DBCharSet();
    const std::string expected = ServerSchema(env, original.TcpName, charset);
    ASSERT_FALSE(expected.empty());
    struct {
        const char* side;
        TObjs& objs;
    } sides[] = {{"script", script.Objs()}, {"database", database.Objs()}};
    for (auto& side : sides) {
        fb_script_db::TScriptDb made(env, std::string("made_") + f.Name, CreationScript(side.objs));
        ASSERT_TRUE(made.Created) << "the creation script of the " << side.side << " side:\n" << made.Output;
        EXPECT_EQ(ServerSchema(env, made.TcpName, charset), expected) << "from the " << side.side << " side";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderAgreement,
                         ::testing::Values(TFixture{"employee", ""},
                                           TFixture{"erp_final", VANTIRO_SOURCE_DIR "/../shared/corpus/01-mtek-erp-final.sql"},
                                           TFixture{"erp_banco", VANTIRO_SOURCE_DIR "/../shared/corpus/02-mtek-banco-de-dados.sql"},
                                           TFixture{"all_forms", VANTIRO_TEST_DATA "/agreement_schema.sql"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
