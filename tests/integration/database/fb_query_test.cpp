// Queries through the Firebird connection against the real test server: DDL
// with colons, named parameters prepared once and run many times, field
// types, blobs as text, Windows-1252 bytes, moving through rows, and an
// attachment that is dropped under a running program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fb_test_env.h"

using namespace dbc;
using fb_test::TFbConn;
using fb_test::TFbTestDb;
using ::testing::HasSubstr;

namespace {

// Each test gets its own newly created database and an open connection to it. A fatal failure in
// SetUp keeps GoogleTest from running the test body, so the tests use c without checking it.
class FbQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FB_NEED_SERVER(env);
        db = std::make_unique<TFbTestDb>(env, "query");
        ASSERT_TRUE(db->Created) << db->CreateError;
        c = std::make_unique<TFbConn>(env, db->TcpName);
        c->Conn.SetConnected(true);
        ASSERT_TRUE(c->Conn.GetConnected()) << c->AllErrors();
    }
    std::unique_ptr<TDBCQuery> Query(const std::string& sql, bool paramCheck = true) {
        auto q = c->Conn.CreateQuery(nullptr);
        // Set before the text, because assigning the text is what fills the parameter list.
        q->SetParamCheck(paramCheck);
        q->GetSQL().SetText(sql);
        return q;
    }

    // Members are destroyed in reverse order, so the connection goes away before the database it
    // is attached to.
    fb_test::TFbEnv env;
    std::unique_ptr<TFbTestDb> db;
    std::unique_ptr<TFbConn> c;
};

// The colons cover each case: :X and :T are variables of the procedure language, while :c stands
// in a string and :not_a_param in a comment. The CR LF line ends matter, because one test compares
// the stored source byte for byte, starting at DECLARE.
const char* const kProcedure =
    "CREATE PROCEDURE DOUBLED (X INTEGER)\r\n"
    "RETURNS (Y INTEGER, NOTE VARCHAR(20))\r\n"
    "AS\r\n"
    "DECLARE VARIABLE T INTEGER;\r\n"
    "BEGIN\r\n"
    "  T = :X * 2;\r\n"
    "  Y = :T;\r\n"
    "  NOTE = 'a:b :c'; /* :not_a_param */\r\n"
    "  SUSPEND;\r\n"
    "END";

TEST_F(FbQueryTest, DdlWithColonsRunsWithParameterCheckingOff) {
    // The executor's way: parameter checking off for the text, then on again.
    auto q = c->Conn.CreateQuery(nullptr);
    c->Conn.StartTransaction();
    q->SetParamCheck(false);
    q->GetSQL().SetText(kProcedure);
    // No parameters were found, so the colons go to the server untouched.
    EXPECT_EQ(q->GetParams()->Count(), 0);
    q->ExecSQL();
    // The text is cleared while checking is still off, so the procedure body is no longer there
    // when checking comes back on.
    q->GetSQL().Clear();
    q->SetParamCheck(true);
    // Firebird makes new metadata usable at commit, so the procedure can be selected from only
    // after this.
    c->Conn.Commit();

    // 21 goes in as X, T becomes 42 and is returned as Y; NOTE shows that the colons in the string
    // survived.
    auto s = Query("select Y, NOTE from DOUBLED(21)");
    s->Open();
    ASSERT_FALSE(s->GetEof());
    EXPECT_EQ(s->FieldByName("Y")->AsInteger(), 42);
    EXPECT_EQ(s->FieldByName("NOTE")->AsString(), "a:b :c");
    // The body is stored as it was sent, CR LF included.
    EXPECT_EQ(c->Scalar("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'DOUBLED'"),
              std::string(kProcedure).substr(std::string(kProcedure).find("DECLARE")));
}

// With checking on, :X and :T are taken out of the body as parameters, and the server does not
// accept parameters inside DDL. The count of 2 also shows that the string and the comment were
// passed over.
TEST_F(FbQueryTest, TheSameDdlWithParameterCheckingOnIsRefused) {
    auto q = Query(kProcedure, true);
    EXPECT_EQ(q->GetParams()->Count(), 2);  // X and T taken for parameters
    c->Conn.StartTransaction();
    EXPECT_THROW(q->ExecSQL(), EDBCError);
    // The transaction was started by hand and the failed statement does not end it for the caller,
    // so the test rolls it back before looking for the procedure.
    c->Conn.Rollback();
    EXPECT_EQ(c->Scalar("select count(*) from rdb$procedures where rdb$procedure_name = 'DOUBLED'"), "0");
}

// Only the values change between runs. The statement stays prepared through ExecSQL and through
// Open and Close, until a new text is set.
TEST_F(FbQueryTest, NamedParametersArePreparedOnceAndRunManyTimes) {
    c->Exec("create table ITEMS (ID integer not null primary key, NAME varchar(30), QTY numeric(9,2))");
    auto ins = Query("insert into ITEMS (ID, NAME, QTY) values (:ID, :NAME, :QTY)");
    ins->Prepare();
    ASSERT_TRUE(ins->GetPrepared());
    ASSERT_EQ(ins->GetParams()->Count(), 3);
    for (int i = 1; i <= 20; ++i) {
        ins->FindParam("ID")->SetAsInteger(i);
        ins->FindParam("name")->SetAsString("item " + std::to_string(i));  // any case
        ins->FindParam("QTY")->SetAsString(std::to_string(i) + ".25");
        ins->ExecSQL();
        // RowsAffected is reached through the Firebird class. The cast is unchecked and relies on
        // this connection's CreateQuery returning a TDBCFBQuery.
        EXPECT_EQ(static_cast<TDBCFBQuery&>(*ins).RowsAffected(), 1);
        EXPECT_TRUE(ins->GetPrepared());
    }
    EXPECT_EQ(ins->FindParam("MISSING"), nullptr);

    // One name used twice is one parameter.
    auto sel = Query("select NAME, QTY from ITEMS where ID = :ID or ID = :ID + 10 order by ID");
    ASSERT_EQ(sel->GetParams()->Count(), 1);
    sel->Prepare();
    // Each id matches itself and the row ten above it, for example 3 and 13; the highest, 9, needs
    // row 19, which the 20 inserts cover.
    for (int id : {3, 7, 9}) {
        sel->FindParam("ID")->SetAsInteger(id);
        std::vector<std::string> names;
        for (sel->Open(); !sel->GetEof(); sel->Next()) names.push_back(sel->FieldByName("NAME")->AsString());
        // Close ends the result so that the next value can be run, but keeps the prepared
        // statement.
        sel->Close();
        EXPECT_EQ(names, (std::vector<std::string>{"item " + std::to_string(id), "item " + std::to_string(id + 10)}));
        EXPECT_TRUE(sel->GetPrepared());
    }
    // A new text forgets the statement and its parameters.
    sel->GetSQL().SetText("select sum(QTY) from ITEMS where ID <= :LAST");
    EXPECT_FALSE(sel->GetPrepared());
    EXPECT_EQ(sel->FindParam("ID"), nullptr);
    sel->FindParam("LAST")->SetAsInteger(4);
    sel->Open();
    // 1.25 + 2.25 + 3.25 + 4.25 is 11, and the text keeps the two decimals of the column's scale.
    EXPECT_EQ(sel->GetFields()->Field(0).AsString(), "11.00");
}

TEST_F(FbQueryTest, MetadataQueriesBindNamesAsTheExtractorDoes) {
    c->Exec("create table PEOPLE (ID integer, FIRST_NAME varchar(20), BORN date)");
    auto q = Query(
        "select rf.rdb$field_name, f.rdb$field_type\r\n"
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source\r\n"
        "where rf.rdb$relation_name = :TBLNAME\r\n"
        "order by rf.rdb$field_position");
    // Firebird stores unquoted names in upper case, so the table name has to be bound that way to
    // match.
    q->FindParam("TBLNAME")->SetAsString("PEOPLE");
    std::vector<std::string> names;
    for (q->Open(); !q->GetEof(); q->Next()) names.push_back(q->FieldByName("RDB$FIELD_NAME")->AsString());
    q->Close();
    // CHAR columns keep their blanks; callers trim.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].substr(0, 3), "ID ");
    // The last character that is not blank sits at index 9, the end of the ten-letter name;
    // anything after it is padding.
    EXPECT_EQ(names[1].find_last_not_of(' '), std::string("FIRST_NAME").size() - 1);
}

// Four of the five markers are decoys: two in strings, one of them after a doubled quote, one in a
// block comment and one in a line comment. The line comment ends at the CR LF, so the condition
// after it is live SQL again.
TEST_F(FbQueryTest, ParameterMarkersInsideStringsAndCommentsAreText) {
    auto q = Query(
        "select ':NOT_A' as S, '' || 'it''s :NOR' as T /* :C */ from rdb$database\r\n"
        "where 1 = :ONE -- :D\r\n"
        "and \"RDB$RELATION_ID\" >= 0");
    ASSERT_EQ(q->GetParams()->Count(), 1);
    EXPECT_EQ(q->GetParams()->Param(0).Name(), "ONE");
    q->FindParam("ONE")->SetAsInteger(1);
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName("S")->AsString(), ":NOT_A");
    EXPECT_EQ(q->FieldByName("T")->AsString(), "it's :NOR");
}

// Expected results for one SQL expression. Int and Float are not compared for the date and time
// rows or for the padded 'ab', where reading a number must throw.
struct TypeCase {
    const char* Expr;
    TDBCFieldType Type;
    const char* Text;
    int64_t Int;
    double Float;
};

// Whole numbers are rounded with halves going away from zero: 1.5 gives 2 and -2.5 gives -3, while
// -0.05 gives 0. Text keeps the declared scale, and char(5) keeps its padding.
TEST_F(FbQueryTest, FieldsReadEveryTypeAsTextNumberAndVariant) {
    const TypeCase cases[] = {
        {"cast(12.34 as numeric(9,2))", TDBCFieldType::ftBCD, "12.34", 12, 12.34},
        {"cast(-0.05 as numeric(9,2))", TDBCFieldType::ftBCD, "-0.05", 0, -0.05},
        {"cast(-2.5 as numeric(18,1))", TDBCFieldType::ftBCD, "-2.5", -3, -2.5},
        {"cast(123456789012 as bigint)", TDBCFieldType::ftLargeint, "123456789012", 123456789012LL, 123456789012.0},
        {"cast(-7 as smallint)", TDBCFieldType::ftSmallint, "-7", -7, -7.0},
        {"cast(40000 as integer)", TDBCFieldType::ftInteger, "40000", 40000, 40000.0},
        {"cast(1.5 as double precision)", TDBCFieldType::ftFloat, "1.5", 2, 1.5},
        {"cast('12' as varchar(5))", TDBCFieldType::ftString, "12", 12, 12.0},
        {"cast('ab' as char(5))", TDBCFieldType::ftString, "ab   ", 0, 0.0},
        {"true", TDBCFieldType::ftBoolean, "True", 1, 1.0},
        {"date '2024-02-29'", TDBCFieldType::ftDate, "2024-02-29", 0, 0.0},
        {"time '13:14:15.1234'", TDBCFieldType::ftTime, "13:14:15.1234", 0, 0.0},
        {"timestamp '2001-12-31 23:59:58'", TDBCFieldType::ftDateTime, "2001-12-31 23:59:58", 0, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Expr);
        // rdb$database holds exactly one row, so each expression yields one value.
        auto q = Query(std::string("select ") + k.Expr + " as V from rdb$database");
        q->Open();
        ASSERT_FALSE(q->GetEof());
        TDBCField& f = q->GetFields()->Field(0);
        EXPECT_EQ(f.FieldName(), "V");
        EXPECT_EQ(f.DataType(), k.Type);
        EXPECT_FALSE(f.IsNull());
        EXPECT_EQ(f.AsString(), k.Text);
        // The type alone cannot pick the branch, since '12' and 'ab' are both ftString and only
        // the first converts to a number.
        if (k.Type != TDBCFieldType::ftDate && k.Type != TDBCFieldType::ftTime && k.Type != TDBCFieldType::ftDateTime &&
            std::string(k.Text) != "ab   ") {
            EXPECT_EQ(f.AsInt64(), k.Int);
            EXPECT_DOUBLE_EQ(f.AsFloat(), k.Float);
        } else {
            EXPECT_THROW(f.AsInt64(), EDBCError);
        }
    }
}

TEST_F(FbQueryTest, NullsAndTheVariantValue) {
    c->Exec("create table N (I integer, S varchar(10), D numeric(9,3), B blob sub_type text)");
    auto ins = Query("insert into N values (:I, :S, :D, :B)");
    ins->ExecSQL();  // every parameter still null
    ins->FindParam("I")->SetAsInteger(5);
    ins->FindParam("S")->SetAsString("five");
    ins->FindParam("D")->SetAsFloat(1.5);
    ins->FindParam("B")->SetAsString("blob");
    ins->ExecSQL();

    // Nulls first puts the row from the first insert, where nothing was bound, ahead of the filled
    // one.
    auto q = Query("select I, S, D, B from N order by I nulls first");
    q->Open();
    ASSERT_FALSE(q->GetEof());
    // The reference is taken once and used after Next as well, where it reads the values of the
    // new current row.
    TDBCFields& f = *q->GetFields();
    ASSERT_EQ(f.Count(), 4);
    for (int i = 0; i < f.Count(); ++i) {
        EXPECT_TRUE(f[i].IsNull()) << i;
        // A null reads as empty text and as 0, so only IsNull or the monostate in Value tells it
        // from a real empty or zero value.
        EXPECT_EQ(f[i].AsString(), "");
        EXPECT_EQ(f[i].AsInt64(), 0);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(f[i].Value()));
    }
    q->Next();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(std::get<int64_t>(f.FieldByName("I").Value()), 5);
    EXPECT_EQ(std::get<std::string>(f.FieldByName("S").Value()), "five");
    // The numeric column comes back as a double in Value, while its text keeps all three declared
    // decimals.
    EXPECT_DOUBLE_EQ(std::get<double>(f.FieldByName("D").Value()), 1.5);
    EXPECT_EQ(f.FieldByName("D").AsString(), "1.500");
    EXPECT_EQ(f.FieldByName("b").AsString(), "blob");  // names without regard to case
    q->Next();
    EXPECT_TRUE(q->GetEof());
    // FieldByName throws for an unknown name and FindField returns null, so callers choose by
    // whether a missing field is an error.
    EXPECT_THROW(q->FieldByName("NO_SUCH_FIELD"), EDBCError);
    EXPECT_EQ(f.FindField("NO_SUCH_FIELD"), nullptr);
    EXPECT_THROW(f.Field(4), EDBCError);
}

// Both values are longer than 65,535 bytes, the most one blob segment can hold, so they have to be
// written and read in several pieces.
TEST_F(FbQueryTest, BlobsAreReadAsText) {
    c->Exec("create table DOCS (ID integer, BODY blob sub_type text, RAW blob sub_type binary)");
    std::string big;
    for (int i = 0; big.size() < 200000; ++i) big += "linha " + std::to_string(i) + " a\xE7\xE3o\r\n";
    std::string raw;
    // The bytes run through all 256 values again and again, so a character set conversion or a
    // stop at a zero byte would change the result.
    for (int i = 0; i < 70000; ++i) raw += static_cast<char>(i % 256);
    auto ins = Query("insert into DOCS values (1, :BODY, :RAW)");
    ins->FindParam("BODY")->SetAsString(big);
    ins->FindParam("RAW")->SetAsBlob(raw);
    ins->ExecSQL();

    auto q = Query("select ID, BODY, RAW from DOCS");
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName("BODY")->DataType(), TDBCFieldType::ftMemo);
    EXPECT_EQ(q->FieldByName("RAW")->DataType(), TDBCFieldType::ftBlob);
    EXPECT_EQ(q->FieldByName("BODY")->AsString(), big);
    EXPECT_EQ(q->FieldByName("BODY")->AsString(), big);  // read again
    EXPECT_EQ(q->FieldByName("RAW")->AsString(), raw);

    // System-table text blobs (stored as UNICODE_FSS) arrive as Windows-1252.
    c->Exec("comment on table DOCS is 'Descri\xE7\xE3o com acentua\xE7\xE3o \x80'");
    EXPECT_EQ(c->Scalar("select rdb$description from rdb$relations where rdb$relation_name = 'DOCS'"),
              "Descri\xE7\xE3o com acentua\xE7\xE3o \x80");
}

// The same bytes go into a column of the connection's own character set, a UTF8 column and a UTF8
// text blob. The last two make the server convert on the way in and back again on the way out.
TEST_F(FbQueryTest, Windows1252BytesRoundTripUnchanged) {
    c->Exec(
        "create table TXT (ID integer, W varchar(300) character set WIN1252, "
        "U varchar(300) character set UTF8, B blob sub_type text character set UTF8)");
    // Every byte Windows-1252 defines from 0x20 upwards.
    std::string all;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
    // 0x20 to 0xFF is 224 values; six are skipped, leaving 218, which fits varchar(300).
    ASSERT_LT(all.size(), 300u);
    auto ins = Query("insert into TXT values (1, :W, :U, :B)");
    ins->FindParam("W")->SetAsString(all);
    ins->FindParam("U")->SetAsString(all);
    ins->FindParam("B")->SetAsString(all);
    ins->ExecSQL();
    // The same bytes inside the statement text.
    std::string literal = "a\xE7\xE3o \x80 \xFF \xC9";
    // The text contains no apostrophe, so it can be placed between the quotes as it is.
    c->Exec("insert into TXT (ID, W, U) values (2, '" + literal + "', '" + literal + "')");

    // The octet length is what proves the conversion. Of the 218 bytes, 95 are ASCII and stay one
    // byte, while the other 123 need two or three in UTF-8, so the stored value takes at least
    // 341.
    auto q = Query("select W, U, B, octet_length(U) as UL from TXT where ID = :ID");
    q->FindParam("ID")->SetAsInteger(1);
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName("W")->AsString(), all);
    EXPECT_EQ(q->FieldByName("U")->AsString(), all);
    EXPECT_EQ(q->FieldByName("B")->AsString(), all);
    // Stored as UTF-8, so the server understood the bytes as Windows-1252.
    EXPECT_GT(q->FieldByName("UL")->AsInteger(), static_cast<int>(all.size()));
    q->Close();
    q->FindParam("ID")->SetAsInteger(2);
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName("W")->AsString(), literal);
    EXPECT_EQ(q->FieldByName("U")->AsString(), literal);
}

TEST_F(FbQueryTest, MovingThroughRows) {
    c->Exec("create table R (N integer)");
    for (int i = 1; i <= 5; ++i) c->Exec("insert into R values (" + std::to_string(i) + ")");
    auto q = Query("select N from R order by N");
    EXPECT_TRUE(q->GetEof());  // not open yet
    q->Open();
    EXPECT_TRUE(q->GetActive());
    std::vector<int> seen;
    for (; !q->GetEof(); q->Next()) seen.push_back(q->FieldByName("N")->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    q->Next();  // past the end: nothing
    EXPECT_TRUE(q->GetEof());
    // First works even after the end was reached and makes row 1 current again.
    q->First();
    EXPECT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName("N")->AsInteger(), 1);
    // Last leaves the fifth row current but Eof true, so a loop that tests Eof would not visit
    // that row.
    q->Last();
    EXPECT_TRUE(q->GetEof());
    EXPECT_EQ(q->FieldByName("N")->AsInteger(), 5);
    q->Close();
    EXPECT_FALSE(q->GetActive());

    auto empty = Query("select N from R where N > 99");
    empty->Open();
    EXPECT_TRUE(empty->GetEof());
    // An empty result still has its fields; they read as null instead of throwing.
    EXPECT_TRUE(empty->FieldByName("N")->IsNull());
}

// If Next merely set Eof once the cursor was lost, the caller would take one row for the complete
// result. It has to throw instead.
TEST_F(FbQueryTest, EndingTheTransactionMidwayIsAnErrorNotAShortResult) {
    c->Exec("create table R2 (N integer)");
    c->Exec(
        "execute block as declare i integer = 1; begin while (i <= 3) do begin insert into R2 values (:i); i = i + 1; "
        "end end");
    auto q = Query("select N from R2 order by N");
    q->Open();
    ASSERT_FALSE(q->GetEof());
    // The query was opened outside an explicit transaction. This pair ends the one its cursor
    // reads in, with two of the three rows still to come.
    c->Conn.StartTransaction();
    c->Conn.Commit();
    EXPECT_EQ(q->FieldByName("N")->AsInteger(), 1);  // the current row stays readable
    // Eof must stay false so that a reading loop goes on to Next and meets the error.
    EXPECT_FALSE(q->GetEof());
    EXPECT_THROW(q->Next(), EDBCError);
    // Closing clears the failed state, and opening again runs the query from the start, giving all
    // three rows.
    q->Close();
    int rows = 0;
    for (q->Open(); !q->GetEof(); q->Next()) ++rows;
    EXPECT_EQ(rows, 3);
}

// ADDER has no SUSPEND and is run with execute procedure, so its single row of results is read
// straight after ExecSQL, without Open or Next. DOUBLED above suspends and is selected from
// instead.
TEST_F(FbQueryTest, ExecuteProcedureReturnsItsValues) {
    c->Exec("create procedure ADDER (A integer, B integer) returns (S integer) as begin S = :A + :B; end");
    auto q = Query("execute procedure ADDER :A, :B");
    q->FindParam("A")->SetAsInteger(40);
    q->FindParam("B")->SetAsInteger(2);
    q->ExecSQL();
    EXPECT_EQ(q->FieldByName("S")->AsInteger(), 42);
}

TEST_F(FbQueryTest, AServerErrorCarriesTheServerMessage) {
    auto q = Query("select NO_SUCH_COLUMN from rdb$database");
    try {
        q->Open();
        FAIL() << "an unknown column was accepted";
    } catch (const EDBCError& e) {
        EXPECT_THAT(e.what(), HasSubstr("NO_SUCH_COLUMN"));
        // -206 is the SQLCODE Firebird gives for an unknown column, so callers can test a number
        // and need not search the text.
        EXPECT_EQ(e.SQLCode(), -206);
    }
    // The connection goes on working.
    EXPECT_EQ(c->Scalar("select 1 from rdb$database"), "1");
    // An empty text is refused by this layer.
    auto e = Query("");
    EXPECT_THROW(e->ExecSQL(), EDBCError);
}

// The query is run once before the attachment is lost, so the test covers a query object that has
// already been used and not just a new one.
TEST_F(FbQueryTest, ADroppedAttachmentIsAnErrorNotACrash) {
    auto q = Query("select count(*) from rdb$relations where rdb$relation_name <> :X");
    q->FindParam("X")->SetAsString("");
    q->Open();
    q->Close();
    // Read while the attachment still works, because the other connection needs this id to end it.
    std::string myId = c->Scalar("select current_connection from rdb$database");

    // Another administrator attachment ends this one, as a server shutdown would.
    TFbConn admin(env, db->TcpName);
    admin.Conn.SetConnected(true);
    ASSERT_TRUE(admin.Conn.GetConnected()) << admin.AllErrors();
    // Deleting a row from mon$attachments makes Firebird end that attachment. The client notices
    // only at its next call to the server.
    admin.Exec("delete from mon$attachments where mon$attachment_id = " + myId);

    try {
        q->Open();
        FAIL() << "a query ran on a dropped attachment";
    } catch (const EDBCError& e) {
        EXPECT_THAT(e.what(), HasSubstr("shutdown"));
        // The message may reach logs or the screen, so it must not contain the password.
        EXPECT_THAT(std::string(e.what()), ::testing::Not(HasSubstr(env.Password)));
    }
    // The failed Open has also updated the connection, which now counts as closed and without a
    // transaction.
    EXPECT_FALSE(c->Conn.GetConnected());
    EXPECT_FALSE(c->Conn.InTransaction());
    // Opening again does not reconnect by itself; the error repeats until the caller sets
    // Connected.
    EXPECT_THROW(q->Open(), EDBCError);
    // The loss was told by the exceptions alone and not a second time through the connection's
    // error list.
    EXPECT_TRUE(c->Errors.empty());

    // Connecting again works, and the same query runs again.
    c->Conn.SetConnected(true);
    ASSERT_TRUE(c->Conn.GetConnected()) << c->AllErrors();
    // A prepared statement belongs to its attachment and was lost with it, so Open has to prepare
    // again here. The query object kept its text and the value of X, so the caller sets nothing
    // anew.
    q->Open();
    EXPECT_FALSE(q->GetEof());
}

}  // namespace
