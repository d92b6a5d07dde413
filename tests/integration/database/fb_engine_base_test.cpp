// The connection layer's own behaviour that needs no server: the inert base
// classes, error routing, assignment, attachment parameters and values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/database/dbcConnectionFB.h"
#include "recording_sink.h"

using namespace dbc;
using ::testing::HasSubstr;

namespace {

// Checks the connection classes and their value types in memory. Each test builds its own objects
// and shares no state with the others, so order between tests does not matter. Results are read
// from return values, from a thrown EDBCError, or from callbacks that push into local vectors. The
// connect hooks are called directly, which shows settings moving from Database into
// ConnectionOptions and IBServerOptions without opening an attachment.
TEST(FbEngineBase, TheBaseConnectionIsInertAndRefusesCreateDatabase) {
    TDBCCustomConnection c;
    EXPECT_EQ(c.ConnectionType(), 0);
    EXPECT_EQ(c.DatabaseType(), dbAbstract);
    c.SetConnected(true);
    EXPECT_FALSE(c.GetConnected());
    EXPECT_EQ(c.CreateQuery(nullptr), nullptr);
    c.StartTransaction();
    EXPECT_FALSE(c.InTransaction());

    std::vector<std::string> errors;
    c.OnErrorMessage = [&](TObject* s, const std::string& t) {
        EXPECT_EQ(s, &c);
        errors.push_back(t);
    };
    // The class name in parentheses follows the object: the same call on a TDBCConnectionFB below
    // reports that name instead, so renaming a class changes the expected text.
    EXPECT_FALSE(c.CreateDatabase());
    EXPECT_EQ(errors, (std::vector<std::string>{"CREATE DATABASE not implemented (TDBCCustomConnection)."}));

    // Without a handler the text reaches the sink once, as unhandled.
    test_support::TRecordingSink sink;
    c.OnErrorMessage = nullptr;
    TDBCConnectionFB fb;
    fb.OnErrorMessage = nullptr;
    fb.Diagnostics = &sink;
    EXPECT_FALSE(fb.CreateDatabase());
    EXPECT_EQ(sink.Unhandled(), (std::vector<std::string>{"CREATE DATABASE not implemented (TDBCConnectionFB)."}));
}

TEST(FbEngineBase, EventsCarryTheConnectionAsSender) {
    TDBCConnectionFB c;
    std::vector<std::string> seen;
    // The handler takes n by value because n is a parameter of rec and is gone once rec returns; c
    // and seen outlive the handlers' use, so references do for them.
    auto rec = [&](const char* n) {
        return [&, n](TObject* s) {
            EXPECT_EQ(s, &c);
            seen.push_back(n);
        };
    };
    c.OnBeforeConnect = rec("bc");
    c.OnAfterConnect = rec("ac");
    c.OnBeforeDisconnect = rec("bd");
    c.OnAfterDisconnect = rec("ad");
    c.DoBeforeConnect();
    c.DoAfterConnect();
    c.DoBeforeDisconnect();
    c.DoAfterDisconnect();
    EXPECT_EQ(seen, (std::vector<std::string>{"bc", "ac", "bd", "ad"}));
}

TEST(FbEngineBase, BeforeConnectCopiesTheAttachmentSettings) {
    TDBCConnectionFB c;
    EXPECT_EQ(c.ConnectionType(), 3);
    EXPECT_EQ(c.DatabaseType(), dbInterBase);
    // This name and the ISO8859_1 below are set first to prove that DoBeforeConnect replaces older
    // values and does not merely fill empty ones.
    c.ConnectionOptions.DatabaseName = "overwritten";
    c.IBServerOptions.SetDBCharSet("ISO8859_1");
    c.Database.DatabaseName = "server/3051:/data/loja.fdb";
    c.Database.UserName = "SYSDBA";
    c.Database.Password = "pw";
    c.Database.SQLRole = "RDB$ADMIN";
    c.Database.CharSet = "win1252";
    c.Database.SQLDialect = 1;
    c.DoBeforeConnect();
    // The full string stays in DatabaseName while its front part is also split:
    // "server/3051:/data/loja.fdb" gives host "server" and port 3051.
    EXPECT_EQ(c.ConnectionOptions.DatabaseName, "server/3051:/data/loja.fdb");
    EXPECT_EQ(c.ConnectionOptions.HostName, "server");
    EXPECT_EQ(c.ConnectionOptions.Port, 3051);
    EXPECT_EQ(c.ConnectionOptions.UserName, "SYSDBA");
    EXPECT_EQ(c.ConnectionOptions.Password, "pw");
    EXPECT_EQ(c.ConnectionOptions.RoleName, "RDB$ADMIN");
    // The name was given as "win1252", so it is upper-cased on the way.
    EXPECT_EQ(c.IBServerOptions.DBCharSet(), "WIN1252");
    EXPECT_EQ(c.IBServerOptions.SQLDialect(), 1);

    // A drive letter is no host.
    c.Database.DatabaseName = "C:\\DADOS\\LOJA.GDB";
    // Runs on the same object on purpose: "server" and 3051 from the first call must be reset, not
    // left behind.
    c.DoBeforeConnect();
    EXPECT_EQ(c.ConnectionOptions.HostName, "");
    EXPECT_EQ(c.ConnectionOptions.Port, 0);
}

TEST(FbEngineBase, AssignCopiesTypesAndEveryOptionObject) {
    TDBCConnectionFB src;
    src.ConnectionOptions.DatabaseName = "srv:/db.fdb";
    src.ConnectionOptions.Password = "secret";
    src.IBServerOptions.SetDBCharSet("UTF8");
    src.IBServerOptions.SetSQLDialect(1);
    src.IBServerOptions.DatabaseOptions.PageSize = 16384;
    src.IBServerOptions.IBCompareOptions.GenerateCOMMIT = true;
    src.MySQLServerOptions.Names = "latin1";
    src.MSSQLServerOptions.Collation = "Latin1_General";
    src.SybaseServerOptions.SQLServerVersion = st_ASE12;

    // The target is the base class, which starts with type 0 and dbAbstract; after Assign it
    // reports the source's 3 and dbInterBase, so both are copied data and not fixed by the class.
    TDBCCustomConnection dst;
    dst.Assign(src);
    EXPECT_EQ(dst.ConnectionType(), 3);
    EXPECT_EQ(dst.DatabaseType(), dbInterBase);
    EXPECT_EQ(dst.ConnectionOptions.DatabaseName, "srv:/db.fdb");
    EXPECT_EQ(dst.ConnectionOptions.Password, "secret");
    EXPECT_EQ(dst.IBServerOptions.DBCharSet(), "UTF8");
    EXPECT_EQ(dst.IBServerOptions.SQLDialect(), 1);
    EXPECT_EQ(dst.IBServerOptions.DatabaseOptions.PageSize, 16384);
    EXPECT_TRUE(dst.IBServerOptions.IBCompareOptions.GenerateCOMMIT);
    EXPECT_EQ(dst.MySQLServerOptions.Names, "latin1");
    EXPECT_EQ(dst.MSSQLServerOptions.Collation, "Latin1_General");
    EXPECT_EQ(dst.SybaseServerOptions.SQLServerVersion, st_ASE12);
}

TEST(FbEngineBase, TheBaseQueryIsInert) {
    TDBCQuery q;
    q.GetSQL().SetText("select 1 from rdb$database");
    EXPECT_EQ(q.GetSQL().Count(), 1);
    // Eof is true before and after Open and Next, so a loop that reads until Eof ends at once on
    // the base query.
    EXPECT_TRUE(q.GetEof());
    EXPECT_TRUE(q.GetParamCheck());
    EXPECT_EQ(q.GetParams(), nullptr);
    EXPECT_EQ(q.GetFields(), nullptr);
    EXPECT_EQ(q.FieldByName("X"), nullptr);
    EXPECT_EQ(q.FindParam("X"), nullptr);
    q.Open();
    q.ExecSQL();
    q.Next();
    EXPECT_TRUE(q.GetEof());
}

TEST(FbEngineBase, AQueryWithoutConnectionSaysSo) {
    TDBCFBQuery q(nullptr, nullptr);
    q.Name = "Q1";
    q.GetSQL().SetText("select 1 from rdb$database where 1 = :ONE");
    ASSERT_NE(q.FindParam("ONE"), nullptr);  // parameters come from the text alone
    try {
        q.Open();
        // Without this line an Open that returned normally would let the test pass.
        FAIL() << "opened without a connection";
    } catch (const EDBCError& e) {
        EXPECT_STREQ(e.what(), "TDBCFBQuery(Q1): property Connection not assigned.");
    }
    // A connection that is not connected.
    TDBCConnectionFB c;
    c.Database.DatabaseName = "127.0.0.1:/nowhere.fdb";
    auto q2 = c.CreateQuery(nullptr);
    q2->GetSQL().SetText("select 1 from rdb$database");
    EXPECT_THROW(q2->Open(), EDBCError);
    // The base connection ignores StartTransaction, but this class throws when it is not
    // connected.
    EXPECT_THROW(c.StartTransaction(), EDBCError);
}

TEST(FbEngineBase, SqlTextLinesAreJoinedWithCrLf) {
    TDBCStrings s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.Add("select *");
    s.Add("from t");
    EXPECT_EQ(s.Text(), "select *\r\nfrom t");
    // Both line endings split the text, even when mixed.
    s.SetText("a\nb\r\nc");
    EXPECT_EQ(s.Lines(), (TStringList{"a", "b", "c"}));
    s.Clear();
    EXPECT_TRUE(s.Empty());
    // Two Adds, one SetText and one Clear make 4: SetText notifies once although it brings in
    // three lines.
    EXPECT_EQ(changes, 4);
}

// Lines is the input and Ok the expected result of SetParams; the rest is the expected state
// afterwards. Refused rows expect the same 3, WIN1252 and ptTCP as the row with an empty line, so
// a refused line must leave the settings as they were.
struct ParamsCase {
    TStringList Lines;
    bool Ok;
    int Dialect;
    const char* CharSet;
    TDBCProtocol Protocol;
};

TEST(FbEngineBase, AttachmentParameterLines) {
    const ParamsCase cases[] = {
        {{"SQL DIALECT=3", "CHARACTER SET=WIN1252", "PROTOCOL=TCP/IP"}, true, 3, "WIN1252", ptTCP},
        {{"sql dialect = 1", "character set=UTF8", "PROTOCOL=LOCAL"}, true, 1, "UTF8", ptLocal},
        {{"SQL DIALECT=4"}, false, 3, "WIN1252", ptTCP},
        {{"PROTOCOL=CARRIER PIGEON"}, false, 3, "WIN1252", ptTCP},
        {{"NO EQUALS SIGN"}, false, 3, "WIN1252", ptTCP},
        {{""}, true, 3, "WIN1252", ptTCP},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Lines.empty() ? "" : k.Lines[0]);
        // A new object for each row keeps one row's settings out of the next.
        TFBDatabase d;
        EXPECT_EQ(d.SetParams(k.Lines), k.Ok);
        EXPECT_EQ(d.SQLDialect, k.Dialect);
        EXPECT_EQ(d.CharSet, k.CharSet);
        EXPECT_EQ(d.Protocol, k.Protocol);
    }
}

TEST(FbEngineBase, ParameterValues) {
    TDBCParam p("X");
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.AsInt64(), 0);
    p.SetAsString(" 12.5 ");
    // Surrounding blanks are ignored and the fraction is rounded, not cut: " 12.5 " gives 13. A
    // null value reads as 0 above, whereas text that is no number throws.
    EXPECT_EQ(p.AsInt64(), 13);
    EXPECT_DOUBLE_EQ(p.AsFloat(), 12.5);
    p.SetAsString("abc");
    EXPECT_THROW(p.AsInt64(), EDBCError);
    EXPECT_THROW(p.AsFloat(), EDBCError);
    p.SetAsInteger(-4);
    EXPECT_EQ(p.AsString(), "-4");
    // The explicit length 2 is needed because a plain C string would end at the leading zero byte.
    p.SetAsBlob(std::string("\0\1", 2));
    EXPECT_TRUE(p.IsBlob());
    EXPECT_EQ(p.AsString().size(), 2u);
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    EXPECT_FALSE(p.IsBlob());

    TDBCParams ps;
    EXPECT_EQ(ps.Ensure("A"), 0);
    EXPECT_EQ(ps.Ensure("b"), 1);
    // Names match without regard to case, so "a" finds index 0 again. An empty name matches
    // nothing and adds a new entry each time, giving 2 and then 3.
    EXPECT_EQ(ps.Ensure("a"), 0);
    EXPECT_EQ(ps.Ensure(""), 2);
    EXPECT_EQ(ps.Ensure(""), 3);
    EXPECT_EQ(ps.FindParam("B"), &ps.Param(1));
    EXPECT_EQ(ps.FindParam(""), nullptr);
    EXPECT_THROW(ps.ParamByName("C"), EDBCError);
    // The list holds four entries, 0 to 3, so 4 is the first index out of range.
    EXPECT_THROW(ps.Param(4), EDBCError);
    ps.Param(0).SetAsInteger(1);
    ps.Clear();
    // Clear on the list empties the values but keeps the entries; otherwise Param(0) would throw
    // here.
    EXPECT_TRUE(ps.Param(0).IsNull());
}

}  // namespace
