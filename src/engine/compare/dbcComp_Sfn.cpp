/*
 * Brings stored functions to the script's state in two phases around the shared statement list.
 * StubStoredFunctions creates missing functions and changes signatures, giving PSQL functions an
 * empty body first, so that routines calling each other can be written in any order.
 * AlterStoredFunctions then writes the real bodies, the changes that leave the signature alone,
 * and the descriptions. The NeedsBody flag carries the open work from the first phase to the
 * second, and the target model is updated along the way so that nothing is written twice. Legacy
 * functions are passed over in both.
 */
#include "engine/compare/dbcComp_Sfn.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// Gives the target's function only while it still exists; once StubStoredFunctions has dropped
// one, both phases treat it as missing.
TUdfData* TwinOf(const TUdfData* f) {
    auto* t = As<TUdfData>(f->Counterpart);
    return t && t->GetExists() ? t : nullptr;
}

// Before T's signature changes: procedure, trigger and function bodies that
// call it become stubs, views are dropped for re-creation, computed columns
// are dropped (the table phases add them again).
void ClearUsers(TDBComparer& c, TUdfData* T) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    for (int i = 0; i < T->Dependents.Count(); ++i) {
        TDependObj* d = T->Dependents[i];
        // A function that calls itself is its own dependent and must not be cleared here.
        if (!d->Active || !d->Target() || d->Target() == T) continue;
        if (auto* P = As<TPrcData>(d->Target())) {
            // A procedure that is already a stub no longer calls the function, so it is not
            // emptied again.
            if (P->GetExists() && !P->HasStubBody()) {
                exec->AddComment(T->FormatComment("Empty " + P->Name + " for " + T->Name + " (signature change)"));
                P->EmptyProcedureBody(true);
            }
            // The link is switched off even when nothing had to be written, so a later pass over
            // the dependents skips it. Dependents of kinds not handled below keep theirs active.
            d->Active = false;
        } else if (auto* G = As<TTrgData>(d->Target())) {
            if (G->GetExists()) {
                G->EmptyTriggerBody();
                // Records the emptied text as what the database now holds.
                G->SetCurrentSQL(G->GetCreateSQL());
            }
            d->Active = false;
        } else if (auto* F = As<TUdfData>(d->Target())) {
            F->EmptyFunctionBody();
            d->Active = false;
        } else if (auto* V = As<TViwData>(d->Target())) {
            if (V->GetExists()) {
                exec->AddComment(T->FormatComment("Drop view " + V->Name + " for function: " + T->Name));
                V->DoDrop();
                V->SetCurrentSQL({});
                // Marks the view to be created again, as its drop here is only temporary.
                V->SetRecreate(true);
            }
            d->Active = false;
        } else if (auto* col = As<TFldData>(d->Target())) {
            TFldData* own = t->FindTableColumn(col->TableName, col->Name);
            // Only a computed column can call a function in its expression; a stored one is left
            // alone, and so is one already dropped.
            if (own && own->IsComputed() && own->GetExists()) {
                exec->AddComment(T->FormatComment("Drop computed column " + col->TableName + "." + col->Name));
                own->DoDrop();
            }
            d->Active = false;
        } else if (auto* tbl = As<TTblData>(d->Target()); tbl && !d->FieldName().empty()) {
            TFldData* own = t->FindTableColumn(tbl->Name, d->FieldName());
            if (own && own->IsComputed() && own->GetExists()) {
                exec->AddComment(T->FormatComment("Drop computed column " + tbl->Name + "." + d->FieldName()));
                own->DoDrop();
            }
            d->Active = false;
        }
    }
}

// For newly created functions only; AlterStoredFunctions compares descriptions for those that have
// a twin. Parameter descriptions are written even when the function itself has none.
void Describe(TDBComparer& c, TUdfData* M) {
    if (!c.CompareObjects.Contains(coDescription)) return;
    if (!M->Description.empty()) c.SQLExec()->AddDescription(M);
    M->AddParamDescriptions();
}

}  // namespace

void StubStoredFunctions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    // The heading is written on the first call only, so an unchanged set of functions leaves no
    // heading behind.
    auto comment = [&](const TUdfData* f, const std::string& text) {
        if (!any) exec->AddComment(f->FormatComment(text));
        any = true;
    };
    for (TUdfData* M : c.MasterObjs()->Functions) {
        if (M->IsLegacy()) continue;
        TUdfData* T = TwinOf(M);
        // The form cannot be altered in place, so a PSQL function replacing an external one is
        // dropped and, with T cleared, falls into the creation branch below.
        if (T && T->Form != M->Form) {
            // Another kind of routine under the name: the old one goes.
            comment(M, "Create Function...");
            ClearUsers(c, T);
            exec->AddStatement(T->GetDropSQL(), TStatementType::Statement, T->Name, okFunction, saDrop);
            T->SetExists(false);
            T = nullptr;
        }
        if (!T) {
            comment(M, "Create Function...");
            // A PSQL body may call functions not created yet, so only a stub is written; an
            // external function has no such body and is created complete.
            if (M->Form == TUdfForm::Psql) {
                exec->AddStatement(M->GetStubSQL("CREATE "), TStatementType::Procedure, M->Name, okFunction,
                                   saCreateEmpty);
                M->SetNeedsBody(true);
            } else {
                exec->AddStatement(M->GetCreateSQL(), TStatementType::Statement, M->Name, okFunction, saCreate);
            }
            // AlterStoredFunctions skips functions not marked as existing, so without this the
            // stub would never get its body.
            M->SetExists(true);
            Describe(c, M);
            continue;
        }
        // With equal signatures the callers stay valid, and any other difference is left to
        // AlterStoredFunctions.
        if (M->GetSignature() == T->GetSignature()) continue;
        comment(M, "Create Function...");
        // Has to come before the ALTER, as the server refuses to change a signature that other
        // objects still use.
        ClearUsers(c, T);
        exec->AddComment(M->FormatComment("Alter function " + M->Name + " with new signature"));
        if (M->Form == TUdfForm::Psql) {
            exec->AddStatement(M->GetStubSQL("ALTER "), TStatementType::Procedure, M->Name, okFunction, saEmptyBody);
            // The target model now holds the stub, as the database will after this statement.
            T->Source = T->GetStubBody();
            M->SetNeedsBody(true);
        } else {
            exec->AddStatement(M->Text("ALTER "), TStatementType::Statement, M->Name, okFunction, saAlter);
            // An external function is finished here: with the new text recorded,
            // AlterStoredFunctions finds no difference.
            T->SetCurrentSQL(M->GetCreateSQL());
        }
    }
    if (any) exec->AddComment(CRLF);
}

void AlterStoredFunctions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TUdfData* M : c.MasterObjs()->Functions) {
        if (M->IsLegacy() || !M->GetExists()) continue;
        TUdfData* T = TwinOf(M);
        // An open stub comes first, whatever the texts say: its body must be written even for a
        // new function without a twin.
        if (M->Form == TUdfForm::Psql && M->NeedsBody) {
            if (!any) exec->AddComment(M->FormatComment("Alter Function..."));
            any = true;
            exec->AddStatement(M->GetAlterSQL(), TStatementType::Procedure, M->Name, okFunction, saRestoreBody);
            // Clears the flag so that another call does not write the body again.
            M->SetNeedsBody(false);
        } else if (T && M->GetCreateSQL() != (T->CurrentSQL().empty() ? T->GetCreateSQL() : T->CurrentSQL())) {
            // Same signature: changed in place, its callers untouched.
            if (!any) exec->AddComment(M->FormatComment("Alter Function..."));
            any = true;
            exec->AddStatement(M->Text("CREATE OR ALTER "), M->CreateStatementType(), M->Name, okFunction, saAlter);
        }
        // Functions without a twin got their descriptions on creation.
        if (!T || !descriptions) continue;
        if (M->Description != T->Description) {
            exec->AddDescription(M);
            T->Description = M->Description;
        }
        for (TFldData* p : M->Params)
            if (TFldData* q = T->Params.Find(p->Name); q && q->Description != p->Description) {
                exec->AddDescription(p);
                q->Description = p->Description;
            }
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
