// Domains: new, changed and removed domains.
// Not compared yet: each routine records its kind with the comparer and adds
// no statement.
#pragma once

namespace dbc {

class TDBComparer;

void CreateDomains(TDBComparer& c);
void AlterDomains(TDBComparer& c);
void DropDomains(TDBComparer& c);

}  // namespace dbc
