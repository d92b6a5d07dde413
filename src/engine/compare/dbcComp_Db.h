// Settings of the database a script states (Firebird 3: LINGER), made as
// the script says.
#pragma once

namespace dbc {

class TDBComparer;

void CompareDatabaseSettings(TDBComparer& c);
// Firebird 4: the publication and the tables in it.
void ComparePublications(TDBComparer& c);

}  // namespace dbc
