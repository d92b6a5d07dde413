// Object collections: filing by key, lookups, grant merging, clearing, the
// structure/extractor link and log routing.
#include <gtest/gtest.h>

#include <functional>

#include "recording_sink.h"
#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// An extractor that keeps what it is told, so a test can compare error texts and log lines
// afterwards. The handlers are installed in the constructor and capture this, so a copied object
// would still write into the vectors of the one it was copied from.
class RecordingExtract : public TCustomExtract {
public:
    std::vector<std::string> errors, logs;
    // Runs parallel to logs: one handler pushes to both, so logSenders[i] is the sender of
    // logs[i].
    std::vector<TObject*> logSenders;
    RecordingExtract() {
        OnErrorMessage = [this](TObject*, const std::string& t) { errors.push_back(t); };
        OnLogNextLine = [this](TObject* s, const std::string& t) {
            logs.push_back(t);
            logSenders.push_back(s);
        };
    }
};

// Files a new, named object of class T and returns it typed. The collection becomes the owner; the
// returned pointer is a plain view of it, and it is null if AddObject refuses the object.
template <class T>
T* Add(TObjs& o, const std::string& name) {
    // The name has to be set before AddObject, because the object is filed and later found by it.
    auto p = std::make_unique<T>(&o);
    p->Name = name;
    return static_cast<T*>(o.AddObject(std::unique_ptr<TDbObj>(p.release())));
}

TEST(StructCollection, FirstKeyWinsAndUnknownClassesAreReported) {
    // The structure is declared before the extractor, so the extractor is destroyed first and
    // unlinks itself from a structure that still exists.
    TDBStructure s;
    RecordingExtract ex;
    ex.SetDBStructure(&s);
    TObjs& o = *s.Objs;
    SetupIB(o);
    TTblData* first = AddTable(o, "T");
    ASSERT_NE(first, nullptr);

    // A second table with the key "T" is refused in both call forms. Passed as an lvalue, the
    // pointer stays filled after the refusal, so the caller can still use the object or free it.
    std::unique_ptr<TDbObj> dup(new TTblData(&o));
    dup->Name = "T";
    EXPECT_EQ(o.AddObject(dup), nullptr);
    EXPECT_NE(dup, nullptr);  // still the caller's
    EXPECT_EQ(o.AddObject(std::move(dup)), nullptr);
    EXPECT_EQ(o.FindTable("T"), first);
    EXPECT_EQ(o.Tables.Count(), 1);

    // A plain TDbObj belongs to none of the typed lists, so it cannot be filed. The true argument
    // asks the collection to free what it refuses, which leaves the caller's pointer null.
    std::unique_ptr<TDbObj> odd(new TDbObj(&o));
    EXPECT_EQ(o.AddObject(odd, true), nullptr);
    EXPECT_EQ(odd, nullptr);  // freed as asked
    // The count of one also shows that the two refused duplicates above were silent: a taken key
    // gives a null result, while an unknown class is an error as well.
    ASSERT_EQ(ex.errors.size(), 1u);
    EXPECT_EQ(ex.errors[0], "Unknown DbObject to add (TDbObj)");
    // The same error is kept in the extractor's own message list, besides being passed to the
    // handler.
    ASSERT_EQ(ex.Messages.Count(), 1u);
    EXPECT_EQ(ex.Messages[0].Level, mlError);
}

TEST(StructCollection, LookupsAreExactAndListsSortedByKey) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    // Filed as b, CUSTOMER, A, so that the sorted order checked below cannot come from the order
    // of filing.
    AddTable(o, "b", {{"X", dtInteger}});
    AddTable(o, "CUSTOMER", {{"ID", dtInteger}, {"NAME", dtVarChar}});
    AddTable(o, "A");
    EXPECT_NE(o.FindTable("CUSTOMER"), nullptr);
    EXPECT_EQ(o.FindTable("Customer"), nullptr);
    EXPECT_EQ(o.FindTable("customer"), nullptr);
    std::vector<std::string> order;
    // Iteration follows the keys in character code order, where capitals precede small letters: A
    // (65), CUSTOMER (67), b (98).
    for (TTblData* t : o.Tables) order.push_back(t->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "CUSTOMER", "b"}));

    // Both steps of the lookup are exact, the table and then the column. A miss in either one,
    // "name" or "NOPE", gives null instead of an error.
    EXPECT_EQ(o.FindTableColumn("CUSTOMER", "NAME")->Name, "NAME");
    EXPECT_EQ(o.FindTableColumn("CUSTOMER", "name"), nullptr);
    EXPECT_EQ(o.FindTableColumn("NOPE", "NAME"), nullptr);

    TViwData* v = AddView(o, "V", "SELECT 1 FROM RDB$DATABASE");
    AddColumn(v->Columns, &o, "C", dtInteger);
    EXPECT_EQ(o.FindViewColumn("V", "C"), v->Columns[0]);
    // Input and output parameters live in separate lists, but FindProcedureParam searches both: R
    // is found among the outputs and A among the inputs.
    TPrcData* p = AddProcedure(o, "P", "BEGIN END");
    AddColumn(p->InputParams, &o, "A", dtInteger);
    TFldData* out = AddColumn(p->OutputParams, &o, "R", dtInteger);
    EXPECT_EQ(o.FindProcedureParam("P", "R"), out);
    EXPECT_EQ(o.FindProcedureParam("P", "A"), p->InputParams[0]);
    EXPECT_EQ(o.FindProcedureParam("Q", "A"), nullptr);

    // One object of each remaining class, to show that every Find method returns the very object
    // that was filed and not merely one of the same name.
    TDmnData* d = Add<TDmnData>(o, "D");
    TTrgData* t = Add<TTrgData>(o, "TR");
    TGnrData* g = Add<TGnrData>(o, "G");
    TExcData* e = Add<TExcData>(o, "E");
    TIdxData* i = Add<TIdxData>(o, "I");
    TUdfData* f = Add<TUdfData>(o, "F");
    TRolData* r = Add<TRolData>(o, "R");
    EXPECT_EQ(o.FindDomain("D"), d);
    EXPECT_EQ(o.FindTrigger("TR"), t);
    EXPECT_EQ(o.FindGenerator("G"), g);
    EXPECT_EQ(o.FindException("E"), e);
    EXPECT_EQ(o.FindIndex("I"), i);
    EXPECT_EQ(o.FindFunction("F"), f);
    EXPECT_EQ(o.FindRole("R"), r);
    EXPECT_EQ(o.FindView("V"), v);
    EXPECT_EQ(o.FindProcedure("P"), p);
    EXPECT_EQ(o.FindDomain("d"), nullptr);
}

TEST(StructCollection, CaseInsensitiveDialects) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    // The table is filed before the dialect changes, so the lookups below show that entries
    // already present follow the new comparison rule, columns included.
    AddTable(o, "Items", {{"Qty", dtInteger}});
    o.SetDatabaseType(dbMSSQL);
    EXPECT_NE(o.FindTable("ITEMS"), nullptr);
    EXPECT_NE(o.FindTableColumn("items", "QTY"), nullptr);
    // Switching back must restore exact matching for the same entries: "ITEMS" misses again, while
    // "Items" as it was filed is still found.
    o.SetDatabaseType(dbInterBase);
    EXPECT_EQ(o.FindTable("ITEMS"), nullptr);
    EXPECT_NE(o.FindTable("Items"), nullptr);
    EXPECT_EQ(o.FindTableColumn("Items", "QTY"), nullptr);
    EXPECT_NE(o.FindTableColumn("Items", "Qty"), nullptr);
}

// Builds a grant without filing it, so that a test can vary one attribute at a time and hand the
// result to AddGrant. The defaults describe a grant to a user, with no column list and no grant
// option.
std::unique_ptr<TGntData> Grant(TObjs& o, std::initializer_list<TGrantPrivilege> privs, const std::string& object,
                                const std::string& grantee, TStringList cols = {}, int option = 0,
                                int granteeType = gtUser) {
    auto g = std::make_unique<TGntData>(&o);
    for (auto p : privs) g->Include(p);
    g->ObjectType = 0;
    g->ObjectName = object;
    g->Grantee = grantee;
    g->GranteeType = granteeType;
    g->FieldNames = std::move(cols);
    g->GrantOption = option;
    return g;
}

TEST(StructCollection, GrantsMergeAndAreReKeyed) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    TGntData* sel = o.AddGrant(Grant(o, {gpSelect}, "my table", "CLERK"));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->FiledKey(), "GRANT SELECT ON my table TO CLERK");
    // Null here means merged, not failed: INSERT was added to the existing grant, the count stays
    // at one, and sel now carries both privileges.
    EXPECT_EQ(o.AddGrant(Grant(o, {gpInsert}, "my table", "CLERK")), nullptr);
    EXPECT_EQ(o.Grants.Count(), 1);
    // The statement quotes the object name, while the filed key holds it bare. INSERT comes first
    // although SELECT was granted first, so the text does not depend on the order of granting.
    EXPECT_EQ(sel->GetCreateSQL(), "GRANT INSERT, SELECT ON \"my table\" TO CLERK");
    EXPECT_NE(o.Grants.Find("GRANT SELECT ON my table TO CLERK"), nullptr);  // stale until re-keyed
    // A merge changes the grant's text but not the key it is filed under. Lookups by the new text
    // work after this call, and the old key is gone.
    o.RebuildGrantKeys();
    EXPECT_EQ(o.Grants.Find("GRANT SELECT ON my table TO CLERK"), nullptr);
    EXPECT_EQ(o.Grants.Find("GRANT INSERT, SELECT ON my table TO CLERK"), sel);

    // column lists merge when the privileges are equal
    TGntData* upd = o.AddGrant(Grant(o, {gpUpdate}, "T", "CLERK", {"A"}));
    // The lists {A} and {B, A} are joined without repeats and in order of arrival, which gives {A,
    // B}.
    EXPECT_EQ(o.AddGrant(Grant(o, {gpUpdate}, "T", "CLERK", {"B", "A"})), nullptr);
    EXPECT_EQ(upd->FieldNames, (TStringList{"A", "B"}));
    // what does not merge
    EXPECT_NE(o.AddGrant(Grant(o, {gpReferences}, "T", "CLERK", {"C"})), nullptr);
    // A grant option or another type of grantee keeps a grant apart, even when object, grantee
    // name and privilege are the same.
    EXPECT_NE(o.AddGrant(Grant(o, {gpSelect}, "T", "CLERK", {}, 1)), nullptr);
    EXPECT_NE(o.AddGrant(Grant(o, {gpSelect}, "T", "CLERK", {}, 0, gtProcedure)), nullptr);
    // The plain SELECT finds no partner: the grants on T to the user CLERK so far have column
    // lists or the grant option.
    EXPECT_NE(o.AddGrant(Grant(o, {gpSelect}, "T", "CLERK")), nullptr);
    // DELETE does find one, the SELECT granted to the procedure CLERK, which matches in object,
    // grantee, grantee type and option.
    EXPECT_EQ(o.AddGrant(Grant(o, {gpDelete}, "T", "CLERK", {}, 0, gtProcedure)), nullptr);
    // A grant known by its text alone, with none of the structured fields filled. Such grants are
    // told apart by that text, so two different ones must not merge merely because their other
    // fields are equally blank.
    auto raw = [&](const char* text) {
        auto g = std::make_unique<TGntData>(&o);
        g->RawText = text;
        return g;
    };
    EXPECT_NE(o.AddGrant(raw("GRANT SELECT ON A TO B")), nullptr);
    EXPECT_NE(o.AddGrant(raw("GRANT SELECT ON C TO D")), nullptr);
    EXPECT_EQ(o.AddGrant(raw("GRANT SELECT ON C TO D")), nullptr);  // the very same text once
    // Needed before the keys are read, since the merged DELETE and the added column B have changed
    // texts that were filed earlier.
    o.RebuildGrantKeys();
    std::vector<std::string> keys;
    // An explicit iterator is used because Key() belongs to the iterator; a range loop would yield
    // the grants and not the keys they are filed under.
    for (auto it = o.Grants.begin(); it != o.Grants.end(); ++it) keys.push_back(it.Key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "GRANT DELETE, SELECT ON T TO PROCEDURE CLERK",
                        "GRANT INSERT, SELECT ON my table TO CLERK",
                        "GRANT REFERENCES (C) ON T TO CLERK",
                        "GRANT SELECT ON A TO B",
                        "GRANT SELECT ON C TO D",
                        "GRANT SELECT ON T TO CLERK",
                        "GRANT SELECT ON T TO CLERK WITH GRANT OPTION",
                        "GRANT UPDATE (A, B) ON T TO CLERK",
                    }));
    EXPECT_EQ(o.Grants.Find("GRANT DELETE, SELECT ON T TO PROCEDURE CLERK")->GetCreateSQL(),
              "GRANT DELETE, SELECT ON T TO PROCEDURE CLERK");
}

TEST(StructCollection, ClearFreesObjectsAndResetsTheDatabaseRecord) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    SetupIB(o);
    o.Terminator = "^";
    o.Script = {"x"};
    o.IBServerOptions.DatabaseOptions.ODSMajorVersion = 12;
    o.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
    TTblData* t = AddTable(o, "T", {{"ID", dtInteger}});
    TViwData* v = AddView(o, "V", "SELECT ID FROM T");
    // The view refers to the table when the structure is cleared, so freeing has to cope with
    // objects that are linked to each other.
    TDbObj::AddDependency(&o, v, t, -1, -1, "ID");
    o.AddGrant(Grant(o, {gpSelect}, "T", "U"));
    s.Clear();
    EXPECT_TRUE(o.Tables.Empty());
    EXPECT_TRUE(o.Views.Empty());
    EXPECT_TRUE(o.Grants.Empty());
    EXPECT_TRUE(o.Script.empty());
    EXPECT_EQ(o.Terminator, ";");
    // The data describing the database goes back to zero, but the comparison option checked next
    // survives: it is a setting of the user of the collection and not part of what was read.
    EXPECT_EQ(o.IBServerOptions.DatabaseOptions.ODSMajorVersion, 0);
    EXPECT_TRUE(o.IBServerOptions.IBCompareOptions.FldCharsetCompare);
    // grants filed after a clear, or after one was taken out, do not merge into freed ones
    EXPECT_NE(o.AddGrant(Grant(o, {gpSelect}, "T", "U")), nullptr);
    // Extract hands ownership back and reset frees the grant. The INSERT added next has the same
    // object and grantee, so it would merge into the freed grant if the collection still
    // remembered it.
    o.Grants.Extract(o.Grants.Find("GRANT SELECT ON T TO U")).reset();
    EXPECT_NE(o.AddGrant(Grant(o, {gpInsert}, "T", "U")), nullptr);
    // The second call runs on an empty collection and must be harmless.
    o.Clear();
    o.Clear();
    EXPECT_EQ(o.Grants.Count(), 0);
}

TEST(StructCollection, ExtractorLinkClearsItself) {
    // Held by pointer so that it can be destroyed while the extractor is still alive.
    auto s1 = std::make_unique<TDBStructure>();
    TDBStructure s2;
    RecordingExtract ex;
    // 8388607 is 2^23 - 1, so by default the low 23 bits of the set are all on.
    EXPECT_EQ(ex.ExtractObjects.Word(), 8388607u);
    EXPECT_TRUE(ex.ShowFullLog);
    ex.SetDBStructure(s1.get());
    EXPECT_EQ(s1->Extractor, &ex);
    // An extractor serves one structure at a time: linking it to another clears the back pointer
    // of the first.
    ex.SetDBStructure(&s2);
    EXPECT_EQ(s1->Extractor, nullptr);
    EXPECT_EQ(s2.Extractor, &ex);
    ex.SetDBStructure(s1.get());
    // The structure goes first here, and its destruction must null the extractor's pointer to it.
    // The block below checks the opposite order, where the extractor goes first.
    s1.reset();
    EXPECT_EQ(ex.DBStructure(), nullptr);
    EXPECT_EQ(s2.Extractor, nullptr);

    auto ex2 = std::make_unique<RecordingExtract>();
    ex2->SetDBStructure(&s2);
    ex2.reset();
    EXPECT_EQ(s2.Extractor, nullptr);
}

TEST(StructCollection, LogGoesToTheExtractorElseTheStatementList) {
    TDBStructure s;
    TObjs& o = *s.Objs;
    RecordingExec exec;
    std::vector<std::string> execLog;
    exec.OnLogNextLine = [&](TObject*, const std::string& t) { execLog.push_back(t); };
    o.SQLExec = &exec;
    // No extractor is linked yet, so the line falls to the statement list. Once one with a log
    // handler is linked, "two" goes there and not to both.
    o.Log("one");
    RecordingExtract ex;
    ex.SetDBStructure(&s);
    o.Log("two");
    EXPECT_EQ(execLog, (std::vector<std::string>{"one"}));
    EXPECT_EQ(ex.logs, (std::vector<std::string>{"two"}));
    EXPECT_EQ(ex.logSenders[0], &o);
    // A linked extractor without a log handler does not swallow the line; it falls back to the
    // statement list.
    ex.OnLogNextLine = nullptr;
    o.Log("three");
    EXPECT_EQ(execLog.back(), "three");
    // With neither receiver left, a log line vanishes without an error. Errors take their own path
    // and still reach the extractor's handler.
    o.SQLExec = nullptr;
    o.Log("dropped");
    o.Error("no handler needed");  // the extractor reports it
    EXPECT_EQ(ex.errors.back(), "no handler needed");
}

TEST(StructCollection, ExtractorBaseWithoutHandler) {
    test_support::TRecordingSink sink;
    TCustomExtract ex;
    ex.Diagnostics = &sink;
    int progress = 0;
    ex.DoProgress(1, 2);  // unassigned: silent
    ex.SetOnProgressUpdate([&](TObject* s, int v, int m) {
        // Packs both arguments into one number, so that the 34 checked below proves that 3 and 4
        // arrived, and in that order.
        progress = v * 10 + m;
        EXPECT_EQ(s, &ex);
    });
    ex.DoProgress(3, 4);
    EXPECT_EQ(progress, 34);
    // With no error handler assigned, the text goes to the diagnostics sink as unhandled, and it
    // is also kept in the extractor's messages.
    ex.DoErrorMessage("bad");
    EXPECT_EQ(sink.Unhandled(), (std::vector<std::string>{"bad"}));
    EXPECT_EQ(sink.Messages[0].Sender, &ex);
    EXPECT_EQ(ex.GetMessages().Count(), 1u);
    // This extractor was never given a structure, so the call returns false. It still empties the
    // message list, which drops from one entry to none.
    EXPECT_FALSE(ex.ExtractDatabase());
    EXPECT_EQ(ex.GetMessages().Count(), 0u);
}

TEST(StructCollection, RolesAndCapturedTexts) {
    ComparePair p;
    // Both sides of the pair give the same answer: GetMaster returns the master's collection even
    // when asked on the target.
    EXPECT_EQ(p.M().GetMaster(), &p.M());
    EXPECT_EQ(p.M().GetTarget(), &p.T());
    EXPECT_EQ(p.T().GetMaster(), &p.M());
    // Set on the target and read from both sides, since the version that counts is that of the
    // target. A collection without a partner reports 0 and has no master.
    p.T().IBServerOptions.DatabaseOptions.ODSMajorVersion = 12;
    EXPECT_EQ(p.M().GetTargetODSVersion(), 12);
    EXPECT_EQ(p.T().GetTargetODSVersion(), 12);
    TDBStructure alone;
    EXPECT_EQ(alone.Objs->GetTargetODSVersion(), 0);
    EXPECT_EQ(alone.Objs->GetMaster(), nullptr);

    TViwData* v = AddView(p.M(), "V", "SELECT 1 FROM RDB$DATABASE");
    TPrcData* pr = AddProcedure(p.M(), "P", "BEGIN END");
    // The trigger is given the name of a view, and the last check shows that Relation resolves to
    // that view, so a trigger's relation need not be a table.
    TTrgData* t = AddTrigger(p.M(), "TR", "V", 1, "AS BEGIN END");
    p.M().CaptureOriginalSQL();
    for (TDbObj* o : std::initializer_list<TDbObj*>{v, pr, t}) {
        EXPECT_EQ(o->CurrentSQL(), o->GetCreateSQL());
        EXPECT_EQ(o->OriginalSQL(), o->GetCreateSQL());
    }
    EXPECT_EQ(t->Relation, v);
}

// The triggers of a table, the indices on it and the views that refer to it
// are looked up by name; the look-ups must follow what changes after they
// were first asked.
TEST(StructCollection, NameLookupsFollowLaterChanges) {
    // One change and the look-up results expected after it. A row lists all five results,
    // including those the change should leave alone, so a change that disturbs an unrelated
    // look-up is noticed too.
    struct Case {
        const char* what;
        std::function<void(TObjs&)> change;
        std::vector<std::string> triggersOnA, triggersOnB, indicesOnA, viewsReferringA, viewsReferringB;
    };
    auto index = [](TObjs& o, const std::string& name, const std::string& table) {
        auto i = std::make_unique<TIdxData>(&o);
        i->Name = name;
        i->TableName = table;
        o.AddObject(std::unique_ptr<TDbObj>(i.release()));
    };
    // Extract passes ownership out of the list, and reset then destroys the object, so a look-up
    // that kept the old pointer would return a dangling one.
    auto drop = [](auto& list, auto* obj) { list.Extract(obj).reset(); };
    // In the row that files the triggers in another order, TR_A2 gets the key "0", which sorts
    // before "TR_A1". The expected {"TR_A2", "TR_A1"} shows that results follow the filing keys
    // and not the names.
    const std::vector<Case> cases = {
        {"nothing changes", [](TObjs&) {}, {"TR_A1", "TR_A2"}, {"TR_B1"}, {"IX_A1", "IX_A2"}, {"V1", "V2"}, {"V2"}},
        {"a trigger moves to another table",
         [](TObjs& o) { o.FindTrigger("TR_A1")->SetRelationName("B"); },
         {"TR_A2"},
         {"TR_A1", "TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"a trigger is filed",
         [](TObjs& o) { AddTrigger(o, "TR_A0", "A", 1, "AS BEGIN END"); },
         {"TR_A0", "TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"a trigger goes",
         [&](TObjs& o) { drop(o.Triggers, o.FindTrigger("TR_A2")); },
         {"TR_A1"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"the triggers are filed in another order",
         [](TObjs& o) { o.Triggers.Rekey([](TTrgData* t) { return t->Name == "TR_A2" ? "0" : t->Name; }); },
         {"TR_A2", "TR_A1"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"an index is filed",
         [&](TObjs& o) { index(o, "IX_A0", "A"); },
         {"TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A0", "IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"an index goes",
         [&](TObjs& o) { drop(o.Indices, o.FindIndex("IX_A1")); },
         {"TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A2"},
         {"V1", "V2"},
         {"V2"}},
        {"a view gains a reference",
         [](TObjs& o) { TDbObj::AddDependency(&o, o.FindView("V1"), o.FindTable("B")); },
         {"TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V1", "V2"}},
        {"a view referring to a table is filed",
         [](TObjs& o) { TDbObj::AddDependency(&o, AddView(o, "V0", "SELECT 1 FROM B"), o.FindTable("B")); },
         {"TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V1", "V2"},
         {"V0", "V2"}},
        {"a view goes",
         [&](TObjs& o) { drop(o.Views, o.FindView("V1")); },
         {"TR_A1", "TR_A2"},
         {"TR_B1"},
         {"IX_A1", "IX_A2"},
         {"V2"},
         {"V2"}},
    };
    auto names = [](const auto& objs) {
        std::vector<std::string> r;
        for (auto* x : objs) r.push_back(x->Name);
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh structure for each row, so that no change carries over into the next one.
        TDBStructure s;
        TObjs& o = *s.Objs;
        SetupIB(o);
        TTblData* a = AddTable(o, "A", {{"ID", dtInteger}});
        TTblData* b = AddTable(o, "B", {{"ID", dtInteger}});
        // TR_A2 is filed before TR_A1, and likewise the indices and views, so the sorted results
        // cannot be the order of filing.
        AddTrigger(o, "TR_A2", "A", 1, "AS BEGIN END");
        AddTrigger(o, "TR_B1", "B", 1, "AS BEGIN END");
        AddTrigger(o, "TR_A1", "A", 1, "AS BEGIN END");
        index(o, "IX_A2", "A");
        index(o, "IX_A1", "A");
        index(o, "IX_B1", "B");
        TViwData* v2 = AddView(o, "V2", "SELECT A.ID FROM A JOIN B ON B.ID = A.ID");
        // References are recorded explicitly here; V2 refers to both tables and V1 to A alone,
        // which is the base every row's expectation starts from.
        TDbObj::AddDependency(&o, v2, a);
        TDbObj::AddDependency(&o, v2, b);
        TDbObj::AddDependency(&o, AddView(o, "V1", "SELECT ID FROM A"), a);
        // Asked once before the change, as a comparison does.
        EXPECT_EQ(names(o.TriggersOn("A")), (std::vector<std::string>{"TR_A1", "TR_A2"}));
        EXPECT_EQ(names(o.IndicesOn("A")), (std::vector<std::string>{"IX_A1", "IX_A2"}));
        EXPECT_EQ(names(o.ViewsReferring("A")), (std::vector<std::string>{"V1", "V2"}));
        // The look-ups above have already been answered once, so an answer that was remembered and
        // not refreshed would show up below.
        c.change(o);
        EXPECT_EQ(names(o.TriggersOn("A")), c.triggersOnA);
        EXPECT_EQ(names(o.TriggersOn("B")), c.triggersOnB);
        EXPECT_EQ(names(o.IndicesOn("A")), c.indicesOnA);
        EXPECT_EQ(names(o.ViewsReferring("A")), c.viewsReferringA);
        EXPECT_EQ(names(o.ViewsReferring("B")), c.viewsReferringB);
        // A name nothing refers to gives an empty result, not an error.
        EXPECT_TRUE(o.TriggersOn("C").empty());
    }
}

TEST(StructCollection, PartnerForgetsAFreedCollection) {
    auto a = std::make_unique<TDBStructure>();
    TDBStructure b;
    // Each side holds a plain pointer to the other. Freeing one must null the pointer in the
    // survivor, or it would be left dangling.
    a->Objs->Partner = b.Objs;
    b.Objs->Partner = a->Objs;
    a.reset();
    EXPECT_EQ(b.Objs->Partner, nullptr);
}

}  // namespace
