#include "dbcComp_Rol.h"

#include "dbcDBComparer.h"

namespace dbc {

void CreateRoles(TDBComparer& c) {
    c.NotYetCompared(coRole);
}

void RevokeAndGrant(TDBComparer& c) {
    for (TCmpObjType k : {coGrant, coRoleGrant, coUserGrant})
        if (c.CompareObjects.Contains(k)) c.NotYetCompared(k);
}

void DropRoles(TDBComparer& c) {
    c.NotYetCompared(coRole);
}

}  // namespace dbc
