// Firebird 3 packages: the texts of the header and the body.
#include <cctype>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcStatements.h"

namespace dbc {

// Source holds the text that follows AS, so the statement head is put together here: the name, the
// optional security clause, then AS on its own line end.
std::string TPkgData::GetCreateSQL() const {
    return "CREATE PACKAGE " + QuoteName(Name) + SqlSecurityClause(SqlSecurity) + " AS" + CRLF + Source;
}

std::string TPkgData::GetAlterSQL() const {
    return "ALTER PACKAGE " + QuoteName(Name) + SqlSecurityClause(SqlSecurity) + " AS" + CRLF + Source;
}

std::string TPkgData::GetDropSQL() const { return "DROP PACKAGE " + QuoteName(Name); }

// A package without body text yields an empty string instead of a statement, so callers must be
// ready for an empty result. Unlike the header, the body carries no security clause.
std::string TPkgData::GetBodyCreateSQL() const {
    return BodySource.empty() ? std::string() : "CREATE PACKAGE BODY " + QuoteName(Name) + " AS" + CRLF + BodySource;
}

std::string TPkgData::GetBodyRecreateSQL() const {
    return BodySource.empty() ? std::string() : "RECREATE PACKAGE BODY " + QuoteName(Name) + " AS" + CRLF + BodySource;
}

std::string TPkgData::GetBodyDropSQL() const { return "DROP PACKAGE BODY " + QuoteName(Name); }

// The routine descriptions are added even when the package's own description is empty, because the
// two are independent of each other.
void TPkgData::AddCreateDescriptions() {
    if (!Description.empty()) AddDescriptionStatement(this);
    AddRoutineDescriptions();
}

// Builds the map key, for example "PROCEDURE P" for a routine and "PROCEDURE P.X" for its
// parameter X. The leading kind keeps a function and a procedure of the same name apart.
std::string TPkgData::RoutineKey(bool function, const std::string& routine, const std::string& param) {
    return std::string(function ? "FUNCTION " : "PROCEDURE ") + routine + (param.empty() ? "" : "." + param);
}

void TPkgData::SetRoutineDescription(bool function, const std::string& routine, const std::string& param,
                                     const std::string& text) {
    const std::string key = RoutineKey(function, routine, param);
    // An empty text removes the entry, so entries stored through here have a text and no statement
    // is generated for a cleared one.
    if (text.empty()) {
        RoutineDescriptions.erase(key);
        return;
    }
    RoutineDescriptions[key] = TRoutineDescription{function, routine, param, text};
}

// The text is passed apart from d so that the same target can be written with another text; an
// empty one gives IS NULL, which removes the comment on the server.
std::string TPkgData::RoutineDescriptionSQL(const TRoutineDescription& d, const std::string& text) const {
    std::string s = std::string("COMMENT ON ") + (d.Function ? "FUNCTION " : "PROCEDURE ") +
                    (d.Param.empty() ? "" : "PARAMETER ") + QuoteName(Name) + "." + QuoteName(d.Routine);
    if (!d.Param.empty()) s += "." + QuoteName(d.Param);
    return s + " IS" + CRLF + (text.empty() ? std::string("NULL") : QuoteString(text, dbInterBase));
}

namespace {

// The next word of text at i (an identifier, quoted or not), upper-cased
// unless quoted; i moves past it.
std::string WordAt(const std::string& text, size_t& i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string w;
    if (i < text.size() && text[i] == '"') {
        for (++i; i < text.size(); ++i) {
            if (text[i] == '"') {
                // A doubled quote inside a quoted name stands for one quote: "A""B" is read as
                // A"B.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    w += '"';
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            w += text[i];
        }
        return w;
    }
    // The casts to unsigned char are needed because the ctype functions are undefined for negative
    // char values. On a character such as a comma the word stays empty and i stays on it, so the
    // caller has to step over it.
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '$'))
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
    return w;
}

}  // namespace

// Looks for the wanted keyword followed directly by the routine name. The name is compared
// exactly, so it must be given as WordAt returns it: upper case unless it was declared in quotes.
bool TPkgData::DeclaresRoutine(bool function, const std::string& routine) const {
    // The header is a list of declarations: "PROCEDURE name ..." or "FUNCTION name ...".
    const std::string want = function ? "FUNCTION" : "PROCEDURE";
    size_t i = 0;
    while (i < Source.size()) {
        const size_t at = i;
        const std::string w = WordAt(Source, i);
        if (w.empty()) {
            // Words inside a literal must not be taken for declarations. A doubled apostrophe ends
            // one literal and starts the next at once, so the whole text is still skipped. At the
            // end of Source this reads the terminating null, which std::string permits.
            if (Source[i] == '\'') {  // a literal (a default value)
                for (++i; i < Source.size() && Source[i] != '\''; ++i) {}
            }
            ++i;
            continue;
        }
        if (w == want) {
            // The name is read through a copy of the position, so after a mismatch the scan goes
            // on right behind the keyword.
            size_t j = i;
            if (WordAt(Source, j) == routine) return true;
        }
        if (i == at) ++i;
    }
    return false;
}

void TPkgData::AddRoutineDescriptions() const {
    // Routine comments are generated just when descriptions take part in the comparison.
    if (!GetCompareObjects().Contains(coDescription)) return;
    for (const auto& [key, d] : RoutineDescriptions)
        if (TStatement* st = AddStatement(RoutineDescriptionSQL(d, d.Text), TStatementType::Statement, Name, okPackage,
                                          saDescription))
            st->Description = d.Text;
}

std::string TPkgData::RoutineDescriptionsText() const {
    std::string r;
    for (const auto& [key, d] : RoutineDescriptions) r += key + ": " + d.Text + "\n";
    return r;
}

bool TPkgData::OnUsedObjectDrop(TDbObj* dropped) {
    (void)dropped;
    // The body is dropped once: clearing CurrentBodySQL below turns later calls into no-ops,
    // however many used objects are dropped.
    if (!GetExists() || CurrentBodySQL.empty()) return true;
    AddStatement(GetBodyDropSQL(), TStatementType::Statement, Name, okPackage, saDrop);
    CurrentBodySQL.clear();
    return true;
}

}  // namespace dbc
