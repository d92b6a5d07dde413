// Firebird 3 packages: the texts of the header and the body.
#include "dbcClasses.h"
#include "dbcCompObj.h"

namespace dbc {

std::string TPkgData::GetCreateSQL() const { return "CREATE PACKAGE " + QuoteName(Name) + " AS" + CRLF + Source; }

std::string TPkgData::GetAlterSQL() const { return "ALTER PACKAGE " + QuoteName(Name) + " AS" + CRLF + Source; }

std::string TPkgData::GetDropSQL() const { return "DROP PACKAGE " + QuoteName(Name); }

// Empty when there is no body source. The creation script skips empty statements, so such a
// package adds only its header.
std::string TPkgData::GetBodyCreateSQL() const {
    return BodySource.empty() ? std::string() : "CREATE PACKAGE BODY " + QuoteName(Name) + " AS" + CRLF + BodySource;
}

std::string TPkgData::GetBodyRecreateSQL() const {
    return BodySource.empty() ? std::string() : "RECREATE PACKAGE BODY " + QuoteName(Name) + " AS" + CRLF + BodySource;
}

std::string TPkgData::GetBodyDropSQL() const { return "DROP PACKAGE BODY " + QuoteName(Name); }

void TPkgData::AddCreateDescriptions() {
    if (!Description.empty()) AddDescriptionStatement(this);
}

// Drops the body but keeps the header, whichever object is going away. Nothing is added for a
// package that does not exist or has no current body.
bool TPkgData::OnUsedObjectDrop(TDbObj* dropped) {
    (void)dropped;
    if (!GetExists() || CurrentBodySQL.empty()) return true;
    AddStatement(GetBodyDropSQL(), TStatementType::Statement, Name, okPackage, saDrop);
    // Marks the body as gone, so a second dropped object does not add a second DROP PACKAGE BODY.
    CurrentBodySQL.clear();
    return true;
}

}  // namespace dbc
