// Roles and grants: new roles with their descriptions, revoked and new grants,
// dropped roles. Roles are only created or dropped; grants are matched by
// their GRANT text and never altered.
#pragma once

namespace dbc {

class TDBComparer;
class TGntData;

void CreateRoles(TDBComparer& c);
void AlterRoleDescriptions(TDBComparer& c);
// Phase of the grants: RevokeGrants, then AddGrants.
void RevokeAndGrant(TDBComparer& c);
void RevokeGrants(TDBComparer& c);
void AddGrants(TDBComparer& c);
void DropRoles(TDBComparer& c);

// True when the grant's kind is compared.
bool GrantCompared(const TDBComparer& c, const TGntData* g);

}  // namespace dbc
