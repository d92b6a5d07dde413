// Constraints: drops of changed or removed ones, creation of new and
// re-created ones. A changed constraint is dropped first of all and added
// again after the tables, columns, domains and exceptions are in place.
#pragma once

namespace dbc {

class TDBComparer;
class TCtrData;

void DropChangedConstraints(TDBComparer& c);
void CreateConstraints(TDBComparer& c);

// Whether the constraint's kind is in the comparer's set.
bool ConstraintCompared(const TDBComparer& c, const TCtrData* k);

}  // namespace dbc
