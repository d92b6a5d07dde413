// Compares two generated schema scripts with every object kind in realistic
// numbers: per table a primary key, a foreign key to the previous table, an
// index, a check, a trigger, a view, a procedure calling the previous one,
// and grants; plus domains, generators and exceptions. The newer script
// changes a fixed share of each kind. Both scripts are read first (not timed);
// then the comparison of all kinds is timed, for N tables and for N/10, and
// the ratio of the two times is printed: a linear comparer stays near 10.
// Both the wall time and the thread's CPU time are shown; on a busy machine
// the CPU time is the steadier figure.
//
//   bench_compare_schema [tables [rounds]] [--dump FILE]
//
// --dump writes the statements generated for N tables (each statement's
// type, kind, action, group, names and text) to FILE, for comparing the
// output of two builds byte for byte.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compare/dbcDBComparer.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/script/dbcIBScriptExtract.h"

using namespace dbc;
using Clock = std::chrono::steady_clock;

namespace {

std::string N(const char* prefix, int i) { return prefix + std::to_string(i); }

// One schema. In the newer one, for table index i: i%20==1 a changed view,
// i%20==2 a changed procedure body, i%20==3 a procedure with one more input,
// i%20==4 an inactive trigger, i%20==5 a changed trigger body, i%20==6 a
// changed check, i%20==7 a descending index, i%20==8 a revoked grant, i%20==9
// a new grant, i%20==10 a foreign key with ON DELETE CASCADE, i%20==11 a wider
// column that a view reads; 1 in 100 tables (with their objects) only in the
// older script, 1 in 100 only in the newer one.
std::string Script(int tables, bool newer) {
    std::string s = "SET SQL DIALECT 3;\n";
    for (int d = 0; d < 20; ++d)
        s += "CREATE DOMAIN " + N("DM_", d) + " AS VARCHAR(" + std::to_string(newer && d % 5 == 1 ? 60 : 40) + ");\n";
    for (int g = 0; g < tables / 10; ++g) s += "CREATE GENERATOR " + N("GEN_", g) + ";\n";
    for (int e = 0; e < tables / 10; ++e)
        s += "CREATE EXCEPTION " + N("EX_", e) + " 'erro " + std::to_string(e) + "';\n";
    auto present = [&](int i) { return !(i % 100 == 98 && newer) && !(i % 100 == 99 && !newer); };
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        const std::string T = N("TB_", i);
        s += "CREATE TABLE " + T + " (ID INTEGER NOT NULL, REF_ID INTEGER, NOME " + N("DM_", i % 20) +
             ", VALOR NUMERIC(15,2), OBS VARCHAR(" + std::to_string(newer && k == 11 ? 80 : 60) + "));\n";
    }
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        const std::string T = N("TB_", i);
        s += "ALTER TABLE " + T + " ADD CONSTRAINT " + N("PK_", i) + " PRIMARY KEY (ID);\n";
        s += "ALTER TABLE " + T + " ADD CONSTRAINT " + N("CK_", i) +
             " CHECK (VALOR >= " + (newer && k == 6 ? "-1" : "0") + ");\n";
        s += std::string("CREATE ") + (newer && k == 7 ? "DESCENDING " : "") + "INDEX " + N("IX_", i) + " ON " + T +
             " (NOME);\n";
    }
    for (int i = 1; i < tables; ++i) {
        if (!present(i) || !present(i - 1)) continue;
        s += "ALTER TABLE " + N("TB_", i) + " ADD CONSTRAINT " + N("FK_", i) + " FOREIGN KEY (REF_ID) REFERENCES " +
             N("TB_", i - 1) + " (ID)" + (newer && i % 20 == 10 ? " ON DELETE CASCADE" : "") + ";\n";
    }
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        s += "CREATE VIEW " + N("VW_", i) + " (ID, NOME, OBS) AS SELECT ID, NOME, OBS FROM " + N("TB_", i) +
             (newer && k == 1 ? " WHERE VALOR > 0" : "") + ";\n";
    }
    s += "SET TERM ^ ;\n";
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        const std::string P = N("PR_", i);
        s += "CREATE PROCEDURE " + P + " (A INTEGER" + (newer && k == 3 ? ", B INTEGER" : "") +
             ")\nRETURNS (TOTAL NUMERIC(15,2))\nAS\nDECLARE VARIABLE X NUMERIC(15,2);\nBEGIN\n"
             "  SELECT SUM(VALOR) FROM " +
             N("TB_", i) + " WHERE ID > :A INTO :TOTAL;\n";
        if (i > 0 && present(i - 1)) {
            const bool calleeGrew = newer && (i - 1) % 20 == 3;
            s += "  SELECT TOTAL FROM " + N("PR_", i - 1) + "(:A" + (calleeGrew ? ", 0" : "") + ") INTO :X;\n";
            s += "  TOTAL = COALESCE(TOTAL, 0) + COALESCE(X, 0);\n";
        }
        if (newer && k == 2) s += "  TOTAL = TOTAL * 2;\n";
        s += "  SUSPEND;\nEND^\n";
    }
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        s += "CREATE TRIGGER " + N("TG_", i) + " FOR " + N("TB_", i) + "\n" +
             (newer && k == 4 ? "INACTIVE" : "ACTIVE") +
             " BEFORE INSERT POSITION 0\nAS\nBEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(" +
             N("GEN_", i % (tables / 10 > 0 ? tables / 10 : 1)) + ", " + (newer && k == 5 ? "2" : "1") +
             ");\n  IF (NEW.VALOR < 0) THEN EXCEPTION " + N("EX_", i % (tables / 10 > 0 ? tables / 10 : 1)) +
             ";\nEND^\n";
    }
    s += "SET TERM ; ^\n";
    for (int i = 0; i < tables; ++i) {
        if (!present(i)) continue;
        const int k = i % 20;
        if (!(newer && k == 8)) s += "GRANT SELECT ON " + N("TB_", i) + " TO USUARIO;\n";
        if (newer && k == 9) s += "GRANT UPDATE ON " + N("TB_", i) + " TO USUARIO;\n";
        s += "GRANT SELECT ON " + N("VW_", i) + " TO PUBLIC;\n";
        s += "GRANT EXECUTE ON PROCEDURE " + N("PR_", i) + " TO USUARIO;\n";
    }
    return s;
}

struct TRead {
    TDBStructure Structure;
    TIBScriptExtract Extract;
    bool Ok = false;
    explicit TRead(const std::string& text) {
        Extract.SetDBStructure(&Structure);
        Extract.SetOnErrorMessage(
            [](TObject*, const std::string& t) { std::fprintf(stderr, "read: %s\n", t.c_str()); });
        Extract.OnLoadScript = [text](TObject*, const std::string&, TStringList& lines, bool& loaded) {
            lines = SplitLines(text);
            loaded = true;
        };
        Extract.FileNames = {"schema.sql"};
        Structure.Objs->IBServerOptions.SQLServerVersion = st_FireBird_3x;
        Ok = Extract.ExtractDatabase();
    }
};

long Objects(TObjs& o) {
    long n = 0;
    for (TTblData* t : o.Tables) n += 1 + t->Fields.Count();
    n += o.Views.Count() + o.Procedures.Count() + o.Triggers.Count() + o.Constraints.Count() + o.Indices.Count() +
         o.Grants.Count() + o.Domains.Count() + o.Generators.Count() + o.Exceptions.Count();
    return n;
}

// Every statement with the fields that decide what is run and in what order.
void Dump(const TCustomSQLExec& exec, const std::string& fileName) {
    std::ofstream out(fileName, std::ios::binary);
    for (int i = 0; i < exec.Count(); ++i) {
        const TStatement* st = exec.Statements(i);
        out << "-- #" << i << " type " << static_cast<int>(st->StatementType) << " kind "
            << static_cast<int>(st->ObjectKind) << " action " << static_cast<int>(st->Action) << " group " << st->Group
            << (st->Undo ? " undo" : "") << " name [" << st->ObjectName << "] parent [" << st->ParentName << "] term ["
            << st->Terminator << "]\r\n"
            << st->Text() << "\r\n";
    }
    if (!out) {
        std::fprintf(stderr, "compare_schema: could not write %s\n", fileName.c_str());
        std::exit(1);
    }
}

// CPU time of the calling thread, in seconds.
double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct TTimes {
    double Wall = 0, Cpu = 0;  // milliseconds
};

// One comparison of the pair generated for that many tables.
TTimes Run(int tables, const std::string& dumpFile) {
    const std::string older = Script(tables, false), newer = Script(tables, true);
    TRead m(newer), t(older);
    if (!m.Ok || !t.Ok) {
        std::fprintf(stderr, "compare_schema: a generated script did not read\n");
        std::exit(1);
    }
    const long objects = Objects(*m.Structure.Objs) + Objects(*t.Structure.Objs);
    TDBComparer c;
    c.DatabaseType = dbInterBase;
    c.IBServerOptions().SQLServerVersion = st_FireBird_3x;
    c.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    c.SetDBStructureMaster(&m.Structure);
    c.SetDBStructureTarget(&t.Structure);
    const auto a = Clock::now();
    const double cpu0 = ThreadCpu();
    c.Compare();
    const double wall = std::chrono::duration<double>(Clock::now() - a).count();
    const double cpu = ThreadCpu() - cpu0;
    std::printf(
        "%6d tables %8ld objects (views %d, procedures %d, triggers %d, constraints %d, indices %d, grants %d) "
        "%7d statements  %8.1f ms (CPU %8.1f ms)  %10.0f objects/s\n",
        tables, objects, m.Structure.Objs->Views.Count(), m.Structure.Objs->Procedures.Count(),
        m.Structure.Objs->Triggers.Count(), m.Structure.Objs->Constraints.Count(), m.Structure.Objs->Indices.Count(),
        m.Structure.Objs->Grants.Count(), c.SQLExec()->Count(), wall * 1000.0, cpu * 1000.0,
        wall > 0 ? objects / wall : 0.0);
    if (!dumpFile.empty()) Dump(*c.SQLExec(), dumpFile);
    return {wall * 1000.0, cpu * 1000.0};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string dumpFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dumpFile = argv[++i];
        else
            args.push_back(argv[i]);
    }
    const int tables = args.size() > 0 ? std::atoi(args[0].c_str()) : 3000;
    const int rounds = args.size() > 1 ? std::atoi(args[1].c_str()) : 2;
    if (tables < 10 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_compare_schema [tables (>= 10) [rounds]] [--dump FILE]\n");
        return 2;
    }
    std::printf("compare_schema: comparison of all kinds only (both scripts read first, not timed)\n");
    TTimes large, small;
    for (int r = 0; r < rounds; ++r) {
        const TTimes l = Run(tables, r == 0 ? dumpFile : std::string());
        const TTimes s = Run(tables / 10, std::string());
        if (r == 0 || l.Wall < large.Wall) large.Wall = l.Wall;
        if (r == 0 || l.Cpu < large.Cpu) large.Cpu = l.Cpu;
        if (r == 0 || s.Wall < small.Wall) small.Wall = s.Wall;
        if (r == 0 || s.Cpu < small.Cpu) small.Cpu = s.Cpu;
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf(
        "best of %d: %d tables %.1f ms (CPU %.1f ms), %d tables %.1f ms (CPU %.1f ms); "
        "ratio for 10 times the tables %.2f (CPU %.2f), linear: about 10\n",
        rounds, tables, large.Wall, large.Cpu, tables / 10, small.Wall, small.Cpu, ratio(large.Wall, small.Wall),
        ratio(large.Cpu, small.Cpu));
    return 0;
}
