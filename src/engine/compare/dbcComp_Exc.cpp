/*
 * Compares the exceptions of the master and target sides by key and queues the SQL that brings the
 * target in line. An exception found only in the target is dropped, one found only in the master
 * is created, and one found in both is altered when its create text differs. The routines share no
 * state except the comparer, which supplies both object lists, the options and the statement
 * queue. Each writes its heading at the first difference and its closing blank line only if it
 * queued something.
 */
#include "engine/compare/dbcComp_Exc.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

void DropExceptions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    bool any = false;
    for (TExcData* e : c.TargetObjs()->Exceptions) {
        if (m->Exceptions.Contains(e->GetKey())) continue;
        if (!any) exec->AddComment("/* Drop Exception... */");
        any = true;
        e->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void CreateExceptions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TExcData* e : c.MasterObjs()->Exceptions) {
        if (t->Exceptions.Contains(e->GetKey())) continue;
        if (!any) exec->AddComment("/* Create Exception... */");
        any = true;
        exec->AddStatement(e->GetCreateSQL(), TStatementType::Statement, e->Name, okException, saCreate);
        // A new exception has no old description to compare with, so only a non-empty one is
        // written.
        if (descriptions && !e->Description.empty()) exec->AddDescription(e);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterExceptions(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false, anyAlter = false;
    for (TExcData* e : c.MasterObjs()->Exceptions) {
        TExcData* e2 = t->Exceptions.Find(e->GetKey());
        if (!e2) continue;
        // The generated CREATE texts serve as the test for a change, while the statement queued is
        // the ALTER form.
        if (e->GetCreateSQL() != e2->GetCreateSQL()) {
            if (!anyAlter) exec->AddComment("/* Alter Exception... */");
            anyAlter = any = true;
            exec->AddStatement(e->GetAlterSQL(), TStatementType::Statement, e->Name, okException, saAlter);
        }
        // Checked apart from the text: when only the description differs, it is written without
        // the alter heading, and any still brings the closing line.
        if (descriptions && e->Description != e2->Description) {
            exec->AddDescription(e);
            any = true;
        }
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
