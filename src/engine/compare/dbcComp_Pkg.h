// Firebird 3 packages: removed ones dropped early (their dependants first),
// new and changed headers written before the views, bodies last (the users
// compile against the headers); a body that changed alone is re-created in
// place.
#pragma once

namespace dbc {

class TDBComparer;
class TFldData;

void DropPackages(TDBComparer& c);
void CreatePackageHeaders(TDBComparer& c);
void CreatePackageBodies(TDBComparer& c);

// A computed column of the script that calls a routine of a package whose
// header is still to be created or changed: the table phases leave it, and
// CreatePackageColumns creates it once the headers are written.
bool WaitsForPackageHeader(const TFldData* column);
void CreatePackageColumns(TDBComparer& c);

}  // namespace dbc
