/*
 * Compares indices through their Counterpart links rather than by looking up names. Target indices
 * without a counterpart are dropped, script indices without one are created, and pairs are
 * compared by their CREATE text, active state and description. AlterIndices relies on
 * CreateIndices having run first.
 */
#include "engine/compare/dbcComp_Idx.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// Switches an index on or off by its script state, leaving its definition alone.
void AddActiveState(TDBComparer& c, TIdxData* I) {
    c.SQLExec()->AddStatement("ALTER INDEX " + c.QuoteIdentifier(I->Name) + (I->Active ? " ACTIVE" : " INACTIVE"),
                              TStatementType::Statement, I->Name, okIndex, saAlter);
}

}  // namespace

void DropIndices(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TIdxData* I2 : c.TargetObjs()->Indices) {
        if (I2->Counterpart || !I2->GetExists()) continue;
        if (!any) exec->AddComment("/* Drop Index... */");
        any = true;
        I2->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void CreateIndices(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TIdxData* I : c.MasterObjs()->Indices) {
        // Both conditions must hold to skip: a paired index that is marked as not existing is
        // created here too.
        if (I->Counterpart && I->GetExists()) continue;
        if (!any) exec->AddComment("/* Create index... */");
        any = true;
        I->DoCreate();
        if (!I->Active) AddActiveState(c, I);
        if (descriptions && !I->Description.empty()) exec->AddDescription(I);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterIndices(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    // Writes the heading once, whichever kind of change comes first.
    auto first = [&] {
        if (!any) exec->AddComment("/* Alter index (Drop, Create)... */");
        any = true;
    };
    for (TIdxData* I : c.MasterObjs()->Indices) {
        auto* I2 = As<TIdxData>(I->Counterpart);
        // A pair without a target index was created by CreateIndices already.
        if (!I2 || !I2->GetExists()) continue;
        bool recreated = false;
        if (I->GetCreateSQL() != I2->GetCreateSQL()) {
            first();
            recreated = true;
            // The old index goes before the new one is created, so the two cannot clash over a
            // shared name.
            I2->DoDrop();
            I->DoCreate();
            // A re-created index is active: an inactive one is switched off again.
            if (!I->Active) AddActiveState(c, I);
            I2->Active = I->Active;
        } else if (I->Active != I2->Active) {
            // Only the state differs, so one ALTER INDEX is enough and the description survives.
            first();
            AddActiveState(c, I);
            I2->Active = I->Active;
        }
        // A re-created index lost its description.
        if (descriptions && (recreated ? !I->Description.empty() : I->Description != I2->Description)) {
            // After a re-creation only a non-empty text is written, as there is nothing to clear.
            // Otherwise any difference is written, even an empty text that removes the old one.
            exec->AddDescription(I);
            any = true;
        }
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
