/*
 * Writes the script's statements for roles, users and grants into the comparer's shared statement
 * list. Roles and users are matched by key between master and target, and missing ones are created
 * and surplus ones dropped. Grants are revoked before they are granted, since a revocation can
 * take rows of a grant that stays, which then has to be given again. Both grant steps read the
 * statements already listed to learn which objects and columns were dropped, so they take into
 * account only drops written before they start.
 */
#include "engine/compare/dbcComp_Rol.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// The five table privileges that a grant of ALL is expanded to, so that it can be compared bit by
// bit with grants naming single privileges.
constexpr uint64_t kAllFive = PrivilegeBit(gpInsert) | PrivilegeBit(gpUpdate) | PrivilegeBit(gpDelete) |
                              PrivilegeBit(gpSelect) | PrivilegeBit(gpReferences);

// Replaces the gpAll bit by the five single bits. Without this, a revoked ALL and a kept SELECT
// would share no bit, and RevokeTakes would miss that they overlap.
uint64_t PrivilegesOf(const TGntData* g) {
    return g->Has(gpAll) ? (g->Privileges | kAllFive) & ~PrivilegeBit(gpAll) : g->Privileges;
}

bool Overlap(const TStringList& a, const TStringList& b) {
    for (const auto& x : a)
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    return false;
}

// True when revoking r also takes away rows of the grant k: the server keeps
// one row per privilege and column, and a REVOKE without columns takes a
// privilege's column rows as well.
bool RevokeTakes(const TDBComparer& c, const TGntData* r, const TGntData* k) {
    // Role memberships are left out, and a grant never takes itself.
    if (r == k || r->ObjectType == gtRole || k->ObjectType == gtRole) return false;
    if (r->ObjectName != k->ObjectName || r->Grantee != k->Grantee || r->GranteeType != k->GranteeType) return false;
    if ((PrivilegesOf(r) & PrivilegesOf(k)) == 0) return false;
    // Before Firebird 3 the column lists are not looked at: a shared privilege on the same object
    // and grantee is enough.
    if (!c.Fb3()) return r->GrantOption != 1;  // GRANT OPTION FOR leaves the rows
    if (r->FieldNames.empty()) return true;
    // Both have columns here or the answer is no. Revoking UPDATE (A, B) takes a kept UPDATE (B),
    // but leaves a kept UPDATE on the whole table.
    return !k->FieldNames.empty() && Overlap(r->FieldNames, k->FieldNames);
}

// The statement kind of a grant's object or grantee type: tables and views
// share one (a grant of type 0 may name a view); okNone for users, roles and
// the DDL classes.
TStatementObjectKind DroppedKind(int32_t type) {
    if (type == gtRole) return okNone;
    const TKindInfo* k = KindOfSystemCode(type);
    if (!k) return okNone;
    return k->StatementKind == okView ? okTable : k->StatementKind;
}

// What the statements so far dropped: the server drops the privileges on and
// of a dropped object, and those of a dropped column.
struct TDropped {
    std::set<std::pair<TStatementObjectKind, std::string>> Objects;
    std::set<std::pair<std::string, std::string>> Columns;  // table, column

    // Reads the list once, at construction; statements added later are not seen, so each grant
    // step builds its own. Undo statements are passed over because they do not belong to the
    // normal run.
    explicit TDropped(TCustomSQLExec* exec) {
        for (int i = 0; i < exec->Count(); ++i) {
            const TStatement* st = exec->Statements(i);
            if (st->Action != saDrop || st->Undo) continue;
            switch (st->ObjectKind) {
                case okTable:
                // Views are filed as tables, the same folding DroppedKind does, so that a lookup
                // finds either one.
                case okView: Objects.insert({okTable, st->ObjectName}); break;
                case okProcedure:
                case okTrigger:
                case okFunction:
                case okException:
                case okGenerator:
                case okPackage: Objects.insert({st->ObjectKind, st->ObjectName}); break;
                case okColumn: Columns.insert({st->ParentName, st->ObjectName}); break;
                default: break;
            }
        }
    }
    // A type without a statement kind, such as a role, is never reported as gone.
    bool Gone(int32_t type, const std::string& name) const {
        const TStatementObjectKind k = DroppedKind(type);
        return k != okNone && Objects.count({k, name});
    }
    // Either end counts: the object the grant is on, or a grantee such as a procedure or trigger
    // that was dropped.
    bool ObjectGone(const TGntData* g) const {
        return Gone(g->ObjectType, g->ObjectName) || Gone(g->GranteeType, g->Grantee);
    }
    // Wider than ObjectGone: one dropped column out of the grant's list is enough. With a grant on
    // (A, B) and a drop of B, the grant has to be written again.
    bool Touches(const TGntData* g) const {
        if (ObjectGone(g)) return true;
        for (const auto& f : g->FieldNames)
            if (Columns.count({g->ObjectName, f})) return true;
        return false;
    }
};

// A grant without a counterpart counts as different, which is what makes RevokeGrants revoke
// target grants the script does not have.
bool SameText(const TGntData* g) { return g->Counterpart && g->Counterpart->GetCreateSQL() == g->GetCreateSQL(); }

}  // namespace

bool GrantCompared(const TDBComparer& c, const TGntData* g) {
    switch (g->GrantKind) {
        case coRoleGrant: return c.CompareObjects.Contains(coRoleGrant);
        case coUserGrant: return c.CompareObjects.Contains(coUserGrant);
        case coObjGrant: return c.CompareObjects.Contains(coObjGrant);
        // Kinds outside these three have no switch of their own and are always compared.
        default: return true;
    }
}

void CreateRoles(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    // Roles in the first pass, users in the second, each with its own heading; DropRoles goes the
    // other way round.
    for (bool users : {false, true}) {
        bool first = true;
        for (TRolData* r : c.MasterObjs()->Roles) {
            // The key decides, not the name alone, so existing roles are left to the two alter
            // steps called at the end.
            if (r->IsUser != users || t->Roles.Contains(r->GetKey())) continue;
            if (first) exec->AddComment(users ? "/* Create User */" : "/* Create Role */");
            first = false;
            any = true;
            exec->AddStatement(r->GetAddSQL(), TStatementType::Statement, r->Name, okRole, saCreate);
            if (descriptions && !r->Description.empty()) exec->AddDescription(r);
        }
    }
    if (any) exec->AddComment(CRLF);
    AlterRoleSystemPrivileges(c);
    AlterRoleDescriptions(c);
}

void AlterRoleSystemPrivileges(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TRolData* r : c.MasterObjs()->Roles) {
        if (r->IsUser) continue;
        TRolData* r2 = c.TargetObjs()->Roles.Find(r->GetKey());
        if (!r2 || r->SystemPrivileges == r2->SystemPrivileges) continue;
        if (!any) exec->AddComment("/* Alter Role */");
        any = true;
        exec->AddStatement(r->GetAlterSQL(), TStatementType::Statement, r->Name, okRole, saAlter);
        // The target model follows the statement, so a further call finds no difference and writes
        // nothing.
        r2->SystemPrivileges = r->SystemPrivileges;
    }
    if (any) exec->AddComment(CRLF);
}

void AlterRoleDescriptions(TDBComparer& c) {
    if (!c.CompareObjects.Contains(coDescription)) return;
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TRolData* r : c.MasterObjs()->Roles) {
        if (r->IsUser) continue;
        TRolData* r2 = c.TargetObjs()->Roles.Find(r->GetKey());
        // A differing description is written even when the script's is empty, so that one removed
        // from the script is cleared; for a new role, CreateRoles writes only non-empty ones.
        if (!r2 || r->Description == r2->Description) continue;
        exec->AddDescription(r);
        any = true;
    }
    if (any) exec->AddComment(CRLF);
}

void RevokeAndGrant(TDBComparer& c) {
    RevokeGrants(c);
    AddGrants(c);
}

void RevokeGrants(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const TDropped dropped(exec);
    const std::vector<TGntData*> grants = c.TargetObjs()->Grants.Items();
    // Revoked grants by the object they are on, in the order revoked.
    std::unordered_map<std::string, std::vector<TGntData*>> revoked;
    // All revocations are collected before any kept grant is checked, because a kept grant may
    // stand in the list ahead of the one whose revocation takes its rows.
    for (TGntData* g : grants) {
        // Left for revocation are compared grants that exist in the target and whose text has no
        // equal in the script.
        if (!GrantCompared(c, g) || !g->GetExists() || SameText(g)) continue;
        if (dropped.ObjectGone(g)) continue;  // went with its object
        exec->AddComment("/* DROP: -- " + g->GetCreateSQL() + " */");
        exec->AddStatement(g->GetDropSQL(), TStatementType::Statement, g->GetCreateSQL(), okGrant, saDrop);
        revoked[g->ObjectName].push_back(g);
    }
    // A kept grant whose rows a revocation took along is granted again.
    for (TGntData* k : grants) {
        if (!GrantCompared(c, k) || !k->GetExists() || !SameText(k)) continue;
        // Only revocations on the same object name can matter, so the others are never tested.
        auto on = revoked.find(k->ObjectName);
        if (on == revoked.end()) continue;
        for (TGntData* r : on->second)
            if (RevokeTakes(c, r, k)) {
                // One hit suffices: the grant is now marked as absent, although its text is equal
                // on both sides.
                k->SetExists(false);
                break;
            }
    }
}

void AddGrants(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const TDropped dropped(exec);
    bool any = false;
    for (TGntData* g : c.MasterObjs()->Grants) {
        if (!GrantCompared(c, g)) continue;
        // Skipped only when the grant has a counterpart, still exists and lost nothing to a drop.
        // A table dropped and created again is still in the dropped set, so its grants are written
        // anew.
        if (g->Counterpart && g->GetExists() && !dropped.Touches(g)) continue;
        if (!any) exec->AddComment("/* Create(Add) Crant */");
        any = true;
        exec->AddStatement(g->GetAddSQL(), TStatementType::Statement, g->GetCreateSQL(), okGrant, saCreate);
    }
    if (any) exec->AddComment(CRLF);
}

void DropRoles(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    bool any = false;
    for (bool users : {true, false}) {
        bool first = true;
        for (TRolData* r : c.TargetObjs()->Roles) {
            // Only roles and users whose key the script lacks are dropped.
            if (r->IsUser != users || m->Roles.Contains(r->GetKey())) continue;
            if (first) exec->AddComment(users ? "/* Drop User */" : "/* Drop Role */");
            first = false;
            any = true;
            exec->AddStatement(r->GetDropSQL(), TStatementType::Statement, r->Name, okRole, saDrop);
        }
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
