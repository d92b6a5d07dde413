// Table comparison: new, changed and dropped tables and columns, and the
// column order.
#pragma once

#include <string>
#include <utility>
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

// The fewest ALTER ... POSITION moves (column, 1-based position, in order)
// that turn the column order `from` into `to`: the server takes the column
// out and puts it at that place. Columns of only one side are not moved.
std::vector<std::pair<std::string, int>> PositionMoves(std::vector<std::string> from,
                                                       const std::vector<std::string>& to);

// Copies an interrupted upgrade left half done (a column copied into its
// temporary, the old column set aside, a temporary domain, triggers made
// inactive for the copy) are recognised by the names of their temporaries.
// PlanCopyRecovery brings the target structure to the state the recovery
// leaves and keeps its statements with the comparer: a copy whose old column
// is still in place is undone (the comparison then makes it again), one past
// that point is finished; RecoverBrokenCopies writes them before anything
// else is compared.
void PlanCopyRecovery(TDBComparer& c);
void RecoverBrokenCopies(TDBComparer& c);

// What a drop of the target table would take with it that has to stay or be
// made again ("view V", "foreign key FK_X", ...). With withOwn, also the
// table's own triggers, indices and constraints.
std::vector<std::string> TableDependants(TDBComparer& c, TTblData* t2, bool withOwn);

}  // namespace dbc
