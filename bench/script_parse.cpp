// Generates a large schema script (thousands of tables, tens of thousands of
// columns, procedures and triggers with realistic bodies, views over several
// tables), reads it with the script extractor from a file (as the program
// does; the generated text is freed first), and prints MB/s, lines/s and
// statements/s; then the same for a script ten times larger. Reading is
// linear when the second time is about ten times the first.
//   bench_script_parse [TABLES] [--only 1|10] [--runs N] [--write FILE]
// --only reads one of the two sizes (for a peak-memory figure); --runs reads
// each N times and reports the least cpu time; --write saves
// the script of TABLES tables and reads nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include "engine/model/dbcDBStructure.h"
#include "engine/script/dbcIBScriptExtract.h"

using namespace dbc;
using Clock = std::chrono::steady_clock;

namespace {

// Sums the CPU time of all threads of the process, in seconds. Only the difference between two
// calls is useful: 2 s and 500000000 ns read as 2.5.
double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The text is emptied by Read once it is on disk, so Read first saves its size in bytes; until
// then bytes is 0. The statement count comes from Generate and outlives the text.
struct Script {
    std::string text;
    long statements = 0;
    size_t bytes = 0;
};

// Builds the same script for the same table count, with objects placed after those they refer to.
// For 3000 tables it makes 5 opening statements, 9000 for generators, tables and indices, 2999
// foreign keys, 2 terminator changes, 1000 procedures, 1000 triggers, 300 views and 1000 grants:
// 15306 in all.
Script Generate(int tables) {
    Script s;
    std::string& o = s.text;
    // Each call must pass exactly one whole statement, as it adds one to the count. Statements
    // appended to the text piece by piece raise the count themselves when finished.
    auto add = [&](const std::string& stmt) {
        o += stmt;
        ++s.statements;
    };
    add("SET SQL DIALECT 3;\r\n");
    add("SET NAMES WIN1252;\r\n");
    add("CREATE DOMAIN D_ID AS INTEGER NOT NULL;\r\n");
    add("CREATE DOMAIN D_MONEY AS NUMERIC(15,2) DEFAULT 0 CHECK (VALUE >= 0);\r\n");
    add("CREATE DOMAIN D_NAME AS VARCHAR(60) CHARACTER SET WIN1252;\r\n");
    for (int t = 0; t < tables; ++t) {
        std::string n = "TB_" + std::to_string(t);
        add("CREATE GENERATOR G_" + n + ";\r\n");
        o += "CREATE TABLE " + n + " (\r\n  ID D_ID,\r\n  NAME D_NAME,\r\n  PRICE D_MONEY,\r\n";
        o += "  QTY INTEGER DEFAULT 0 NOT NULL,\r\n  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\r\n";
        o += "  NOTE BLOB SUB_TYPE TEXT SEGMENT SIZE 80,\r\n  CODE CHAR(10),\r\n  FLAG SMALLINT,\r\n";
        o += "  TOTAL COMPUTED BY (PRICE * QTY),\r\n  PARENT_ID INTEGER,\r\n";
        o += "  CONSTRAINT PK_" + n + " PRIMARY KEY (ID));\r\n";
        ++s.statements;
        // The first table has no predecessor to refer to. Every later one points at the table just
        // before it, TB_5 at TB_4, so the references form one long chain.
        if (t > 0) {
            add("ALTER TABLE " + n + " ADD CONSTRAINT FK_" + n + " FOREIGN KEY (PARENT_ID) REFERENCES TB_" +
                std::to_string(t - 1) + " (ID) ON DELETE CASCADE;\r\n");
        }
        add("CREATE INDEX IX_" + n + "_CODE ON " + n + " (CODE, FLAG);\r\n");
    }
    // The bodies below contain semicolons, so the terminator must change first, or a procedure
    // would end at its first inner semicolon.
    add("SET TERM ^ ;\r\n");
    // Body i uses tables 3i and 3i+1, so a third of the table count keeps every name in range:
    // with 3000 tables the last body, 999, uses TB_2997 and TB_2998.
    int bodies = tables / 3;
    for (int i = 0; i < bodies; ++i) {
        std::string t = "TB_" + std::to_string(i * 3);
        std::string u = "TB_" + std::to_string(i * 3 + 1);
        o += "CREATE PROCEDURE PR_" + std::to_string(i) +
             " (P_ID INTEGER, P_QTY INTEGER)\r\nRETURNS (R_NAME VARCHAR(60), R_TOTAL NUMERIC(15,2))\r\nAS\r\n"
             "DECLARE VARIABLE V_COUNT INTEGER;\r\nDECLARE VARIABLE V_PRICE NUMERIC(15,2);\r\nBEGIN\r\n"
             "  SELECT COUNT(*) FROM " +
             t +
             " WHERE PARENT_ID = :P_ID INTO :V_COUNT;\r\n"
             "  IF (V_COUNT = 0) THEN EXIT;\r\n"
             "  FOR SELECT A.NAME, A.PRICE * B.QTY FROM " +
             t + " A JOIN " + u +
             " B ON B.PARENT_ID = A.ID\r\n"
             "      WHERE A.ID > :P_ID AND B.CODE STARTING WITH 'X' ORDER BY A.NAME\r\n"
             "      INTO :R_NAME, :R_TOTAL DO\r\n  BEGIN\r\n"
             "    UPDATE " +
             u +
             " SET QTY = QTY + :P_QTY, FLAG = 1 WHERE ID = :P_ID;\r\n"
             "    SUSPEND;\r\n  END\r\n"
             "  INSERT INTO " +
             t + " (ID, NAME, QTY) VALUES (GEN_ID(G_" + t +
             ", 1), 'new', :P_QTY);\r\n"
             "END^\r\n";
        ++s.statements;
        o += "CREATE TRIGGER TR_" + std::to_string(i) + " FOR " + t +
             " ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS\r\n"
             "BEGIN\r\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_" +
             t +
             ", 1);\r\n"
             "  IF (NEW.QTY < 0) THEN NEW.QTY = 0;\r\n"
             "  NEW.NAME = UPPER(NEW.NAME);\r\n"
             "  IF (UPDATING AND NEW.PRICE <> OLD.PRICE) THEN\r\n"
             "    UPDATE " +
             u + " SET FLAG = 2 WHERE PARENT_ID = NEW.ID;\r\nEND^\r\n";
        ++s.statements;
    }
    // This statement itself still ends with ^, the terminator in force until it has been read.
    add("SET TERM ; ^\r\n");
    // View i joins tables 3i to 3i+2. With 3000 tables there are 300 views and the last one ends
    // at TB_899.
    int views = tables / 10;
    for (int i = 0; i < views; ++i) {
        std::string a = "TB_" + std::to_string(i * 3), b = "TB_" + std::to_string(i * 3 + 1),
                    c = "TB_" + std::to_string(i * 3 + 2);
        add("CREATE VIEW VW_" + std::to_string(i) +
            " (ID, NAME, TOTAL, CODE) AS\r\nSELECT A.ID, A.NAME, B.PRICE * C.QTY, C.CODE\r\nFROM " + a + " A\r\nJOIN " +
            b + " B ON B.PARENT_ID = A.ID\r\nLEFT JOIN " + c +
            " C ON C.PARENT_ID = B.ID\r\nWHERE A.FLAG = 1 AND EXISTS (SELECT 1 FROM " + c +
            " X WHERE X.ID = A.ID);\r\n");
    }
    for (int i = 0; i < bodies; ++i) add("GRANT EXECUTE ON PROCEDURE PR_" + std::to_string(i) + " TO PUBLIC;\r\n");
    return s;
}

// The wall and cpu figures belong to the same run, the one with the least cpu time. The default ok
// of false is what Read returns when the temporary file cannot be written.
struct Run {
    double wall = 0, cpu = 0;
    bool ok = false;
    long lines = 0;
};

// Binary mode keeps the CR LF pairs as generated. The result of fclose counts too, since buffered
// bytes may reach the disk only then and a full disk would show up there.
bool WriteFile(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    return ok;
}

// Moves the text to a temporary file, then times the extractor on it. Afterwards s.text is empty
// and only s.bytes tells the size. The caller passes at least 1 for runs; with 0 nothing would be
// read, yet ok would be true.
Run Read(Script& s, int runs) {
    Run r;
    char name[] = "/tmp/bench_script_parse.XXXXXX";
    // mkstemp creates the file and writes the unique name over the XXXXXX in place, which is why
    // name is a writable array and not a pointer to a literal.
    const int fd = mkstemp(name);
    if (fd < 0 || !WriteFile(name, s.text)) {
        std::fprintf(stderr, "cannot write a temporary script\n");
        return r;
    }
    // WriteFile has written through a stream of its own, so this descriptor is no longer needed;
    // the file stays until the remove at the end.
    close(fd);
    s.bytes = s.text.size();
    // lines as the reader counts them: breaks, and a last line without one
    for (size_t i = 0; i < s.text.size(); ++i) {
        const char c = s.text[i];
        if (c != '\r' && c != '\n') continue;
        // CR LF is one break, so its LF is skipped here: "a\r\nb" gives one break, plus one for
        // the unended last line, 2 lines in all.
        if (c == '\r' && i + 1 < s.text.size() && s.text[i + 1] == '\n') ++i;
        ++r.lines;
    }
    if (!s.text.empty() && s.text.back() != '\n' && s.text.back() != '\r') ++r.lines;
    // Swapping with an empty string releases the buffer, whereas clear() may keep the capacity and
    // so raise the peak memory of the timed reading.
    std::string().swap(s.text);
    // The best (least cpu) of the runs, each into a structure of its own.
    r.ok = true;
    for (int run = 0; run < runs && r.ok; ++run) {
        // Declared before the extractor, which is given a pointer to it, so that the extractor is
        // destroyed first.
        TDBStructure structure;
        TIBScriptExtract extract;
        extract.SetDBStructure(&structure);
        std::string first;
        // Later messages are dropped, as the first one is the one printed when the read fails.
        extract.SetOnErrorMessage([&](TObject*, const std::string& e) {
            if (first.empty()) first = e;
        });
        extract.SetScriptFileName(name);
        // Only ExtractDatabase lies between the clock readings; setting up and destroying the two
        // objects is not timed.
        auto w0 = Clock::now();
        double c0 = CpuNow();
        r.ok = extract.ExtractDatabase();
        const double cpu = CpuNow() - c0;
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        // The first run is always taken, because r.cpu starts at 0 and no later time could be
        // below that.
        if (run == 0 || cpu < r.cpu) {
            r.cpu = cpu;
            r.wall = wall;
        }
        if (!r.ok) std::fprintf(stderr, "read failed: %s\n", first.c_str());
        // The object counts are printed once, after the last run, while its structure still
        // exists. A failure in an earlier run ends the loop before they are reached.
        if (run + 1 < runs) continue;
        auto& o = *structure.Objs;
        std::printf("  objects: %d tables, %d views, %d procedures, %d triggers, %d indices, %d constraints\n",
                    o.Tables.Count(), o.Views.Count(), o.Procedures.Count(), o.Triggers.Count(), o.Indices.Count(),
                    o.Constraints.Count());
    }
    std::remove(name);
    return r;
}

// Rates are divided by cpu time, not wall time, so that waiting for the disk does not lower them.
// A megabyte is 1000000 bytes here.
void Report(const char* label, const Script& s, const Run& r) {
    double mb = s.bytes / 1e6;
    std::printf("%s: %.1f MB, %ld lines, %ld statements\n", label, mb, r.lines, s.statements);
    std::printf("  wall %.4f s, cpu %.4f s: %.1f MB/s, %.0f lines/s, %.0f statements/s (cpu)\n", r.wall, r.cpu,
                mb / r.cpu, r.lines / r.cpu, s.statements / r.cpu);
}

}  // namespace

// Runs in one of three ways: --write saves a script and stops, --only reads a single size, and
// otherwise both sizes are read and compared. The exit code is 0 only when everything asked for
// succeeded.
int main(int argc, char** argv) {
    int tables = 3000;
    int only = 0;  // 1 or 10: read only that size
    const char* write = nullptr;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--only" && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--write" && i + 1 < argc)
            write = argv[++i];
        else
            tables = std::atoi(a.c_str());
    }
    if (write) {
        // The script of that many tables, for timing the command line on it.
        Script s = Generate(tables);
        std::FILE* f = std::fopen(write, "wb");
        if (!f || std::fwrite(s.text.data(), 1, s.text.size(), f) != s.text.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", write);
            return 1;
        }
        std::printf("wrote %s: %.1f MB, %ld statements\n", write, s.text.size() / 1e6, s.statements);
        return 0;
    }
    // Any other value of --only is ignored and both sizes are read.
    if (only == 1 || only == 10) {
        Script s = Generate(tables * only);
        Run r = Read(s, runs);
        Report(only == 1 ? "script" : "script x10", s, r);
        return r.ok ? 0 : 1;
    }
    Script small = Generate(tables);
    Run a = Read(small, runs);
    Report("script", small, a);
    // Made only now, when the text of the small script has already been freed by Read, so the two
    // texts are never held together.
    Script large = Generate(tables * 10);
    Run b = Read(large, runs);
    Report("script x10", large, b);
    // A cpu time of 0.05 s for the small script and 0.5 s for the large one prints 10.00; a figure
    // well above that means the time grows faster than the script.
    std::printf("time ratio x10/x1: wall %.2f, cpu %.2f (linear: about 10)\n", b.wall / a.wall, b.cpu / a.cpu);
    return a.ok && b.ok ? 0 : 1;
}
