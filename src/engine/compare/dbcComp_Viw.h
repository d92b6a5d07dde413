// Views: drops, creation (guarded first run, unguarded second) and changes.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DropViews(TDBComparer& c);
void CreateViews(TDBComparer& c, bool firstRun);
void AlterViews(TDBComparer& c);

}  // namespace dbc
