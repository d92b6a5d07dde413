// The rows of a live database that would make an upgrade statement fail or
// lose data, counted before anything runs. Every query is a parameter-free
// SELECT built from the quoted names of the two structures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantiro {

class TSchemaComparison;

struct TDataFinding {
    std::string Object;  // TABLE or TABLE.COLUMN
    std::string What;    // why the rows matter
    std::string Query;   // the count that found them
    int64_t Rows = 0;    // -1: at least one row (the server refused the conversion itself)
    std::string Error;   // the server's message when the query itself failed
};

// Findings with rows (or a query that failed); empty when every change can
// succeed. checks, when given, gets the number of counts made (one per
// change that rows can make fail or lose data).
std::vector<TDataFinding> CheckData(TSchemaComparison& run, int* checks = nullptr);

// "OBJECT: 3 rows (why): QUERY", or "OBJECT: the count failed (why): QUERY: ERROR".
std::string FindingText(const TDataFinding& finding);

}  // namespace vantiro
