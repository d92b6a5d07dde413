// Compares two generated schema scripts with every object kind in realistic
// numbers: per table a primary key, a foreign key to the previous table, an
// index, a check, a trigger, a view, a procedure calling the previous one,
// and grants; plus domains, generators and exceptions. The newer script
// changes a fixed share of each kind. Both scripts are read first (not timed);
// then the comparison of all kinds is timed, for N tables and for N/10, so
// that the figures show whether it stays linear.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBScriptExtract.h"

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
    for (int e = 0; e < tables / 10; ++e) s += "CREATE EXCEPTION " + N("EX_", e) + " 'erro " + std::to_string(e) + "';\n";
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
        s += "ALTER TABLE " + T + " ADD CONSTRAINT " + N("CK_", i) + " CHECK (VALOR >= " +
             (newer && k == 6 ? "-1" : "0") + ");\n";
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
        s += "CREATE TRIGGER " + N("TG_", i) + " FOR " + N("TB_", i) + "\n" + (newer && k == 4 ? "INACTIVE" : "ACTIVE") +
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
        Extract.SetOnErrorMessage([](TObject*, const std::string& t) { std::fprintf(stderr, "read: %s\n", t.c_str()); });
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

void Run(int tables) {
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
    c.Compare();
    const double wall = std::chrono::duration<double>(Clock::now() - a).count();
    std::printf("%6d tables %8ld objects (views %d, procedures %d, triggers %d, constraints %d, indices %d, grants %d) "
                "%7d statements  %8.1f ms  %10.0f objects/s\n",
                tables, objects, m.Structure.Objs->Views.Count(), m.Structure.Objs->Procedures.Count(),
                m.Structure.Objs->Triggers.Count(), m.Structure.Objs->Constraints.Count(),
                m.Structure.Objs->Indices.Count(), m.Structure.Objs->Grants.Count(), c.SQLExec()->Count(),
                wall * 1000.0, wall > 0 ? objects / wall : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int tables = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    std::printf("compare_schema: comparison of all kinds only (both scripts read first, not timed)\n");
    for (int r = 0; r < rounds; ++r) {
        Run(tables);
        Run(tables / 10);
    }
    return 0;
}
