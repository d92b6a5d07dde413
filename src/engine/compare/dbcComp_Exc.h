// Exceptions: drops, creation and changed messages.
#pragma once

namespace dbc {

class TDBComparer;

void DropExceptions(TDBComparer& c);
void CreateExceptions(TDBComparer& c);
void AlterExceptions(TDBComparer& c);

}  // namespace dbc
