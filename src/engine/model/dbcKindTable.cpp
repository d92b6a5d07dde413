// The record of every object kind: where the collection files it and how the
// statement list, the comparison and the system tables name it.
#include <iterator>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"

namespace dbc {

namespace {

// Each list member gets its own instantiation, which makes a pointer to member into an ordinary
// function. All of them share one signature, so they fit the single List field of a record
// whatever type the member itself has.
template <auto List>
TObjListBase& ListOf(TCustomObjs& objs) {
    // The member is returned as a reference to its base, TObjListBase, so it must derive from that
    // class. Nothing is copied, and the result is valid as long as the collection lives.
    return objs.*List;
}

constexpr TDescForm kDomainDesc{"RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN", "DOMAIN"};
constexpr TDescForm kTableDesc{"RDB$RELATIONS", "RDB$RELATION_NAME", "TABLE", "TABLE"};
// Views share the system table and the name column with tables. Only the two kind words tell this
// form from kTableDesc, so RDB$RELATIONS alone does not identify a kind.
constexpr TDescForm kViewDesc{"RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW", "VIEW"};
constexpr TDescForm kProcedureDesc{"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "PROCEDURE", "PROCEDURE"};
constexpr TDescForm kTriggerDesc{"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TRIGGER", "TRIGGER"};
constexpr TDescForm kExceptionDesc{"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "EXCEPTION", "EXCEPTION"};
constexpr TDescForm kIndexDesc{"RDB$INDICES", "RDB$INDEX_NAME", "INDEX", "INDEX"};
// Here the two words differ, FUNCTION and EXTERNAL FUNCTION, while the other forms repeat the same
// word. The two fields cannot be used for one another.
constexpr TDescForm kFunctionDesc{"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "FUNCTION", "EXTERNAL FUNCTION"};
constexpr TDescForm kGeneratorDesc{"RDB$GENERATORS", "RDB$GENERATOR_NAME", "GENERATOR", "GENERATOR"};
constexpr TDescForm kRoleDesc{"RDB$ROLES", "RDB$ROLE_NAME", "ROLE", "ROLE"};
constexpr TDescForm kPackageDesc{"RDB$PACKAGES", "RDB$PACKAGE_NAME", "PACKAGE", "PACKAGE"};
constexpr TDescForm kCollationDesc{"RDB$COLLATIONS", "RDB$COLLATION_NAME", "COLLATION", "COLLATION"};

// In the order the collection frees its lists: dependants before what they use.
// Type, class, list, statement kind, kind in description statements, compare
// kind, system code, description form, drop verb, kept while the master has it.
const TKindInfo kKinds[] = {
    {otTrigger, "TTrgData", &ListOf<&TCustomObjs::Triggers>, okTrigger, okTrigger, coTrigger, 2, &kTriggerDesc, nullptr,
     false},
    {otGrant, "TGntData", &ListOf<&TCustomObjs::Grants>, okGrant, okNone, coGrant, -1, nullptr, nullptr, false},
    {otProcedure, "TPrcData", &ListOf<&TCustomObjs::Procedures>, okProcedure, okProcedure, coProcedure, 5,
     &kProcedureDesc, nullptr, false},
    {otView, "TViwData", &ListOf<&TCustomObjs::Views>, okView, okView, coView, 1, &kViewDesc, nullptr, false},
    {otPackage, "TPkgData", &ListOf<&TCustomObjs::Packages>, okPackage, okPackage, coPackage, 18, &kPackageDesc,
     nullptr, false},
    {otIndex, "TIdxData", &ListOf<&TCustomObjs::Indices>, okIndex, okIndex, coIndex, 10, &kIndexDesc, "DROP INDEX ",
     false},
    {otConstraint, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okForeignKey, okNone, coForeignKey, -1, nullptr,
     nullptr, false},
    {otPrimaryKey, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okPrimaryKey, okNone, coPrimaryKey, -1, nullptr,
     nullptr, false},
    {otForeignKey, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okForeignKey, okNone, coForeignKey, -1, nullptr,
     nullptr, false},
    {otUnique, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okUnique, okNone, coUnique, -1, nullptr, nullptr, false},
    {otCheck, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okCheck, okNone, coCheck, -1, nullptr, nullptr, false},
    {otCtrDefault, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okDefaultConstraint, okNone, coCtrDefault, -1,
     nullptr, nullptr, false},
    {otReference, "TCtrData", &ListOf<&TCustomObjs::Constraints>, okNone, okNone, coDescription, -1, nullptr, nullptr,
     false},
    {otTable, "TTblData", &ListOf<&TCustomObjs::Tables>, okTable, okTable, coTable, 0, &kTableDesc, nullptr, true},
    {otDomain, "TDmnData", &ListOf<&TCustomObjs::Domains>, okDomain, okDomain, coDomain, 9, &kDomainDesc,
     "DROP DOMAIN ", false},
    {otCollation, "TCllData", &ListOf<&TCustomObjs::Collations>, okNone, okNone, coDomain, 17, &kCollationDesc,
     "DROP COLLATION ", false},
    {otFunction, "TUdfData", &ListOf<&TCustomObjs::Functions>, okFunction, okFunction, coFunction, 15, &kFunctionDesc,
     "DROP EXTERNAL FUNCTION ", false},
    {otException, "TExcData", &ListOf<&TCustomObjs::Exceptions>, okException, okException, coException, 7,
     &kExceptionDesc, "DROP EXCEPTION ", false},
    {otGenerator, "TGnrData", &ListOf<&TCustomObjs::Generators>, okGenerator, okGenerator, coGenerator, 14,
     &kGeneratorDesc, nullptr, true},
    {otRole, "TRolData", &ListOf<&TCustomObjs::Roles>, okRole, okRole, coRole, 13, &kRoleDesc, nullptr, false},
    {otRule, "TRulData", &ListOf<&TCustomObjs::Rules>, okRule, okNone, coRule, -1, nullptr, "DROP RULE ", false},
    {otDefault, "TDefData", &ListOf<&TCustomObjs::Defaults>, okDefault, okNone, coDefault, -1, nullptr, "DROP DEFAULT ",
     false},
    {otUnknown, "TPblData", &ListOf<&TCustomObjs::Publications>, okNone, okNone, coDescription, -1, nullptr, nullptr,
     false},
    {otUnknown, "TOprData", &ListOf<&TCustomObjs::Operators>, okNone, okNone, coDescription, -1, nullptr, nullptr,
     false},
    {otUnknown, "TOpcData", &ListOf<&TCustomObjs::OperatorClasses>, okNone, okNone, coDescription, -1, nullptr, nullptr,
     false},
    {otUnknown, "TSchData", &ListOf<&TCustomObjs::Schemas>, okNone, okNone, coDescription, -1, nullptr, nullptr, false},
    // Not filed by the collection.
    {otField, "TFldData", nullptr, okColumn, okNone, coTable, -1, nullptr, nullptr, false},
    {otDependency, "TDependObj", nullptr, okNone, okNone, coDescription, -1, nullptr, nullptr, false},
    {otUnknown, "TDbObj", nullptr, okNone, okNone, coDescription, -1, nullptr, nullptr, false},
};

}  // namespace

// Looks the key up in the list this kind is filed in. The rows for TFldData, TDependObj and TDbObj
// have no list, so the result for them is null, as for any other kind not filed by the collection.
TDbObj* TKindInfo::Find(const TCustomObjs& objs, const std::string& key) const {
    // The list functions take a mutable collection while Find takes a const one, so the const is
    // cast away for the call. The caller receives a mutable object even from a const collection.
    return List ? List(const_cast<TCustomObjs&>(objs)).FindObject(key) : nullptr;
}

// The span looks straight into the static table and stays valid for the whole run. The last rows
// have a null List, so a caller that walks the kinds to reach their lists must test it.
std::span<const TKindInfo> Kinds() { return kKinds; }

// Finds the first record with this type and always returns a row of the table. A type without a
// record gives the last row, so a caller that needs to know whether the type was found must
// compare Type itself.
const TKindInfo& KindOf(TObjType type) {
    // Kinds shared by several records (otUnknown) give the plain object's.
    if (type == otUnknown) return kKinds[std::size(kKinds) - 1];
    for (const TKindInfo& k : kKinds)
        if (k.Type == type) return k;
    // The last row serves as the fallback here and for otUnknown above, so the TDbObj record has
    // to stay at the end of the table.
    return kKinds[std::size(kKinds) - 1];
}

// Gives the record for an object type code of the system tables: 5 gives the procedure row and 0
// the table row. An unlisted code gives null, so the result must be tested.
const TKindInfo* KindOfSystemCode(int32_t code) {
    // In the table -1 means that the kind has no system code. Without the test for >= 0 a call
    // with -1 would return the grant row, the first one that carries it.
    for (const TKindInfo& k : kKinds)
        if (k.SystemCode >= 0 && k.SystemCode == code) return &k;
    return nullptr;
}

const TKindInfo& TDbObj::Kind() const {
    // A kind code may have several classes (otUnknown): the class decides.
    const std::string cls = ClassName();
    // Type and class must both match. TCtrData stands in several rows with different types, and
    // otUnknown stands in several rows with different classes, so neither is enough alone:
    // otUnknown with TSchData gives the schema row.
    for (const TKindInfo& k : kKinds)
        if (k.Type == ObjType && cls == k.Class) return k;
    // A class name that is not in the table, such as that of a derived class, falls back to the
    // first row of its type.
    return KindOf(ObjType);
}

}  // namespace dbc
