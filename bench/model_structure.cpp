// Builds a large schema in memory (5,000 tables with 100,000 columns, views,
// procedures, triggers, constraints), links its dependencies and clears it,
// printing objects per second for each step.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"

using namespace dbc;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time and the process's CPU time, so that figures taken on a busy
// machine can still be compared.
struct Stamp {
    Clock::time_point wall;
    double cpu;
    static Stamp Now() {
        timespec ts{};
        // The process clock adds up the CPU time of all threads, so work handed to another thread
        // would still be counted.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return {Clock::now(), ts.tv_sec + ts.tv_nsec / 1e9};
    }
};

void Report(const char* step, long objects, const Stamp& a, const Stamp& b) {
    const double wall = std::chrono::duration<double>(b.wall - a.wall).count();
    const double cpu = b.cpu - a.cpu;
    std::printf("%-6s %9ld objects  wall %8.2f ms %11.0f objects/s  cpu %8.2f ms %11.0f objects/s\n", step, objects,
                wall * 1000.0, wall > 0 ? objects / wall : 0.0, cpu * 1000.0, cpu > 0 ? objects / cpu : 0.0);
}

// Ownership passes to the model through the base class pointer, leaving p empty. The cast back to
// T relies on AddObject returning the object it was given; callers keep that pointer without
// owning it.
template <class T>
T* File(TObjs& o, std::unique_ptr<T> p) {
    return static_cast<T*>(o.AddObject(std::unique_ptr<TDbObj>(p.release())));
}

}  // namespace

int main(int argc, char** argv) {
    const int tables = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const int views = tables / 5, procedures = tables / 2;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

    std::printf("model_structure: %d tables x %d columns, %d views, %d procedures, %d triggers, %d constraints\n",
                tables, columns, views, procedures, tables, tables * 2);
    for (int round = 1; round <= rounds; ++round) {
        TDBStructure s;
        TObjs& o = *s.Objs;
        o.SetDatabaseType(dbInterBase);
        // These vectors hold plain pointers into the model for the link step. They own nothing and
        // must not be followed after s.Clear().
        std::vector<TTblData*> tbl;
        std::vector<TViwData*> viw;
        std::vector<TPrcData*> prc;
        std::vector<TTrgData*> trg;
        std::vector<TCtrData*> pks, fks;
        tbl.reserve(tables);

        // build
        auto t0 = Stamp::Now();
        // Counted by hand while building, then compared with the model's own counts, so an object
        // lost on the way is noticed. The generator is left out here and added as the + 1 in that
        // check.
        long built = 0;
        auto gen = std::make_unique<TGnrData>(&o);
        gen->Name = "GEN_ID";
        TGnrData* g = File(o, std::move(gen));
        for (int t = 0; t < tables; ++t) {
            auto table = std::make_unique<TTblData>(&o);
            table->Name = "TABLE_" + std::to_string(t);
            for (int c = 0; c < columns; ++c) {
                auto f = std::make_unique<TFldData>(&o);
                f->Name = "COLUMN_" + std::to_string(c);
                f->TypeCode = c % 2 ? dtVarChar : dtInteger;
                f->CharLength = 40;
                f->SeqNo = c;
                table->Fields.Add(std::move(f));
            }
            tbl.push_back(File(o, std::move(table)));
            auto pk = std::make_unique<TCtrData>(&o);
            pk->Name = "PK_" + std::to_string(t);
            pk->SetConstraintType(ctPrimaryKey);
            pk->TableName = tbl.back()->Name;
            pk->Columns = {"COLUMN_0"};
            pks.push_back(File(o, std::move(pk)));
            auto fk = std::make_unique<TCtrData>(&o);
            fk->Name = "FK_" + std::to_string(t);
            fk->SetConstraintType(ctForeignKey);
            fk->TableName = tbl.back()->Name;
            fk->Columns = {"COLUMN_1"};
            // Every foreign key names the same table, which matches the links to pks[0] made below
            // and gives that one key a very long list of dependents.
            fk->RefTable = "TABLE_0";
            fks.push_back(File(o, std::move(fk)));
            auto tr = std::make_unique<TTrgData>(&o);
            tr->Name = "TRG_" + std::to_string(t);
            tr->TriggerType = 1;
            tr->Source = "AS BEGIN NEW.COLUMN_0 = GEN_ID(GEN_ID, 1); END";
            TTrgData* trp = File(o, std::move(tr));
            trp->SetRelationName(tbl.back()->Name);
            trg.push_back(trp);
            // The 4 are the table, its primary key, its foreign key and its trigger. With 20
            // columns each table adds 24.
            built += 4 + columns;
        }
        for (int v = 0; v < views; ++v) {
            auto view = std::make_unique<TViwData>(&o);
            view->Name = "VIEW_" + std::to_string(v);
            // There is one view for every five tables, so the index v always names a table that
            // was built.
            view->Source = "SELECT COLUMN_0, COLUMN_3 FROM TABLE_" + std::to_string(v);
            viw.push_back(File(o, std::move(view)));
            ++built;
        }
        for (int p = 0; p < procedures; ++p) {
            auto proc = std::make_unique<TPrcData>(&o);
            proc->Name = "PROC_" + std::to_string(p);
            proc->Source = "BEGIN SUSPEND; END";
            auto in = std::make_unique<TFldData>(&o);
            in->Name = "ID";
            in->TypeCode = dtInteger;
            proc->InputParams.Add(std::move(in));
            prc.push_back(File(o, std::move(proc)));
            // One for the procedure and one for its input parameter, matching Procedures.Count() *
            // 2 in the check.
            built += 2;
        }
        auto t1 = Stamp::Now();

        // link
        long links = 0;
        // The references are passed in directly rather than worked out from the Source texts, so
        // this step times registration alone. The counter goes up on every call, including the
        // repeated ones: 5000 tables make 52498 links.
        auto dep = [&](TDbObj* a, TDbObj* b, const std::string& field = "") {
            TDbObj::AddDependency(&o, a, b, -1, -1, field);
            ++links;
        };
        for (int t = 0; t < tables; ++t) {
            dep(tbl[t], pks[t], "COLUMN_0");
            dep(fks[t], pks[0]);  // thousands of dependents on one key
            dep(fks[t], tbl[t], "COLUMN_1");
            dep(trg[t], g);  // thousands of dependents on one generator
            dep(trg[t], tbl[t], "COLUMN_0");
        }
        for (int v = 0; v < views; ++v) {
            dep(viw[v], tbl[v]);
            dep(viw[v], tbl[v], "COLUMN_0");
            dep(viw[v], tbl[v], "COLUMN_3");
            dep(viw[v], tbl[0], "COLUMN_2");  // a hub table column read by every view
            // Each view also depends on the one before it, forming a single chain through all
            // views; the first has no predecessor.
            if (v) dep(viw[v], viw[v - 1]);
        }
        for (int p = 0; p < procedures; ++p) {
            dep(prc[p], tbl[p % tables], "COLUMN_5");
            dep(prc[p], tbl[0]);  // a hub table used by every procedure
            // There are more procedures than views, so the index wraps: with 1000 views, procedure
            // 1000 uses view 0 again.
            dep(prc[p], viw[p % views]);
            if (p) dep(prc[p], prc[p - 1]);
        }
        // the same references again: each is found and not registered twice
        for (int t = 0; t < tables; ++t) {
            // Registering these twice would show in the check below: with 5000 tables, key 0 would
            // have 5000 dependents too many.
            dep(fks[t], pks[0]);
            dep(trg[t], g);
        }
        for (int p = 0; p < procedures; ++p) dep(prc[p], tbl[0]);
        // Taken before the check, so the clear time also includes reading these few counts.
        auto t2 = Stamp::Now();

        // With the default sizes this gives 105000 tables and columns, 1000 views, 5000 procedures
        // and parameters, 5000 triggers, 10000 constraints and 1 generator, 126001 in all, against
        // 126000 in built.
        const long objects = static_cast<long>(o.Tables.Count()) * (1 + columns) + o.Views.Count() +
                             o.Procedures.Count() * 2 + o.Triggers.Count() + o.Constraints.Count() +
                             o.Generators.Count();
        // pk 0: every foreign key, table 0 and its key column; table 0: every procedure and view 0
        if (objects != built + 1 || pks[0]->Dependents.Count() != tables + 2 ||
            tbl[0]->Dependents.Count() != procedures + 1) {
            // The second dependents count expects references that name a column to stay out of the
            // table's own list. Otherwise the COLUMN_2 link of every view would raise it above the
            // expected 2501.
            std::printf("unexpected counts: objects %ld built %ld pk0 %d tbl0 %d\n", objects, built,
                        pks[0]->Dependents.Count(), tbl[0]->Dependents.Count());
            return 1;
        }

        // clear
        s.Clear();
        auto t3 = Stamp::Now();
        // Read through the reference taken before clearing, so Clear has to empty the same TObjs
        // rather than replace it.
        if (!o.Tables.Empty()) return 1;

        std::printf("round %d\n", round);
        Report("build", objects, t0, t1);
        // This rate is per link call, while the other three are per object, so the figures are not
        // directly comparable.
        Report("link", links, t1, t2);
        Report("clear", objects, t2, t3);
        Report("total", objects, t0, t3);
    }
    return 0;
}
