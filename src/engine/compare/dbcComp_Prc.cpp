#include "engine/compare/dbcComp_Prc.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

TPrcData* TwinOf(const TPrcData* p) { return As<TPrcData>(p->Counterpart); }

void Comment(TDBComparer& c, const TDbObj* o, const std::string& text) {
    c.SQLExec()->AddComment(o->FormatComment(text));
}

// M's parameter list differs from T's and the script has not written it yet.
bool ParamsPending(const TPrcData* M, const TPrcData* T) {
    // The texts first: building the parameter lists costs far more.
    return M->CurrentSQL() != T->CurrentSQL() && M->GetParamsText() != T->GetParamsText() && T->ScriptShape() == T;
}

bool HasProcedureDependent(const TPrcData* p) {
    for (TDependObj* d : p->Dependents)
        if (d->Target() && d->Target()->ObjType == otProcedure) return true;
    return false;
}

// Views select from p (existing ones only, or any).
bool ReadByView(const TPrcData* p, bool existing) {
    for (TDependObj* d : p->Dependents)
        if (d->Target() && d->Target()->ObjType == otView && (!existing || d->Target()->GetExists())) return true;
    return false;
}

// M's parameter descriptions; the target's namesakes take the ones written,
// so that the description pass does not write them again.
void DescribeParams(TPrcData* M, TPrcData* T) {
    M->AddParamDescriptions();
    if (!T || !M->GetCompareObjects().Contains(coDescription)) return;
    auto sync = [](const TFieldList& mine, const TFieldList& theirs) {
        for (TFldData* p : mine)
            if (TFldData* q = theirs.Find(p->Name); q && !p->Description.empty()) q->Description = p->Description;
    };
    sync(M->InputParams, T->InputParams);
    sync(M->OutputParams, T->OutputParams);
}

// Before T's parameter list changes: the procedures, triggers and functions that call T
// are emptied; on Firebird 3 the views that select from T are dropped too
// (the server refuses to drop an output a view reads, and a changed type
// leaves the view stale); the view phases create them again.
void EmptyCallers(TDBComparer& c, TPrcData* T) {
    for (int i = 0; i < T->Dependents.Count(); ++i) {
        TDependObj* d = T->Dependents[i];
        if (!d->Active || !d->Target()) continue;
        if (auto* P = As<TPrcData>(d->Target())) {
            if (P->GetExists() && !P->HasStubBody()) {
                Comment(c, T, " Empty " + P->Name + " for " + T->Name + "(param list change) ");
                P->EmptyProcedureBody(true);
            }
            d->Active = false;
        } else if (auto* G = As<TTrgData>(d->Target())) {
            G->EmptyTriggerBody();
            G->SetCurrentSQL(G->GetCreateSQL());
            d->Active = false;
        } else if (auto* F = As<TUdfData>(d->Target())) {
            // Firebird 3 takes the new list and leaves the function stale.
            F->EmptyFunctionBody();
            d->Active = false;
        } else if (auto* V = As<TViwData>(d->Target()); V && c.Fb3() && c.CompareObjects.Contains(coView)) {
            if (V->GetExists()) {
                Comment(c, T, "Alter view (drop): " + V->Name + " for procedure: " + T->Name);
                V->DoDrop();
                V->SetCurrentSQL({});
                V->SetRecreate(true);
            }
            d->Active = false;
        }
    }
}

// T gets M's parameter list with the stub body.
void AlterToStub(TDBComparer& c, TPrcData* M, TPrcData* T) {
    Comment(c, M, "Alter empty procedure " + M->Name + " with new param-list");
    c.SQLExec()->AddStatement(M->GetStubAlterSQL(), TStatementType::Procedure, M->Name, okProcedure, saEmptyBody);
    T->EmptyProcedureBody(false);
    T->SetCurrentSQL(M->GetStubCreateSQL());
    M->SetNeedsBody(true);
    DescribeParams(M, T);
}

// Pass 3: M is new, or its text differs from what the target has so far.
void AlterChanged(TDBComparer& c, TPrcData* M, TPrcData* T) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    TObjs* t = c.TargetObjs();
    if (T) {
        // A procedure T calls gets a new parameter list: T is emptied first.
        for (TDependObj* d : T->Dependencies) {
            if (d->Target() == T || d->Target() == nullptr || d->Target()->ObjType != otProcedure) continue;
            TPrcData* xm = m->FindProcedure(d->Name());
            TPrcData* xt = t->FindProcedure(d->Name());
            if (!xm || !xt || !xm->GetExists() || !xt->GetExists()) continue;
            if (xm->GetParamsText() == xt->GetParamsText() || T->HasStubBody()) continue;
            Comment(c, T, "Params list changed into " + c.QuoteIdentifier(xm->Name) + "... ");
            Comment(c, T, "Empty: " + T->Name);
            T->EmptyProcedureBody(true);
        }
        // The procedures that call T are emptied; Firebird 3 alters a body in
        // place while its parameter list stays.
        const bool inPlace = c.Fb3() && M->GetParamsText() == T->GetParamsText();
        for (TDependObj* d : T->Dependents) {
            if (inPlace) break;
            if (d->Target() == T || d->Target() == nullptr || d->Target()->ObjType != otProcedure) continue;
            TPrcData* pm = m->FindProcedure(d->Name());
            TPrcData* pt = t->FindProcedure(d->Name());
            if (!pm || !pt || !pm->GetExists() || !pt->GetExists() || pt->HasStubBody()) continue;
            Comment(c, T, "empty dependent procedure body");
            Comment(c, T, "Clear: " + pt->Name + " for: " + M->Name);
            pt->EmptyProcedureBody(true);
        }
    }
    // What M uses: missing views and tables, procedures whose new parameter
    // list is still to be written.
    for (int i = 0; i < M->Dependencies.Count(); ++i) {
        TDependObj* d = M->Dependencies[i];
        if (!d->Active || !d->Target()) continue;
        TDbObj* u = d->Target();
        if (u->ObjType == otView || u->ObjType == otTable) {
            if (!u->GetExists()) u->DoCreate();
        } else if (auto* D = As<TPrcData>(u); D && D != M) {
            TPrcData* DT = t->FindProcedure(D->Name);
            if (DT && DT->GetExists() && ParamsPending(D, DT)) {
                exec->AddStatement(D->GetAlterSQL(), TStatementType::Procedure, D->Name, okProcedure, saAlter);
                DT->SetCurrentSQL(D->CurrentSQL());
                D->SetNeedsBody(false);
            }
        }
    }
    if (T && M->GetCreateSQL() != T->CurrentSQL()) {
        M->CreateDependencies();
        Comment(c, M, "Alter (" + M->Name + ")");
        exec->AddStatement(M->GetAlterSQL(), TStatementType::Procedure, M->Name, okProcedure, saAlter);
        T->SetCurrentSQL(M->GetCreateSQL());
        M->SetNeedsBody(false);
        M->SetExists(true);
    }
    DescribeParams(M, T);
}

// Descriptions of a procedure on both sides and of its namesake parameters;
// the target takes them over so that a second run adds nothing.
void AlterDescriptions(TDBComparer& c, TPrcData* M, TPrcData* T) {
    TCustomSQLExec* exec = c.SQLExec();
    if (M->Description != T->Description) {
        exec->AddDescription(M);
        T->Description = M->Description;
    }
    auto params = [&](const TFieldList& mine, const TFieldList& theirs) {
        for (TFldData* p : mine)
            if (TFldData* q = theirs.Find(p->Name); q && q->Description != p->Description) {
                exec->AddDescription(p);
                q->Description = p->Description;
            }
    };
    params(M->InputParams, T->InputParams);
    params(M->OutputParams, T->OutputParams);
}

}  // namespace

void DropProcedures(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TPrcData* T : c.TargetObjs()->Procedures) {
        if (T->Counterpart) continue;
        bool uses = false;
        for (TDependObj* d : T->Dependencies) uses = uses || d->Active;
        if (uses && T->GetExists() && !T->HasStubBody()) {
            if (!any) exec->AddComment(T->FormatComment("Alter Procedure (Before Drop)..."));
            any = true;
            T->EmptyProcedureBody(true);
        }
        T->Dependencies.SetAllActive(false);
    }
    if (any) exec->AddComment(CRLF);

    any = false;
    for (TPrcData* T : c.TargetObjs()->Procedures) {
        if (T->Counterpart || !T->GetExists()) continue;
        if (!any) exec->AddComment(T->FormatComment("Drop Procedure..."));
        any = true;
        T->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void CreateProcedureStubs(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TPrcData* M : c.MasterObjs()->Procedures) {
        if (M->Counterpart || M->GetExists()) continue;
        if (!any) exec->AddComment(M->FormatComment("Create Procedure..."));
        any = true;
        exec->AddStatement(M->GetStubCreateSQL(), TStatementType::Procedure, M->Name, okProcedure, saCreateEmpty);
        M->SetNeedsBody(true);
        M->SetExists(true);
        if (descriptions && !M->Description.empty()) exec->AddDescription(M);
        M->AddParamDescriptions();
    }
    if (any) exec->AddComment(CRLF);

    // Firebird 3: a procedure that views select from gets its new parameter
    // list now, before the view phases create the views again (or anew).
    if (!c.Fb3() || !c.CompareObjects.Contains(coView)) return;
    any = false;
    for (TPrcData* M : c.MasterObjs()->Procedures) {
        TPrcData* T = TwinOf(M);
        if (!T || !T->GetExists() || M->IsFunction != T->IsFunction || !ParamsPending(M, T)) continue;
        if (!ReadByView(T, true) && !ReadByView(M, false)) continue;
        any = true;
        EmptyCallers(c, T);
        AlterToStub(c, M, T);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterProcedures(TDBComparer& c, int run) {
    (void)run;  // the second run finds only what the phases between emptied
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);

    // 1. Parameter lists that change: the callers are emptied first.
    for (TPrcData* M : m->Procedures) {
        TPrcData* T = TwinOf(M);
        if (!T || !T->GetExists()) continue;
        if (M->IsFunction != T->IsFunction) {
            T->DoDrop();
            M->DoCreate();
        } else if (ParamsPending(M, T)) {
            EmptyCallers(c, T);
        }
    }

    // 2. Procedures that others call take their new parameter list with the
    //    stub body.
    for (TPrcData* T : c.TargetObjs()->Procedures) {
        TPrcData* M = TwinOf(T);
        if (!M || !T->GetExists() || !ParamsPending(M, T) || !HasProcedureDependent(M)) continue;
        AlterToStub(c, M, T);
    }

    // 3. Changed and new procedures.
    bool any = false;
    for (TPrcData* M : m->Procedures) {
        TPrcData* T = TwinOf(M);
        if (T && !T->GetExists()) T = nullptr;
        const bool work = T ? M->GetCreateSQL() != T->CurrentSQL() : M->NeedsBody && M->GetExists();
        if (work) {
            if (!any) exec->AddComment(M->FormatComment("Alter Procedure..."));
            any = true;
            AlterChanged(c, M, T);
        }
        if (T && descriptions) AlterDescriptions(c, M, T);
    }

    // 4. Bodies still pending.
    for (TPrcData* M : m->Procedures) {
        if (!M->NeedsBody || !M->GetExists()) continue;
        TPrcData* T = TwinOf(M);
        if (T && M->GetCreateSQL() == T->CurrentSQL()) continue;
        Comment(c, M, "Restore procedure body: " + M->Name);
        exec->AddStatement(M->GetAlterSQL(), TStatementType::Procedure, M->Name, okProcedure, saRestoreBody);
        if (T) T->SetCurrentSQL(M->GetCreateSQL());
        M->SetNeedsBody(false);
        DescribeParams(M, T && T->GetExists() ? T : nullptr);
    }
}

}  // namespace dbc
