// Create and drop actions: prerequisites first, dependants first, each
// statement once, master tables kept.
#include <gtest/gtest.h>

#include <functional>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// The body a trigger is given while its real one cannot be kept or is still to come. The expected
// ALTER and CREATE texts share it.
const std::string kTrgStub = " AS Declare variable I integer;\r\nBEGIN I = 0; END";

// One scenario: act builds its objects in a fresh pair and runs the action, and expected is the
// whole summary afterwards, so one extra or misplaced statement fails the case.
struct ActionCase {
    const char* name;
    std::function<void(ComparePair&)> act;
    std::vector<std::string> expected;
};

// Reads as "from uses to". The field may name a column of the used table, as in the ITEMS case, or
// a column of the using table when the used object is a domain. The -1 values mean that no source
// position is given.
void Dep(TDbObj* from, TDbObj* to, const std::string& field = "") {
    TDbObj::AddDependency(from->Objs, from, to, -1, -1, field);
}

const ActionCase kCases[] = {
    {"ViewDroppedBeforeItsTable",
     [](ComparePair& p) {
         TTblData* t = AddTable(p.T(), "ORDERS", {{"ID", dtInteger}});
         Dep(AddView(p.T(), "V_ORDERS", "SELECT ID FROM ORDERS"), t);
         t->DoDrop();
     },
     {"8/3 V_ORDERS: DROP VIEW V_ORDERS", "1/3 ORDERS: DROP TABLE ORDERS"}},
    {"ProcedureEmptiedAndTriggerStubbedBeforeTableDrop",
     [](ComparePair& p) {
         TTblData* log = AddTable(p.T(), "LOG", {{"ID", dtInteger}});
         AddTable(p.T(), "A", {{"ID", dtInteger}});
         // A procedure can outlive the table it uses, so it is altered to an empty body (action 4)
         // instead of dropped. That releases LOG for the drop that follows.
         Dep(AddProcedure(p.T(), "P_LOG", "BEGIN DELETE FROM LOG; END"), log);
         // This trigger belongs to A and only writes to LOG, so it is stubbed. A trigger on the
         // dropped table itself would be dropped, as the case on own triggers shows.
         Dep(AddTrigger(p.T(), "A_AI", "A", 1, "AS BEGIN INSERT INTO LOG VALUES (1); END"), log);
         log->DoDrop();
     },
     {"2/4 P_LOG: ALTER PROCEDURE P_LOG AS\r\n BEGIN EXIT; END", "3/4 A_AI: ALTER TRIGGER A_AI\r\n" + kTrgStub,
      "1/3 LOG: DROP TABLE LOG"}},
    {"ViewReachedTwiceDroppedOnce",
     [](ComparePair& p) {
         TTblData* a = AddTable(p.T(), "A", {{"ID", dtInteger}});
         TViwData* v1 = AddView(p.T(), "V1", "SELECT ID FROM A");
         TViwData* v2 = AddView(p.T(), "V2", "SELECT ID FROM A JOIN V1 USING (ID)");
         Dep(v1, a);
         Dep(v2, a);
         // V2 is reachable from A directly and through V1. It has to go before V1, which it
         // selects from, and by the time it is met the second time it no longer exists, so the
         // order is V2, V1, A with one statement each.
         Dep(v2, v1);
         a->DoDrop();
     },
     {"8/3 V2: DROP VIEW V2", "8/3 V1: DROP VIEW V1", "1/3 A: DROP TABLE A"}},
    {"OwnTriggersAndIndicesFirst",
     [](ComparePair& p) {
         TTblData* a = AddTable(p.T(), "A", {{"ID", dtInteger}});
         // The test registers no dependency for the trigger or the index; they are tied to A by
         // the relation name and by TableName alone. The expected list has a reconnect between the
         // trigger drop and the index drop.
         AddTrigger(p.T(), "A_BI", "A", 1, "AS BEGIN END");
         auto idx = std::make_unique<TIdxData>(&p.T());
         idx->Name = "IX_A";
         idx->TableName = "A";
         idx->Columns = {"ID"};
         p.T().AddObject(std::unique_ptr<TDbObj>(idx.release()));
         a->DoDrop();
     },
     {"3/3 A_BI: DROP TRIGGER A_BI", "0/8 : RECONNECT", "6/3 IX_A: DROP INDEX IX_A", "1/3 A: DROP TABLE A"}},
    {"MasterTableNeverDroppedEvenThroughAChain",
     [](ComparePair& p) {
         // The same table name in the master is what protects the target's A. In the cases without
         // a master table, the drop goes through.
         AddTable(p.M(), "A", {{"ID", dtInteger}});
         TTblData* a = AddTable(p.T(), "A", {{"ID", dtInteger}});
         TPrcData* prc = AddProcedure(p.T(), "P", "BEGIN EXIT; END");
         // A uses P, so dropping P reaches A as a dependant. The table must survive that route as
         // well as the direct DoDrop below, and neither may leave a statement or clear its
         // existence flag.
         Dep(a, prc);
         prc->DoDrop();
         a->DoDrop();
         EXPECT_TRUE(a->GetExists());
     },
     {"2/3 P: DROP PROCEDURE P"}},
    {"DroppedOrMissingObjectAddsNothing",
     [](ComparePair& p) {
         TTblData* a = AddTable(p.T(), "A", {{"ID", dtInteger}});
         // An object already marked as absent is skipped. The view dropped next shows that the
         // same list does record a drop when there is something to drop.
         a->SetExists(false);
         a->DoDrop();
         AddView(p.T(), "V", "SELECT 1 FROM RDB$DATABASE")->DoDrop();
     },
     {"8/3 V: DROP VIEW V"}},
    {"ExistingObjectCreatesOnlyItsPrerequisites",
     [](ComparePair& p) {
         TTblData* a = AddTable(p.M(), "A", {{"ID", dtInteger}});
         // Only the table is missing, while the index counts as existing. Creating the index
         // therefore writes the CREATE TABLE, with its empty comment entry, and nothing for the
         // index itself.
         a->SetExists(false);
         auto idx = std::make_unique<TIdxData>(&p.M());
         idx->Name = "IX_A";
         idx->TableName = "A";
         idx->Columns = {"ID"};
         TDbObj* i = p.M().AddObject(std::unique_ptr<TDbObj>(idx.release()));
         Dep(i, a);
         i->DoCreate();
     },
     {"1/1 A: CREATE TABLE A(ID INTEGER)", "-- "}},
    {"ViewCreatesProcedureStubAndItsTriggerStubs",
     [](ComparePair& p) {
         TViwData* v = AddView(p.M(), "V", "SELECT X FROM P");
         TPrcData* prc = AddProcedure(p.M(), "P", "BEGIN SUSPEND; END");
         // The stub still needs its full header: the view selects X from P, so the output
         // parameter must be declared even though the body only exits.
         AddColumn(prc->OutputParams, &p.M(), "X", dtInteger);
         // The trigger hangs on the view, so it can only be written after it. The result is
         // procedure stub, view, trigger stub.
         TTrgData* trg = AddTrigger(p.M(), "V_BI", "V", 1, "AS BEGIN END");
         v->SetExists(false);
         prc->SetExists(false);
         trg->SetExists(false);
         Dep(v, prc);
         v->DoCreate();
         // Both objects now exist, but only as stubs. NeedsBody records that the real source still
         // has to be written.
         EXPECT_TRUE(prc->NeedsBody);
         EXPECT_TRUE(trg->NeedsBody);
         EXPECT_TRUE(trg->GetExists());
     },
     {"2/6 P: CREATE PROCEDURE P RETURNS(X INTEGER)\r\n AS\r\n BEGIN EXIT; END",
      "-- /* Create view: V (ViwData.CreateDependDef) */", "8/1 V: CREATE VIEW V\r\n AS \r\nSELECT X FROM P",
      "3/6 V_BI: CREATE TRIGGER V_BI FOR V\r\nACTIVE BEFORE INSERT POSITION 0 \r\n" + kTrgStub}},
    {"ColumnDropEmptiesProcedureAndDropsViewsOfTheTable",
     [](ComparePair& p) {
         AddTable(p.M(), "ITEMS", {{"ID", dtInteger}, {"PRICE", dtInteger}});
         TTblData* items = AddTable(p.T(), "ITEMS", {{"ID", dtInteger}, {"PRICE", dtInteger}});
         // With a field name, the reference is filed on the PRICE column and not on the table, so
         // it is the column's own drop that finds the procedure.
         Dep(AddProcedure(p.T(), "P", "BEGIN SUSPEND; END"), items, "PRICE");
         // VI reads only ID and is registered on the table as a whole. It is dropped all the same,
         // since a view of the table stands in the way of changing its columns.
         Dep(AddView(p.T(), "VI", "SELECT ID FROM ITEMS"), items);
         items->Fields.Find("PRICE")->DoDrop();
         // The drop is carried over to the master's model: its PRICE is marked absent and its
         // table is flagged because the column positions have moved.
         EXPECT_FALSE(p.M().FindTableColumn("ITEMS", "PRICE")->GetExists());
         EXPECT_TRUE(p.M().FindTable("ITEMS")->PositionsChanged);
         // The statement is filed under the column's name, PRICE, so the table has to be found
         // through ParentName.
         EXPECT_EQ(p.exec.Statements(p.exec.Count() - 1)->ParentName, "ITEMS");
     },
     {"-- /* Empty P for drop ITEMS(PRICE) */", "2/4 P: ALTER PROCEDURE P AS\r\n BEGIN EXIT; END",
      "8/3 VI: DROP VIEW VI", "10/3 PRICE: ALTER TABLE ITEMS DROP PRICE"}},
    {"ComputedColumnsAddedOnceTheTableExists",
     [](ComparePair& p) {
         TTblData* t = AddTable(p.M(), "T", {{"A", dtInteger}});
         // A column of unknown type with a Source expression is a computed one, written as
         // COMPUTED BY without a type.
         TFldData* b = AddColumn(t->Fields, &p.M(), "B", dtUnknown);
         b->Source = "(A * 2)";
         t->SetExists(false);
         b->SetExists(false);
         // With this flag the table is created from its plain columns and B stays marked as
         // absent. The second DoCreate finds the table existing and only adds B with ALTER TABLE,
         // so CREATE TABLE appears once.
         t->SetWithoutComputed(true);
         t->DoCreate();
         EXPECT_FALSE(b->GetExists());
         t->SetWithoutComputed(false);
         t->DoCreate();
         EXPECT_TRUE(t->PositionsChanged);
     },
     {"1/1 T: CREATE TABLE T(A INTEGER)", "-- ", "10/1 B: ALTER TABLE T ADD B COMPUTED BY (A * 2)"}},
    {"ConstraintDropsReferencingForeignKeysFirst",
     [](ComparePair& p) {
         // Neither table A nor B is filed here. The constraint statements take the table name from
         // TableName, so the names are enough.
         auto mk = [&](const char* name, uint8_t type, const char* table) {
             auto c = std::make_unique<TCtrData>(&p.T());
             c->Name = name;
             c->SetConstraintType(type);
             c->TableName = table;
             c->Columns = {"ID"};
             return static_cast<TCtrData*>(p.T().AddObject(std::unique_ptr<TDbObj>(c.release())));
         };
         TCtrData* pk = mk("PK_A", ctPrimaryKey, "A");
         TCtrData* fk = mk("FK_B_A", ctForeignKey, "B");
         fk->RefTable = "A";
         // The foreign key relies on the primary key, so its drop must come first. The single
         // reconnect precedes both drops.
         Dep(fk, pk);
         pk->DoDrop();
     },
     {"0/8 : RECONNECT", "15/3 FK_B_A: ALTER TABLE B DROP CONSTRAINT FK_B_A",
      "14/3 PK_A: ALTER TABLE A DROP CONSTRAINT PK_A"}},
    {"DomainDropTakesWhatIsBuiltOnItsColumns",
     [](ComparePair& p) {
         auto d = std::make_unique<TDmnData>(&p.T());
         d->Name = "D_CODE";
         d->Definition->TypeCode = dtInteger;
         TDbObj* dom = p.T().AddObject(std::unique_ptr<TDbObj>(d.release()));
         TTblData* t = AddTable(p.T(), "T", {{"ID", dtInteger}});
         TFldData* c = AddColumn(t->Fields, &p.T(), "C", dtDomain);
         c->DomainName = "D_CODE";
         // Here the field belongs to the using side: column C of T is built on the domain. The
         // reference is filed for both the table and the column.
         Dep(t, dom, "C");
         // V is filed as a user of column C, not of the domain. Dropping the domain has to go on
         // from the column to what uses it, which is how V comes to be dropped first. T itself
         // gets no statement.
         Dep(AddView(p.T(), "V", "SELECT C FROM T"), t, "C");
         dom->DoDrop();
     },
     {"8/3 V: DROP VIEW V", "7/3 D_CODE: DROP DOMAIN D_CODE"}},
    {"ViewDropEmptiesItsUsersAndDropsItsTriggers",
     [](ComparePair& p) {
         TViwData* v = AddView(p.T(), "V", "SELECT 1 FROM RDB$DATABASE");
         AddTable(p.T(), "X", {{"ID", dtInteger}});
         AddTrigger(p.T(), "V_BI", "V", 1, "AS BEGIN END");
         Dep(AddProcedure(p.T(), "P", "BEGIN SUSPEND; END"), v);
         // This trigger sits on table X and only uses V, so it is stubbed, while V_BI sits on V
         // and is dropped. The stub carries action code 2 here, where the table drop above gives
         // 4.
         Dep(AddTrigger(p.T(), "X_AI", "X", 2, "AS BEGIN END"), v);
         // The grant lives in the master and names V only by its text. Dropping the target's view
         // marks it as absent, so that the privilege counts as missing along with the view.
         auto g = std::make_unique<TGntData>(&p.M());
         g->ObjectType = 0;
         g->Include(gpSelect);
         g->ObjectName = "V";
         g->Grantee = "U";
         TGntData* grant = p.M().AddGrant(std::move(g));
         v->DoDrop();
         EXPECT_FALSE(grant->GetExists());
     },
     {"2/4 P: ALTER PROCEDURE P AS\r\n BEGIN EXIT; END", "3/2 X_AI: ALTER TRIGGER X_AI\r\n" + kTrgStub,
      "3/3 V_BI: DROP TRIGGER V_BI", "8/3 V: DROP VIEW V"}},
    {"FunctionDropTakesComputedColumnsAndViewsAndBringsMasterViewsBack",
     [](ComparePair& p) {
         auto u = std::make_unique<TUdfData>(&p.T());
         u->Name = "F";
         TDbObj* f = p.T().AddObject(std::unique_ptr<TDbObj>(u.release()));
         TTblData* t = AddTable(p.T(), "T", {{"A", dtInteger}});
         TFldData* c = AddColumn(t->Fields, &p.T(), "C", dtUnknown);
         c->Source = "(F(A))";
         // The reference starts at the column, so only C is dropped and table T stays.
         Dep(c, f);
         TViwData* v = AddView(p.T(), "V", "SELECT F(1) FROM RDB$DATABASE");
         // For a view the reference also starts at a column, but a view cannot lose a single
         // column, so the whole view is dropped.
         Dep(AddColumn(v->Columns, &p.T(), "VC", dtInteger), f);
         // The master's V is marked absent beforehand. It is created again only after DROP
         // EXTERNAL FUNCTION, which puts the CREATE VIEW at the end of the list.
         AddView(p.M(), "V", "SELECT F(1) FROM RDB$DATABASE")->SetExists(false);
         f->DoDrop();
     },
     {"10/3 C: ALTER TABLE T DROP C", "8/3 V: DROP VIEW V", "4/3 F: DROP EXTERNAL FUNCTION F",
      "-- /* Create view: V (ViwData.CreateDependDef) */",
      "8/1 V: CREATE VIEW V\r\n AS \r\nSELECT F(1) FROM RDB$DATABASE"}},
};

class ActionTest : public ::testing::TestWithParam<ActionCase> {};

// Each case gets its own pair, so no objects or statements carry over between cases.
TEST_P(ActionTest, Statements) {
    ComparePair p;
    GetParam().act(p);
    EXPECT_EQ(p.exec.Summary(), GetParam().expected);
}

// GoogleTest accepts only unique names made of letters, digits and underscores here, which limits
// what a case may be called.
INSTANTIATE_TEST_SUITE_P(Model, ActionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjActions, ProcedureEmptiedInTargetAsksTheMasterForItsBody) {
    ComparePair p;
    TPrcData* mp = AddProcedure(p.M(), "P", "BEGIN SUSPEND; END");
    TPrcData* tp = AddProcedure(p.T(), "P", "BEGIN SUSPEND; END");
    // The two sides are matched by hand, since emptying the target's procedure looks for the
    // object to mark through Counterpart.
    mp->Counterpart = tp;
    tp->Counterpart = mp;
    tp->EmptyProcedureBody(true);
    EXPECT_TRUE(mp->NeedsBody);
    // The model's own source is replaced too, so later SQL built from the target describes the
    // stub and not the old body.
    EXPECT_EQ(tp->Source, " BEGIN EXIT; END");
    EXPECT_EQ(tp->CurrentSQL(), "CREATE PROCEDURE P AS\r\n BEGIN EXIT; END");
    tp->EmptyProcedureBody(true);  // already a stub: nothing more
    EXPECT_EQ(p.exec.Count(), 1);
}

TEST(ObjActions, CreatedTriggerRemembersItsBodyAndDescriptionsFollowCreation) {
    ComparePair p;
    TTblData* a = AddTable(p.M(), "A", {{"ID", dtInteger}});
    TTrgData* trg = AddTrigger(p.M(), "A_BI", "A", 1, "AS BEGIN END");
    trg->SetExists(false);
    // The record says that A uses the trigger. Creating the trigger switches that record off, in
    // contrast to a created view, whose dependants' records are switched on again.
    TDbObj::AddDependency(&p.M(), a, trg);  // something depends on the trigger
    trg->DoCreate();
    EXPECT_EQ(trg->CreatedSource(), "AS BEGIN END");
    EXPECT_FALSE(trg->Dependents[0]->Active);

    TPrcData* prc = AddProcedure(p.M(), "P", "BEGIN END");
    prc->Description = "Does it";
    AddColumn(prc->InputParams, &p.M(), "X", dtInteger)->Description = "the x";
    AddColumn(prc->OutputParams, &p.M(), "Y", dtInteger);
    prc->SetExists(false);
    prc->DoCreate();
    auto s = p.exec.Summary();
    // The four entries are the trigger, the procedure, the procedure's description and the
    // description of X. Y has no description and adds none.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1], "2/1 P: CREATE PROCEDURE P(X INTEGER)\r\n RETURNS(Y INTEGER)\r\n AS\r\nBEGIN END");
    EXPECT_EQ(s[2],
              "2/11 P: UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = \r\n'Does it'\r\nWHERE RDB$PROCEDURE_NAME = 'P'");
    EXPECT_EQ(p.exec.Statements(3)->ObjectKind, okParameter);
    EXPECT_EQ(p.exec.Statements(3)->ParentName, "P");
    EXPECT_EQ(p.exec.Statements(3)->Description, "the x");
    EXPECT_EQ(p.exec.Statements(3)->StatementType, TStatementType::Description);

    // Existence has to be reset, because creating an existing object writes nothing for it. With
    // descriptions excluded from the comparison, the same procedure then gives one statement
    // instead of three.
    p.exec.Clear();
    p.M().CompareObjects.Exclude(coDescription);
    prc->SetExists(false);
    prc->DoCreate();
    EXPECT_EQ(p.exec.Count(), 1);
}

TEST(ObjActions, MissingDependencyIgnoresSelfAndInactiveRecords) {
    ComparePair p;
    TTblData* a = AddTable(p.M(), "A", {{"ID", dtInteger}});
    TFldData* c = AddColumn(a->Fields, &p.M(), "C", dtUnknown);
    c->Source = "(ID + F(1))";
    auto udf = std::make_unique<TUdfData>(&p.M());
    udf->Name = "F";
    TDbObj* f = p.M().AddObject(std::unique_ptr<TDbObj>(udf.release()));
    // A column may refer to itself in the records; that must not make it wait for itself.
    TDbObj::AddDependency(&p.M(), c, c);
    EXPECT_FALSE(c->HasMissingDependency());
    TDbObj::AddDependency(&p.M(), c, f);
    EXPECT_FALSE(c->HasMissingDependency());
    f->SetExists(false);
    EXPECT_TRUE(c->HasMissingDependency());
    // F is still absent at this point. Only the record is switched off, and that alone stops it
    // from counting as missing.
    c->Dependencies.Find(f, "")->Active = false;
    EXPECT_FALSE(c->HasMissingDependency());
}

}  // namespace

namespace {

// A faulty script may make two views use each other: creating and dropping
// them ends, and writes each statement once.
TEST(ObjActions, CyclicReferencesEnd) {
    ComparePair p;
    TViwData* ma = AddView(p.M(), "A", "SELECT * FROM B");
    TViwData* mb = AddView(p.M(), "B", "SELECT * FROM A");
    TDbObj::AddDependency(&p.M(), ma, mb);
    TDbObj::AddDependency(&p.M(), mb, ma);
    ma->SetExists(false);
    mb->SetExists(false);
    // Creating A asks for B first, and B asks for A again. The second visit to A must stop there,
    // or the calls would never return. The target is still empty at this stage.
    ma->DoCreate();
    TViwData* ta = AddView(p.T(), "A", "SELECT * FROM B");
    TViwData* tb = AddView(p.T(), "B", "SELECT * FROM A");
    TDbObj::AddDependency(&p.T(), ta, tb);
    TDbObj::AddDependency(&p.T(), tb, ta);
    ta->DoDrop();
    // Only the number of statements is checked, as no order satisfies a cycle. Finding the prefix
    // at position 0 means the line starts with it, and each match adds 1; comment lines start with
    // "--" and are not counted.
    int creates = 0, drops = 0;
    for (const auto& s : p.exec.Summary()) {
        creates += s.rfind("8/1 ", 0) == 0;
        drops += s.rfind("8/3 ", 0) == 0;
    }
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(drops, 2);
    EXPECT_TRUE(ma->GetExists() && mb->GetExists());
    EXPECT_FALSE(ta->GetExists() || tb->GetExists());
}

}  // namespace

namespace {

TEST(ObjActions, CreatedViewReactivatesTheRecordsOfViewsUsingIt) {
    ComparePair p;
    TViwData* v = AddView(p.M(), "V", "SELECT 1 FROM RDB$DATABASE");
    TViwData* w = AddView(p.M(), "W", "SELECT * FROM V");
    TDbObj::AddDependency(&p.M(), w, v);
    // A reference is held as two records, one at each end. Both are switched off by hand, and
    // creating V must switch on both, so W's own list agrees with V's.
    v->Dependents[0]->Active = false;
    w->Dependencies[0]->Active = false;
    v->SetExists(false);
    v->DoCreate();
    EXPECT_TRUE(v->Dependents[0]->Active);
    EXPECT_TRUE(w->Dependencies[0]->Active);
}

}  // namespace
