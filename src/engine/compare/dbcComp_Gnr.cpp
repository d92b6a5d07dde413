/*
 * Each generator phase only records coGenerator as not yet compared and writes no statement.
 */
#include "dbcComp_Gnr.h"

#include "dbcDBComparer.h"

namespace dbc {

void CreateGenerators(TDBComparer& c) {
    c.NotYetCompared(coGenerator);
}

void AlterGeneratorDescriptions(TDBComparer& c) {
    c.NotYetCompared(coGenerator);
}

void DropGenerators(TDBComparer& c) {
    c.NotYetCompared(coGenerator);
}

}  // namespace dbc
