/*
 * Builds the description statement of an object from its own SQL and kind; the empty terminator
 * argument leaves the choice to AddStatement, and a rejected statement yields nil.
 */
#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcStatements.h"

namespace dbc {

TStatement* TCustomSQLExec::AddDescription(TDbObj* obj) {
    if (!obj) return nullptr;
    std::string parentName;
    const TStatementObjectKind kind = obj->DescriptionKind(parentName);
    TStatement* st = AddStatement(obj->GetDescriptionSQL(), TStatementType::Description, obj->Name, kind, saDescription,
                                  parentName, "");
    if (st) st->Description = obj->Description;
    return st;
}

}  // namespace dbc
