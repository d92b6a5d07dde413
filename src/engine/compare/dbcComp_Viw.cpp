#include "engine/compare/dbcComp_Viw.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

void DropViews(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TViwData* V2 : c.TargetObjs()->Views) {
        if (V2->Counterpart || !V2->GetExists()) continue;
        if (!any) exec->AddComment(V2->FormatComment("Drop View..."));
        any = true;
        V2->DoDrop();
        V2->SetCurrentSQL({});
    }
    if (any) exec->AddComment(CRLF);
}

// The first run follows the domain drops (guarded by the driver); the second
// brings back the views dropped since by the later phases.
void CreateViews(TDBComparer& c, bool firstRun) {
    (void)firstRun;
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TViwData* V : c.MasterObjs()->Views) {
        // A view created earlier in this run (as another object's dependency)
        // came with its description already.
        if (V->GetExists()) continue;
        if (!any) exec->AddComment(V->FormatComment("Create Views..."));
        any = true;
        V->DoCreate();
        V->SetRecreate(false);
        if (V->Counterpart) V->Counterpart->SetCurrentSQL(V->CurrentSQL());
    }
    if (any) exec->AddComment(CRLF);
}

void AlterViews(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TViwData* V : c.MasterObjs()->Views) {
        auto* V2 = As<TViwData>(V->Counterpart);
        if (!V2) continue;
        if (V->CurrentSQL() != V2->CurrentSQL() || V->Recreate) {
            if (!any) exec->AddComment(V->FormatComment("Alter View (Drop, Create)..."));
            any = true;
            const std::string why = V->Recreate ? " (recreate)" : "";
            exec->AddComment(V->FormatComment("Drop altered view: " + V2->Name + why));
            V2->DoDrop();
            V2->SetCurrentSQL({});
            V->SetExists(false);
            exec->AddComment(V->FormatComment("Create altered view: " + V2->Name + why));
            // The creation writes the descriptions of the view and its columns.
            V->DoCreate();
            V2->SetCurrentSQL(V->CurrentSQL());
            V->SetRecreate(false);
            continue;
        }
        if (!descriptions) continue;
        bool described = false;
        if (V->Description != V2->Description) {
            exec->AddDescription(V);
            described = true;
        }
        if (c.DatabaseType == dbInterBase)
            for (TFldData* F : V->Columns) {
                TFldData* F2 = V2->Columns.Find(F->Name);
                if (F2 && F->Description != F2->Description) {
                    exec->AddDescription(F);
                    described = true;
                }
            }
        if (described) exec->AddComment(CRLF);
    }
}

}  // namespace dbc
