// Domains: new, changed and removed domains.
// A changed domain is altered in place where the server allows it. On
// Firebird 3 a type the server will not change in place (a shrink, another
// kind of type, another character set) goes through a temporary domain:
// every column that uses the domain is copied into a column of the temporary
// domain (one guarded group: when a value does not fit, the columns and their
// data stay as they were), the old domain is dropped and created again with
// the new definition, and the columns are moved onto it.
#pragma once

namespace dbc {

class TDBComparer;
class TDmnData;

void CreateDomains(TDBComparer& c);
void AlterDomains(TDBComparer& c);
void DropDomains(TDBComparer& c);

// One matched pair (Master from the script, Target from the database). True
// when the target domain was dropped and created again (its description is
// added with it).
bool AlterIBDomain(TDBComparer& c, TDmnData* Master, TDmnData* Target);

}  // namespace dbc
