// The engine's only way to a database: an abstract connection and an abstract
// query. The extractor and the executor work through these; the Firebird
// implementation is in dbcConnectionFB.h.
//
// Query use, prepare once and run many times:
//   auto q = conn.CreateQuery(nullptr);
//   q->GetSQL().SetText("select rdb$field_name from rdb$relation_fields where rdb$relation_name = :NAME");
//   q->Prepare();
//   for (...) {
//       q->FindParam("NAME")->SetAsString(table);
//       for (q->Open(); !q->GetEof(); q->Next()) use(q->FieldByName("RDB$FIELD_NAME")->AsString());
//       q->Close();
//   }
// Query operations report failures by throwing EDBCError with the server's
// message; connecting reports through the connection's error event instead.
// Fields (and pointers to them) stay valid while the statement stays
// prepared; a new text, a new ParamCheck or a reconnect drops them.
// Parameters are read from the text itself (":NAME", or "?" for an unnamed
// one), so FindParam works before Prepare; values are kept between runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/model/dbcDBOptions.h"
#include "engine/model/dbcDiagnostics.h"
#include "engine/model/dbcTypes.h"

namespace dbc {

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A failed query operation (or a misuse of the connection's transaction). The
// message is the server's, lines joined by CR LF; it never holds a password.
class EDBCError : public std::runtime_error {
public:
    explicit EDBCError(const std::string& message, int64_t errorCode = 0, int32_t sqlCode = 0)
        : std::runtime_error(message), errorCode_(errorCode), sqlCode_(sqlCode) {}
    // First status code of the client library (an ISC code); 0 for the layer's own errors.
    int64_t ErrorCode() const { return errorCode_; }
    int32_t SQLCode() const { return sqlCode_; }

private:
    int64_t errorCode_;
    int32_t sqlCode_;
};

// Null, an integer, a floating-point number or text (Windows-1252 bytes).
using TDBCVariant = std::variant<std::monostate, int64_t, double, std::string>;

enum class TDBCFieldType : uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBCD,  // scaled integer (NUMERIC / DECIMAL)
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,  // text blob
    ftBlob,  // any other blob
    ftArray,
};

// One column of the query's current row.
class TDBCField {
public:
    virtual ~TDBCField() = default;
    virtual const std::string& FieldName() const = 0;
    virtual TDBCFieldType DataType() const = 0;
    virtual bool IsNull() const = 0;
    // The value as text: CHAR keeps its trailing blanks, a blob is read whole,
    // numbers and dates are formatted; "" when null.
    virtual std::string AsString() const = 0;
    // Integers (scaled ones rounded), booleans as 0/1, text parsed; 0 when
    // null. Throws EDBCError when the value is no number.
    virtual int64_t AsInt64() const = 0;
    virtual double AsFloat() const = 0;
    int32_t AsInteger() const { return static_cast<int32_t>(AsInt64()); }
    bool AsBoolean() const { return AsInt64() != 0; }
    // Integers of scale 0 as int64_t, other numbers as double, the rest as text.
    virtual TDBCVariant Value() const = 0;
};

// The columns of a query, by position or by name.
class TDBCFields {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws EDBCError for an index out of range.
    TDBCField& Field(int index) const;
    TDBCField& operator[](int index) const { return Field(index); }
    // Exact name first, then without regard to case; nullptr when there is none.
    TDBCField* FindField(const std::string& name) const;
    // As FindField, but throws EDBCError when there is none.
    TDBCField& FieldByName(const std::string& name) const;

    void Clear();
    void Add(std::unique_ptr<TDBCField> field);

private:
    std::vector<std::unique_ptr<TDBCField>> items_;
    std::unordered_map<std::string, int> byName_;   // exact name -> first position
    std::unordered_map<std::string, int> byUpper_;  // upper-cased name -> first position
};

// An input value of a statement: null until set; keeps its value between runs.
class TDBCParam {
public:
    explicit TDBCParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    void Clear() {
        value_ = std::monostate{};
        blob_ = false;
    }
    const TDBCVariant& Value() const { return value_; }
    void SetValue(TDBCVariant v) {
        value_ = std::move(v);
        blob_ = false;
    }

    std::string AsString() const;
    int64_t AsInt64() const;
    int32_t AsInteger() const { return static_cast<int32_t>(AsInt64()); }
    double AsFloat() const;
    void SetAsString(const std::string& v) { SetValue(v); }
    void SetAsInt64(int64_t v) { SetValue(v); }
    void SetAsInteger(int32_t v) { SetValue(static_cast<int64_t>(v)); }
    void SetAsFloat(double v) { SetValue(v); }
    // Raw bytes for a blob parameter (written as they are, no conversion).
    void SetAsBlob(const std::string& bytes) {
        value_ = bytes;
        blob_ = true;
    }
    bool IsBlob() const { return blob_; }

private:
    std::string name_;
    TDBCVariant value_;
    bool blob_ = false;
};

// The parameters of a statement in marker order; a name used twice is one parameter.
class TDBCParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws EDBCError for an index out of range.
    TDBCParam& Param(int index) const;
    TDBCParam& operator[](int index) const { return Param(index); }
    // Without regard to case; nullptr when the statement has no such parameter.
    TDBCParam* FindParam(const std::string& name) const;
    // As FindParam, but throws EDBCError when there is none.
    TDBCParam& ParamByName(const std::string& name) const;
    // Every parameter becomes null.
    void Clear();

    // Builds the list: returns the index of the parameter of that name,
    // adding it when new (an empty name always adds one).
    int Ensure(const std::string& name);
    void Reset() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TDBCParam>> items_;
};

// Statement text as lines; any change reaches the owning query (which then
// forgets its prepared statement).
class TDBCStrings {
public:
    void Add(const std::string& line);
    void SetText(const std::string& text);  // split at any line break
    void Assign(const TStringList& lines);
    void Clear();
    std::string Text() const;  // the lines joined by CR LF
    const TStringList& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }

    std::function<void()> OnChange;

private:
    void changed() {
        if (OnChange) OnChange();
    }
    TStringList lines_;
};

// The query interface. Every operation of this base is inert: no fields, no
// parameters, always at the end, movements and execution do nothing.
class TDBCQuery : public TComponent {
public:
    explicit TDBCQuery(TComponent* owner = nullptr) : owner_(owner) {}
    std::string ClassName() const override { return "TDBCQuery"; }
    TComponent* Owner() const { return owner_; }

    virtual TDBCStrings& GetSQL() { return sql_; }
    virtual bool GetEof() { return true; }
    // False: a colon in the text is no parameter marker (DDL, procedure bodies).
    virtual void SetParamCheck(bool) {}
    virtual bool GetParamCheck() { return true; }
    virtual TDBCParams* GetParams() { return nullptr; }
    virtual TDBCFields* GetFields() { return nullptr; }
    virtual void First() {}
    virtual void Last() {}
    virtual void Next() {}
    virtual TDBCField* FieldByName(const std::string&) { return nullptr; }
    virtual void Open() {}
    virtual void Close() {}
    // Prepares the statement when not yet prepared, then executes it.
    virtual void ExecSQL() {}
    virtual TDBCParam* FindParam(const std::string&) { return nullptr; }
    virtual void Prepare() {}
    virtual bool GetPrepared() { return false; }
    virtual bool GetActive() { return false; }  // a result is open
    virtual void Unprepare() {}

protected:
    TDBCStrings sql_;

private:
    TComponent* owner_;
};

// The connection interface. The base class is inert; DoErrorMessage sends a
// text to OnErrorMessage and to the diagnostics sink.
class TDBCCustomConnection : public TComponent {
public:
    TDBCCustomConnection() = default;
    ~TDBCCustomConnection() override = default;
    TDBCCustomConnection(const TDBCCustomConnection&) = delete;
    TDBCCustomConnection& operator=(const TDBCCustomConnection&) = delete;
    std::string ClassName() const override { return "TDBCCustomConnection"; }

    // Copies ConnectionType, DatabaseType and the five option objects.
    void Assign(const TDBCCustomConnection& source);

    TDatabaseType DatabaseType() const { return databaseType_; }
    uint8_t ConnectionType() const { return connectionType_; }  // 0: not specified

    TConnectionOptions ConnectionOptions;
    TIBEngineOptions IBServerOptions;
    TMSSQLServerOptions MSSQLServerOptions;
    TMySQLServerOptions MySQLServerOptions;
    TSybaseServerOptions SybaseServerOptions;

    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnAfterConnect;
    TNotifyEvent OnBeforeDisconnect;
    TNotifyEvent OnAfterDisconnect;
    TErrorMessageEvent OnErrorMessage;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned

    virtual void SetDatabaseType(TDatabaseType value) { databaseType_ = value; }
    virtual void SetConnectionType(uint8_t value) { connectionType_ = value; }
    virtual bool GetConnected() { return false; }
    // Never throws: a failed attachment is reported and leaves it closed.
    virtual void SetConnected(bool) {}
    virtual void DoBeforeConnect();
    virtual void DoBeforeDisconnect();
    // For dbMySQL sends SET NAMES / SET CHARACTER SET first; then OnAfterConnect.
    virtual void DoAfterConnect();
    virtual void DoAfterDisconnect();
    // A new query bound to this connection, or nullptr. The caller owns it.
    virtual std::unique_ptr<TDBCQuery> CreateQuery(TComponent* owner);
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() { return false; }
    virtual bool CreateDatabase();
    virtual void SetCharSet(const std::string&) {}
    virtual void DoErrorMessage(const std::string& text);

    bool Connected() { return GetConnected(); }

protected:
    // "<class>(<name>): property <prop> not assigned."
    std::string PropertyNotAssigned(const std::string& property) const;

private:
    TDatabaseType databaseType_ = dbAbstract;
    uint8_t connectionType_ = 0;
};

}  // namespace dbc
