#include "dbcComp_Ctr.h"

#include "dbcDBComparer.h"

namespace dbc {

void DropChangedConstraints(TDBComparer& c) {
    for (TCmpObjType k : {coPrimaryKey, coForeignKey, coUnique, coCheck})
        if (c.CompareObjects.Contains(k)) c.NotYetCompared(k);
}

void CreateConstraints(TDBComparer& c) {
    for (TCmpObjType k : {coPrimaryKey, coForeignKey, coUnique, coCheck})
        if (c.CompareObjects.Contains(k)) c.NotYetCompared(k);
}

}  // namespace dbc
