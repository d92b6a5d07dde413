#include "dbcComp_Dmn.h"

#include "dbcDBComparer.h"

namespace dbc {

void CreateDomains(TDBComparer& c) {
    c.NotYetCompared(coDomain);
}

void AlterDomains(TDBComparer& c) {
    c.NotYetCompared(coDomain);
}

void DropDomains(TDBComparer& c) {
    c.NotYetCompared(coDomain);
}

}  // namespace dbc
