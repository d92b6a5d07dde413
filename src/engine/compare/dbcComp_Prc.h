// Procedures: drops, stubs and real bodies.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DropProcedures(TDBComparer& c);
void CreateProcedureStubs(TDBComparer& c);
void AlterProcedures(TDBComparer& c, int run);

}  // namespace dbc
