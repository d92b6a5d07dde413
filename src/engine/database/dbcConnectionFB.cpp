/*
 * Talks to a Firebird server through the ISC C API, with one attachment and one current
 * transaction per connection, shared by its queries. A statement runs through parseParams,
 * prepare, bindParams and execute; fetch then fills a single row buffer that the TFBField objects
 * read in place. Queries enter themselves in the connection's list, through which they learn that
 * the transaction ended, the attachment was lost or the connection is being destroyed. A failed
 * call normally becomes an EDBCError made from the status vector, whereas SetConnected and
 * CreateDatabaseFile report such errors through DoErrorMessage.
 */
#include "engine/database/dbcConnectionFB.h"

#include <ibase.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/database/dbcFBClient.h"
#include "engine/database/dbcFBStatus.h"

namespace dbc {

// Handles are passed to the client library by address, so a type that differs from the library's
// own would not fit its functions.
static_assert(std::is_same_v<TFBApiHandle, FB_API_HANDLE>, "TFBApiHandle must match FB_API_HANDLE");

namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string upperTrimmed(const std::string& s) { return UpperCase(trimmed(s)); }

// An XSQLDA of n variables, freed with the owner.
class SqlDa {
public:
    // Starts with room for one variable, so get() never returns null.
    SqlDa() { resize(1); }
    ~SqlDa() { std::free(da_); }
    SqlDa(const SqlDa&) = delete;
    SqlDa& operator=(const SqlDa&) = delete;
    // Throws away the old contents, so pointers obtained from var() end here. sqln is the room
    // available; sqld, the number of variables the statement really has, is zero until the server
    // fills it in. A count below 1 is raised to 1.
    void resize(int n) {
        if (n < 1) n = 1;
        std::free(da_);
        da_ = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        if (!da_) throw std::bad_alloc();
        da_->version = SQLDA_VERSION1;
        da_->sqln = static_cast<ISC_SHORT>(n);
    }
    XSQLDA* get() const { return da_; }
    XSQLDA* operator->() const { return da_; }
    XSQLVAR& var(int i) const { return da_->sqlvar[i]; }

private:
    XSQLDA* da_ = nullptr;
};

// The index is the exponent. The table ends at 10^18, the largest power of ten that fits in an
// int64_t.
const int64_t kPow10[19] = {1LL,
                            10LL,
                            100LL,
                            1000LL,
                            10000LL,
                            100000LL,
                            1000000LL,
                            10000000LL,
                            100000000LL,
                            1000000000LL,
                            10000000000LL,
                            100000000000LL,
                            1000000000000LL,
                            10000000000000LL,
                            100000000000000LL,
                            1000000000000000LL,
                            10000000000000000LL,
                            100000000000000000LL,
                            1000000000000000000LL};

// Builds the decimal text from digits alone, so no precision is lost on the way through a double.
// A positive scale appends zeros: 12 with scale 2 is "1200", while 0 stays "0".
std::string scaledText(int64_t v, int scale) {
    if (scale >= 0) {
        std::string s = std::to_string(v);
        if (v != 0) s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    bool neg = v < 0;
    // The sign is removed in unsigned arithmetic, because the smallest int64_t has no positive
    // counterpart.
    uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(u);
    size_t d = static_cast<size_t>(-scale);
    // Pads so that a digit remains before the point: 5 with scale -2 becomes "005" and then
    // "0.05".
    if (digits.size() <= d) digits.insert(0, d - digits.size() + 1, '0');
    digits.insert(digits.size() - d, ".");
    return neg ? "-" + digits : digits;
}

// Rounds halves away from zero: 125 with scale -1 gives quotient 12 and remainder 5, hence 13, and
// -125 gives -13. Scales beyond the table return 0.
int64_t scaledRound(int64_t v, int scale) {
    if (scale >= 0) return scale < 19 ? v * kPow10[scale] : 0;
    if (-scale >= 19) return 0;
    int64_t p = kPow10[-scale];
    int64_t q = v / p, r = v % p;
    // The remainder is smaller than 10^18, so doubling it cannot overflow.
    if (r * 2 >= p)
        ++q;
    else if (r * 2 <= -p)
        --q;
    return q;
}

std::string twoDigits(int v) { return fmt::format("{:02d}", v); }

std::string dateText(const struct tm& t) {
    return fmt::format("{:04d}-{:02d}-{:02d}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// The fraction counts ten-thousandths of a second and is left out when zero: 50 is written as
// ".0050".
std::string timeText(const struct tm& t, unsigned fraction) {
    std::string r = twoDigits(t.tm_hour) + ":" + twoDigits(t.tm_min) + ":" + twoDigits(t.tm_sec);
    if (fraction) r += fmt::format(".{:04d}", fraction);
    return r;
}

// The statement text with :NAME markers turned into '?', and for every marker
// the index of its parameter. Strings, quoted names and comments are skipped.
std::string parseParams(const std::string& sql, TDBCParams& params, std::vector<int>& positions) {
    std::string out;
    out.reserve(sql.size());
    const size_t n = sql.size();
    auto isNameChar = [](char c) {
        // Bytes from 0x80 up belong to a name, so a marker with letters outside ASCII is not cut
        // in the middle of a character.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    size_t i = 0;
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                // A doubled quote is part of the text and does not end it: 'it''s :X' is copied as
                // one piece and :X in it is no marker.
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A text without its closing quote runs to the end of the statement; the server is
            // left to complain about it.
            size_t end = std::min(n, j + 1);
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Stops before the line break, which the next round copies as an ordinary character,
            // so the comment still ends where it did.
            size_t j = sql.find_first_of("\r\n", i);
            if (j == std::string::npos) j = n;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = (j == std::string::npos) ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && (isNameChar(sql[i + 1]) || sql[i + 1] == '"')) {
            // An unquoted name is put in upper case, a quoted one is taken as written without its
            // quotes. A colon followed by neither a name character nor a quote never gets here and
            // is copied as it is.
            std::string name;
            size_t j = i + 1;
            if (sql[j] == '"') {
                size_t k = sql.find('"', j + 1);
                if (k == std::string::npos) k = n;
                name = sql.substr(j + 1, k - j - 1);
                j = std::min(n, k + 1);
            } else {
                while (j < n && isNameChar(sql[j])) ++j;
                name = UpperCase(sql.substr(i + 1, j - i - 1));
            }
            // One entry per marker, in the order of the '?' signs. "X = :A OR Y = :A" sends two
            // markers and adds two entries; bindParams later walks the list by marker number.
            positions.push_back(params.Ensure(name));
            out += '?';
            i = j;
        } else if (c == '?') {
            positions.push_back(params.Ensure(""));
            out += '?';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

// ---- TFBDatabase ----

bool TFBDatabase::SetParams(const TStringList& params) {
    // A bad line makes the result false but does not stop the loop: the lines after it still take
    // effect.
    bool ok = true;
    for (const auto& line : params) {
        // Splits at the first '=' only, so a value, such as a password, may contain further ones.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            if (!trimmed(line).empty()) ok = false;
            continue;
        }
        std::string key = upperTrimmed(line.substr(0, eq));
        std::string value = trimmed(line.substr(eq + 1));
        if (key == "SQL DIALECT") {
            char* end = nullptr;
            long d = std::strtol(value.c_str(), &end, 10);
            // The test of *end rejects trailing text such as "3x". An empty value reads as 0 and
            // is left to IsValidSQLDialect.
            if (*end != '\0' || !IsValidSQLDialect(static_cast<int>(d))) {
                ok = false;
                continue;
            }
            SQLDialect = static_cast<int>(d);
        } else if (key == "CHARACTER SET" || key == "LC_CTYPE") {
            CharSet = value;
        } else if (key == "PROTOCOL") {
            std::string v = UpperCase(value);
            if (v == "TCP/IP" || v == "TCP")
                Protocol = ptTCP;
            else if (v == "LOCAL")
                Protocol = ptLocal;
            else if (v == "NETBEUI" || v == "NAMED PIPE")
                Protocol = ptNamedPipe;
            else if (v == "SPX")
                Protocol = ptSPX;
            else
                ok = false;
        } else if (key == "USER NAME" || key == "USER_NAME") {
            UserName = value;
        } else if (key == "PASSWORD") {
            Password = value;
        } else if (key == "SQL ROLE NAME" || key == "ROLE") {
            SQLRole = value;
        } else {
            ok = false;
        }
    }
    return ok;
}

// ---- query internals ----

namespace {

class TFBField;

}  // namespace

// The state behind one query: the statement handle, the descriptors for both directions and the
// position in the rows. The statement outlives a cursor and a transaction, so a query can run many
// times after one prepare; changing the SQL text or the parameter check drops it.
struct TDBCFBQuery::Impl {
    TDBCFBQuery* self;
    // Null when the query was made without a connection or its connection has been destroyed.
    TDBCConnectionFB* conn;
    bool paramCheck = true;

    TDBCParams params;
    bool paramsValid = false;
    std::vector<int> positions;  // parameter index of each marker
    std::string sentText;

    TDBCFields fields;
    isc_stmt_handle stmt = 0;
    bool prepared = false;
    int stmtType = 0;
    SqlDa in, out;
    struct Descr {
        ISC_SHORT type, subtype, scale, len;
    };
    // The parameter types as the server described them. bindParams overwrites the descriptor with
    // the types it actually sends, so the next execution needs this copy to start from.
    std::vector<Descr> inDescr;
    // Holds the parameter values that the descriptor points to; they have to stay in place until
    // the execute call has returned.
    std::vector<std::string> inData;
    std::vector<ISC_SHORT> inInd;
    // One block for the values of all columns. Its address must not change while prepared, since
    // the descriptor holds pointers into it.
    std::vector<char> outBuf;
    std::vector<ISC_SHORT> outInd;

    bool cursorOpen = false;
    bool lostCursor = false;  // the transaction ended before the last row was read
    bool active = false;
    bool eof = true;
    bool hasRow = false;
    // Tells whether the query has left its first row, in which case First has to run the statement
    // again.
    bool moved = false;
    // Grows with every row and is not reset between executions. TFBField compares it with the
    // serial of its cached blob; as the first row gets 1, a stored 0 means that nothing is cached.
    uint64_t rowSerial = 0;
    // Stays -1 when no count was read, which keeps "unknown" apart from "no rows".
    int64_t rowsAffected = -1;

    Impl(TDBCFBQuery* s, TDBCConnectionFB* c) : self(s), conn(c) {}

    std::string ident() const { return self->ClassName() + "(" + self->Name + ")"; }

    TDBCConnectionFB& requireConn() {
        if (!conn) throw EDBCError(ident() + ": property Connection not assigned.");
        if (!conn->db_) throw EDBCError("Not connected to database \"" + conn->Database.DatabaseName + "\".");
        return *conn;
    }

    // Throws the status as an EDBCError; a lost attachment closes the connection first.
    [[noreturn]] void fail(const ISC_STATUS* st) {
        // The exception is made first, because connectionLost also resets this query through
        // forget: its statement, fields and row are gone when the caller catches the error.
        EDBCError e = FBStatusError(st);
        if (conn && FBStatusIsConnectionLoss(st)) conn->connectionLost();
        throw e;
    }

    // Needs no server, so parameters can be looked up and set before the statement is prepared.
    // The result is kept until invalidate.
    void buildParams() {
        if (paramsValid) return;
        params.Reset();
        positions.clear();
        std::string text = self->sql_.Text();
        // With the check off the text is sent untouched, which a statement with colons of its own
        // needs, such as the body of a procedure.
        sentText = paramCheck ? parseParams(text, params, positions) : text;
        paramsValid = true;
    }

    void invalidate() {
        unprepare();
        paramsValid = false;
    }

    // DSQL_close ends only the cursor and keeps the statement prepared. The returned status is
    // ignored, so closing does not fail because of a server error.
    void closeCursor() {
        if (cursorOpen && stmt && conn && conn->db_) {
            ISC_STATUS_ARRAY st;
            FBClient().isc_dsql_free_statement(st, &stmt, DSQL_close);
        }
        cursorOpen = false;
        lostCursor = false;
    }

    // Unlike closeCursor this gives up the statement handle too, and the field objects with it.
    // The parameters remain, as they depend only on the text.
    void unprepare() {
        closeCursor();
        active = false;
        eof = true;
        hasRow = false;
        if (stmt && conn && conn->db_) {
            ISC_STATUS_ARRAY st;
            FBClient().isc_dsql_free_statement(st, &stmt, DSQL_drop);
        }
        stmt = 0;
        prepared = false;
        fields.Clear();
    }

    // The attachment is gone: handles are dead, nothing is sent to the server.
    void forget() {
        stmt = 0;
        prepared = false;
        cursorOpen = false;
        lostCursor = false;
        active = false;
        eof = true;
        hasRow = false;
        fields.Clear();
    }

    void allocateOutput();
    void prepare();
    void bindParams();
    void execute();
    bool fetch();
    void readRowsAffected();
    std::string readBlob(const ISC_QUAD& id);
    ISC_QUAD writeBlob(const std::string& bytes);
};

namespace {

// A view on one column of the row in the query's buffer. It holds no value of its own except a
// blob's text, so what it returns changes with each fetch, and it must not outlive the prepared
// statement.
class TFBField : public TDBCField {
public:
    TFBField(TDBCFBQuery::Impl* q, int index, std::string name) : q_(q), index_(index), name_(std::move(name)) {}

    const std::string& FieldName() const override { return name_; }

    TDBCFieldType DataType() const override {
        const XSQLVAR& v = var();
        // The lowest bit of sqltype says that the column may be null and is masked off before
        // comparing: SQL_VARYING is 448 and arrives as 449 for a nullable column.
        switch (v.sqltype & ~1) {
            case SQL_TEXT:
            case SQL_VARYING: return TDBCFieldType::ftString;
            // A scale marks a NUMERIC or DECIMAL stored as an integer: NUMERIC(9,2) arrives as
            // SQL_LONG with scale -2.
            case SQL_SHORT: return v.sqlscale ? TDBCFieldType::ftBCD : TDBCFieldType::ftSmallint;
            case SQL_LONG: return v.sqlscale ? TDBCFieldType::ftBCD : TDBCFieldType::ftInteger;
            case SQL_INT64: return v.sqlscale ? TDBCFieldType::ftBCD : TDBCFieldType::ftLargeint;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: return TDBCFieldType::ftFloat;
            case SQL_TYPE_DATE: return TDBCFieldType::ftDate;
            case SQL_TYPE_TIME: return TDBCFieldType::ftTime;
            case SQL_TIMESTAMP: return TDBCFieldType::ftDateTime;
            case SQL_BOOLEAN: return TDBCFieldType::ftBoolean;
            case SQL_BLOB: return v.sqlsubtype == 1 ? TDBCFieldType::ftMemo : TDBCFieldType::ftBlob;
            case SQL_ARRAY: return TDBCFieldType::ftArray;
            default: return TDBCFieldType::ftUnknown;
        }
    }

    bool IsNull() const override {
        // Without a current row every field counts as null, so the getters return an empty text or
        // zero instead of what is left in the buffer.
        if (!q_->hasRow) return true;
        const XSQLVAR& v = var();
        return (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
    }

    std::string AsString() const override {
        if (IsNull()) return "";
        const XSQLVAR& v = var();
        const char* d = v.sqldata;
        switch (v.sqltype & ~1) {
            // A CHAR comes with its full length, padding blanks included; callers that want the
            // bare text have to trim it.
            case SQL_TEXT: return std::string(d, static_cast<size_t>(v.sqllen));
            case SQL_VARYING: {
                ISC_USHORT len;
                // A VARCHAR starts with its length in two bytes, followed by the text.
                std::memcpy(&len, d, sizeof len);
                return std::string(d + 2, len);
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: return scaledText(rawInt(), v.sqlscale);
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: return fmt::format("{}", rawDouble());
            case SQL_BOOLEAN: return *reinterpret_cast<const FB_BOOLEAN*>(d) ? "True" : "False";
            case SQL_TYPE_DATE: {
                struct tm t {};
                FBClient().isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(d), &t);
                return dateText(t);
            }
            case SQL_TYPE_TIME: {
                struct tm t {};
                ISC_TIME tv;
                std::memcpy(&tv, d, sizeof tv);
                FBClient().isc_decode_sql_time(&tv, &t);
                // An ISC_TIME counts ten-thousandths of a second, so the remainder by 10000 is the
                // fraction that isc_decode_sql_time cannot put in the tm.
                return timeText(t, tv % 10000);
            }
            case SQL_TIMESTAMP: {
                struct tm t {};
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, d, sizeof ts);
                FBClient().isc_decode_timestamp(&ts, &t);
                return dateText(t) + " " + timeText(t, ts.timestamp_time % 10000);
            }
            case SQL_BLOB: {
                // Reads a blob from the server once per row and repeats the kept text afterwards.
                // The first read needs the transaction that delivered the row.
                if (blobSerial_ != q_->rowSerial) {
                    ISC_QUAD id;
                    std::memcpy(&id, d, sizeof id);
                    blobText_ = q_->readBlob(id);
                    blobSerial_ = q_->rowSerial;
                }
                return blobText_;
            }
            default: throw EDBCError("Field \"" + name_ + "\" has a type that cannot be read as text.");
        }
    }

    int64_t AsInt64() const override {
        if (IsNull()) return 0;
        const XSQLVAR& v = var();
        switch (v.sqltype & ~1) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: return scaledRound(rawInt(), v.sqlscale);
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: return std::llround(rawDouble());
            case SQL_BOOLEAN: return *reinterpret_cast<const FB_BOOLEAN*>(v.sqldata) ? 1 : 0;
            default: {
                // The remaining types are converted from their text by a temporary parameter, so
                // fields and parameters follow the same rules.
                TDBCParam p("");
                p.SetAsString(AsString());
                return p.AsInt64();
            }
        }
    }

    double AsFloat() const override {
        if (IsNull()) return 0.0;
        const XSQLVAR& v = var();
        switch (v.sqltype & ~1) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                double r = static_cast<double>(rawInt());
                return v.sqlscale ? r * std::pow(10.0, v.sqlscale) : r;
            }
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: return rawDouble();
            case SQL_BOOLEAN: return *reinterpret_cast<const FB_BOOLEAN*>(v.sqldata) ? 1.0 : 0.0;
            default: {
                TDBCParam p("");
                p.SetAsString(AsString());
                return p.AsFloat();
            }
        }
    }

    TDBCVariant Value() const override {
        if (IsNull()) return std::monostate{};
        const XSQLVAR& v = var();
        switch (v.sqltype & ~1) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                if (v.sqlscale == 0) return rawInt();
                // A scaled number is returned as a double here and can lose digits when it has
                // more than about 15; AsString keeps them all.
                return AsFloat();
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: return rawDouble();
            case SQL_BOOLEAN: return AsInt64();
            default: return AsString();
        }
    }

private:
    const XSQLVAR& var() const { return q_->out.var(index_); }

    // The three integer types differ in width, so each is copied into a variable of its own size
    // and widened on return.
    int64_t rawInt() const {
        const XSQLVAR& v = var();
        switch (v.sqltype & ~1) {
            case SQL_SHORT: {
                ISC_SHORT s;
                std::memcpy(&s, v.sqldata, sizeof s);
                return s;
            }
            case SQL_LONG: {
                ISC_LONG l;
                std::memcpy(&l, v.sqldata, sizeof l);
                return l;
            }
            default: {
                ISC_INT64 i;
                std::memcpy(&i, v.sqldata, sizeof i);
                return i;
            }
        }
    }

    double rawDouble() const {
        const XSQLVAR& v = var();
        if ((v.sqltype & ~1) == SQL_FLOAT) {
            float f;
            std::memcpy(&f, v.sqldata, sizeof f);
            return f;
        }
        double d;
        std::memcpy(&d, v.sqldata, sizeof d);
        return d;
    }

    TDBCFBQuery::Impl* q_;
    int index_;
    std::string name_;
    mutable uint64_t blobSerial_ = 0;
    mutable std::string blobText_;
};

}  // namespace

// Lays out one buffer for the whole row and creates the field objects. It takes two loops because
// the pointers can be set only once the total size is known and the buffer has its final address.
void TDBCFBQuery::Impl::allocateOutput() {
    const int n = out->sqld;
    std::vector<size_t> offsets(static_cast<size_t>(n));
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = out.var(i);
        // sqllen of a VARCHAR leaves out the two bytes that hold its length.
        size_t size = static_cast<size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        // Rounds each start up to a multiple of 8 for aligned access: after a VARCHAR(5) in a
        // single-byte character set, which takes 7 bytes, the next column starts at 8.
        total = (total + 7) & ~size_t(7);
        offsets[static_cast<size_t>(i)] = total;
        total += std::max<size_t>(size, 1);
    }
    outBuf.assign(total + 8, 0);
    outInd.assign(static_cast<size_t>(n), 0);
    fields.Clear();
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = out.var(i);
        v.sqldata = outBuf.data() + offsets[static_cast<size_t>(i)];
        v.sqlind = &outInd[static_cast<size_t>(i)];
        std::string name(v.aliasname, static_cast<size_t>(std::max<ISC_SHORT>(0, v.aliasname_length)));
        // A column without an alias falls back to its name in the table.
        if (name.empty()) name.assign(v.sqlname, static_cast<size_t>(std::max<ISC_SHORT>(0, v.sqlname_length)));
        fields.Add(std::make_unique<TFBField>(this, i, name));
    }
}

void TDBCFBQuery::Impl::prepare() {
    // Does nothing when already prepared, so execute can call it each time.
    if (prepared) return;
    TDBCConnectionFB& c = requireConn();
    buildParams();
    if (trimmed(sentText).empty()) throw EDBCError(ident() + ": property SQL not assigned.");
    // The server prepares a statement only within a transaction, so one is started here if there
    // is none.
    c.ensureTransaction();
    ISC_STATUS_ARRAY st;
    if (!stmt && FBClient().isc_dsql_allocate_statement(st, &c.db_, &stmt)) fail(st);
    // Room for 20 columns spares most statements a second call. With 30 columns the server sets
    // sqld to 30 but describes only what fits, so the descriptor is enlarged and filled again.
    out.resize(20);
    // The length 0 makes the client read up to the terminating zero, so the text is not bound to
    // the range of the 16-bit length argument.
    if (FBClient().isc_dsql_prepare(st, &c.tr_, &stmt, 0, sentText.c_str(),
                                    static_cast<unsigned short>(c.Database.SQLDialect), out.get()))
        fail(st);
    if (out->sqld > out->sqln) {
        out.resize(out->sqld);
        if (FBClient().isc_dsql_describe(st, &stmt, SQLDA_VERSION1, out.get())) fail(st);
    }
    char item = isc_info_sql_stmt_type;
    char buf[16];
    if (FBClient().isc_dsql_sql_info(st, &stmt, 1, &item, sizeof buf, buf)) fail(st);
    stmtType = 0;
    // The answer is the item's code, a length of two bytes and the value. If it does not begin
    // with the requested code, the type stays 0 and the statement is treated as one without rows.
    if (buf[0] == isc_info_sql_stmt_type) {
        short len = static_cast<short>(FBClient().isc_vax_integer(buf + 1, 2));
        stmtType = static_cast<int>(FBClient().isc_vax_integer(buf + 3, len));
    }
    in.resize(std::max<int>(1, static_cast<int>(positions.size())));
    if (FBClient().isc_dsql_describe_bind(st, &stmt, SQLDA_VERSION1, in.get())) fail(st);
    if (in->sqld > in->sqln) {
        in.resize(in->sqld);
        if (FBClient().isc_dsql_describe_bind(st, &stmt, SQLDA_VERSION1, in.get())) fail(st);
    }
    // bindParams takes the parameter of marker i from positions[i], so both counts must agree.
    // With the parameter check off positions is empty, and a statement that contains '?' markers
    // ends here.
    if (in->sqld != static_cast<int>(positions.size())) {
        int markers = in->sqld;
        unprepare();
        throw EDBCError(
            fmt::format("{}: the statement has {} parameter markers but {} parameters were read from its text.",
                        ident(), markers, positions.size()));
    }
    inDescr.clear();
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in.var(i);
        inDescr.push_back({v.sqltype, v.sqlsubtype, v.sqlscale, v.sqllen});
    }
    allocateOutput();
    // Set last, so that after an error in any step above the next call goes through the whole
    // preparation again.
    prepared = true;
}

// Stores the text as a new blob in the current transaction and returns its id, which is then sent
// as the parameter's value. An empty text gives a blob without segments.
ISC_QUAD TDBCFBQuery::Impl::writeBlob(const std::string& bytes) {
    TDBCConnectionFB& c = requireConn();
    ISC_STATUS_ARRAY st;
    isc_blob_handle bh = 0;
    ISC_QUAD id{};
    if (FBClient().isc_create_blob2(st, &c.db_, &c.tr_, &bh, &id, 0, nullptr)) fail(st);
    size_t pos = 0;
    while (pos < bytes.size()) {
        // A segment's length has to fit in 16 bits, so long texts are cut up: 70000 bytes go out
        // as 32768, 32768 and 4464.
        unsigned short len = static_cast<unsigned short>(std::min<size_t>(32768, bytes.size() - pos));
        if (FBClient().isc_put_segment(st, &bh, len, bytes.data() + pos)) {
            // The clean-up gets a status vector of its own, as it would otherwise overwrite the
            // error that is about to be thrown.
            ISC_STATUS_ARRAY st2;
            FBClient().isc_cancel_blob(st2, &bh);
            fail(st);
        }
        pos += len;
    }
    if (FBClient().isc_close_blob(st, &bh)) fail(st);
    return id;
}

std::string TDBCFBQuery::Impl::readBlob(const ISC_QUAD& idIn) {
    TDBCConnectionFB& c = requireConn();
    ISC_STATUS_ARRAY st;
    isc_blob_handle bh = 0;
    ISC_QUAD id = idIn;
    if (FBClient().isc_open_blob2(st, &c.db_, &c.tr_, &bh, &id, 0, nullptr)) fail(st);
    std::string r;
    std::vector<char> buf(65535);
    for (;;) {
        unsigned short len = 0;
        ISC_STATUS s = FBClient().isc_get_segment(st, &bh, &len, static_cast<unsigned short>(buf.size()), buf.data());
        // isc_segment means that the segment was longer than the buffer. The part received is
        // valid and the next call continues from there, so both results are handled alike.
        if (s == 0 || s == isc_segment) {
            r.append(buf.data(), len);
        } else if (s == isc_segstr_eof) {
            break;
        } else {
            ISC_STATUS_ARRAY st2;
            FBClient().isc_close_blob(st2, &bh);
            fail(st);
        }
    }
    if (FBClient().isc_close_blob(st, &bh)) fail(st);
    return r;
}

// Fills the input descriptor from the current parameter values, choosing the type to send by the
// value held and leaving the conversion to the column's type to the server.
void TDBCFBQuery::Impl::bindParams() {
    const int n = in->sqld;
    // Both vectors get their full size before the loop, because the descriptor keeps pointers to
    // their elements and growing them would move these.
    inData.assign(static_cast<size_t>(n), std::string());
    inInd.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = in.var(i);
        const Descr& d = inDescr[static_cast<size_t>(i)];
        const TDBCParam& p = params.Param(positions[static_cast<size_t>(i)]);
        std::string& data = inData[static_cast<size_t>(i)];
        ISC_SHORT& ind = inInd[static_cast<size_t>(i)];
        const int dtype = d.type & ~1;
        v.sqlind = &ind;
        v.sqlsubtype = d.subtype;
        v.sqlscale = d.scale;
        if (p.IsNull()) {
            // The added bit declares the value nullable; only then does the server look at the
            // indicator, where -1 stands for null. The buffer is filled with zeros merely to have
            // a valid address.
            v.sqltype = static_cast<ISC_SHORT>(d.type | 1);
            v.sqllen = d.len;
            data.assign(static_cast<size_t>(std::max<int>(d.len, 8)) + 2, '\0');
            v.sqldata = data.data();
            ind = -1;
            continue;
        }
        const TDBCVariant& val = p.Value();
        const bool numeric = dtype == SQL_SHORT || dtype == SQL_LONG || dtype == SQL_INT64 || dtype == SQL_FLOAT ||
                             dtype == SQL_DOUBLE || dtype == SQL_D_FLOAT;
        if (dtype == SQL_BLOB) {
            // Needs a running transaction, which is why execute calls ensureTransaction before it
            // binds.
            ISC_QUAD id = writeBlob(p.AsString());
            data.assign(reinterpret_cast<const char*>(&id), sizeof id);
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = sizeof(ISC_QUAD);
        } else if (dtype == SQL_BOOLEAN && !std::holds_alternative<std::string>(val)) {
            // A boolean parameter that holds a text does not come here but goes through the last
            // branch, so the server interprets words such as 'true'.
            data.assign(1, p.AsInt64() != 0 ? 1 : 0);
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
        } else if (numeric && std::holds_alternative<int64_t>(val)) {
            ISC_INT64 x = std::get<int64_t>(val);
            data.assign(reinterpret_cast<const char*>(&x), sizeof x);
            // Sent as a 64-bit integer of scale 0 whatever the column's own type. The server does
            // the scaling: 5 for a NUMERIC(9,2) becomes 5.00.
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = sizeof x;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
        } else if (numeric && std::holds_alternative<double>(val)) {
            double x = std::get<double>(val);
            data.assign(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof x;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
        } else {
            std::string text = p.AsString();
            // sqllen is a signed 16-bit number, so a longer text could not state its length. Texts
            // for blob columns are not limited by this, as they take the branch above.
            if (text.size() > 32765)
                throw EDBCError(
                    fmt::format("{}: parameter \"{}\" is too long ({} bytes).", ident(), p.Name(), text.size()));
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = static_cast<ISC_SHORT>(text.size());
            v.sqlscale = 0;
            // A text parameter keeps its character set; text for any other
            // type is sent as NONE and converted by the server.
            v.sqlsubtype = (dtype == SQL_TEXT || dtype == SQL_VARYING) ? d.subtype : 0;
            data = text;
            data.push_back('\0');
        }
        // Taken after the branches have filled the string, because assigning to it can move its
        // contents.
        v.sqldata = data.data();
    }
}

// Runs the statement and sets up the row state for Open and ExecSQL. The state is cleared before
// anything is sent, so after an error the query does not show rows of an earlier run.
void TDBCFBQuery::Impl::execute() {
    prepare();
    TDBCConnectionFB& c = requireConn();
    closeCursor();
    active = false;
    hasRow = false;
    eof = true;
    moved = false;
    rowsAffected = -1;
    // The statement may have been prepared in a transaction that has ended since; it stays usable,
    // but running it needs a new one.
    c.ensureTransaction();
    bindParams();
    ISC_STATUS_ARRAY st;
    XSQLDA* inDa = in->sqld > 0 ? in.get() : nullptr;
    // Such a statement returns its single row straight into the output buffer, without a cursor,
    // so the row is current at once and fetch is not used.
    if (stmtType == isc_info_sql_stmt_exec_procedure && out->sqld > 0) {
        if (FBClient().isc_dsql_execute2(st, &c.tr_, &stmt, SQLDA_VERSION1, inDa, out.get())) fail(st);
        hasRow = true;
        ++rowSerial;
    } else {
        if (FBClient().isc_dsql_execute(st, &c.tr_, &stmt, SQLDA_VERSION1, inDa)) fail(st);
        if (stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd) cursorOpen = true;
    }
    if (stmtType == isc_info_sql_stmt_insert || stmtType == isc_info_sql_stmt_update ||
        stmtType == isc_info_sql_stmt_delete)
        readRowsAffected();
    // COMMIT or ROLLBACK sent as a statement ends the connection's transaction.
    if (!c.tr_) c.transactionEndedByStatement();
}

void TDBCFBQuery::Impl::readRowsAffected() {
    ISC_STATUS_ARRAY st;
    char item = isc_info_sql_records;
    char buf[64];
    // A failure here leaves rowsAffected at -1 instead of throwing, since the statement itself has
    // already succeeded.
    if (FBClient().isc_dsql_sql_info(st, &stmt, 1, &item, sizeof buf, buf) || buf[0] != isc_info_sql_records) return;
    int64_t count = 0;
    // Skips the code and the two length bytes of the outer item. Inside it follow entries made of
    // a code, a length in two bytes and a value, up to isc_info_end.
    const char* p = buf + 3;
    const char* end = buf + sizeof buf;
    while (p < end && *p != isc_info_end) {
        char code = *p++;
        short len = static_cast<short>(FBClient().isc_vax_integer(p, 2));
        p += 2;
        int64_t v = FBClient().isc_vax_integer(p, len);
        p += len;
        // The server reports a count for each kind of operation; only the one that matches the
        // statement is used, so a DELETE does not return the number of rows read.
        if ((code == isc_info_req_insert_count && stmtType == isc_info_sql_stmt_insert) ||
            (code == isc_info_req_update_count && stmtType == isc_info_sql_stmt_update) ||
            (code == isc_info_req_delete_count && stmtType == isc_info_sql_stmt_delete))
            count += v;
    }
    rowsAffected = count;
}

// Overwrites the single row buffer with the next row. The status 100 stands for the end of the
// rows and is no error.
bool TDBCFBQuery::Impl::fetch() {
    if (!cursorOpen) return false;
    ISC_STATUS_ARRAY st;
    ISC_STATUS r = FBClient().isc_dsql_fetch(st, &stmt, SQLDA_VERSION1, out.get());
    if (r == 100) return false;
    if (r) fail(st);
    ++rowSerial;
    return true;
}

// ---- TDBCFBQuery ----

TDBCFBQuery::TDBCFBQuery(TDBCConnectionFB* connection, TComponent* owner)
    : TDBCQuery(owner), impl_(std::make_unique<Impl>(this, connection)) {
    // Any change of the SQL text drops the prepared statement and makes buildParams read the
    // markers again.
    sql_.OnChange = [this] { impl_->invalidate(); };
    if (connection) connection->queries_.push_back(this);
}

TDBCFBQuery::~TDBCFBQuery() {
    try {
        // Closing talks to the server, and an exception must not leave a destructor.
        impl_->unprepare();
    } catch (...) {}
    // Leaves the connection's list, which holds plain pointers. After connectionGone there is no
    // connection to leave any more.
    if (impl_->conn) {
        auto& qs = impl_->conn->queries_;
        qs.erase(std::remove(qs.begin(), qs.end(), this), qs.end());
    }
}

TDBCConnectionFB* TDBCFBQuery::Connection() const { return impl_->conn; }

// Called while the connection is being destroyed, so that a query living longer neither sends
// anything nor touches the list; using it afterwards fails in requireConn.
void TDBCFBQuery::connectionGone() {
    impl_->forget();
    impl_->conn = nullptr;
}

void TDBCFBQuery::transactionEnded() {
    // The server closed the cursor with the transaction. The current row's
    // values stay readable (blobs excepted); moving on is an error rather than
    // a silent end of the rows.
    Impl& q = *impl_;
    // Marks the loss only if rows could still follow. A query that was read to its end has nothing
    // to lose and continues to report the end.
    if (q.cursorOpen && q.active && !q.eof) q.lostCursor = true;
    q.cursorOpen = false;
}

bool TDBCFBQuery::GetEof() { return impl_->eof; }

void TDBCFBQuery::SetParamCheck(bool value) {
    // Setting the same value again keeps the statement prepared.
    if (value == impl_->paramCheck) return;
    impl_->paramCheck = value;
    impl_->invalidate();
}

bool TDBCFBQuery::GetParamCheck() { return impl_->paramCheck; }

TDBCParams* TDBCFBQuery::GetParams() {
    impl_->buildParams();
    return &impl_->params;
}

TDBCFields* TDBCFBQuery::GetFields() { return &impl_->fields; }

TDBCParam* TDBCFBQuery::FindParam(const std::string& name) {
    impl_->buildParams();
    return impl_->params.FindParam(name);
}

TDBCField* TDBCFBQuery::FieldByName(const std::string& name) { return &impl_->fields.FieldByName(name); }

void TDBCFBQuery::Prepare() { impl_->prepare(); }

bool TDBCFBQuery::GetPrepared() { return impl_->prepared; }

bool TDBCFBQuery::GetActive() { return impl_->active; }

void TDBCFBQuery::Unprepare() { impl_->unprepare(); }

int64_t TDBCFBQuery::RowsAffected() const { return impl_->rowsAffected; }

// Runs the statement and stands on the first row, if there is one. A query that is already open is
// left as it is, so new parameter values take effect only after Close.
void TDBCFBQuery::Open() {
    Impl& q = *impl_;
    if (q.active) return;
    q.execute();
    q.active = true;
    if (q.cursorOpen) {
        q.hasRow = q.fetch();
        q.eof = !q.hasRow;
    } else {
        // Without a cursor the only possible row is the one a procedure returned; for other
        // statements the query is active and at its end at once.
        q.eof = !q.hasRow;
    }
}

void TDBCFBQuery::Next() {
    Impl& q = *impl_;
    if (!q.active || q.eof) return;
    // Has to be tested before the cursor: transactionEnded has cleared cursorOpen, so the lines
    // below would take the loss for the end of the rows.
    if (q.lostCursor) throw EDBCError(q.ident() + ": the transaction ended while its rows were being read.");
    q.moved = true;
    // A row returned by a procedure has no cursor behind it, so the first Next leads straight to
    // the end.
    if (q.cursorOpen && q.fetch()) return;
    q.eof = true;
    q.hasRow = false;
}

void TDBCFBQuery::First() {
    Impl& q = *impl_;
    // The cursor only moves forward, so going back means running the statement again with the
    // parameter values of now. On the first row that is not needed.
    if (q.active && !q.moved) return;
    Close();
    Open();
}

void TDBCFBQuery::Last() {
    Impl& q = *impl_;
    if (!q.active) Open();
    if (q.eof) return;
    q.moved = true;
    std::vector<char> buf;
    std::vector<ISC_SHORT> ind;
    uint64_t serial = q.rowSerial;
    for (;;) {
        // That a row was the last shows only when the next fetch finds none, so each row is copied
        // before the buffer may be overwritten.
        buf = q.outBuf;
        ind = q.outInd;
        serial = q.rowSerial;
        if (!q.fetch()) break;
    }
    // Keep the last row current; the buffers' addresses stay the same.
    std::copy(buf.begin(), buf.end(), q.outBuf.begin());
    std::copy(ind.begin(), ind.end(), q.outInd.begin());
    q.rowSerial = serial;
    q.hasRow = true;
    // At the end and on a row at the same time: the fields still return the last row's values, but
    // Next does nothing.
    q.eof = true;
}

// The statement stays prepared, so the next Open skips that step. The field objects stay as well,
// but read as null while there is no row.
void TDBCFBQuery::Close() {
    Impl& q = *impl_;
    q.closeCursor();
    q.active = false;
    q.eof = true;
    q.hasRow = false;
}

void TDBCFBQuery::ExecSQL() {
    Impl& q = *impl_;
    // Does not make the query active. The output values of a procedure can nevertheless be read,
    // because hasRow stays set.
    q.execute();
    // A select run through ExecSQL yields no rows to read.
    q.closeCursor();
}

// ---- TDBCConnectionFB ----

TDBCConnectionFB::TDBCConnectionFB() {
    SetDatabaseType(dbInterBase);
    SetConnectionType(3);
}

TDBCConnectionFB::~TDBCConnectionFB() {
    try {
        // Only a transaction begun with StartTransaction is committed; one that was started on
        // demand is rolled back by detach.
        if (explicit_ && tr_) endTransaction(true);
    } catch (const EDBCError& e) {
        DoErrorMessage(e.what());
    }
    // Must come before the queries are cut off, since dropping their statements still needs the
    // connection and its attachment.
    detach();
    for (TDBCFBQuery* q : queries_) q->connectionGone();
    queries_.clear();
}

bool TDBCConnectionFB::GetConnected() { return db_ != 0; }

std::string TDBCConnectionFB::attachString() const { return Database.DatabaseName; }

// Builds the parameter block for attaching or creating: a version byte, then entries made of a
// code, one length byte and the value. Empty options are left out, so the server's defaults apply
// to them.
std::vector<char> TDBCConnectionFB::buildDpb(bool forCreate, int pageSize, bool noTriggers) const {
    std::vector<char> dpb{static_cast<char>(isc_dpb_version1)};
    auto addString = [&](char code, const std::string& value) {
        // The length is stored in a single byte, so a longer value cannot be expressed.
        if (value.size() > 255) throw EDBCError("Attachment parameter too long (more than 255 bytes).");
        dpb.push_back(code);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.insert(dpb.end(), value.begin(), value.end());
    };
    auto addInt = [&](char code, uint32_t value) {
        dpb.push_back(code);
        dpb.push_back(4);
        // Numbers are written with the low byte first: dialect 3 becomes 3, 0, 0, 0.
        for (int i = 0; i < 4; ++i) dpb.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    if (!Database.UserName.empty()) addString(isc_dpb_user_name, Database.UserName);
    if (!Database.Password.empty()) addString(isc_dpb_password, Database.Password);
    if (!Database.SQLRole.empty()) addString(isc_dpb_sql_role_name, Database.SQLRole);
    if (!Database.CharSet.empty()) addString(isc_dpb_lc_ctype, Database.CharSet);
    addInt(isc_dpb_sql_dialect, static_cast<uint32_t>(Database.SQLDialect));
    if (forCreate) {
        if (pageSize > 0) addInt(isc_dpb_page_size, static_cast<uint32_t>(pageSize));
        // The entry above sets the character set of the connection; this one sets the default of
        // the new database, so both start out the same.
        if (!Database.CharSet.empty()) addString(isc_dpb_set_db_charset, Database.CharSet);
    }
    // Limits the client to its embedded engine, so that it does not go through a network provider.
    if (Database.Protocol == ptLocal) addString(isc_dpb_config, "Providers=Engine12");
    if (noTriggers && !forCreate) {
        dpb.push_back(static_cast<char>(isc_dpb_no_db_triggers));
        dpb.push_back(1);
        dpb.push_back(1);
    }
    return dpb;
}

bool TDBCConnectionFB::attach(std::string& error) {
    if (!FBClientAvailable(error)) return false;
    std::vector<char> dpb;
    // Errors are returned in the error argument here, so the exception for an overlong value is
    // turned into its text.
    try {
        dpb = buildDpb(false, 0, Database.NoDBTriggers);
    } catch (const EDBCError& e) {
        error = e.what();
        return false;
    }
    ISC_STATUS_ARRAY st;
    db_ = 0;
    std::string name = attachString();
    attachedNoTriggers_ = Database.NoDBTriggers;
    noTriggersRefused_ = false;
    bool failed = FBClient().isc_attach_database(st, 0, name.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    // st[1] is the main error code. With any other error a second attempt without the option would
    // not help, so it is made for a refusal only.
    if (failed && attachedNoTriggers_ && st[1] == isc_adm_task_denied) {
        // Only the administrator and the owner may switch the triggers off:
        // anyone else attaches with them.
        db_ = 0;
        attachedNoTriggers_ = false;
        noTriggersRefused_ = true;
        dpb = buildDpb(false, 0, false);
        failed = FBClient().isc_attach_database(st, 0, name.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    }
    if (failed) {
        error = FBStatusText(st);
        db_ = 0;
        return false;
    }
    return true;
}

// Gives things up in the order in which they depend on each other: statements, transaction,
// attachment. An open transaction is rolled back, so whoever wants its work kept has to commit
// first. Errors are ignored and the handles end up at zero in any case.
void TDBCConnectionFB::detach() {
    for (TDBCFBQuery* q : queries_) {
        try {
            q->impl_->unprepare();
        } catch (...) {}
    }
    ISC_STATUS_ARRAY st;
    if (tr_) {
        FBClient().isc_rollback_transaction(st, &tr_);
        tr_ = 0;
    }
    explicit_ = false;
    if (db_) {
        FBClient().isc_detach_database(st, &db_);
        db_ = 0;
    }
}

void TDBCConnectionFB::connectionLost() {
    // Uses forget, not unprepare, because calls with the old handles could only fail.
    for (TDBCFBQuery* q : queries_) q->impl_->forget();
    ISC_STATUS_ARRAY st;
    // Lets the client library release its side of the attachment; the status does not matter, as
    // the server can no longer be reached.
    if (db_) FBClient().isc_detach_database(st, &db_);
    tr_ = 0;
    db_ = 0;
    explicit_ = false;
}

void TDBCConnectionFB::ensureTransaction() {
    if (!db_) throw EDBCError("Not connected to database \"" + Database.DatabaseName + "\".");
    // A running transaction is shared by all queries of the connection. One started here on demand
    // leaves explicit_ false, so InTransaction does not report it.
    if (tr_) return;
    // A snapshot transaction that may write and does not wait: a conflict with another
    // transaction's lock is reported at once.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    ISC_STATUS_ARRAY st;
    if (FBClient().isc_start_transaction(st, &tr_, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb)) {
        tr_ = 0;
        EDBCError e = FBStatusError(st);
        if (FBStatusIsConnectionLoss(st)) connectionLost();
        throw e;
    }
}

void TDBCConnectionFB::endTransaction(bool commit) {
    if (!tr_) return;
    ISC_STATUS_ARRAY st;
    ISC_STATUS r = commit ? FBClient().isc_commit_transaction(st, &tr_) : FBClient().isc_rollback_transaction(st, &tr_);
    // If the commit fails while the connection still stands, tr_ is kept, so that the caller can
    // roll back.
    if (r) {
        EDBCError e = FBStatusError(st);
        if (FBStatusIsConnectionLoss(st)) connectionLost();
        throw e;
    }
    tr_ = 0;
    for (TDBCFBQuery* q : queries_) q->transactionEnded();
}

// The client has already cleared tr_ when this is called; what remains is to end the explicit
// state and to tell the queries that their cursors are gone.
void TDBCConnectionFB::transactionEndedByStatement() {
    explicit_ = false;
    for (TDBCFBQuery* q : queries_) q->transactionEnded();
}

void TDBCConnectionFB::DoBeforeConnect() {
    TDBCCustomConnection::DoBeforeConnect();
    ConnectionOptions.DatabaseName = Database.DatabaseName;
    ConnectionOptions.UserName = Database.UserName;
    ConnectionOptions.Password = Database.Password;
    ConnectionOptions.RoleName = Database.SQLRole;
    ConnectionOptions.Protocol = Database.Protocol;
    std::string host = SplitDatabaseName(Database.DatabaseName).Host;
    size_t slash = host.find('/');
    // A host of the form "server/3051" gives the name "server" and port 3051. Without a slash the
    // whole text is the name and the port is 0.
    ConnectionOptions.HostName = host.substr(0, slash);
    ConnectionOptions.Port = slash == std::string::npos ? 0 : std::atoi(host.c_str() + slash + 1);
    // SetConnected compares these two values, as the caller configured them, with what the
    // database reports, to decide whether it has to attach again.
    IBServerOptions.SetSQLDialect(Database.SQLDialect);
    IBServerOptions.SetDBCharSet(Database.CharSet);
}

// Firebird 4's INT128, DECFLOAT and time zone types (a SUM of BIGINTs is an
// INT128 there) reach this client as the types it knows.
void TDBCConnectionFB::bindNewTypesAsLegacy() {
    // These settings last as long as the attachment, so they are made anew after each attach.
    for (const char* sql :
         {"SET BIND OF INT128 TO LEGACY", "SET BIND OF DECFLOAT TO LEGACY", "SET BIND OF TIME ZONE TO LEGACY"}) {
        ISC_STATUS_ARRAY st;
        if (FBClient().isc_dsql_execute_immediate(st, &db_, &tr_, 0, sql,
                                                  static_cast<unsigned short>(Database.SQLDialect), nullptr))
            throw FBStatusError(st);
    }
}

void TDBCConnectionFB::readDatabaseInfo() {
    static const char items[] = {isc_info_firebird_version,  isc_info_ods_version,
                                 isc_info_ods_minor_version, isc_info_page_size,
                                 isc_info_forced_writes,     isc_info_sweep_interval,
                                 isc_info_db_read_only,      isc_info_num_buffers,
                                 isc_info_no_reserve,        static_cast<char>(fb_info_crypt_state),
                                 isc_info_db_sql_dialect,    isc_info_end};
    char buf[2048];
    ISC_STATUS_ARRAY st;
    if (FBClient().isc_database_info(st, &db_, sizeof items, items, sizeof buf, buf)) {
        EDBCError e = FBStatusError(st);
        if (FBStatusIsConnectionLoss(st)) connectionLost();
        throw e;
    }
    TIBDatabaseOptions& o = IBServerOptions.DatabaseOptions;
    // Starts from the defaults, so that nothing read from an earlier database survives when the
    // server leaves an item unanswered.
    o = TIBDatabaseOptions{};
    const char* p = buf;
    const char* end = buf + sizeof buf;
    // Each entry is a code, a length in two bytes and the value. The loop needs room for these
    // three bytes, and isc_info_truncated ends it because no complete entry follows.
    while (p + 3 <= end && *p != isc_info_end && *p != isc_info_truncated) {
        unsigned char item = static_cast<unsigned char>(*p++);
        int len = static_cast<int>(FBClient().isc_vax_integer(p, 2));
        p += 2;
        if (p + len > end) break;
        auto value = [&] { return static_cast<int32_t>(FBClient().isc_vax_integer(p, static_cast<short>(len))); };
        switch (item) {
            case isc_info_firebird_version:
                // A count, then length-prefixed texts: the first is the server's.
                if (len >= 2) {
                    int l = static_cast<unsigned char>(p[1]);
                    // The text's own length byte is limited to what the entry holds: with len 10
                    // at most 8 bytes are taken after the count and the length byte.
                    o.ServerVersion.assign(p + 2, static_cast<size_t>(std::min(l, len - 2)));
                }
                break;
            case isc_info_ods_version: o.ODSMajorVersion = value(); break;
            case isc_info_ods_minor_version: o.ODSMinorVersion = value(); break;
            case isc_info_page_size: o.PageSize = value(); break;
            case isc_info_forced_writes: o.ForcedWrites = value() != 0; break;
            case isc_info_sweep_interval: o.SweepInterval = value(); break;
            case isc_info_db_read_only: o.ReadOnly = value() != 0; break;
            case isc_info_num_buffers: o.CachePages = value(); break;
            case isc_info_no_reserve: o.Flag1 = value(); break;
            case fb_info_crypt_state: o.Flag2 = value(); break;
            case isc_info_db_sql_dialect: o.SQLDialect = value(); break;
            default: break;  // isc_info_error and the like: skipped
        }
        p += len;
    }
}

std::string TDBCConnectionFB::readDefaultCharSet() {
    TDBCFBQuery q(this, this);
    q.GetSQL().SetText("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
    q.Open();
    // The column is a CHAR padded with blanks, which would spoil the comparison with the
    // configured name. A null gives an empty text.
    std::string cs = q.GetEof() ? "" : trimmed(q.FieldByName("RDB$CHARACTER_SET_NAME")->AsString());
    q.Close();
    return cs;
}

void TDBCConnectionFB::SetConnected(bool value) {
    if (value == GetConnected()) return;
    if (!value) {
        DoBeforeDisconnect();
        try {
            // Disconnecting commits whatever transaction is open, including one started on demand.
            // If that fails, the error is reported and the connection is closed all the same.
            if (tr_) endTransaction(true);
        } catch (const EDBCError& e) {
            DoErrorMessage(e.what());
        }
        detach();
        DoAfterDisconnect();
        return;
    }
    DoBeforeConnect();
    lastAttachCount_ = 0;
    if (Database.DatabaseName.empty()) {
        DoErrorMessage(PropertyNotAssigned("DatabaseName"));
        return;
    }
    if (!IsValidSQLDialect(Database.SQLDialect)) {
        DoErrorMessage(fmt::format("{}({}): invalid SQL dialect {}.", ClassName(), Name, Database.SQLDialect));
        return;
    }
    // The second pass attaches with the database's own character set and
    // dialect; both then match, so a third pass only follows a server that
    // keeps answering differently.
    for (int pass = 0; pass < 3; ++pass) {
        std::string error;
        if (!attach(error)) {
            DoErrorMessage(error);
            return;
        }
        ++lastAttachCount_;
        try {
            ensureTransaction();
            readDatabaseInfo();
            // Needs the version that readDatabaseInfo has just stored: structure version 13 came
            // with Firebird 4, and older servers do not know SET BIND.
            if (IBServerOptions.DatabaseOptions.ODSMajorVersion >= 13) bindNewTypesAsLegacy();
            std::string cs = readDefaultCharSet();
            int dialect = IBServerOptions.DatabaseOptions.SQLDialect;
            // A server that reports no valid dialect leaves the configured one in force, so this
            // alone causes no further pass.
            if (!IsValidSQLDialect(dialect)) dialect = Database.SQLDialect;
            // If no character set was configured and the database has UTF8, the first pass fails
            // this test, stores UTF8 and detaches; the second attaches with it and passes. The
            // transaction opened for reading stays open for the queries that follow.
            if (UpperCase(cs) == IBServerOptions.DBCharSet() && dialect == Database.SQLDialect) {
                DoAfterConnect();
                return;
            }
            IBServerOptions.SetDBCharSet(cs);
            IBServerOptions.SetSQLDialect(dialect);
            Database.SQLDialect = dialect;
            endTransaction(true);
            // Character set and dialect are sent only when attaching, so taking them over means
            // giving up this attachment.
            detach();
            Database.CharSet = IBServerOptions.DBCharSet();
        } catch (const EDBCError& e) {
            DoErrorMessage(e.what());
            detach();
            return;
        }
    }
    DoErrorMessage("Could not attach to \"" + Database.DatabaseName + "\" with its own character set and dialect.");
    detach();
}

std::unique_ptr<TDBCQuery> TDBCConnectionFB::CreateQuery(TComponent* owner) {
    return std::make_unique<TDBCFBQuery>(this, owner);
}

void TDBCConnectionFB::StartTransaction() {
    if (explicit_) throw EDBCError("Transaction is already started.");
    // Takes over a transaction already started on demand, so earlier statements in it are
    // committed or rolled back together with what follows.
    ensureTransaction();
    explicit_ = true;
}

void TDBCConnectionFB::Commit() {
    endTransaction(true);
    // Cleared only after success: when the commit fails on a working connection, InTransaction
    // stays true and Rollback is still possible. Rollback clears the flag first and so ends the
    // explicit state even if the call fails.
    explicit_ = false;
}

void TDBCConnectionFB::Rollback() {
    explicit_ = false;
    endTransaction(false);
}

bool TDBCConnectionFB::InTransaction() { return explicit_ && tr_ != 0; }

bool TDBCConnectionFB::CreateDatabaseFile(int pageSize) {
    if (GetConnected()) {
        DoErrorMessage(ClassName() + "(" + Name + "): cannot create a database while connected.");
        return false;
    }
    if (Database.DatabaseName.empty()) {
        DoErrorMessage(PropertyNotAssigned("DatabaseName"));
        return false;
    }
    std::string error;
    if (!FBClientAvailable(error)) {
        DoErrorMessage(error);
        return false;
    }
    std::vector<char> dpb;
    try {
        // A page size of 0 or less is not sent, which leaves the choice to the server.
        dpb = buildDpb(true, pageSize);
    } catch (const EDBCError& e) {
        DoErrorMessage(e.what());
        return false;
    }
    ISC_STATUS_ARRAY st;
    // A handle of its own keeps db_ at zero: the new database is detached at once, and the caller
    // has to connect to use it.
    isc_db_handle h = 0;
    std::string name = attachString();
    if (FBClient().isc_create_database(st, 0, name.c_str(), &h, static_cast<short>(dpb.size()), dpb.data(), 0)) {
        DoErrorMessage(FBStatusText(st));
        return false;
    }
    FBClient().isc_detach_database(st, &h);
    return true;
}

}  // namespace dbc
