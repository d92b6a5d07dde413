// Indices: drops, creation and changes. A changed index is dropped and
// created again; one whose only difference is its active state is switched
// with ALTER INDEX.
#pragma once

namespace dbc {

class TDBComparer;

void DropIndices(TDBComparer& c);
void CreateIndices(TDBComparer& c);
void AlterIndices(TDBComparer& c);

}  // namespace dbc
