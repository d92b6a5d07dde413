// Reads a live database's schema and prints the time of each extraction step
// and the objects read per second.
//   bench_extract_database host:/path/db.fdb [user] [password] [runs]
// user and password default to ISC_USER / ISC_PASSWORD.
#include <fmt/core.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/model/dbcCompObj.h"
#include "engine/database/dbcConnectionFB.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/database/dbcIBDatabaseExtract.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: {} host:/path/db.fdb [user] [password] [runs]\n", argv[0]);
        return 2;
    }
    // An unset variable gives an empty string, because building a std::string from the null that
    // getenv returns would be undefined behaviour.
    auto env = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "");
    };
    const std::string user = argc > 2 ? argv[2] : env("ISC_USER");
    const std::string password = argc > 3 ? argv[3] : env("ISC_PASSWORD");
    const int runs = argc > 4 ? std::atoi(argv[4]) : 1;

    // A count of zero, or text that atoi reads as zero, skips the loop and the program ends with
    // 0.
    for (int run = 0; run < runs; ++run) {
        // Connection, structure and reader are created anew in each run, so a later run includes
        // connecting again and fills an empty structure.
        dbc::TDBCConnectionFB conn;
        conn.Database.DatabaseName = argv[1];
        conn.Database.UserName = user;
        conn.Database.Password = password;
        dbc::TDBStructure structure;
        dbc::TIBDBExtract extract;
        extract.SetDBStructure(&structure);
        extract.SetDBCConnection(&conn);
        extract.ShowFullLog = false;
        std::vector<std::pair<std::string, double>> steps;
        auto start = Clock::now();
        auto last = start;
        std::string current = "connect";
        // A log line marks the start of a step, so its arrival closes the step before it. With
        // lines A at 0.2 s and B at 0.5 s, "connect" gets 0.2 s and A gets 0.3 s.
        extract.SetOnLogNextLine([&](dbc::TObject*, const std::string& line) {
            auto now = Clock::now();
            steps.emplace_back(current, std::chrono::duration<double>(now - last).count());
            current = line;
            last = now;
        });
        extract.SetOnErrorMessage([](dbc::TObject*, const std::string& t) { fmt::print(stderr, "error: {}\n", t); });
        bool ok = extract.ExtractDatabase();
        auto end = Clock::now();
        // No further line closes the last step, so it is closed here. The step times therefore add
        // up to the total.
        steps.emplace_back(current, std::chrono::duration<double>(end - last).count());
        double total = std::chrono::duration<double>(end - start).count();

        auto& o = *structure.Objs;
        size_t columns = 0;
        for (auto* t : o.Tables) columns += static_cast<size_t>(t->Fields.Count());
        size_t objects = static_cast<size_t>(o.Tables.Count() + o.Views.Count() + o.Procedures.Count() +
                                             o.Triggers.Count() + o.Indices.Count() + o.Constraints.Count() +
                                             o.Domains.Count() + o.Generators.Count() + o.Grants.Count()) +
                         columns;
        // Steps are listed for the last run alone. A failed earlier run returns below before
        // reaching that listing, after its summary line has been printed as FAILED.
        if (run == runs - 1)
            for (auto& [name, secs] : steps) fmt::print("  {:<36} {:8.3f} s\n", name, secs);
        fmt::print(
            "run {}: {} in {:.3f} s: {} tables, {} columns, {} views, {} procedures, {} triggers, "
            "{} indices, {} constraints; {:.0f} objects/s\n",
            run + 1, ok ? "read" : "FAILED", total, o.Tables.Count(), columns, o.Views.Count(), o.Procedures.Count(),
            o.Triggers.Count(), o.Indices.Count(), o.Constraints.Count(), objects / total);
        if (!ok) return 1;
    }
    return 0;
}
