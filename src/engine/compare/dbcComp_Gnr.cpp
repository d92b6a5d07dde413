/*
 * Brings the target's generators in line with the script's in four separate passes: create, alter,
 * describe and drop. Each pass walks the generators of one side, looks up the other side by key
 * and appends statements to the comparer's shared SQL list. A heading goes out just before a
 * pass's first change and a line break after its last, so a pass that finds nothing adds no text.
 */
#include "engine/compare/dbcComp_Gnr.h"

#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {
const char* GeneratorWord(const TDBComparer& c) { return c.DatabaseType == dbOracle ? "sequence" : "generator"; }
}  // namespace

// Handles generators whose key the target lacks. An empty description needs no statement here,
// since a new generator has none to clear.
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

// A sequence on both sides takes the script's increment with ALTER SEQUENCE
// ... INCREMENT BY. Firebird 3 stores an initial value only through RESTART
// WITH, which sets the current value too: one statement restarts the
// sequence and puts the value it had back. Firebird 4 has no statement that
// changes a stored initial value (RESTART WITH restarts only): it stays, and
// says so.
void AlterGenerators(TDBComparer& c) {
    // Other databases, and servers for which Fb3() is false, get no sequence changes at all.
    if (c.DatabaseType != dbInterBase || !c.Fb3()) return;
    TCustomSQLExec* exec = c.SQLExec();
    const bool fb4 = c.ServerVersion() >= st_FireBird_4x;
    bool any = false;
    for (TGnrData* g : c.MasterObjs()->Generators) {
        auto* g2 = c.TargetObjs()->Generators.Find(g->GetKey());
        if (!g2 || (g->Increment == g2->Increment && g->InitialValue == g2->InitialValue)) continue;
        if (!any) exec->AddComment("/* Alter sequence... */");
        any = true;
        const std::string q = c.QuoteIdentifier(g->Name);
        // When a restart is due, the increment is not written on its own but travels inside the
        // restart statement below.
        const bool restart = !fb4 && g->InitialValue != g2->InitialValue;
        // Empty when the increments agree, otherwise a suffix with its own leading space: a change
        // from 1 to 5 gives " INCREMENT BY 5", which fits after either form of ALTER SEQUENCE.
        const std::string increment =
            g->Increment != g2->Increment ? " INCREMENT BY " + std::to_string(g->Increment) : std::string();
        if (!increment.empty() && !restart)
            exec->AddStatement("ALTER SEQUENCE " + q + increment, TStatementType::Statement, g->Name, okGenerator,
                               saAlter);
        // The target object takes the new value, so comparing the same objects again finds no
        // increment left to change.
        g2->Increment = g->Increment;
        if (g->InitialValue == g2->InitialValue) continue;
        if (fb4) {
            exec->AddComment("/* " + g->Name + " keeps its initial value " + std::to_string(g2->InitialValue) +
                             " (the script starts it at " + std::to_string(g->InitialValue) +
                             "): Firebird 4 changes the initial value of no existing sequence; its current value "
                             "stays */");
            continue;
        }
        // One statement, so that no other change of the sequence waits uncommitted.
        const std::string alter =
            "ALTER SEQUENCE " + q + " RESTART WITH " + std::to_string(g->InitialValue) + increment;
        const std::string nl = CRLF;
        // GEN_ID with step 0 reads the value without moving it. PSQL takes no DDL directly, so the
        // ALTER runs as a quoted string through EXECUTE STATEMENT. The last step adds the
        // difference: if V was 120 and the restart leaves 10, it steps by 110 and ends at 120
        // again.
        exec->AddStatement("EXECUTE BLOCK AS" + nl + "DECLARE V BIGINT;" + nl + "BEGIN" + nl + "  V = GEN_ID(" + q +
                               ", 0);" + nl + "  EXECUTE STATEMENT " + QuoteString(alter, dbInterBase) + ";" + nl +
                               "  V = GEN_ID(" + q + ", V - GEN_ID(" + q + ", 0));" + nl + "END",
                           TStatementType::Procedure, g->Name, okGenerator, saAlter);
        g2->InitialValue = g->InitialValue;
    }
    if (any) exec->AddComment(CRLF);
}

// Covers generators found on both sides; new ones got theirs in CreateGenerators. An empty script
// description that differs is written too, which clears the target's.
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
        // Skips what the script still has, and what is already marked as gone, so that nothing is
        // dropped twice.
        if (m->Generators.Contains(g->GetKey()) || !g->GetExists()) continue;
        if (!any) exec->AddComment(std::string("/* Drop ") + GeneratorWord(c) + "... */");
        any = true;
        g->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
