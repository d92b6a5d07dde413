// Compares two generated structures of 10,000 tables and about 100,000
// columns with a realistic share of changes (new, dropped and changed tables
// and columns, type changes, defaults, nullability, order), then a ten times
// smaller pair, printing objects compared per second. Reading is not timed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "engine/model/dbcCompObj.h"
#include "engine/compare/dbcDBComparer.h"
#include "engine/model/dbcDBStructure.h"

using namespace dbc;
using Clock = std::chrono::steady_clock;

namespace {

struct Stamp {
    Clock::time_point wall;
    double cpu;
    static Stamp Now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return {Clock::now(), ts.tv_sec + ts.tv_nsec / 1e9};
    }
};

TFldData* Column(TTblData* t, const std::string& name, uint8_t type, int len = 0) {
    auto f = std::make_unique<TFldData>(t->Objs);
    f->Name = name;
    f->TypeCode = type;
    f->CharLength = len;
    f->Length = len;
    f->SeqNo = t->Fields.Count();
    return t->Fields.Add(std::move(f));
}

// One side. The target differs from the master in a fixed share of tables:
// 1 in 100 only in the master, 1 in 100 only in the target, and per table
// index i: i%50==1 a new column, i%50==2 a dropped column, i%50==3 a wider
// VARCHAR, i%50==4 INTEGER to BIGINT, i%50==5 a narrower VARCHAR (a copy),
// i%50==6 a new default, i%50==7 NOT NULL, i%50==8 two columns swapped.
void Build(TObjs& o, int tables, int columns, bool master) {
    o.SetDatabaseType(dbInterBase);
    o.IBServerOptions.SQLServerVersion = st_FireBird_3x;
    for (int i = 0; i < tables; ++i) {
        if (i % 100 == 98 && !master) continue;
        if (i % 100 == 99 && master) continue;
        auto t = std::make_unique<TTblData>(&o);
        t->Name = "TB_" + std::to_string(i);
        TTblData* T = static_cast<TTblData*>(o.AddObject(std::unique_ptr<TDbObj>(t.release())));
        const int k = i % 50;
        for (int c = 0; c < columns; ++c) {
            std::string name = "COL_" + std::to_string(c);
            if (k == 8 && c < 2 && !master) name = "COL_" + std::to_string(1 - c);
            TFldData* f = nullptr;
            if (c % 3 == 0) {
                f = Column(T, name, k == 4 && c == 3 && master ? dtBigInt : dtInteger);
            } else {
                int len = 40;
                if (k == 3 && c == 1) len = master ? 60 : 40;
                if (k == 5 && c == 1) len = master ? 20 : 40;
                f = Column(T, name, dtVarChar, len);
            }
            if (k == 6 && c == 2 && master) f->Default = "'x'";
            if (k == 7 && c == 4 && master) f->Nullable = false;
        }
        if (k == 1 && master) Column(T, "COL_NEW", dtInteger);
        if (k == 2 && !master) Column(T, "COL_OLD", dtInteger);
    }
}

void Run(int tables, int columns) {
    TDBStructure m, t;
    Build(*m.Objs, tables, columns, true);
    Build(*t.Objs, tables, columns, false);
    long objects = 0;
    for (TObjs* o : {m.Objs, t.Objs})
        for (TTblData* tb : o->Tables) objects += 1 + tb->Fields.Count();

    TDBComparer c;
    c.DatabaseType = dbInterBase;
    c.IBServerOptions().SQLServerVersion = st_FireBird_3x;
    c.IBServerOptions().IBCompareOptions.AllowDataTypeConversion = true;
    c.CompareObjects = TCmpObjSetType{coTable, coDescription};
    c.SetDBStructureMaster(&m);
    c.SetDBStructureTarget(&t);
    const Stamp a = Stamp::Now();
    c.Compare();
    const Stamp b = Stamp::Now();
    const double wall = std::chrono::duration<double>(b.wall - a.wall).count();
    const double cpu = b.cpu - a.cpu;
    std::printf(
        "%6d tables %7ld objects %7d statements  wall %8.2f ms %11.0f objects/s  cpu %8.2f ms %11.0f "
        "objects/s\n",
        tables, objects, c.SQLExec()->Count(), wall * 1000.0, wall > 0 ? objects / wall : 0.0, cpu * 1000.0,
        cpu > 0 ? objects / cpu : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int tables = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 10;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    std::printf("compare_tables: comparison only (structures built, not read)\n");
    for (int r = 0; r < rounds; ++r) {
        Run(tables, columns);
        Run(tables / 10, columns);
    }
    return 0;
}
