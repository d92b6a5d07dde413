// External functions: declaration of new ones, re-declaration of changed ones
// (their users emptied or dropped first), drops of removed ones.
#pragma once

namespace dbc {

class TDBComparer;

void DeclareNewFunctions(TDBComparer& c);
void AlterChangedFunctions(TDBComparer& c);
void DropRemovedFunctions(TDBComparer& c);

}  // namespace dbc
