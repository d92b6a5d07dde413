#include "dbcComp_Viw.h"

#include "dbcDBComparer.h"

namespace dbc {

void DropViews(TDBComparer& c) {
    c.NotYetCompared(coView);
}

void CreateViews(TDBComparer& c, bool firstRun) {
    (void)firstRun;
    c.NotYetCompared(coView);
}

void AlterViews(TDBComparer& c) {
    c.NotYetCompared(coView);
}

}  // namespace dbc
