// Procedures: removed ones emptied and dropped early, new ones created as
// empty stubs after the tables, parameter lists and bodies written late
// (AlterProcedures runs twice: run 1 and run 2).
#pragma once

namespace dbc {

class TDBComparer;

void DropProcedures(TDBComparer& c);
void CreateProcedureStubs(TDBComparer& c);
void AlterProcedures(TDBComparer& c, int run);

}  // namespace dbc
