#include "dbcComp_Fnc.h"

#include "dbcDBComparer.h"

namespace dbc {

void DeclareNewFunctions(TDBComparer& c) {
    c.NotYetCompared(coFunction);
}

void AlterChangedFunctions(TDBComparer& c) {
    c.NotYetCompared(coFunction);
}

void DropRemovedFunctions(TDBComparer& c) {
    c.NotYetCompared(coFunction);
}

}  // namespace dbc
