// The Firebird connection against the real test server: attaching over TCP
// and embedded, the database characteristics, the reconnect with the
// database's own character set and dialect, failures, and transactions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "recording_sink.h"
#include "fb_test_env.h"

using namespace dbc;
using fb_test::TFbConn;
using fb_test::TFbTestDb;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The tests drive a connection against a live Firebird server and compare what its option objects
// hold with what the server reports about itself. This fixture supplies only the environment;
// tests that need a database create one and open a TFbConn on it, often with a second attachment
// as witness. A failed SetConnected(true) does not throw but lands in Errors, so GetConnected has
// to be asked afterwards, while queries and StartTransaction throw EDBCError. Derived fixtures add
// parameters or a prepared table for the transaction tests.
class FbConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { FB_NEED_SERVER(env); }
    fb_test::TFbEnv env;
};

// The attachment's character set and protocol as the server sees them.
struct AttachmentFacts {
    std::string CharSet;
    std::string Protocol;  // "" for the embedded engine
};

// Asks over the connection under test, which must be open: current_connection picks its own row
// among all attachments. The trim removes the blank padding of the system table's name column, so
// the result compares equal to a plain literal. The embedded engine has no remote protocol, and
// its null is read as an empty string.
AttachmentFacts Facts(TFbConn& c) {
    auto q = c.Conn.CreateQuery(nullptr);
    q->GetSQL().SetText(
        "select trim(cs.rdb$character_set_name) as CS, a.mon$remote_protocol as PROTO "
        "from mon$attachments a join rdb$character_sets cs on cs.rdb$character_set_id = a.mon$character_set_id "
        "where a.mon$attachment_id = current_connection");
    q->Open();
    EXPECT_FALSE(q->GetEof());
    return {q->FieldByName("CS")->AsString(), q->FieldByName("PROTO")->AsString()};
}

TEST_F(FbConnectionTest, AttachesOverTcpAndReadsTheCharacteristicsRecord) {
    // The page size of 8192 is chosen here so that the record can be checked against a known
    // number below.
    TFbTestDb db(env, "attach", "WIN1252", 3, 8192);
    ASSERT_TRUE(db.Created) << db.CreateError;
    TFbConn c(env, db.TcpName);
    std::vector<std::string> events;
    c.Conn.OnBeforeConnect = [&](TObject* s) { events.push_back(s == &c.Conn ? "before-connect" : "?"); };
    c.Conn.OnAfterConnect = [&](TObject*) { events.push_back("after-connect"); };
    c.Conn.OnBeforeDisconnect = [&](TObject*) { events.push_back("before-disconnect"); };
    c.Conn.OnAfterDisconnect = [&](TObject*) { events.push_back("after-disconnect"); };

    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    EXPECT_TRUE(c.Errors.empty()) << c.AllErrors();
    // One attach is enough, because the character set and dialect asked for already match the
    // database.
    EXPECT_EQ(c.Conn.LastAttachCount(), 1);

    // The record matches what the server states about itself.
    const TIBDatabaseOptions& o = c.Conn.IBServerOptions.DatabaseOptions;
    auto q = c.Conn.CreateQuery(nullptr);
    q->GetSQL().SetText(
        "select mon$page_size, mon$ods_major, mon$ods_minor, mon$forced_writes, mon$sweep_interval, "
        "mon$read_only, mon$page_buffers, mon$sql_dialect from mon$database");
    q->Open();
    ASSERT_FALSE(q->GetEof());
    // The literal comes first, so a wrong value cannot pass merely because both sides agree on it.
    EXPECT_EQ(o.PageSize, 8192);
    EXPECT_EQ(o.PageSize, q->FieldByName("MON$PAGE_SIZE")->AsInteger());
    EXPECT_EQ(o.ODSMajorVersion, q->FieldByName("MON$ODS_MAJOR")->AsInteger());
    EXPECT_EQ(o.ODSMinorVersion, q->FieldByName("MON$ODS_MINOR")->AsInteger());
    EXPECT_EQ(o.ForcedWrites, q->FieldByName("MON$FORCED_WRITES")->AsInteger() != 0);
    EXPECT_EQ(o.SweepInterval, q->FieldByName("MON$SWEEP_INTERVAL")->AsInteger());
    EXPECT_EQ(o.ReadOnly, q->FieldByName("MON$READ_ONLY")->AsInteger() != 0);
    EXPECT_EQ(o.CachePages, q->FieldByName("MON$PAGE_BUFFERS")->AsInteger());
    EXPECT_EQ(o.SQLDialect, 3);
    // Firebird 3 creates files of on-disk structure 12, Firebird 4 of structure 13.
    EXPECT_EQ(o.ODSMajorVersion, env.Fb4() ? 13 : 12);
    EXPECT_THAT(o.ServerVersion, HasSubstr(env.Fb4() ? "Firebird 4" : "Firebird 3"));
    q.reset();

    // The settings were copied into the option objects.
    EXPECT_EQ(c.Conn.ConnectionOptions.DatabaseName, db.TcpName);
    EXPECT_EQ(c.Conn.ConnectionOptions.UserName, env.User);
    EXPECT_EQ(c.Conn.ConnectionOptions.Password, env.Password);
    EXPECT_EQ(c.Conn.ConnectionOptions.HostName, env.Host);
    EXPECT_EQ(c.Conn.IBServerOptions.DBCharSet(), "WIN1252");
    EXPECT_EQ(c.Conn.IBServerOptions.SQLDialect(), 3);

    AttachmentFacts f = Facts(c);
    EXPECT_EQ(f.CharSet, "WIN1252");
    EXPECT_THAT(f.Protocol, HasSubstr("TCP"));

    c.Conn.SetConnected(false);
    EXPECT_FALSE(c.Conn.GetConnected());
    c.Conn.SetConnected(false);  // already closed: no events
    // Exactly four entries in this order also prove that the second disconnect raised no event.
    EXPECT_EQ(events,
              (std::vector<std::string>{"before-connect", "after-connect", "before-disconnect", "after-disconnect"}));
}

TEST_F(FbConnectionTest, CharacteristicsFollowTheDatabase) {
    TFbTestDb db(env, "chars", "WIN1252", 3, 4096);
    ASSERT_TRUE(db.Created) << db.CreateError;
    // Forced writes off, sweep interval 0, read-only: set by gfix as an operator would.
    for (const char* action : {"-write async", "-housekeeping 0", "-mode read_only"}) {
        // gfix takes the login from ISC_USER and ISC_PASSWORD, which the shell sets for this one
        // command. Each action runs as a separate process before the connection under test is
        // opened.
        std::string cmd =
            "ISC_USER='" + env.User + "' ISC_PASSWORD='" + env.Password + "' gfix " + action + " '" + db.TcpName + "'";
        // A nonzero status means that gfix failed or could not be started; going on would compare
        // settings that were never made.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << action;
    }

    TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    const TIBDatabaseOptions& o = c.Conn.IBServerOptions.DatabaseOptions;
    EXPECT_EQ(o.PageSize, 4096);
    EXPECT_FALSE(o.ForcedWrites);
    EXPECT_EQ(o.SweepInterval, 0);
    EXPECT_TRUE(o.ReadOnly);
    // The header comment of a comparison states it.
    EXPECT_THAT(DatabaseInfoText(o), HasSubstr("Forced writes: Off. Sweep inteval: 0."));
    EXPECT_THAT(DatabaseInfoText(o), HasSubstr("Read-only: True."));
}

// One case of the character set correction. The connection first attaches with the set asked for,
// and attaches again when the database turns out to have another one, so the expected count is 1
// for a match and 2 for a mismatch.
struct CharsetCase {
    const char* Name;
    const char* DatabaseCharSet;  // "" : created without a default character set
    const char* AskedCharSet;
    const char* ExpectedCharSet;  // after connecting
    int ExpectedAttachCount;
};

class FbReconnectTest : public FbConnectionTest, public ::testing::WithParamInterface<CharsetCase> {};

// In the utf8 case the connection asks for WIN1252, finds a UTF8 database and attaches a second
// time. Afterwards the options, the connection's own setting and the server must all say UTF8.
TEST_P(FbReconnectTest, AttachmentEndsWithTheDatabaseCharacterSet) {
    const CharsetCase& k = GetParam();
    TFbTestDb db(env, std::string("cs_") + k.Name, k.DatabaseCharSet);
    ASSERT_TRUE(db.Created) << db.CreateError;
    TFbConn c(env, db.TcpName, k.AskedCharSet);
    int before = 0, after = 0;
    c.Conn.OnBeforeConnect = [&](TObject*) { ++before; };
    c.Conn.OnAfterConnect = [&](TObject*) { ++after; };
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    EXPECT_TRUE(c.Errors.empty()) << c.AllErrors();
    EXPECT_EQ(c.Conn.LastAttachCount(), k.ExpectedAttachCount);
    EXPECT_EQ(c.Conn.IBServerOptions.DBCharSet(), k.ExpectedCharSet);
    // The comparison ignores case, because a setting typed as "win1252" counts as a match and need
    // not be rewritten.
    EXPECT_EQ(UpperCase(c.Conn.Database.CharSet), k.ExpectedCharSet);
    EXPECT_EQ(Facts(c).CharSet, k.ExpectedCharSet);
    // The second attach is internal: the caller sees one connect, so each handler runs once even
    // when the attach count is 2.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

// "lower" shows that case alone causes no second attach. "none" is a database without a default
// set, which reports NONE, and "unasked" shows that an empty request counts as a mismatch.
INSTANTIATE_TEST_SUITE_P(Charsets, FbReconnectTest,
                         ::testing::Values(CharsetCase{"same", "WIN1252", "WIN1252", "WIN1252", 1},
                                           CharsetCase{"lower", "WIN1252", "win1252", "WIN1252", 1},
                                           CharsetCase{"utf8", "UTF8", "WIN1252", "UTF8", 2},
                                           CharsetCase{"latin", "ISO8859_1", "WIN1252", "ISO8859_1", 2},
                                           CharsetCase{"none", "", "WIN1252", "NONE", 2},
                                           CharsetCase{"unasked", "WIN1252", "", "WIN1252", 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FbConnectionTest, AReconnectAfterTheDefaultCharacterSetChangedFollowsIt) {
    TFbTestDb db(env, "cschange");
    ASSERT_TRUE(db.Created) << db.CreateError;
    TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    EXPECT_EQ(c.Conn.LastAttachCount(), 1);
    // What an upgrade script does before its RECONNECT statement.
    c.Exec("alter database set default character set ISO8859_1");
    // An open attachment keeps its character set, so the change shows only after a full disconnect
    // and connect.
    c.Conn.SetConnected(false);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    // The count covers the latest connect only. It still asks for WIN1252, finds ISO8859_1 and
    // attaches again, which makes 2; a running total would give 3.
    EXPECT_EQ(c.Conn.LastAttachCount(), 2);
    EXPECT_EQ(c.Conn.IBServerOptions.DBCharSet(), "ISO8859_1");
    EXPECT_EQ(Facts(c).CharSet, "ISO8859_1");
}

TEST_F(FbConnectionTest, ReconnectsWithTheDatabaseDialect) {
    TFbTestDb db(env, "dialect1", "WIN1252", 1);
    ASSERT_TRUE(db.Created) << db.CreateError;
    // The character sets agree, so the dialect, 3 asked for against 1 in the file, is the only
    // reason for the second attach.
    TFbConn c(env, db.TcpName, "WIN1252", 3);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    EXPECT_EQ(c.Conn.LastAttachCount(), 2);
    // The caller's setting is overwritten with the dialect of the database, not just the option
    // objects.
    EXPECT_EQ(c.Conn.Database.SQLDialect, 1);
    EXPECT_EQ(c.Conn.IBServerOptions.DatabaseOptions.SQLDialect, 1);
    EXPECT_EQ(c.Conn.IBServerOptions.SQLDialect(), 1);
    // Statements are prepared in dialect 1: a double-quoted text is a string.
    EXPECT_EQ(c.Scalar("select \"dialect one\" from rdb$database"), "dialect one");
}

TEST_F(FbConnectionTest, AttachesThroughTheEmbeddedEngine) {
    if (env.Fb4()) GTEST_SKIP() << "the embedded engine is Firebird 3's: it opens no ODS 13 file";
    TFbTestDb db(env, "embedded");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        // The embedded engine opens the file itself, so it gets the plain path, without the host
        // that TcpName carries.
        TFbConn c(env, db.Path);
        c.Conn.Database.Protocol = ptLocal;
        c.Conn.Database.Password.clear();  // the embedded engine asks for none
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        AttachmentFacts f = Facts(c);
        EXPECT_EQ(f.Protocol, "");  // no network protocol: the engine runs in this process
        EXPECT_EQ(f.CharSet, "WIN1252");
        EXPECT_EQ(c.Conn.IBServerOptions.DatabaseOptions.ODSMajorVersion, 12);
        c.Exec("create table EMB (ID integer)");
        c.Exec("insert into EMB values (7)");
        // The embedded engine must let go of the file before the server can open it; the next test
        // shows that the two cannot hold it together.
        c.Conn.SetConnected(false);
    }
    // The server opens the file again afterwards and sees what was written.
    TFbConn t(env, db.TcpName);
    t.Conn.SetConnected(true);
    ASSERT_TRUE(t.Conn.GetConnected()) << t.AllErrors();
    EXPECT_EQ(t.Scalar("select ID from EMB"), "7");
}

TEST_F(FbConnectionTest, EmbeddedAttachmentIsRefusedWhileTheServerHoldsTheFile) {
    TFbTestDb db(env, "embbusy");
    ASSERT_TRUE(db.Created) << db.CreateError;
    // This attachment must stay open through the whole test, as it is what keeps the server
    // holding the file.
    TFbConn server(env, db.TcpName);
    server.Conn.SetConnected(true);
    ASSERT_TRUE(server.Conn.GetConnected()) << server.AllErrors();

    TFbConn c(env, db.Path);
    c.Conn.Database.Protocol = ptLocal;
    c.Conn.SetConnected(true);
    // The embedded engine cannot share the file with the server, and says so
    // rather than silently going through the server.
    EXPECT_FALSE(c.Conn.GetConnected());
    ASSERT_EQ(c.Errors.size(), 1u) << c.AllErrors();
    EXPECT_THAT(c.Errors[0], HasSubstr(db.Path));
    // The refused attempt must leave the existing attachment untouched.
    EXPECT_TRUE(server.Conn.GetConnected());
}

// ---- failures ----

struct BadCase {
    const char* Name;
    // A function instead of a string, because the name is built from the environment, which the
    // fixture holds, while the case table is a constant built at program start.
    std::string (*DatabaseName)(const fb_test::TFbEnv&);
    const char* Password;  // nullptr: the right one
    int Dialect;
    const char* Expected;  // part of the error text
};

std::string missingFile(const fb_test::TFbEnv& e) { return fb_test::TcpName(e, e.Dir + "/no_such_database.fdb"); }
std::string serverDown(const fb_test::TFbEnv& e) {
    // A port nothing listens on.
    return e.Host + "/3059:" + e.Dir + "/no_server.fdb";
}
std::string emptyName(const fb_test::TFbEnv&) { return ""; }

// WrongPassword also names the missing file, yet the error expected is the one about the login:
// the server refuses the user before it looks for the database. BadDialect expects the complaint
// about dialect 7 although its file is missing too, so the dialect has to be reported ahead of any
// file error.
const BadCase kBadCases[] = {
    {"MissingFile", missingFile, nullptr, 3, "no_such_database.fdb"},
    {"WrongPassword", missingFile, "Wrong-Secret-77", 3, "user name and password are not defined"},
    {"ServerDown", serverDown, nullptr, 3, "Unable to complete network request"},
    {"NoDatabaseName", emptyName, nullptr, 3, "TDBCConnectionFB(TestConnection): property DatabaseName not assigned."},
    {"BadDialect", missingFile, nullptr, 7, "invalid SQL dialect 7"},
};

class FbBadConnectTest : public FbConnectionTest, public ::testing::WithParamInterface<BadCase> {};

// Whatever the cause, a failed connect must give one message, leave the connection closed and skip
// OnAfterConnect. The password and dialect are set after construction, replacing what TFbConn
// filled in.
TEST_P(FbBadConnectTest, ReportsOneErrorAndStaysClosed) {
    const BadCase& k = GetParam();
    std::string password = k.Password ? k.Password : env.Password;
    TFbConn c(env, k.DatabaseName(env));
    c.Conn.Database.Password = password;
    c.Conn.Database.SQLDialect = k.Dialect;
    int afterConnect = 0;
    c.Conn.OnAfterConnect = [&](TObject*) { ++afterConnect; };

    c.Conn.SetConnected(true);
    EXPECT_FALSE(c.Conn.GetConnected());
    EXPECT_EQ(afterConnect, 0);
    ASSERT_EQ(c.Errors.size(), 1u) << c.AllErrors();
    EXPECT_THAT(c.Errors[0], HasSubstr(k.Expected));
    EXPECT_THAT(c.Errors[0], Not(HasSubstr(password)));
    // For WrongPassword this differs from the check above: that one looks for the password sent,
    // this one for the real password.
    EXPECT_THAT(c.Errors[0], Not(HasSubstr(env.Password)));
    // A query on the closed connection fails with a clear message.
    auto q = c.Conn.CreateQuery(nullptr);
    q->GetSQL().SetText("select 1 from rdb$database");
    // Creating the query and setting its text work on a closed connection; only Open throws.
    EXPECT_THROW(q->Open(), EDBCError);
    EXPECT_THROW(c.Conn.StartTransaction(), EDBCError);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FbBadConnectTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FbConnectionTest, WithoutAHandlerAFailureReachesTheSinkOnceAsUnhandled) {
    // Declared outside the inner block, because the connection keeps a pointer to the sink and
    // must be destroyed first. Checking after the block also catches a second message sent during
    // destruction.
    test_support::TRecordingSink sink;
    {
        TFbConn c(env, missingFile(env));
        // Clearing the handler is what makes the failure count as unhandled. The sink then takes
        // the place of c.Errors.
        c.Conn.OnErrorMessage = nullptr;
        c.Conn.Diagnostics = &sink;
        c.Conn.SetConnected(true);
        EXPECT_FALSE(c.Conn.GetConnected());
    }
    const auto boxes = sink.Unhandled();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("no_such_database.fdb"));
}

TEST_F(FbConnectionTest, CreateDatabaseOfTheEngineStaysRefused) {
    // The missing file plays no part: the refusal is a fixed text that names neither file nor
    // server. CreateDatabaseFile, used in the next test, is the call that does reach the server.
    TFbConn c(env, missingFile(env));
    EXPECT_FALSE(c.Conn.CreateDatabase());
    EXPECT_EQ(c.Errors, (std::vector<std::string>{"CREATE DATABASE not implemented (TDBCConnectionFB)."}));
}

TEST_F(FbConnectionTest, CreatingAnExistingDatabaseReportsTheServerMessage) {
    TFbTestDb db(env, "exists");
    ASSERT_TRUE(db.Created) << db.CreateError;
    TFbConn c(env, db.TcpName);
    // The file is already there because db has just created it, so the server refuses and its
    // message names the path.
    EXPECT_FALSE(c.Conn.CreateDatabaseFile());
    ASSERT_EQ(c.Errors.size(), 1u);
    EXPECT_THAT(c.Errors[0], HasSubstr(db.Path));
    EXPECT_THAT(c.Errors[0], Not(HasSubstr(env.Password)));
}

// ---- transactions ----

class FbTransactionTest : public FbConnectionTest {
protected:
    void SetUp() override {
        FbConnectionTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, not from
        // this one. Without this check the code below would go on and try to create a database
        // without a usable server.
        if (IsSkipped() || HasFatalFailure()) return;
        db = std::make_unique<TFbTestDb>(env, "tx");
        ASSERT_TRUE(db->Created) << db->CreateError;
        a = std::make_unique<TFbConn>(env, db->TcpName);
        a->Conn.SetConnected(true);
        ASSERT_TRUE(a->Conn.GetConnected()) << a->AllErrors();
        a->Exec("create table T (ID integer not null primary key, V varchar(20))");
    }
    // Rows of T as another attachment sees them.
    std::string CountSeenByOther() {
        // Each call opens a new attachment, so the count holds just what is committed at that
        // moment and cannot come from an older snapshot. The result is text, hence comparisons
        // such as "1".
        TFbConn o(env, db->TcpName);
        o.Conn.SetConnected(true);
        EXPECT_TRUE(o.Conn.GetConnected()) << o.AllErrors();
        return o.Scalar("select count(*) from T");
    }
    // Members are destroyed in reverse order, so the connection declared below goes before the
    // database object.
    std::unique_ptr<TFbTestDb> db;
    std::unique_ptr<TFbConn> a;
};

TEST_F(FbTransactionTest, CommittedDdlAndDataAreSeenByOthers) {
    EXPECT_EQ(CountSeenByOther(), "0");
    // With no explicit transaction open, Exec commits its own work, so another attachment sees the
    // row at once.
    a->Exec("insert into T values (1, 'one')");
    EXPECT_EQ(CountSeenByOther(), "1");
}

TEST_F(FbTransactionTest, AFailedStatementIsRolledBackWithItsTransaction) {
    auto q = a->Conn.CreateQuery(nullptr);
    a->Conn.StartTransaction();
    EXPECT_TRUE(a->Conn.InTransaction());
    q->GetSQL().SetText("insert into T values (1, 'one')");
    q->ExecSQL();
    q->GetSQL().SetText("insert into T values (1, 'duplicate')");
    // A try block instead of EXPECT_THROW, because the text and the error code of the exception
    // are checked too. FAIL leaves the test if the insert is accepted.
    try {
        q->ExecSQL();
        FAIL() << "a duplicate key was accepted";
    } catch (const EDBCError& e) {
        EXPECT_THAT(e.what(), HasSubstr("PRIMARY"));
        EXPECT_NE(e.ErrorCode(), 0);
        // The failed insert does not end the transaction; the caller has to. Rolling back also
        // takes away the first insert, which had succeeded, so both counts below are 0.
        a->Conn.Rollback();
    }
    EXPECT_FALSE(a->Conn.InTransaction());
    EXPECT_EQ(a->Scalar("select count(*) from T"), "0");
    EXPECT_EQ(CountSeenByOther(), "0");
}

TEST_F(FbTransactionTest, StartingTwiceIsAnError) {
    a->Conn.StartTransaction();
    EXPECT_THROW(a->Conn.StartTransaction(), EDBCError);
    // The refused second start must leave the first transaction open and usable.
    EXPECT_TRUE(a->Conn.InTransaction());
    a->Conn.Commit();
    EXPECT_FALSE(a->Conn.InTransaction());
    a->Conn.Commit();  // nothing open: nothing happens
    a->Conn.Rollback();
}

TEST_F(FbTransactionTest, DisconnectingAndDestroyingCommitAnExplicitTransaction) {
    a->Conn.StartTransaction();
    auto q = a->Conn.CreateQuery(nullptr);
    q->GetSQL().SetText("insert into T values (1, 'kept by disconnect')");
    q->ExecSQL();
    // Closing commits the open transaction instead of rolling it back, so the row is visible to
    // others although Commit was never called.
    a->Conn.SetConnected(false);
    EXPECT_EQ(CountSeenByOther(), "1");

    a->Conn.SetConnected(true);
    ASSERT_TRUE(a->Conn.GetConnected()) << a->AllErrors();
    a->Conn.StartTransaction();
    // The query from before the disconnect is used again, so it has to stay bound to its
    // connection across a reconnect.
    q->GetSQL().SetText("insert into T values (2, 'kept by destroy')");
    q->ExecSQL();
    // Destroying the connection object commits as well: one row from the disconnect and one from
    // here make 2.
    a.reset();
    EXPECT_EQ(CountSeenByOther(), "2");
    // The query outlived its connection: it says so instead of crashing.
    try {
        q->Open();
        FAIL() << "a query without connection ran";
    } catch (const EDBCError& e) {
        EXPECT_THAT(e.what(), HasSubstr("property Connection not assigned"));
    }
}

TEST_F(FbTransactionTest, ASnapshotDoesNotSeeLaterCommits) {
    // The explicit transaction keeps the next two counts in one snapshot. Without it each Scalar
    // would run in a transaction of its own, and the second would already see the other row.
    a->Conn.StartTransaction();
    EXPECT_EQ(a->Scalar("select count(*) from T"), "0");
    {
        TFbConn b(env, db->TcpName);
        b.Conn.SetConnected(true);
        ASSERT_TRUE(b.Conn.GetConnected()) << b.AllErrors();
        b.Exec("insert into T values (5, 'other')");
    }
    EXPECT_EQ(a->Scalar("select count(*) from T"), "0");
    // Ending the transaction gives up the snapshot, so the count that follows reads current data
    // and finds the row.
    a->Conn.Commit();
    EXPECT_EQ(a->Scalar("select count(*) from T"), "1");
}

TEST_F(FbTransactionTest, AConflictFailsAtOnceWithoutWaiting) {
    // Committed before the transaction starts, so that both attachments have the same row to
    // update.
    a->Exec("insert into T values (1, 'one')");
    a->Conn.StartTransaction();
    auto qa = a->Conn.CreateQuery(nullptr);
    qa->GetSQL().SetText("update T set V = 'a' where ID = 1");
    // This update stays uncommitted until the end of the test, which makes it the change that the
    // second attachment runs into.
    qa->ExecSQL();

    TFbConn b(env, db->TcpName);
    b.Conn.SetConnected(true);
    ASSERT_TRUE(b.Conn.GetConnected()) << b.AllErrors();
    b.Conn.StartTransaction();
    auto qb = b.Conn.CreateQuery(nullptr);
    qb->GetSQL().SetText("update T set V = 'b' where ID = 1");
    try {
        // The test runs in one thread and commits the first update only further down. A
        // transaction that waited for the lock would therefore hang here forever, so the error has
        // to come at once.
        qb->ExecSQL();
        FAIL() << "the second update did not conflict";
    } catch (const EDBCError& e) {
        EXPECT_THAT(e.what(), HasSubstr("update conflicts with concurrent update"));
    }
    b.Conn.Rollback();
    a->Conn.Commit();
}

}  // namespace
