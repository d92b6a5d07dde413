// Indices: drops, creation and changes.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DropIndices(TDBComparer& c);
void CreateIndices(TDBComparer& c);
void AlterIndices(TDBComparer& c);

}  // namespace dbc
