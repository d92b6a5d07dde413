// External functions: declaration, re-declaration and dropping.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void DeclareNewFunctions(TDBComparer& c);
void AlterChangedFunctions(TDBComparer& c);
void DropRemovedFunctions(TDBComparer& c);

}  // namespace dbc
