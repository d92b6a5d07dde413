/*
 * Drops the database's constraints that the script lacks or defines differently, then creates the
 * script's constraints not marked as existing. DropChangedConstraints compares the CREATE texts;
 * CreateConstraints compares nothing and goes by the exists flag alone. Drops belong before
 * creation, because a changed constraint can keep its name.
 */
#include "engine/compare/dbcComp_Ctr.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

// NOT NULL has no option of its own and follows the one for checks. An unlisted type counts as not
// compared, so it is never dropped.
bool ConstraintCompared(const TDBComparer& c, const TCtrData* k) {
    switch (k->ConstraintType) {
        case ctPrimaryKey: return c.CompareObjects.Contains(coPrimaryKey);
        case ctUnique: return c.CompareObjects.Contains(coUnique);
        case ctForeignKey: return c.CompareObjects.Contains(coForeignKey);
        case ctCheck:
        case ctNotNull: return c.CompareObjects.Contains(coCheck);
        case ctDefault: return c.CompareObjects.Contains(coCheck) || c.CompareObjects.Contains(coCtrDefault);
        default: return false;
    }
}

void DropChangedConstraints(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    // Walks a copy, last to first, so that a drop which alters the collection cannot upset the
    // loop.
    const std::vector<TCtrData*> list = t->Constraints.Items();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TCtrData* k = *it;
        if (!ConstraintCompared(c, k)) continue;
        // Without a counterpart the test fails and the constraint goes on to be dropped as
        // removed.
        if (k->Counterpart && k->Counterpart->GetCreateSQL() == k->GetCreateSQL()) continue;
        if (!k->GetExists()) continue;
        // Without a name the drop would write a system table (or is empty):
        // say so instead, and leave the constraint in place.
        if (k->Name.empty() && k->SystemName().empty() && (c.Fb3() || k->GetDropSQL().empty())) {
            exec->AddComment(k->FormatComment("Cannot drop the constraint without a name: " + k->GetCreateSQL()));
            continue;
        }
        k->DoDrop();
        if (c.DatabaseType == dbInterBase && (k->ConstraintType == ctPrimaryKey || k->ConstraintType == ctForeignKey))
            exec->AddConnect();
    }
}

void CreateConstraints(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    struct Group {
        TCmpObjType kind;
        uint8_t type;
        const char* comment;
    };
    // The order matters: NOT NULL precedes the primary key, whose columns need it, and primary and
    // unique keys precede the foreign keys that refer to them.
    static const Group groups[] = {
        {coCheck, ctNotNull, "/* Create check(not null)... */"},     {coCheck, ctDefault, "/* Create Default... */"},
        {coPrimaryKey, ctPrimaryKey, "/* Create Primary Key... */"}, {coUnique, ctUnique, "/* Create Unique... */"},
        {coForeignKey, ctForeignKey, "/* Create Foreign Key... */"}, {coCheck, ctCheck, "/* Create Check... */"},
    };
    bool any = false;
    for (const Group& g : groups) {
        if (!c.CompareObjects.Contains(g.kind)) continue;
        bool first = true;
        for (TCtrData* k : c.MasterObjs()->Constraints) {
            if (k->ConstraintType != g.type || k->GetExists()) continue;
            if (first) exec->AddComment(g.comment);
            first = false;
            any = true;
            k->DoCreate();
        }
        // Here first is false only if the group created something, so one reconnect follows the
        // whole batch of foreign keys.
        if (!first && g.type == ctForeignKey) exec->AddConnect();
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
