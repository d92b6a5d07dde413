/*
 * Writes the statements that bring the database's user collations to those of the script.
 * CreateCollations walks the script's side and decides by the CREATE text of each pair, while
 * DropCollations walks the database's side and takes what has no counterpart. Both update the
 * exists flags as they add statements, so the model follows the generated script. Section headings
 * wait for the first statement that needs one.
 */
#include "engine/compare/dbcComp_Cll.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// The domains, columns and parameters of the database on collation name.
std::vector<std::string> UsersOf(TObjs* t, const std::string& name) {
    // Objects no longer marked as existing are passed over, so they do not hold a collation in
    // place.
    std::vector<std::string> r;
    for (TDmnData* d : t->Domains)
        if (d->GetExists() && SameText(d->Definition->Collation(), name)) r.push_back("domain " + d->Name);
    for (TTblData* tb : t->Tables) {
        if (!tb->GetExists()) continue;
        for (TFldData* f : tb->Fields)
            if (f->GetExists() && SameText(f->Collation(), name)) r.push_back("column " + tb->Name + "." + f->Name);
    }
    return r;
}

// COMMENT ON COLLATION: no description statement kind names a collation.
void Describe(TDBComparer& c, TCllData* M) {
    if (TStatement* st = c.SQLExec()->AddStatement(M->GetDescriptionSQL(), TStatementType::Statement, M->Name, okNone,
                                                   saDescription))
        st->Description = M->Description;
}

void Create(TDBComparer& c, TCllData* M) {
    c.SQLExec()->AddStatement(M->GetCreateSQL(), TStatementType::Statement, M->Name, okNone, saCreate);
    M->SetExists(true);
    // Nothing was described before, so an empty description needs no statement here.
    if (!M->Description.empty() && c.CompareObjects.Contains(coDescription)) Describe(c, M);
}

}  // namespace

void CreateCollations(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    auto head = [&](TDbObj* o) {
        if (!any) exec->AddComment(o->FormatComment("Create Collation..."));
        any = true;
    };
    for (TCllData* M : c.MasterObjs()->Collations) {
        auto* T = static_cast<TCllData*>(M->Counterpart);  // matched by kind
        if (T && T->GetExists()) {
            if (T->GetCreateSQL() == M->GetCreateSQL()) {
                // Plain inequality, so a description the script has emptied is written too.
                if (M->Description != T->Description && c.CompareObjects.Contains(coDescription)) {
                    head(M);
                    Describe(c, M);
                }
                continue;
            }
            // A collation in use stays as it is: with domain D and column T.C on it, the report
            // names "domain D, column T.C", and neither drop nor create is written.
            const std::vector<std::string> users = UsersOf(c.TargetObjs(), T->Name);
            if (!users.empty()) {
                std::string names;
                for (const auto& u : users) names += (names.empty() ? "" : ", ") + u;
                const std::string text = "not yet supported: collation " + M->Name + " changes and needs " + names +
                                         " dropped and re-created; the change is not generated";
                exec->AddComment("/* " + text + " */");
                c.AddUnsupported(text);
                continue;
            }
            head(M);
            // The drop has to come first, since old and new can share a name.
            exec->AddStatement(T->GetDropSQL(), TStatementType::Statement, T->Name, okNone, saDrop);
            T->SetExists(false);
        } else {
            head(M);
        }
        Create(c, M);
    }
    if (any) exec->AddComment(CRLF);
}

void DropCollations(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TCllData* T : c.TargetObjs()->Collations) {
        // Any collation with a counterpart, changed or not, was already dealt with by
        // CreateCollations.
        if (T->Counterpart || !T->GetExists()) continue;
        if (!any) exec->AddComment(T->FormatComment("Drop Collation..."));
        any = true;
        exec->AddStatement(T->GetDropSQL(), TStatementType::Statement, T->Name, okNone, saDrop);
        T->SetExists(false);
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
