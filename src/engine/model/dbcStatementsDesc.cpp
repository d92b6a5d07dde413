#include "dbcClasses.h"
#include "dbcCompObj.h"
#include "dbcStatements.h"

namespace dbc {

TStatement* TCustomSQLExec::AddDescription(TDbObj* obj) {
    if (!obj) return nullptr;
    TStatementObjectKind kind = okNone;
    std::string parentName;
    switch (obj->ObjType) {
        case otDomain: kind = okDomain; break;
        case otTable: kind = okTable; break;
        case otView: kind = okView; break;
        case otIndex: kind = okIndex; break;
        case otProcedure: kind = okProcedure; break;
        case otTrigger: kind = okTrigger; break;
        case otGenerator: kind = okGenerator; break;
        case otException: kind = okException; break;
        case otFunction: kind = okFunction; break;
        case otRole: kind = okRole; break;
        case otPackage: kind = okPackage; break;
        case otField: {
            auto* fld = dynamic_cast<TFldData*>(obj);
            TDbObj* parent = fld ? fld->Parent : nullptr;
            if (parent && (parent->ObjType == otTable || parent->ObjType == otView)) {
                kind = okColumn;
                parentName = parent->Name;
            } else if (parent && parent->ObjType == otProcedure) {
                kind = okParameter;
                parentName = parent->Name;
            }
            break;
        }
        default: break;
    }
    TStatement* st = AddStatement(obj->GetDescriptionSQL(), TStatementType::Description, obj->Name, kind,
                                  saDescription, parentName, "");
    if (st) st->Description = obj->Description;
    return st;
}

}  // namespace dbc
