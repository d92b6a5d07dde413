#include "dbcComp_Idx.h"

#include "dbcDBComparer.h"

namespace dbc {

void DropIndices(TDBComparer& c) {
    c.NotYetCompared(coIndex);
}

void CreateIndices(TDBComparer& c) {
    c.NotYetCompared(coIndex);
}

void AlterIndices(TDBComparer& c) {
    c.NotYetCompared(coIndex);
}

}  // namespace dbc
