// Constraints: drops of changed or removed ones, creation of new and re-created ones.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DropChangedConstraints(TDBComparer& c);
void CreateConstraints(TDBComparer& c);

}  // namespace dbc
