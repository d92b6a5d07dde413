// Triggers: stubs for triggers of vanishing views, drops, creation and changes.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void EmptyViewTriggers(TDBComparer& c);
void DropTriggers(TDBComparer& c);
void CreateTriggers(TDBComparer& c);
void AlterTriggers(TDBComparer& c);

}  // namespace dbc
