#include "dbcComp_Gnr.h"

#include "dbcDBComparer.h"

namespace dbc {

namespace {
const char* GeneratorWord(const TDBComparer& c) { return c.DatabaseType == dbOracle ? "sequence" : "generator"; }
}  // namespace

void CreateGenerators(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* t = c.TargetObjs();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TGnrData* g : c.MasterObjs()->Generators) {
        if (t->Generators.Contains(g->GetKey())) continue;
        if (!any) exec->AddComment(std::string("/* Create ") + GeneratorWord(c) + "... */");
        any = true;
        exec->AddStatement(g->GetCreateSQL(), TStatementType::Statement, g->Name, okGenerator, saCreate);
        if (descriptions && !g->Description.empty()) exec->AddDescription(g);
    }
    if (any) exec->AddComment(CRLF);
}

void AlterGeneratorDescriptions(TDBComparer& c) {
    if (!c.CompareObjects.Contains(coDescription)) return;
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    for (TGnrData* g : c.MasterObjs()->Generators) {
        TDbObj* g2 = c.TargetObjs()->Generators.Find(g->GetKey());
        if (!g2 || g->Description == g2->Description) continue;
        exec->AddDescription(g);
        any = true;
    }
    if (any) exec->AddComment(CRLF);
}

void DropGenerators(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    TObjs* m = c.MasterObjs();
    bool any = false;
    for (TGnrData* g : c.TargetObjs()->Generators) {
        if (m->Generators.Contains(g->GetKey()) || !g->GetExists()) continue;
        if (!any) exec->AddComment(std::string("/* Drop ") + GeneratorWord(c) + "... */");
        any = true;
        g->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
