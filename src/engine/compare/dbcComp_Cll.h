// User collations: new and changed ones made before the domains and columns
// that use them, removed ones dropped once no domain or column is left on
// them. A collation cannot be altered: a changed one is dropped and made
// again when nothing of the database uses it.
#pragma once

namespace dbc {

class TDBComparer;

void CreateCollations(TDBComparer& c);
void DropCollations(TDBComparer& c);

}  // namespace dbc
