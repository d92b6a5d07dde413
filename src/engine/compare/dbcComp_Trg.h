// Triggers: stubs for triggers of vanishing views, drops, creation and changes;
// database and DDL triggers are dropped first and created after the other DDL.
#pragma once

namespace dbc {

class TDBComparer;

void EmptyViewTriggers(TDBComparer& c);
void DropTriggers(TDBComparer& c);
void CreateTriggers(TDBComparer& c);
void AlterTriggers(TDBComparer& c);
// Database and DDL triggers fire on the upgrade's own statements: the ones that
// go or change are dropped before any other statement, and the script's are
// created (or get their bodies back) after every other one.
void DropDatabaseTriggers(TDBComparer& c);
void CreateDatabaseTriggers(TDBComparer& c);

}  // namespace dbc
