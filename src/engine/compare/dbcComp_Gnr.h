// Generators: creation, descriptions and drops.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void CreateGenerators(TDBComparer& c);
void AlterGeneratorDescriptions(TDBComparer& c);
void DropGenerators(TDBComparer& c);

}  // namespace dbc
