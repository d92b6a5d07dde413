// Generators: creation, descriptions and drops. A generator is only created
// or dropped; the current value of one that exists on both sides is never
// compared nor set.
#pragma once

namespace dbc {

class TDBComparer;

void CreateGenerators(TDBComparer& c);
void AlterGeneratorDescriptions(TDBComparer& c);
void DropGenerators(TDBComparer& c);

}  // namespace dbc
