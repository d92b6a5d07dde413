// Roles and grants: new roles with their descriptions, revoked and new grants,
// dropped roles. Roles are created or dropped, and altered only for
// Firebird 4's system privileges; grants are matched by their GRANT text and
// never altered.
#pragma once

namespace dbc {

class TDBComparer;
class TGntData;

void CreateRoles(TDBComparer& c);
// ALTER ROLE of a role whose system privileges differ (Firebird 4).
void AlterRoleSystemPrivileges(TDBComparer& c);
void AlterRoleDescriptions(TDBComparer& c);
// Phase of the grants: RevokeGrants, then AddGrants.
void RevokeAndGrant(TDBComparer& c);
void RevokeGrants(TDBComparer& c);
void AddGrants(TDBComparer& c);
void DropRoles(TDBComparer& c);

// True when the grant's kind is compared.
bool GrantCompared(const TDBComparer& c, const TGntData* g);

}  // namespace dbc
