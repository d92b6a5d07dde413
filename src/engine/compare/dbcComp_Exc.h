// Exceptions: drops, creation and changed messages.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DropExceptions(TDBComparer& c);
void CreateExceptions(TDBComparer& c);
void AlterExceptions(TDBComparer& c);

}  // namespace dbc
