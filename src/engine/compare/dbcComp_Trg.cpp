#include "dbcComp_Trg.h"

#include "dbcDBComparer.h"

namespace dbc {

void EmptyViewTriggers(TDBComparer& c) {
    c.NotYetCompared(coTrigger);
}

void DropTriggers(TDBComparer& c) {
    c.NotYetCompared(coTrigger);
}

void CreateTriggers(TDBComparer& c) {
    c.NotYetCompared(coTrigger);
}

void AlterTriggers(TDBComparer& c) {
    c.NotYetCompared(coTrigger);
}

}  // namespace dbc
