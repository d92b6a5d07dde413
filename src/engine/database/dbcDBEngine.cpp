/*
 * Holds the server-independent half of the database layer: column and parameter lists, value
 * conversion, statement text and the default behaviour of a connection. A query implementation
 * fills the column list through Add and the parameter list through Ensure, and callers then look
 * entries up by position or name. Parameter values are stored as set and converted only when read,
 * so a bad number in a text throws at the read, not at the set. Edits to the statement text are
 * passed on through OnChange. The connection part raises the events and funnels errors into one
 * reporting method.
 */
#include "engine/database/dbcDBEngine.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace dbc {

namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Tries a plain integer first, then a decimal. For "12.50" strtoll stops at the point, strtod
// reads 12.5 and llround gives 13. errno is cleared before each attempt because the C functions
// set it on overflow but never reset it.
int64_t textToInt64(const std::string& text) {
    std::string t = trimmed(text);
    // Must precede the parse: for an empty text strtoll leaves end on the terminator, which would
    // pass as a valid 0.
    if (t.empty()) throw EDBCError("'' is not a valid integer value");
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) return v;
    // A decimal text such as "12.50" is rounded like a scaled number.
    errno = 0;
    double d = std::strtod(t.c_str(), &end);
    // The limit lies just below 2^63 (about 9.223e18), so llround cannot overflow. An integer text
    // too large for strtoll also ends here: "9300000000000000000" reads as 9.3e18 and throws.
    if (*end != '\0' || errno != 0 || !std::isfinite(d) || std::fabs(d) > 9.2e18)
        throw EDBCError("'" + t + "' is not a valid integer value");
    return std::llround(d);
}

double textToDouble(const std::string& text) {
    std::string t = trimmed(text);
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || errno != 0) throw EDBCError("'" + t + "' is not a valid floating point value");
    return d;
}

}  // namespace

// ---- TDBCFields ----

TDBCField& TDBCFields::Field(int index) const {
    if (index < 0 || index >= Count())
        throw EDBCError(fmt::format("Field index {} out of range (0 to {}).", index, Count() - 1));
    return *items_[static_cast<size_t>(index)];
}

// With columns "Id" and "ID", "ID" finds the second by its exact name, while "id" misses the exact
// map and gets the first, as both share one upper-cased key.
TDBCField* TDBCFields::FindField(const std::string& name) const {
    auto it = byName_.find(name);
    if (it != byName_.end()) return items_[static_cast<size_t>(it->second)].get();
    auto up = byUpper_.find(UpperCase(name));
    if (up != byUpper_.end()) return items_[static_cast<size_t>(up->second)].get();
    return nullptr;
}

TDBCField& TDBCFields::FieldByName(const std::string& name) const {
    TDBCField* f = FindField(name);
    if (!f) throw EDBCError("Field \"" + name + "\" not found.");
    return *f;
}

// Destroys the fields, so pointers from earlier lookups dangle. The maps hold positions in items_
// and must be emptied with it.
void TDBCFields::Clear() {
    items_.clear();
    byName_.clear();
    byUpper_.clear();
}

void TDBCFields::Add(std::unique_ptr<TDBCField> field) {
    int index = Count();
    // emplace leaves an existing key alone, so of several columns with one name the first is found
    // by name and later ones only by position.
    byName_.emplace(field->FieldName(), index);
    byUpper_.emplace(UpperCase(field->FieldName()), index);
    // Comes last because the move empties the pointer that the two lines above read the name from.
    items_.push_back(std::move(field));
}

// ---- TDBCParam / TDBCParams ----

std::string TDBCParam::AsString() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
    // Gives the shortest text that reads back as the same double, so 0.1 becomes "0.1".
    if (auto* d = std::get_if<double>(&value_)) return fmt::format("{}", *d);
    return "";
}

int64_t TDBCParam::AsInt64() const {
    if (auto* i = std::get_if<int64_t>(&value_)) return *i;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto* d = std::get_if<double>(&value_)) return std::llround(*d);
    if (auto* s = std::get_if<std::string>(&value_)) return textToInt64(*s);
    return 0;
}

double TDBCParam::AsFloat() const {
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* s = std::get_if<std::string>(&value_)) return textToDouble(*s);
    return 0.0;
}

TDBCParam& TDBCParams::Param(int index) const {
    if (index < 0 || index >= Count())
        throw EDBCError(fmt::format("Parameter index {} out of range (0 to {}).", index, Count() - 1));
    return *items_[static_cast<size_t>(index)];
}

TDBCParam* TDBCParams::FindParam(const std::string& name) const {
    // Unnamed parameters are stored with an empty name, so they can be reached only by index.
    if (name.empty()) return nullptr;
    std::string up = UpperCase(name);
    for (auto& p : items_)
        if (UpperCase(p->Name()) == up) return p.get();
    return nullptr;
}

TDBCParam& TDBCParams::ParamByName(const std::string& name) const {
    TDBCParam* p = FindParam(name);
    if (!p) throw EDBCError("Parameter \"" + name + "\" not found.");
    return *p;
}

void TDBCParams::Clear() {
    // Clears the values but keeps the parameter objects, so pointers from FindParam stay valid;
    // Reset is what removes them.
    for (auto& p : items_) p->Clear();
}

// Called in the order A, empty, a, empty, it returns 0, 1, 0, 2: the repeated name shares one
// entry and keeps its first spelling, while each unnamed one gets its own.
int TDBCParams::Ensure(const std::string& name) {
    if (!name.empty()) {
        std::string up = UpperCase(name);
        for (size_t i = 0; i < items_.size(); ++i)
            if (UpperCase(items_[i]->Name()) == up) return static_cast<int>(i);
    }
    items_.push_back(std::make_unique<TDBCParam>(name));
    return Count() - 1;
}

// ---- TDBCStrings ----

void TDBCStrings::Add(const std::string& line) {
    lines_.push_back(line);
    changed();
}

void TDBCStrings::SetText(const std::string& text) {
    lines_ = SplitLines(text);
    changed();
}

void TDBCStrings::Assign(const TStringList& lines) {
    lines_ = lines;
    changed();
}

void TDBCStrings::Clear() {
    // Clearing an already empty text sends no change notice, unlike the other setters, which
    // notify even when the text stays the same.
    if (lines_.empty()) return;
    lines_.clear();
    changed();
}

std::string TDBCStrings::Text() const { return JoinLines(lines_, CRLF); }

// ---- TDBCCustomConnection ----

void TDBCCustomConnection::Assign(const TDBCCustomConnection& source) {
    if (&source == this) return;
    // Type and options are copied, but event handlers and the diagnostics sink stay those of the
    // target. The setters are virtual, so an override sees the change.
    SetConnectionType(source.ConnectionType());
    SetDatabaseType(source.DatabaseType());
    ConnectionOptions.Assign(source.ConnectionOptions);
    IBServerOptions.Assign(source.IBServerOptions);
    MSSQLServerOptions.Assign(source.MSSQLServerOptions);
    MySQLServerOptions.Assign(source.MySQLServerOptions);
    SybaseServerOptions.Assign(source.SybaseServerOptions);
}

void TDBCCustomConnection::DoBeforeConnect() {
    if (OnBeforeConnect) OnBeforeConnect(this);
}

void TDBCCustomConnection::DoBeforeDisconnect() {
    if (OnBeforeDisconnect) OnBeforeDisconnect(this);
}

void TDBCCustomConnection::DoAfterConnect() {
    if (DatabaseType() == dbMySQL && GetConnected() &&
        (!MySQLServerOptions.CharSet.empty() || !MySQLServerOptions.Names.empty())) {
        // A failure here is reported and the connection stays open, with OnAfterConnect still
        // fired below. If SET NAMES throws, SET CHARACTER SET is skipped.
        try {
            auto q = CreateQuery(this);
            if (q) {
                if (!MySQLServerOptions.Names.empty()) {
                    q->GetSQL().SetText("SET NAMES " + MySQLServerOptions.Names);
                    q->ExecSQL();
                }
                if (!MySQLServerOptions.CharSet.empty()) {
                    q->GetSQL().SetText("SET CHARACTER SET " + MySQLServerOptions.CharSet);
                    q->ExecSQL();
                }
            }
        } catch (const std::exception& e) {
            DoErrorMessage(e.what());
        }
    }
    if (OnAfterConnect) OnAfterConnect(this);
}

void TDBCCustomConnection::DoAfterDisconnect() {
    if (OnAfterDisconnect) OnAfterDisconnect(this);
}

// Callers must check for null, as DoAfterConnect does, since a connection class need not override
// this.
std::unique_ptr<TDBCQuery> TDBCCustomConnection::CreateQuery(TComponent*) { return nullptr; }

bool TDBCCustomConnection::CreateDatabase() {
    DoErrorMessage("CREATE DATABASE not implemented (" + ClassName() + ").");
    return false;
}

void TDBCCustomConnection::DoErrorMessage(const std::string& text) {
    if (OnErrorMessage) OnErrorMessage(this, text);
    // The last value is true only when no handler was there to receive the text.
    Report(Diagnostics, {text, mlError, this, nullptr, "", 0, 0, !OnErrorMessage});
}

std::string TDBCCustomConnection::PropertyNotAssigned(const std::string& property) const {
    return ClassName() + "(" + Name + "): property " + property + " not assigned.";
}

}  // namespace dbc
