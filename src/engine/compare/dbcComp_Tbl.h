// Table comparison: new, changed and dropped tables and columns, and the
// column order.
#pragma once

#include <string>
#include <vector>

namespace dbc {

class TDBComparer;
class TTblData;

void PrepareTables(TDBComparer& c);
void CreateTables(TDBComparer& c);
void CreateColumns(TDBComparer& c);
void AlterTables(TDBComparer& c);
void AlterColumns(TDBComparer& c);
void DetectPositionChanges(TDBComparer& c);
void DropColumnsAndTables(TDBComparer& c);
void UpdateFieldPositions(TDBComparer& c);

// What a drop of the target table would take with it that has to stay or be
// made again ("view V", "foreign key FK_X", ...). With withOwn, also the
// table's own triggers, indices and constraints.
std::vector<std::string> TableDependants(TDBComparer& c, TTblData* t2, bool withOwn);

}  // namespace dbc
