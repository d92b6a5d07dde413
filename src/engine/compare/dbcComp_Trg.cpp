#include "engine/compare/dbcComp_Trg.h"

#include <vector>

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// A resolved Relation decides by its object type. Without one, the relation name is looked up
// among the views of the trigger's own structure, and a trigger with no owning structure counts as
// not on a view.
bool OnView(const TTrgData* g) {
    if (g->Relation) return g->Relation->ObjType == otView;
    return g->Objs && g->Objs->FindView(g->RelationName);
}

TStatement* AddTriggerStatement(TDBComparer& c, const TTrgData* g, const std::string& sql, TStatementAction action) {
    return c.SQLExec()->AddStatement(sql, TStatementType::Trigger, g->Name, okTrigger, action);
}

}  // namespace

void EmptyViewTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    for (TTrgData* D : c.TargetObjs()->Triggers) {
        if (m->Triggers.Contains(D->GetKey()) || !OnView(D)) continue;
        if (Trim(D->Source.str()) == Trim(D->GetStubBody())) continue;
        D->Source = D->GetStubBody();
        exec->AddComment(D->FormatComment("Empty trigger body before drop..."));
        AddTriggerStatement(c, D, D->GetAlterSQL(), saEmptyBeforeDrop);
    }
}

void DropTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TTrgData* D : c.TargetObjs()->Triggers) {
        // A trigger with a counterpart is left to the alter phase. One that no longer exists went
        // with an earlier drop, and a second DROP would fail in the script.
        if (D->Counterpart || !D->GetExists()) continue;
        if (!any) exec->AddComment(D->FormatComment("Drop Trigger..."));
        any = true;
        D->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void CreateTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription) && c.DatabaseType == dbInterBase;
    bool any = false;
    for (TTrgData* M : c.MasterObjs()->Triggers) {
        // Exists may already be set here although the target has no such trigger: another phase
        // may have created it along the way. AlterTriggers then checks whether its body is
        // complete.
        if (t->Triggers.Contains(M->GetKey()) || M->GetExists() || M->IsDatabaseLevel()) continue;
        if (!any) exec->AddComment(M->FormatComment("Create Trigger..."));
        any = true;
        M->DoCreate();
        if (descriptions && !M->Description.empty()) exec->AddDescription(M);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool ib = c.DatabaseType == dbInterBase;
    const bool descriptions = c.CompareObjects.Contains(coDescription) && ib;
    for (TTrgData* M : c.MasterObjs()->Triggers) {
        if (M->IsDatabaseLevel()) continue;
        TTrgData* D = t->FindTrigger(M->GetKey());
        bool marked = false;
        if (D) {
            if (D->GetCreateSQL() != M->GetCreateSQL()) {
                exec->AddComment(M->FormatComment("Alter exist trigger..."));
                marked = true;
            } else if (M->NeedsBody) {
                marked = true;
            }
        } else if (M->GetExists() && M->CreatedSource() != M->Source) {
            exec->AddComment(M->FormatComment("Alter created trigger..."));
            marked = true;
        }
        bool created = false, stubbed = false;
        // A trigger of a view that does not exist comes as a stub with the
        // view (with its description): its body follows here.
        auto create = [&] {
            M->SetCreatedSource("");
            M->DoCreate();
            created = true;
            if (M->GetExists() && M->CreatedSource() != M->Source) {
                stubbed = true;
                AddTriggerStatement(c, M, M->GetAlterSQL(), saAlter);
            }
        };
        if (!M->GetExists() && (D || marked)) {
            // Dropped in this run with what it belongs to and not created
            // again by it: created here whole.
            create();
        } else if (marked) {
            if (D && D->GetStubCreateSQL() != M->GetStubCreateSQL()) {
                // The header changed (relation, state, type or position).
                D->DoDrop();
                create();
            } else if (ib && c.ServerVersion() >= st_InterBase_6x) {
                if (!D || D->Source != M->Source || M->NeedsBody) {
                    M->CreateDependencies();
                    AddTriggerStatement(c, M, M->GetAlterSQL(), saAlter);
                    M->AfterCreate();
                }
            } else {
                if (D) D->DoDrop();
                M->CreateDependencies();
                if (M->GetExists()) {
                    AddTriggerStatement(c, M, M->GetAlterSQL(), saCreate);
                } else {
                    AddTriggerStatement(c, M, M->GetCreateSQL(), saCreate);
                    M->SetExists(true);
                    M->AfterCreate();
                    created = true;
                }
            }
        }
        if (marked || created) M->SetNeedsBody(false);
        if (D && (marked || created)) {
            // The database now holds the script's trigger.
            D->Source = M->Source;
            D->SetCurrentSQL(M->GetCreateSQL());
        }
        if (descriptions) {
            // A created trigger has no description yet; an altered one keeps its own.
            if (created && !stubbed ? !M->Description.empty() : D && M->Description != D->Description)
                exec->AddDescription(M);
        }
        if (D) D->Description = M->Description;
    }
}

void DropDatabaseTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TTrgData* D : c.TargetObjs()->Triggers) {
        auto* M = As<TTrgData>(D->Counterpart);
        // Either side being database-level is enough: a trigger that changes from a table trigger
        // to a database trigger, or back, is also dropped here.
        if (!D->IsDatabaseLevel() && !(M && M->IsDatabaseLevel())) continue;
        if (!D->GetExists() || (M && M->GetCreateSQL() == D->GetCreateSQL())) continue;
        if (!any) exec->AddComment(D->FormatComment("Drop Trigger..."));
        any = true;
        D->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void CreateDatabaseTriggers(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription) && c.DatabaseType == dbInterBase;
    bool any = false;
    // Creation follows the rank, 0 then 1 then 2, and keeps the list order within a rank. Objects
    // of one pass are collected first so that the loop below can write them in that order.
    std::vector<TTrgData*> order;
    for (int rank = 0; rank < 3; ++rank)
        for (TTrgData* M : c.MasterObjs()->Triggers)
            if (M->IsDatabaseLevel() && M->CreationRank() == rank) order.push_back(M);
    for (TTrgData* M : order) {
        TTrgData* D = t->FindTrigger(M->GetKey());
        if (!M->GetExists()) {
            if (!any) exec->AddComment(M->FormatComment("Create Trigger..."));
            any = true;
            M->DoCreate();
            // A new trigger carries no description yet, so any text has to be written; a kept one
            // gets a statement only if the texts differ.
            if (descriptions && !M->Description.empty()) exec->AddDescription(M);
        } else {
            // Kept as it is; emptied on the way when something it uses changed.
            if (M->NeedsBody) {
                M->CreateDependencies();
                AddTriggerStatement(c, M, M->GetAlterSQL(), saAlter);
                M->AfterCreate();
            }
            if (descriptions && D && M->Description != D->Description) exec->AddDescription(M);
        }
        M->SetNeedsBody(false);
        if (D) {
            D->Source = M->Source;
            D->SetCurrentSQL(M->GetCreateSQL());
            D->Description = M->Description;
        }
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
