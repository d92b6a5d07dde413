/*
 * Turns the engine's enumerations and option records into script text, and splits or joins text by
 * lines. The functions keep no state between calls, and the database type picks the dialect for
 * terminators and quoting. SplitLines accepts LF, CR and CR LF alike.
 */
#include "engine/model/dbcTypes.h"

namespace dbc {

const char* const CRLF = "\r\n";

const char* StatementTypeName(TStatementType t) {
    // In the order of TStatementType, which indexes it; a new member needs its name at the same
    // place.
    static const char* const names[StatementTypeCount] = {
        "Connect", "ReConnect", "CreateDb", "Set",      "BlobFile", "Commit",     "Statement",
        "Comment", "Procedure", "Trigger",  "SetNames", "CharSet",  "SqlDialect", "Description",
        "Select",  "Insert",    "Update",   "Delete",   "Package"};
    // As unsigned, one comparison turns a value past the last member into an empty name instead of
    // a read beyond the array.
    auto i = static_cast<unsigned>(t);
    return i < StatementTypeCount ? names[i] : "";
}

std::string StatementTerminator(TDatabaseType db) {
    switch (db) {
        case dbSybase: return "\r\ngo\r\n";
        case dbMSSQL: return "\r\nGO\r\n";
        default: return ";\r\n";
    }
}

// Escapes control characters and backslashes; doubleQuotes chooses the form of a quote: it's
// becomes 'it''s' when set and 'it\'s' otherwise.
static std::string QuoteBackslash(const std::string& text, bool doubleQuotes) {
    std::string r = "'";
    for (char c : text) {
        switch (c) {
            case '\0': r += "\\0"; break;
            case '\b': r += "\\b"; break;
            case '\t': r += "\\t"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\x1a': r += "\\z"; break;
            case '\'': r += doubleQuotes ? "''" : "\\'"; break;
            case '"': r += doubleQuotes ? "\"" : "\\\""; break;
            case '\\': r += "\\\\"; break;
            default: r += c;
        }
    }
    return r + "'";
}

std::string QuoteString(const std::string& text, TDatabaseType db) {
    if (db == dbMySQL) return QuoteBackslash(text, false);
    if (db == dbPostgreSQL) return QuoteBackslash(text, true);
    std::string r = "'";
    for (char c : text) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

std::string TableSpaceText(const TTableSpace& ts) {
    std::string r;
    // Zero counts as not stated and gives no line. The break goes before a line, so none is left
    // over when nothing follows.
    auto line = [&r](const char* word, int32_t v) {
        if (v == 0) return;
        if (!r.empty()) r += CRLF;
        r += word + std::to_string(v);
    };
    line("   pctfree ", ts.PctFree);
    line("   pctused ", ts.PctUsed);
    line("   initrans ", ts.IniTrans);
    line("   maxtrans ", ts.MaxTrans);
    if (!ts.Storage.empty()) {
        if (!r.empty()) r += CRLF;
        r += std::string("   storage") + CRLF + ts.Storage;
    }
    return r;
}

std::string TypeDirectiveText(const TTypeDirective& td) {
    std::string r;
    if (td.Overriding) r += "OVERRIDING ";
    if (td.NotInstantiable) r += "NOT INSTANTIABLE ";
    if (td.NotFinal) r += "NOT FINAL";
    if (td.Instantiable) r += "INSTANTIABLE ";
    if (td.Final) r += "FINAL ";
    return r;
}

// "a", CR LF, CR LF, "b", CR gives "a", "" and "b": CR LF counts as one break, an empty line in
// between is kept, and a break at the end opens no further line.
TStringList SplitLines(const std::string& text) {
    TStringList lines;
    const char* s = text.data();
    const size_t n = text.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(s + start, i - start);  // one allocation per line
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.emplace_back(s + start, n - start);
    return lines;
}

std::string JoinLines(const TStringList& lines, const std::string& sep) {
    std::string r;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) r += sep;
        r += lines[i];
    }
    return r;
}

}  // namespace dbc
