// Registering references between objects and keeping the records sound when
// objects go away.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// A single structure is enough here, as these tests look at records and not at statements. The
// reference o is bound to the object inside s, so s must stay declared before it.
class Dependencies : public ::testing::Test {
protected:
    TDBStructure s;
    TObjs& o = *s.Objs;
    void SetUp() override { SetupIB(o); }

    TExcData* AddException(const std::string& name) {
        auto e = std::make_unique<TExcData>(&o);
        e->Name = name;
        return static_cast<TExcData*>(o.AddObject(std::unique_ptr<TDbObj>(e.release())));
    }
    TDmnData* AddDomain(const std::string& name) {
        auto d = std::make_unique<TDmnData>(&o);
        d->Name = name;
        d->Definition->TypeCode = dtInteger;
        return static_cast<TDmnData*>(o.AddObject(std::unique_ptr<TDbObj>(d.release())));
    }
};

TEST_F(Dependencies, PairHoldsBothEndsAndTheSameReferenceIsRegisteredOnce) {
    TPrcData* p = AddProcedure(o, "P", "BEGIN END");
    TExcData* e = AddException("E_FAIL");
    TDbObj::AddDependency(&o, p, e, 12, 4);
    // The same user, used object and field are already registered, so nothing is added and the
    // first position, 12 and 4, is kept.
    TDbObj::AddDependency(&o, p, e, 30, 1);
    ASSERT_EQ(p->Dependencies.Count(), 1);
    ASSERT_EQ(e->Dependents.Count(), 1);
    TDependObj* uses = p->Dependencies[0];
    TDependObj* usedBy = e->Dependents[0];
    EXPECT_EQ(uses->Name(), "E_FAIL");
    EXPECT_EQ(uses->ObjType(), otException);
    EXPECT_EQ(uses->Target(), e);
    EXPECT_EQ(uses->SourceLine, 12);
    EXPECT_EQ(uses->SourceColumn, 4);
    EXPECT_TRUE(uses->Active);
    EXPECT_EQ(usedBy->Name(), "P");
    EXPECT_EQ(usedBy->ObjType(), otProcedure);
    EXPECT_EQ(usedBy->Target(), p);

    // another field name is another reference
    TDbObj::AddDependency(&o, p, e, -1, -1, "X");
    // Field names are compared with case: "X" and "x" are two references, and the second "X" is a
    // repeat. With the one without a field, that makes three on each side.
    TDbObj::AddDependency(&o, p, e, -1, -1, "x");
    TDbObj::AddDependency(&o, p, e, -1, -1, "X");
    EXPECT_EQ(p->Dependencies.Count(), 3);
    EXPECT_EQ(e->Dependents.Count(), 3);
    EXPECT_EQ(p->Dependencies.Find(e, "x")->FieldName(), "x");

    // A missing end on either side is ignored, so callers may pass the result of a failed lookup.
    TDbObj::AddDependency(&o, nullptr, e);
    TDbObj::AddDependency(&o, p, nullptr);
    EXPECT_EQ(p->Dependencies.Count(), 3);
}

TEST_F(Dependencies, FieldNamesLeadToColumns) {
    TTblData* t = AddTable(o, "T", {{"ID", dtInteger}, {"NAME", dtVarChar}});
    TViwData* v = AddView(o, "V", "SELECT ID FROM T");
    AddColumn(v->Columns, &o, "VID", dtInteger);
    TPrcData* p = AddProcedure(o, "P", "BEGIN END");
    TPrcData* q = AddProcedure(o, "Q", "BEGIN END");

    // A field of a table or view moves the reference to the column object itself, which is why
    // FieldName is empty afterwards. Of these four calls one finds no column, so three records
    // remain.
    TDbObj::AddDependency(&o, p, t, -1, -1, "NAME");
    TDbObj::AddDependency(&o, p, t, -1, -1, "MISSING");  // no such column: nothing
    TDbObj::AddDependency(&o, p, v, -1, -1, "VID");
    TDbObj::AddDependency(&o, p, q, -1, -1, "OUT_PARAM");  // parameters are not tracked
    ASSERT_EQ(p->Dependencies.Count(), 3);
    EXPECT_EQ(p->Dependencies[0]->Target(), t->Fields.Find("NAME"));
    EXPECT_EQ(p->Dependencies[0]->FieldName(), "");
    EXPECT_EQ(p->Dependencies[1]->Target(), v->Columns.Find("VID"));
    EXPECT_EQ(p->Dependencies[2]->Target(), q);
    EXPECT_EQ(p->Dependencies[2]->FieldName(), "");
    // The table keeps no record of its own for a reference to its column. Whoever looks for users
    // of the table has to look through its columns too.
    EXPECT_TRUE(t->Dependents.Empty());
    EXPECT_EQ(t->Fields.Find("NAME")->Dependents[0]->Target(), p);
}

TEST_F(Dependencies, TableOnDomainThroughColumnIsRegisteredForTableAndColumn) {
    TTblData* t = AddTable(o, "T", {{"ID", dtInteger}, {"NAME", dtVarChar}});
    TDmnData* d = AddDomain("D_NAME");
    // NAME is a column of the user here, not of the domain. The reference is filed twice, from the
    // table and from the column, so the domain counts two dependants.
    TDbObj::AddDependency(&o, t, d, -1, -1, "NAME");
    ASSERT_EQ(t->Dependencies.Count(), 1);
    EXPECT_EQ(t->Dependencies[0]->Target(), d);
    TFldData* name = t->Fields.Find("NAME");
    ASSERT_EQ(name->Dependencies.Count(), 1);
    EXPECT_EQ(name->Dependencies[0]->Target(), d);
    EXPECT_EQ(d->Dependents.Count(), 2);
}

TEST_F(Dependencies, DisplayNameOfARecord) {
    TPrcData* p = AddProcedure(o, "P", "BEGIN END");
    TExcData* e = AddException("E");
    // An exception has no columns, so the field name stays on the record as text and shows up in
    // the display name.
    TDbObj::AddDependency(&o, p, e, -1, -1, "X");
    TDbObj::AddDependency(&o, p, e);
    EXPECT_EQ(p->Dependencies.Find(e, "X")->GetDisplayName(), "E (field: X)");
    EXPECT_EQ(p->Dependencies.Find(e, "")->GetDisplayName(), "E");
}

// A duplicate the collection did not file is freed by its holder; the
// records of the filed objects that pointed at it must not dangle.
TEST_F(Dependencies, FreeingAnObjectDetachesTheOtherEnds) {
    // One, a few and many users are tried, because detaching has to work for record lists of
    // different sizes.
    for (int users : {1, 3, 40}) {
        SCOPED_TRACE(users);
        TExcData* e = AddException("E" + std::to_string(users));
        std::vector<TPrcData*> procs;
        for (int i = 0; i < users; ++i)
            procs.push_back(AddProcedure(o, "P" + std::to_string(users) + "_" + std::to_string(i), "BEGIN END"));

        // AddObject takes the object only when its key is free. On a duplicate it returns null and
        // leaves the pointer with the caller, so the test can free the object itself.
        std::unique_ptr<TDbObj> dup(new TExcData(&o));
        dup->Name = e->Name;
        EXPECT_EQ(o.AddObject(dup), nullptr);  // first key wins; still ours
        ASSERT_TRUE(dup);
        for (TPrcData* p : procs) {
            TDbObj::AddDependency(&o, p, dup.get());
            // References are made in both directions, so that freeing the object has to clean up
            // the procedures' Dependencies as well as their Dependents.
            TDbObj::AddDependency(&o, dup.get(), p, -1, -1, "F");
        }
        dup.reset();
        for (TPrcData* p : procs) {
            // The record is kept, without a target and inactive, instead of being removed. Counts
            // and indices held by others therefore do not shift.
            ASSERT_EQ(p->Dependencies.Count(), 1);
            EXPECT_EQ(p->Dependencies[0]->Target(), nullptr);
            EXPECT_FALSE(p->Dependencies[0]->Active);
            EXPECT_EQ(p->Dependents[0]->Target(), nullptr);
            EXPECT_FALSE(p->HasMissingDependency());
            // a new object, possibly at the same address, registers afresh
            TDbObj::AddDependency(&o, p, e);
            // The detached record must not match the new object, so a second one is added beside
            // it.
            EXPECT_EQ(p->Dependencies.Count(), 2);
        }
        // E's own list holds only the references made to it here; those made to the duplicate of
        // the same name never reached it.
        EXPECT_EQ(e->Dependents.Count(), users);
    }
}

// Clearing the collection frees its objects without unlinking the records
// between them; objects it does not hold (taken out, or never filed) still
// have theirs unlinked, whether they point at a filed object or at a part of
// one (a column, a parameter), and whether the list is short or hashed.
TEST_F(Dependencies, ClearingTheCollectionUnlinksTheObjectsOutsideIt) {
    // Each round leaves 4n objects less the two of P0 inside the collection: 2 for n = 1 and 46
    // for n = 12.
    for (int n : {1, 2, 5, 12}) {
        SCOPED_TRACE(n);
        std::vector<TDbObj*> inside;
        for (int i = 0; i < n; ++i) {
            TTblData* t = AddTable(o, "T" + std::to_string(i), {{"ID", dtInteger}});
            TPrcData* p = AddProcedure(o, "P" + std::to_string(i), "BEGIN END");
            AddColumn(p->InputParams, &o, "A", dtInteger);
            // This one is filed on the column and the next on the table, so each procedure has two
            // uses. The table's use of the procedure gives it one user.
            TDbObj::AddDependency(&o, p, t, -1, -1, "ID");
            TDbObj::AddDependency(&o, p, t);
            TDbObj::AddDependency(&o, t, p);
            inside.insert(inside.end(), {t, t->Fields[0], p, p->InputParams[0]});
        }
        auto taken = o.Procedures.Extract(o.Procedures.Find("P0"));
        ASSERT_TRUE(taken);
        // Every round of the loop above adds table, column, procedure and parameter in that order,
        // so positions 2 and 3 are P0 and its parameter, which have just left the collection.
        inside.erase(inside.begin() + 2, inside.begin() + 4);
        auto loose = std::make_unique<TExcData>(&o);
        loose->Name = "LOOSE";
        for (TDbObj* x : inside) {
            TDbObj::AddDependency(&o, loose.get(), x);
            TDbObj::AddDependency(&o, x, loose.get());
        }
        const int takenUses = taken->Dependencies.Count();
        const int takenUsers = taken->Dependents.Count();
        ASSERT_GT(takenUses, 0);
        ASSERT_GT(takenUsers, 0);
        // Registered after the counts were taken and after all the inside objects, so it is the
        // last of LOOSE's records and adds one to the users of P0.
        TDbObj::AddDependency(&o, loose.get(), taken.get());

        o.Clear();
        EXPECT_EQ(o.Tables.Count(), 0);
        // All records are still there after the clearing. The extra one is the reference to P0,
        // which the loop below does not reach because it stops at inside.size().
        ASSERT_EQ(loose->Dependencies.Count(), static_cast<int>(inside.size()) + 1);
        ASSERT_EQ(loose->Dependents.Count(), static_cast<int>(inside.size()));
        for (int i = 0; i < static_cast<int>(inside.size()); ++i) {
            EXPECT_EQ(loose->Dependencies[i]->Target(), nullptr) << loose->Dependencies[i]->Name();
            EXPECT_FALSE(loose->Dependencies[i]->Active);
            EXPECT_EQ(loose->Dependents[i]->Target(), nullptr) << loose->Dependents[i]->Name();
        }
        TDependObj* toTaken = loose->Dependencies.Find(taken.get(), "");
        // P0 was outside when the collection was cleared and is still alive, so the link between
        // the two outside objects must be untouched.
        ASSERT_NE(toTaken, nullptr);
        EXPECT_TRUE(toTaken->Active);
        ASSERT_EQ(taken->Dependencies.Count(), takenUses);
        ASSERT_EQ(taken->Dependents.Count(), takenUsers + 1);
        for (TDependObj* d : taken->Dependencies) EXPECT_EQ(d->Target(), nullptr) << d->Name();
        // P0's users were T0, now freed, and LOOSE, still alive. Only the record of T0 may have
        // lost its target.
        for (TDependObj* d : taken->Dependents) EXPECT_EQ(d->Target(), d->Name() == "LOOSE" ? loose.get() : nullptr);
        // Both outside objects free cleanly, each unlinking from the other.
        taken.reset();
        EXPECT_EQ(toTaken->Target(), nullptr);
        loose.reset();
    }
}

TEST_F(Dependencies, CounterpartForgetsAFreedTwin) {
    auto a = std::make_unique<TExcData>(&o);
    auto b = std::make_unique<TExcData>(&o);
    // Both directions are set, as for a matched master and target object. Freeing either one must
    // clear the pointer held by the other.
    a->Counterpart = b.get();
    b->Counterpart = a.get();
    b.reset();
    EXPECT_EQ(a->Counterpart, nullptr);
    a->SetExists(false);  // no write through a dangling twin
    EXPECT_FALSE(a->Exists);
}

}  // namespace
