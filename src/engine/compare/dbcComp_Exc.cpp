/*
 * Each exception phase only records coException as not yet compared and writes no statement.
 */
#include "dbcComp_Exc.h"

#include "dbcDBComparer.h"

namespace dbc {

void DropExceptions(TDBComparer& c) {
    c.NotYetCompared(coException);
}

void CreateExceptions(TDBComparer& c) {
    c.NotYetCompared(coException);
}

void AlterExceptions(TDBComparer& c) {
    c.NotYetCompared(coException);
}

}  // namespace dbc
