// Firebird 3 functions (PSQL and external engine): stubs before what calls
// them, bodies after; a changed signature clears its users first, a changed
// body is altered in place.
#pragma once

namespace dbc {

class TDBComparer;

void StubStoredFunctions(TDBComparer& c);
void AlterStoredFunctions(TDBComparer& c);

}  // namespace dbc
