/*
 * Brings legacy external functions (UDFs) of the target in line with the master: declares new
 * ones, drops and declares changed ones again, and drops those the master lacks. Functions are
 * matched by key, and the statements go to the comparer's SQL queue. A re-declaration first runs
 * through ClearFunctionUsers, which empties or drops the procedures, triggers, computed columns
 * and views that use the function. That leaves stubs and views marked for re-creation, so later
 * phases have to restore them.
 */
#include "engine/compare/dbcComp_Fnc.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// Clears the users of a target function out of the way of its re-declaration:
// procedure and trigger bodies become stubs (given back by their phases),
// computed columns are dropped (added again by the table phases), views are
// dropped and marked for re-creation.
void ClearFunctionUsers(TDBComparer& c, TUdfData* f) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    for (int i = 0; i < f->Dependents.Count(); ++i) {
        TDependObj* d = f->Dependents[i];
        switch (d->ObjType()) {
            case otProcedure:
                if (TPrcData* p = t->FindProcedure(d->Name())) {
                    // A body that already equals the stub is not emptied again, so a procedure
                    // using two changed functions needs one emptying statement.
                    if (p->GetExists() && p->Source != p->GetStubBody()) {
                        exec->AddComment("/* Empty dependent procedure body before Function Alter (Drop/Create) */");
                        p->EmptyProcedureBody(true);
                    }
                    // Set for a procedure that was found, even when its body needed no emptying.
                    d->Active = false;
                }
                break;
            case otTrigger:
                if (TTrgData* g = t->FindTrigger(d->Name())) {
                    if (g->GetExists() && g->Source != g->GetStubBody()) {
                        exec->AddComment("/* Empty dependent trigger body before Function Alter (Drop/Create) */");
                        g->EmptyTriggerBody();
                    }
                    d->Active = false;
                }
                break;
            case otTable: {
                // The record names its table and column by text, so the column is looked up; a
                // plain column or an unknown one is left alone.
                TFldData* col = t->FindTableColumn(d->Name(), d->FieldName());
                // The column's own record may have dropped it already.
                if (col && col->IsComputed() && col->GetExists()) {
                    exec->AddComment("/* Drop Computed field before Function Alter (Drop/Create) */");
                    col->DoDrop();
                }
                break;
            }
            // Here the record points at the column object itself. A computed column is dropped
            // alone; for another column, TableName is looked up among the views, and a match means
            // the whole view has to go, since a view cannot lose a single column.
            case otField: {
                auto* col = As<TFldData>(d->Target());
                if (!col) break;
                if (col->IsComputed()) {
                    if (!col->GetExists()) break;
                    exec->AddComment(f->FormatComment("drop calc-field for UDF alter"));
                    col->DoDrop();
                } else if (TViwData* v = t->FindView(col->TableName); v && v->GetExists()) {
                    exec->AddComment(f->FormatComment("drop view (field) for UDF alter"));
                    v->DoDrop();
                    // The mark is set only together with the drop, so a view that was already gone
                    // keeps whatever mark it had.
                    v->SetRecreate(true);
                }
                break;
            }
            case otView:
                // A view can be reached through several of its fields and through its own record;
                // the existence test keeps it from being dropped twice.
                if (TViwData* v = t->FindView(d->Name()); v && v->GetExists()) {
                    exec->AddComment(f->FormatComment("drop view for UDF alter"));
                    v->DoDrop();
                    v->SetRecreate(true);
                }
                break;
            default: break;
        }
    }
}

}  // namespace

void DeclareNewFunctions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TUdfData* f : c.MasterObjs()->Functions) {
        // Only legacy functions are declared here. The key test ignores the kind, so a target
        // function of the other kind with the same key is left to AlterChangedFunctions.
        if (!f->IsLegacy() || t->Functions.Contains(f->GetKey())) continue;
        if (!any) exec->AddComment("/* Declare UDF */");
        any = true;
        f->DoCreate();
        if (descriptions && !f->Description.empty()) exec->AddDescription(f);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterChangedFunctions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false, anyAlter = false;
    for (TUdfData* m : c.MasterObjs()->Functions) {
        TUdfData* tf = t->Functions.Find(m->GetKey());
        // Functions missing from the target belong to DeclareNewFunctions, and master functions
        // that are not legacy are passed over.
        if (!tf || !m->IsLegacy()) continue;
        // The kind differs, so the function is replaced without comparing texts. The drop text
        // comes from the target object, because DROP EXTERNAL FUNCTION fits only legacy functions.
        if (!tf->IsLegacy()) {
            // Declared anew where the Firebird 3 function was.
            if (!anyAlter) exec->AddComment("/* Alter UDF(Drop/Declare) */");
            anyAlter = any = true;
            // Must come before the drop: Firebird refuses to drop a function that other objects
            // still depend on.
            ClearFunctionUsers(c, tf);
            exec->AddStatement(tf->GetDropSQL(), TStatementType::Statement, tf->Name, okFunction, saDrop);
            exec->AddStatement(m->GetCreateSQL(), TStatementType::Statement, m->Name, okFunction, saCreate);
            if (descriptions && !m->Description.empty()) exec->AddDescription(m);
            continue;
        }
        // Any difference in the declaration text means drop and declare; equal texts leave the
        // function and its users untouched, and at most the description is written.
        const bool redeclared = m->GetCreateSQL() != tf->GetCreateSQL();
        if (redeclared) {
            if (!anyAlter) exec->AddComment("/* Alter UDF(Drop/Declare) */");
            anyAlter = any = true;
            ClearFunctionUsers(c, tf);
            exec->AddStatement("DROP EXTERNAL FUNCTION " + c.QuoteIdentifier(tf->Name), TStatementType::Statement,
                               tf->Name, okFunction, saDrop);
            exec->AddStatement(m->GetCreateSQL(), TStatementType::Statement, m->Name, okFunction, saCreate);
        }
        // The drop took the description along: a re-declared function gets
        // its description again even when it did not change.
        if (descriptions && (redeclared ? !m->Description.empty() : m->Description != tf->Description)) {
            exec->AddDescription(m);
            any = true;
        }
    }
    if (any) exec->AddComment(CRLF);
}

void DropRemovedFunctions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    bool any = false;
    for (TUdfData* f : c.TargetObjs()->Functions) {
        // Both kinds of function are dropped here, as IsLegacy is not asked. A key present in the
        // master keeps the target function whatever its kind, and one that no longer exists is
        // skipped so that it gets no second drop.
        if (m->Functions.Contains(f->GetKey()) || !f->GetExists()) continue;
        if (!any) exec->AddComment("/* Drop UDF */");
        any = true;
        f->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
