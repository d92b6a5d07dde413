#include "dbcComp_Prc.h"

#include "dbcDBComparer.h"

namespace dbc {

void DropProcedures(TDBComparer& c) {
    c.NotYetCompared(coProcedure);
}

void CreateProcedureStubs(TDBComparer& c) {
    c.NotYetCompared(coProcedure);
}

void AlterProcedures(TDBComparer& c, int run) {
    (void)run;
    c.NotYetCompared(coProcedure);
}

}  // namespace dbc
