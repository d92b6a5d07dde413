#include "engine/compare/dbcComp_Pkg.h"

#include "engine/compare/dbcCompColumn.h"
#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

TPkgData* TwinOf(const TPkgData* p) { return As<TPkgData>(p->Counterpart); }

void Comment(TDBComparer& c, const TDbObj* o, const std::string& text) {
    c.SQLExec()->AddComment(o->FormatComment(text));
}

// A target computed column that calls a routine of a package whose header
// changes or that goes: the server keeps the type the old routine gave it,
// and refuses to drop a routine it calls. It is dropped and created again
// from the script (by the table phases for a package that goes, after the
// headers otherwise). A column the table phases already changed to an
// expression of its own (afterColumns) is left as it is.
void DropComputedUser(TDBComparer& c, TPkgData* T, TTblData* table, const std::string& name, bool afterColumns) {
    TFldData* own = c.TargetObjs()->FindTableColumn(table->Name, name);
    if (!own || !own->IsComputed() || !own->GetExists() || c.RecreatedColumns.count(own)) return;
    TFldData* wanted = c.MasterObjs()->FindTableColumn(table->Name, name);
    if (afterColumns && wanted && wanted->Source != own->Source && !WaitsForPackageHeader(wanted)) return;
    const std::vector<std::string> deps = ColumnDependants(c, own);
    if (!deps.empty()) {
        ReportUnsupported(c, "the change of package " + T->Name, deps);
        return;
    }
    Comment(c, T, "Drop computed column " + table->Name + "." + name + " for package " + T->Name);
    DropDependantsOfColumn(c, own);
    own->DoDrop();
    c.RecreatedColumns.insert(own);
}

// Before T's header changes or T goes: the procedures and triggers that call
// its routines are emptied, the views that use them dropped (the view phases
// create them again), the bodies of other packages that call them dropped
// (the body phase writes them again) and the computed columns that call them
// dropped (see DropComputedUser).
void ReleaseDependants(TDBComparer& c, TPkgData* T, bool afterColumns) {
    for (int i = 0; i < T->Dependents.Count(); ++i) {
        TDependObj* d = T->Dependents[i];
        if (!d->Active || !d->Target() || d->Target() == T) continue;
        if (auto* P = As<TPrcData>(d->Target())) {
            if (P->GetExists() && !P->HasStubBody()) {
                Comment(c, T, "Empty " + P->Name + " for package " + T->Name);
                P->EmptyProcedureBody(true);
            }
        } else if (auto* G = As<TTrgData>(d->Target())) {
            if (G->GetExists()) {
                G->EmptyTriggerBody();
                G->SetCurrentSQL(G->GetCreateSQL());
            }
        } else if (auto* V = As<TViwData>(d->Target())) {
            if (V->GetExists()) {
                Comment(c, T, "Alter view (drop): " + V->Name + " for package: " + T->Name);
                V->DoDrop();
                V->SetCurrentSQL({});
                V->SetRecreate(true);
            }
        } else if (auto* K = As<TPkgData>(d->Target())) {
            K->OnUsedObjectDrop(T);
        } else if (auto* col = As<TFldData>(d->Target()); col && col->ParentTable()) {
            DropComputedUser(c, T, col->ParentTable(), col->Name, afterColumns);
        } else if (auto* tbl = As<TTblData>(d->Target()); tbl && !d->FieldName().empty()) {
            DropComputedUser(c, T, tbl, d->FieldName(), afterColumns);
        }
        d->Active = false;
    }
}

// A procedure M's body calls has a new parameter list: the server keeps the
// old body compiled against the old one, so the body is written again.
bool CalleeChanged(TDBComparer& c, const TPkgData* M) {
    for (TDependObj* d : M->Dependencies) {
        auto* D = As<TPrcData>(d->Target());
        TPrcData* DT = D ? c.TargetObjs()->FindProcedure(D->Name) : nullptr;
        if (DT && D->GetParamsText() != DT->GetParamsText()) return true;
    }
    return false;
}

void Describe(TDBComparer& c, TPkgData* M, TPkgData* T) {
    if (!c.CompareObjects.Contains(coDescription)) return;
    if (M->Description != T->Description) {
        c.SQLExec()->AddDescription(M);
        T->Description = M->Description;
    }
    // The routines' descriptions stay with them while header and body change;
    // a routine the header no longer declares took its own along.
    auto add = [&](const TPkgData::TRoutineDescription& d, const std::string& text) {
        if (TStatement* st = c.SQLExec()->AddStatement(M->RoutineDescriptionSQL(d, text), TStatementType::Statement,
                                                       M->Name, okPackage, saDescription))
            st->Description = text;
        T->SetRoutineDescription(d.Function, d.Routine, d.Param, text);
    };
    for (const auto& [key, d] : M->RoutineDescriptions) {
        auto t = T->RoutineDescriptions.find(key);
        if (t == T->RoutineDescriptions.end() || t->second.Text != d.Text) add(d, d.Text);
    }
    std::vector<TPkgData::TRoutineDescription> gone;
    for (const auto& [key, d] : T->RoutineDescriptions)
        if (!M->RoutineDescriptions.count(key) && M->DeclaresRoutine(d.Function, d.Routine)) gone.push_back(d);
    for (const auto& d : gone) add(d, "");
}

// Whether the package's header is still to be written in this comparison.
bool HeaderPending(const TPkgData* M) {
    const TPkgData* T = TwinOf(M);
    return !T || !T->GetExists() || M->GetCreateSQL() != T->CurrentSQL();
}

}  // namespace

bool WaitsForPackageHeader(const TFldData* column) {
    if (!column->IsComputed()) return false;
    auto pending = [](const TDependObj* d) {
        auto* M = As<TPkgData>(d->Target());
        return d->Active && M && HeaderPending(M);
    };
    for (TDependObj* d : column->Dependencies)
        if (pending(d)) return true;
    if (TTblData* t = column->ParentTable())
        for (TDependObj* d : t->Dependencies)
            if (d->FieldName() == column->Name && pending(d)) return true;
    return false;
}

void CreatePackageColumns(TDBComparer& c) {
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (!T->GetExists()) continue;
        for (TFldData* C : T->Fields) {
            if (!C->IsComputed() || C->GetExists() || C->HasMissingDependency()) continue;
            C->DoCreate();
            T->SetPositionsChanged(true);
        }
    }
}

void DropPackages(TDBComparer& c) {
    bool any = false;
    for (TPkgData* T : c.TargetObjs()->Packages) {
        if (T->Counterpart || !T->GetExists()) continue;
        if (!any) Comment(c, T, "Drop Package...");
        any = true;
        ReleaseDependants(c, T, false);
        T->Dependencies.SetAllActive(false);
        T->DoDrop();
        T->CurrentBodySQL.clear();
    }
    if (any) c.SQLExec()->AddComment(CRLF);
}

void CreatePackageHeaders(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TPkgData* M : c.MasterObjs()->Packages) {
        TPkgData* T = TwinOf(M);
        if (T && T->GetExists()) {
            if (M->GetCreateSQL() == T->CurrentSQL()) continue;
            // The server drops the body with the old header: it is written again
            // in the body phase.
            if (!any) Comment(c, M, "Alter Package...");
            any = true;
            ReleaseDependants(c, T, true);
            Comment(c, M, "Alter (" + M->Name + ")");
            exec->AddStatement(M->GetAlterSQL(), TStatementType::Procedure, M->Name, okPackage, saAlter);
            T->SetCurrentSQL(M->GetCreateSQL());
            T->CurrentBodySQL.clear();
            continue;
        }
        if (M->GetExists()) continue;
        if (!any) Comment(c, M, "Create Package...");
        any = true;
        exec->AddStatement(M->GetCreateSQL(), TStatementType::Procedure, M->Name, okPackage, saCreate);
        M->SetExists(true);
        if (c.CompareObjects.Contains(coDescription)) M->AddCreateDescriptions();
    }
    if (any) exec->AddComment(CRLF);
}

void CreatePackageBodies(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TPkgData* M : c.MasterObjs()->Packages) {
        TPkgData* T = TwinOf(M);
        if (T && !T->GetExists()) T = nullptr;
        if (!M->GetExists()) continue;  // its header failed to be written
        const std::string want = M->GetBodyCreateSQL();
        const std::string have = T ? T->CurrentBodySQL : std::string();
        if (want != have || (!want.empty() && CalleeChanged(c, M))) {
            if (!any) Comment(c, M, "Package Body...");
            any = true;
            if (want.empty())
                exec->AddStatement(M->GetBodyDropSQL(), TStatementType::Statement, M->Name, okPackage, saDrop);
            else if (have.empty())
                exec->AddStatement(want, TStatementType::Procedure, M->Name, okPackage, saCreate);
            else  // in place: the package's users stay as they are
                exec->AddStatement(M->GetBodyRecreateSQL(), TStatementType::Procedure, M->Name, okPackage, saAlter);
            if (T) T->CurrentBodySQL = want;
        }
        if (T) Describe(c, M, T);
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
