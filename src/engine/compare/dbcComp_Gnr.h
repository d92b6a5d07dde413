// Generators: creation, descriptions, increment and initial value (Firebird 3
// and later), drops. The current value of one that exists on both sides is
// never compared nor set.
#pragma once

namespace dbc {

class TDBComparer;

void CreateGenerators(TDBComparer& c);
void AlterGenerators(TDBComparer& c);
void AlterGeneratorDescriptions(TDBComparer& c);
void DropGenerators(TDBComparer& c);

}  // namespace dbc
