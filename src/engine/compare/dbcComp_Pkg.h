// Firebird 3 packages: removed ones dropped early (their dependants first),
// new and changed headers written before the views, bodies last (the users
// compile against the headers); a body that changed alone is re-created in
// place.
#pragma once

namespace dbc {

class TDBComparer;

void DropPackages(TDBComparer& c);
void CreatePackageHeaders(TDBComparer& c);
void CreatePackageBodies(TDBComparer& c);

}  // namespace dbc
