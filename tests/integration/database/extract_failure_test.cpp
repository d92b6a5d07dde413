// Extraction runs that cannot succeed: missing properties, a missing
// database, a wrong password, a server that is down, a database in use, and
// an attachment dropped in the middle of a read. Each gives one error through
// the error event, False, a closed connection, and never the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/model/dbcCompObj.h"
#include "fb_extract_helpers.h"

using namespace dbc;
using fb_extract::TRun;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A plain TEST without the server fixture: the properties are checked before anything is opened,
// so it runs on a machine with no server.
TEST(ExtractPrerequisites, EachMissingPropertyIsOneMessageAndNothingIsRead) {
    {
        TRun r;
        // TRun::Run takes a connection, so the case without one clears the property and calls the
        // extractor directly.
        r.Extract.SetDBCConnection(nullptr);
        EXPECT_FALSE(r.Extract.ExtractDatabase());
        EXPECT_THAT(r.Errors,
                    ::testing::ElementsAre("TIBDBExtract.ExtractDatabase(): Connection property not assigned."));
        // The extractor's own message list has to agree with the error event, here with one entry
        // in each.
        EXPECT_EQ(r.Extract.Messages.Count(), 1u);
    }
    {
        TRun r;
        TDBCCustomConnection base;  // ConnectionType 0
        EXPECT_FALSE(r.Run(base));
        EXPECT_THAT(r.Errors, ::testing::ElementsAre(
                                  "TIBDBExtract.ExtractDatabase(): ConnectionType in Connection not specified."));
    }
    {
        TRun r;
        // Has no database name, so a run that tried to connect before checking the structure would
        // give a different message.
        TDBCConnectionFB conn;
        r.Extract.SetDBStructure(nullptr);
        EXPECT_FALSE(r.Run(conn));
        EXPECT_THAT(r.Errors, ::testing::ElementsAre("TIBDBExtract.ExtractDatabase(): DBStructure not assigned."));
    }
}

class ExtractFailure : public ::testing::Test {
protected:
    void SetUp() override { FB_NEED_SERVER(env); }

    // One error, False, closed, nothing that shows the password.
    void ExpectCleanFailure(TRun& r, TDBCConnectionFB& conn, const std::string& password) {
        EXPECT_FALSE(r.Result);
        // ASSERT leaves only this helper and not the calling test. It is needed because Errors[0]
        // is read right after.
        ASSERT_EQ(r.Errors.size(), 1u) << r.AllErrors();
        EXPECT_FALSE(r.Errors[0].empty());
        EXPECT_EQ(r.Extract.Messages.Count(), 1u);
        EXPECT_FALSE(conn.GetConnected());
        // The extractor must have let go of its query by the time it returns, as the attachment
        // behind it is closed.
        EXPECT_FALSE(r.Extract.MainQuery);
        // Each string contains the empty string, so with an empty password the checks below would
        // fail on any message.
        if (!password.empty()) {
            EXPECT_THAT(r.Errors[0], Not(HasSubstr(password)));
            for (const auto& l : r.Log) EXPECT_THAT(l, Not(HasSubstr(password)));
        }
    }

    fb_test::TFbEnv env;
};

// An empty string means "take the working value", so each row departs from a good attachment in
// one point only and the failure can have just that cause.
struct BadCase {
    const char* name;
    bool useRealDb;
    const char* dbSuffix;  // appended to the test folder when not the real one
    const char* host;      // "" = the test server
    const char* password;  // "" = the real one
};

TEST_F(ExtractFailure, AttachmentsThatFailReportOnce) {
    fb_test::TFbTestDb db(env, "extract_fail");
    ASSERT_TRUE(db.Created) << db.CreateError;
    const BadCase cases[] = {
        {"missing database", false, "/no_such_database.fdb", "", ""},
        {"wrong password", true, "", "", "Wr0ng-Secret-Pw"},
        {"server down", true, "", "127.0.0.1/3059", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests the first character, so "" falls back to the test server. The "server down" row
        // keeps the real path and password and changes only host and port.
        std::string host = *c.host ? c.host : fb_test::Server(env);
        // The first row gets env.Dir followed by /no_such_database.fdb, the other two the database
        // created above.
        std::string path = c.useRealDb ? db.Path : env.Dir + c.dbSuffix;
        std::string password = *c.password ? c.password : env.Password;
        TDBCConnectionFB conn;
        conn.Database.DatabaseName = host + ":" + path;
        conn.Database.UserName = env.User;
        conn.Database.Password = password;
        std::vector<std::string> connErrors;
        // The connection has an error event of its own. It must stay silent, because the extractor
        // already reports the same failure through r.
        conn.OnErrorMessage = [&](TObject*, const std::string& t) { connErrors.push_back(t); };
        TRun r;
        r.Run(conn);
        ExpectCleanFailure(r, conn, password);
        // connErrors[0] is evaluated only when the expectation fails, and then the list has at
        // least one entry.
        EXPECT_TRUE(connErrors.empty()) << "reported twice: " << connErrors[0];
        EXPECT_EQ(r.Structure.Objs->Tables.Count(), 0);
    }
}

TEST_F(ExtractFailure, DatabaseInUseByTheServerIsRefusedToTheEmbeddedEngine) {
    fb_test::TFbTestDb db(env, "extract_inuse");
    ASSERT_TRUE(db.Created) << db.CreateError;
    // The server keeps the file open while this attachment lives.
    fb_test::TFbConn holder(env, db.TcpName);
    holder.Conn.SetConnected(true);
    ASSERT_TRUE(holder.Conn.GetConnected()) << holder.AllErrors();
    holder.Exec("CREATE TABLE T1 (A INTEGER)");

    TDBCConnectionFB conn;
    // A bare path without a host, together with ptLocal, makes the client open the file itself
    // instead of asking the server that holds it.
    conn.Database.DatabaseName = db.Path;
    conn.Database.UserName = env.User;
    conn.Database.Password = env.Password;
    conn.Database.Protocol = ptLocal;
    TRun r;
    r.Run(conn);
    ExpectCleanFailure(r, conn, env.Password);
    // Closed only after the checks, since the refusal depends on the server having the file open
    // during the whole run.
    holder.Conn.SetConnected(false);
}

TEST_F(ExtractFailure, AttachmentDroppedInTheMiddleOfARead) {
    fb_test::TFbTestDb db(env, "extract_drop");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        c.Exec("CREATE TABLE T1 (A INTEGER)");
        c.Exec("CREATE TABLE T2 (B INTEGER)");
        c.Exec("CREATE VIEW V1 AS SELECT A FROM T1");
        c.Conn.SetConnected(false);
    }
    // A second attachment is needed to remove the first: target is busy with the extraction when
    // it is dropped.
    fb_test::TFbConn admin(env, db.TcpName);
    admin.Conn.SetConnected(true);
    ASSERT_TRUE(admin.Conn.GetConnected());

    fb_test::TFbConn target(env, db.TcpName);
    TRun r;
    bool dropped = false;
    // When the views step starts, the server drops the extractor's attachment.
    r.Extract.SetOnLogNextLine([&](TObject*, const std::string& line) {
        r.Log.push_back(line);
        if (line != "Extracting views...") return;
        // Asked over target, the connection the extractor works on, so the number is that of the
        // attachment to drop.
        std::string id = target.Scalar("select current_connection from rdb$database");
        // Firebird ends an attachment when its row is deleted from this monitoring table.
        admin.Exec("delete from mon$attachments where mon$attachment_id = " + id);
        dropped = true;
    });
    r.Run(target.Conn);
    // Without this check a failure before the views step would look like the one the test is
    // after.
    EXPECT_TRUE(dropped);
    ExpectCleanFailure(r, target.Conn, env.Password);
    // What was read before stays.
    EXPECT_EQ(r.Structure.Objs->Tables.Count(), 2);
    EXPECT_EQ(r.Structure.Objs->Views.Count(), 0);
    EXPECT_THAT(r.Log, Not(::testing::Contains("Extracting generators...")));

    // The same components read the database again afterwards.
    TRun again;
    // Uses the connection that was cut, which has to open again without any repair by the caller.
    EXPECT_TRUE(again.Run(target.Conn)) << again.AllErrors();
    EXPECT_EQ(again.Structure.Objs->Views.Count(), 1);
    EXPECT_FALSE(target.Conn.GetConnected());
}

TEST_F(ExtractFailure, EmptyDatabaseIsAnEmptyStructureWithFullProgress) {
    fb_test::TFbTestDb db(env, "extract_empty", "NONE");
    ASSERT_TRUE(db.Created) << db.CreateError;
    fb_test::TFbConn c(env, db.TcpName);
    TRun r;
    EXPECT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    EXPECT_TRUE(r.Errors.empty());
    ASSERT_FALSE(r.Progress.empty());
    // Progress has to reach its end even when no step finds an object.
    EXPECT_EQ(r.Progress.back(), std::make_pair(16, 16));
    auto& o = *r.Structure.Objs;
    // Counts are not negative, so one sum of zero proves that each of these lists is empty.
    EXPECT_EQ(o.Tables.Count() + o.Views.Count() + o.Domains.Count() + o.Procedures.Count() + o.Triggers.Count() +
                  o.Generators.Count() + o.Roles.Count() + o.Grants.Count() + o.Constraints.Count() +
                  o.Indices.Count() + o.Functions.Count() + o.Exceptions.Count(),
              0);
    // Firebird 3 records NONE where older servers left the column empty.
    EXPECT_EQ(o.IBServerOptions.DBCharSet(), "NONE");
}

// A body the recogniser cannot read is the server's text: a warning naming
// the object, never a failed reading that would stop every comparison.
TEST_F(ExtractFailure, UnreadableBodyIsAWarningNamingTheObject) {
    fb_test::TFbTestDb db(env, "extract_odd_body");
    ASSERT_TRUE(db.Created) << db.CreateError;
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    // Firebird 3 takes a system function called as a statement.
    c.Exec("CREATE PROCEDURE P_ODD AS BEGIN RDB$SET_CONTEXT('USER_SESSION', 'X', '1'); END");
    c.Exec("CREATE TABLE T_OK (ID INTEGER)");
    c.Conn.SetConnected(false);
    TRun r;
    EXPECT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    EXPECT_TRUE(r.Errors.empty()) << r.AllErrors();
    EXPECT_FALSE(r.Extract.Messages.HasErrors());
    // The run succeeds and the warning is the only sign of the body that was not understood, so
    // its presence is required before its text is searched.
    ASSERT_TRUE(r.Extract.Messages.HasLevel(mlWarning));
    bool named = false;
    for (size_t i = 0; i < r.Extract.Messages.Count(); ++i)
        named = named || r.Extract.Messages[i].Text.find("P_ODD") != std::string::npos;
    EXPECT_TRUE(named);
    // The procedure stays in the structure although its body was not read, and the objects around
    // it are not affected.
    EXPECT_NE(r.Objs().FindProcedure("P_ODD"), nullptr);
    EXPECT_NE(r.Objs().FindTable("T_OK"), nullptr);
}

TEST_F(ExtractFailure, DialectOneDatabase) {
    fb_test::TFbTestDb db(env, "extract_dialect1", "WIN1252", 1);
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        // The table has to be created over a dialect 1 attachment, because DATE and NUMERIC(15,2)
        // would get other storage types in dialect 3.
        fb_test::TFbConn c(env, db.TcpName, "WIN1252", 1);
        c.Conn.SetConnected(true);
        c.Exec("CREATE TABLE T (D DATE, N NUMERIC(15,2), V VARCHAR(5) CHARACTER SET NONE)");
        c.Conn.SetConnected(false);
    }
    fb_test::TFbConn c(env, db.TcpName);  // dialect 3 asked; the database's 1 is taken
    TRun r;
    ASSERT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    auto& o = *r.Structure.Objs;
    EXPECT_EQ(o.IBServerOptions.SQLDialect(), 1);
    TFldData* d = o.FindTableColumn("T", "D");  // a dialect-1 DATE is a TIMESTAMP
    ASSERT_NE(d, nullptr);
    // FieldType keeps the server's storage code and TypeCode the declared type: 35 with dtDate
    // here, 27 with dtNumeric for the next column.
    EXPECT_EQ(d->FieldType, 35);
    EXPECT_EQ(d->TypeCode, dtDate);
    TFldData* n = o.FindTableColumn("T", "N");  // stored as DOUBLE PRECISION
    EXPECT_EQ(n->FieldType, 27);
    EXPECT_EQ(n->TypeCode, dtNumeric);
    EXPECT_EQ(n->BaseTypeCode, dtNumeric);
    EXPECT_EQ(n->Precision, 15);
    EXPECT_EQ(n->Scale, 2);
    // NONE differs from the database's WIN1252: kept.
    EXPECT_EQ(o.FindTableColumn("T", "V")->CharSet, "NONE");
}

TEST_F(ExtractFailure, NarrowedKindsAndQuietLog) {
    fb_test::TFbTestDb db(env, "extract_narrow");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        c.Exec("CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY)");
        c.Exec("CREATE GENERATOR G");
        c.Exec("CREATE TABLE IBE$LOG (A INTEGER)");
        c.Conn.SetConnected(false);
    }
    fb_test::TFbConn c(env, db.TcpName);
    TRun r;
    r.Extract.ShowFullLog = false;
    // Only tables are asked for, so the generator G and the primary key of T must be missing from
    // the result.
    r.Extract.ExtractObjects = TCmpObjSetType{coTable};
    ASSERT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    auto& o = *r.Structure.Objs;
    EXPECT_EQ(o.Tables.Count(), 1);  // IBE$ tables are ignored by default
    EXPECT_EQ(o.Generators.Count(), 0);
    EXPECT_EQ(o.Constraints.Count(), 0);
    // Parsing and linking run even for a narrowed set. With ShowFullLog off there is no line for T
    // itself.
    EXPECT_THAT(r.Log, ::testing::ElementsAre("Extracting tables...", "Parsing bodies...", "Linking dependencies..."));
    // The same number as in a full run, so steps that are left out still report their progress.
    EXPECT_EQ(r.Progress.size(), 18u);
}

// Sources and descriptions longer than what comes inline with the row are
// read from their blobs, whole.
TEST_F(ExtractFailure, LongSourcesAndDescriptionsAreReadWhole) {
    fb_test::TFbTestDb db(env, "extract_long");
    ASSERT_TRUE(db.Created) << db.CreateError;
    std::string longComment(9000, 'x');
    // Written with CR LF because the stored text is compared byte by byte at the end.
    std::string body = "AS\r\nBEGIN\r\n  /* " + longComment + " */\r\n  EXIT;\r\nEND";
    std::string description(1500, 'd');
    std::string shortBody = "AS\r\nBEGIN\r\n  EXIT;\r\nEND";
    {
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        c.Exec("CREATE TABLE T (A INTEGER DEFAULT 1)");
        c.Exec("COMMENT ON COLUMN T.A IS '" + description + "'");
        c.Exec("CREATE PROCEDURE P_LONG " + body);
        c.Exec("CREATE PROCEDURE P_SHORT " + shortBody);
        c.Conn.SetConnected(false);
    }
    fb_test::TFbConn c(env, db.TcpName);
    TRun r;
    ASSERT_TRUE(r.Run(c.Conn)) << r.AllErrors();
    auto& o = *r.Structure.Objs;
    EXPECT_EQ(o.FindTableColumn("T", "A")->Description, description);
    EXPECT_EQ(o.FindTableColumn("T", "A")->Default, "1");
    // substr(4) cuts "AS" and its CR LF, four characters, since a procedure's Source begins after
    // the AS.
    EXPECT_EQ(o.FindProcedure("P_LONG")->Source, body.substr(4));
    EXPECT_EQ(o.FindProcedure("P_SHORT")->Source, shortBody.substr(4));
}

}  // namespace
