// The table of object kinds: every kind code has its record, the collection
// files each kind in the list the collection names for it, and the kind's
// lookup finds what was filed.
#include <gtest/gtest.h>

#include <functional>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// Ties the kind table to the object collection from both sides. Looking up a kind code must give a
// record that carries this code, and filing a newly built object must put it in the one list its
// own record points to. The large case table pairs a factory with a list accessor, and a single
// loop builds, names, files and looks up the object of one case in a structure of its own. The
// remaining tests cover objects that AddObject refuses and grant codes that have no kind.
TEST(KindsTable, EveryKindCodeHasItsRecord) {
    const TObjType all[] = {otDomain,     otTable,      otField,      otView,       otIndex,     otProcedure,
                            otTrigger,    otGenerator,  otException,  otFunction,   otRole,      otGrant,
                            otDependency, otPrimaryKey, otForeignKey, otUnique,     otCheck,     otRule,
                            otDefault,    otCtrDefault, otPackage,    otConstraint, otReference, otUnknown};
    for (TObjType t : all) {
        SCOPED_TRACE(KindCode(t));
        EXPECT_EQ(KindOf(t).Type, t);
    }
    // Each record's class names its own kind code once (otUnknown aside).
    for (const TKindInfo& a : Kinds())
        for (const TKindInfo& b : Kinds()) {
            // Records are compared by address, so a record does not clash with itself. Several
            // records may share otUnknown; a clash on another code is reported twice, once from
            // either side.
            EXPECT_FALSE(&a != &b && a.Type != otUnknown && a.Type == b.Type) << a.Class << " " << b.Class;
        }
}

struct FiledCase {
    const char* what;
    // Hands the new object to the caller, who owns it until a collection accepts it.
    std::function<std::unique_ptr<TDbObj>(TObjs*)> make;
    std::function<TObjListBase&(TObjs&)> list;  // where the collection must file it
    // Not unique to a kind: schemas, publications, operators and operator classes expect okNone,
    // with coDescription as their compare kind.
    TStatementObjectKind statementKind;
    TCmpObjType compareKind;
};

// The lambda returns unique_ptr<T> and std::function converts it to unique_ptr<TDbObj>, so T must
// derive from TDbObj.
template <class T>
std::function<std::unique_ptr<TDbObj>(TObjs*)> Make() {
    return [](TObjs* o) { return std::make_unique<T>(o); };
}

// All constraints are one class filed in one list, so the type is set at construction to tell them
// apart. ctPrimaryKey must give okPrimaryKey, while a TCtrData left without a type is expected to
// answer as a foreign key.
std::function<std::unique_ptr<TDbObj>(TObjs*)> Constraint(uint8_t type) {
    return [type](TObjs* o) {
        auto c = std::make_unique<TCtrData>(o);
        c->SetConstraintType(type);
        return c;
    };
}

TEST(KindsTable, EachKindIsFiledInItsListAndFoundThere) {
    const FiledCase cases[] = {
        {"domain", Make<TDmnData>(), [](TObjs& o) -> TObjListBase& { return o.Domains; }, okDomain, coDomain},
        {"table", Make<TTblData>(), [](TObjs& o) -> TObjListBase& { return o.Tables; }, okTable, coTable},
        {"view", Make<TViwData>(), [](TObjs& o) -> TObjListBase& { return o.Views; }, okView, coView},
        {"index", Make<TIdxData>(), [](TObjs& o) -> TObjListBase& { return o.Indices; }, okIndex, coIndex},
        {"procedure", Make<TPrcData>(), [](TObjs& o) -> TObjListBase& { return o.Procedures; }, okProcedure,
         coProcedure},
        {"trigger", Make<TTrgData>(), [](TObjs& o) -> TObjListBase& { return o.Triggers; }, okTrigger, coTrigger},
        {"generator", Make<TGnrData>(), [](TObjs& o) -> TObjListBase& { return o.Generators; }, okGenerator,
         coGenerator},
        {"exception", Make<TExcData>(), [](TObjs& o) -> TObjListBase& { return o.Exceptions; }, okException,
         coException},
        {"function", Make<TUdfData>(), [](TObjs& o) -> TObjListBase& { return o.Functions; }, okFunction, coFunction},
        {"role", Make<TRolData>(), [](TObjs& o) -> TObjListBase& { return o.Roles; }, okRole, coRole},
        {"grant", Make<TGntData>(), [](TObjs& o) -> TObjListBase& { return o.Grants; }, okGrant, coGrant},
        {"rule", Make<TRulData>(), [](TObjs& o) -> TObjListBase& { return o.Rules; }, okRule, coRule},
        {"default", Make<TDefData>(), [](TObjs& o) -> TObjListBase& { return o.Defaults; }, okDefault, coDefault},
        {"package", Make<TPkgData>(), [](TObjs& o) -> TObjListBase& { return o.Packages; }, okPackage, coPackage},
        {"schema", Make<TSchData>(), [](TObjs& o) -> TObjListBase& { return o.Schemas; }, okNone, coDescription},
        {"publication", Make<TPblData>(), [](TObjs& o) -> TObjListBase& { return o.Publications; }, okNone,
         coDescription},
        {"operator", Make<TOprData>(), [](TObjs& o) -> TObjListBase& { return o.Operators; }, okNone, coDescription},
        {"operator class", Make<TOpcData>(), [](TObjs& o) -> TObjListBase& { return o.OperatorClasses; }, okNone,
         coDescription},
        {"constraint", Make<TCtrData>(), [](TObjs& o) -> TObjListBase& { return o.Constraints; }, okForeignKey,
         coForeignKey},
        {"primary key", Constraint(ctPrimaryKey), [](TObjs& o) -> TObjListBase& { return o.Constraints; }, okPrimaryKey,
         coPrimaryKey},
        {"foreign key", Constraint(ctForeignKey), [](TObjs& o) -> TObjListBase& { return o.Constraints; }, okForeignKey,
         coForeignKey},
        {"unique", Constraint(ctUnique), [](TObjs& o) -> TObjListBase& { return o.Constraints; }, okUnique, coUnique},
        {"check", Constraint(ctCheck), [](TObjs& o) -> TObjListBase& { return o.Constraints; }, okCheck, coCheck},
        {"default constraint", Constraint(ctDefault), [](TObjs& o) -> TObjListBase& { return o.Constraints; },
         okDefaultConstraint, coCtrDefault},
    };
    for (const FiledCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new structure per case keeps the count of 1 below exact, although six cases file into
        // Constraints.
        TDBStructure s;
        SetupIB(*s.Objs);
        TObjs& o = *s.Objs;
        std::unique_ptr<TDbObj> p = c.make(&o);
        p->Name = "K";
        // The address is kept because p gives up the object once AddObject accepts it.
        TDbObj* raw = p.get();
        EXPECT_EQ(raw->StatementObjectKind(), c.statementKind);
        EXPECT_EQ(raw->CmpObjType(), c.compareKind);
        const std::string key = raw->GetKey();
        // Stops the case on failure, since the checks below only make sense for a filed object.
        ASSERT_EQ(o.AddObject(p), raw);
        TObjListBase& list = c.list(o);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.FindObject(key), raw);
        // The kind's own lookup starts from the whole collection, so it must choose the list
        // itself and reach the same object as the direct search.
        EXPECT_EQ(raw->Kind().Find(o, key), raw);
        EXPECT_EQ(&raw->Kind().List(o), &list);
        // No other list holds it.
        int filed = 0;
        // A record may have no list, hence the test of k.List. Lists are compared by address
        // rather than by kind, so a record that shares the expected list is not counted against
        // it.
        for (const TKindInfo& k : Kinds())
            if (k.List && &k.List(o) != &list) filed += k.List(o).Count();
        EXPECT_EQ(filed, 0);
    }
}

TEST(KindsTable, ObjectsWithoutAListAreNotFiled) {
    TDBStructure s;
    SetupIB(*s.Objs);
    // A column lives in the field list of its table, not in a list of the collection, so AddObject
    // must answer null.
    std::unique_ptr<TDbObj> column = std::make_unique<TFldData>(s.Objs);
    std::unique_ptr<TDbObj> plain = std::make_unique<TDbObj>(s.Objs);
    EXPECT_EQ(s.Objs->AddObject(column), nullptr);
    EXPECT_EQ(s.Objs->AddObject(plain), nullptr);
    EXPECT_NE(column, nullptr);  // left with the caller
    // A plain object carrying a filed kind's code is no table.
    plain->ObjType = otTable;
    // Filing must not rest on ObjType alone, or this object would end up in Tables and be used
    // there as a TTblData.
    EXPECT_EQ(s.Objs->AddObject(plain), nullptr);
    EXPECT_TRUE(s.Objs->Tables.Empty());
}

TEST(KindsTable, GrantObjectTypesNameTheirKinds) {
    const std::pair<int32_t, TObjType> types[] = {
        {gtTable, otTable}, {gtView, otView}, {gtTrigger, otTrigger}, {gtProcedure, otProcedure}, {gtRole, otRole}};
    for (auto& [code, kind] : types) {
        const TKindInfo* k = KindOfSystemCode(code);
        // Must stop here on null, because the next line reads through the pointer.
        ASSERT_NE(k, nullptr) << code;
        EXPECT_EQ(k->Type, kind) << code;
    }
    // A code without a kind (gtUser) and one outside the set (-1) give null instead of the
    // otUnknown record, so a caller has to test the result before using it.
    EXPECT_EQ(KindOfSystemCode(gtUser), nullptr);
    EXPECT_EQ(KindOfSystemCode(-1), nullptr);
}

}  // namespace
