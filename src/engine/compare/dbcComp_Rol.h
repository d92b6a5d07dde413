// Roles and grants: new roles, revoked and new grants, dropped roles.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void CreateRoles(TDBComparer& c);
void RevokeAndGrant(TDBComparer& c);
void DropRoles(TDBComparer& c);

}  // namespace dbc
