// The EMPLOYEE example database, created from Debian's employee.sql with
// isql-fb, read back: no errors, and the same objects as the script gives
// when it is read by the script extractor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/model/dbcCompObj.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "fb_extract_helpers.h"
#include "fb_script_db.h"
#include "schema_fixtures.h"
#include "temp_folder.h"

using namespace dbc;
using fb_extract::TRun;

namespace {

using fb_script_db::Shell;

// The loop uses the iterator itself because the key is read from it and not from the element.
// Collecting into a set makes the order of the two readings irrelevant.
template <class L>
std::set<std::string> Keys(const L& list) {
    std::set<std::string> r;
    for (auto it = list.begin(); it != list.end(); ++it) r.insert(it.Key());
    return r;
}

// A constraint by what it is, whatever its (possibly server-made) name.
std::string ConstraintText(const TCtrData* c) {
    // A foreign key on A and B gives its type number, then "T (A,B) -> R (X,Y)" and its name if it
    // has one. The column order stays as stored, so (A,B) and (B,A) count as different
    // constraints.
    std::string r = std::to_string(c->ConstraintType) + " " + c->TableName + " (" + JoinLines(c->Columns, ",") + ")";
    if (c->ConstraintType == ctForeignKey) r += " -> " + c->RefTable + " (" + JoinLines(c->RefColumns, ",") + ")";
    // Name is empty for a constraint the server named itself, so such constraints match on their
    // content. A name stated on one side only still makes the texts differ.
    if (!c->Name.empty()) r += " " + c->Name;
    return r;
}

// Both the missing server and the missing archive are settled in SetUp. GoogleTest does not run
// the test body after a skip or a fatal failure there, so the body can rely on both.
class ExtractEmployee : public ::testing::Test {
protected:
    void SetUp() override {
        FB_NEED_SERVER(env);
        if (!std::filesystem::exists(employeeGz)) {
            // Where servers are required, a missing archive has to fail, as a skip would go
            // unnoticed. FAIL returns from SetUp, so the skip below is not reached in that case.
            if (::test_support::RequireServers()) FAIL() << employeeGz << " is missing";
            GTEST_SKIP() << employeeGz << " is missing (firebird3.0-examples)";
        }
    }
    fb_test::TFbEnv env;
    const std::string employeeGz = schema_fixtures::EmployeeGz();
};

// One script takes two ways into a structure: through isql and a live database into db, and
// straight from the file into master. The script's reading then serves as the expected value for
// the database's.
TEST_F(ExtractEmployee, DatabaseReadsAsTheScriptDoes) {
    // The script, as shipped, run by isql with its CREATE DATABASE pointed at the test folder.
    const test_support::TTempFolder folder("extract_employee");
    const std::string sql = folder.File("employee.sql");
    int status = 0;
    Shell("gzip -dc '" + employeeGz + "' > '" + sql + "'", status);
    ASSERT_EQ(status, 0);
    const std::string script = test_support::ReadBytes(sql);
    // The statement has to be found in exactly this spelling, because the database is to be
    // created in the test folder. If the shipped script words it differently, the test stops here
    // with a clear cause.
    ASSERT_NE(script.find("create database 'employee.fdb';"), std::string::npos);
    // Takes the text, while the file at sql stays in the folder for the script extractor to read
    // later.
    const fb_script_db::TScriptDb created(env, "extract_employee", script);
    ASSERT_TRUE(created.Created) << created.Output;
    const std::string dbPath = created.Path;

    // The database.
    fb_test::TFbConn conn(env, fb_test::TcpName(env, dbPath));
    TRun db;
    ASSERT_TRUE(db.Run(conn.Conn)) << db.AllErrors();
    EXPECT_TRUE(db.Errors.empty()) << db.AllErrors();
    EXPECT_FALSE(db.Extract.Messages.HasErrors());

    // The script.
    TDBStructure master;
    TIBScriptExtract se;
    // master is declared before se and so outlives the extractor that points to it.
    se.SetDBStructure(&master);
    std::vector<std::string> scriptErrors;
    se.SetOnErrorMessage([&](TObject*, const std::string& t) { scriptErrors.push_back(t); });
    se.SetScriptFileName(sql);
    // Set before the extraction, so that the whole script is read under this version.
    master.Objs->IBServerOptions.SQLServerVersion = st_FireBird_2x;
    ASSERT_TRUE(se.ExtractDatabase()) << ::testing::PrintToString(scriptErrors);

    TObjs& d = *db.Structure.Objs;
    TObjs& s = *master.Objs;
    // Comparing key sets catches objects missing on either side. The loops further down walk only
    // the script's lists and would not notice an extra object in the database.
    EXPECT_EQ(Keys(d.Tables), Keys(s.Tables));
    EXPECT_EQ(Keys(d.Views), Keys(s.Views));
    EXPECT_EQ(Keys(d.Domains), Keys(s.Domains));
    EXPECT_EQ(Keys(d.Procedures), Keys(s.Procedures));
    EXPECT_EQ(Keys(d.Triggers), Keys(s.Triggers));
    EXPECT_EQ(Keys(d.Generators), Keys(s.Generators));
    EXPECT_EQ(Keys(d.Exceptions), Keys(s.Exceptions));
    EXPECT_EQ(Keys(d.Indices), Keys(s.Indices));
    EXPECT_EQ(Keys(d.Roles), Keys(s.Roles));
    EXPECT_EQ(Keys(d.Functions), Keys(s.Functions));
    // Two empty sets are equal as well, so a fixed count shows that both readings really found the
    // tables.
    EXPECT_EQ(d.Tables.Count(), 10);

    // Unnamed constraints cannot be looked up by name, so they are compared as sets of texts.
    std::set<std::string> dc, sc;
    for (auto* c : d.Constraints) dc.insert(ConstraintText(c));
    for (auto* c : s.Constraints) sc.insert(ConstraintText(c));
    EXPECT_EQ(dc, sc);

    // Key texts: every column's definition, view columns, parameters, trigger
    // headers, index columns, check conditions, exception messages.
    for (auto* t : s.Tables) {
        TTblData* dt = d.FindTable(t->Name);
        ASSERT_NE(dt, nullptr) << t->Name;
        // Stops the test on a difference, because the loop uses one index for both lists.
        ASSERT_EQ(dt->Fields.Count(), t->Fields.Count()) << t->Name;
        for (int i = 0; i < t->Fields.Count(); ++i) {
            EXPECT_EQ(dt->Fields[i]->Name, t->Fields[i]->Name) << t->Name;
            EXPECT_EQ(dt->Fields[i]->GetTypeText(), t->Fields[i]->GetTypeText())
                << t->Name << "." << t->Fields[i]->Name;
            EXPECT_EQ(dt->Fields[i]->Nullable, t->Fields[i]->Nullable) << t->Name << "." << t->Fields[i]->Name;
            EXPECT_EQ(dt->Fields[i]->Default, t->Fields[i]->Default) << t->Name << "." << t->Fields[i]->Name;
        }
    }
    for (auto* dm : s.Domains) {
        TDmnData* dd = d.FindDomain(dm->Name);
        ASSERT_NE(dd, nullptr);
        EXPECT_EQ(dd->Definition->GetTypeText(), dm->Definition->GetTypeText()) << dm->Name;
        EXPECT_EQ(dd->Definition->Default, dm->Definition->Default) << dm->Name;
        EXPECT_EQ(dd->Definition->Nullable, dm->Definition->Nullable) << dm->Name;
        // Only the presence of a check is compared here, not its wording.
        EXPECT_EQ(dd->Definition->Check().empty(), dm->Definition->Check().empty()) << dm->Name;
    }
    for (auto* v : s.Views) {
        TViwData* dv = d.FindView(v->Name);
        ASSERT_NE(dv, nullptr);
        ASSERT_EQ(dv->Columns.Count(), v->Columns.Count()) << v->Name;
        for (int i = 0; i < v->Columns.Count(); ++i) EXPECT_EQ(dv->Columns[i]->Name, v->Columns[i]->Name);
    }
    for (auto* p : s.Procedures) {
        TPrcData* dp = d.FindProcedure(p->Name);
        ASSERT_NE(dp, nullptr);
        EXPECT_EQ(dp->GetParamsText(), p->GetParamsText()) << p->Name;
        EXPECT_FALSE(dp->Source.empty());
    }
    for (auto* t : s.Triggers) {
        TTrgData* dt = d.FindTrigger(t->Name);
        ASSERT_NE(dt, nullptr);
        EXPECT_EQ(dt->RelationName, t->RelationName);
        EXPECT_EQ(dt->GetTriggerTypeText(), t->GetTriggerTypeText()) << t->Name;
        EXPECT_EQ(dt->Active, t->Active);
        EXPECT_EQ(dt->Position, t->Position);
    }
    for (auto* i : s.Indices) {
        TIdxData* di = d.FindIndex(i->Name);
        ASSERT_NE(di, nullptr);
        EXPECT_EQ(di->GetCreateSQL(), i->GetCreateSQL());
    }
    for (auto* e : s.Exceptions) EXPECT_EQ(d.FindException(e->Name)->Message, e->Message) << e->Name;

    // Bodies were parsed: procedures and triggers depend on what they use.
    EXPECT_FALSE(d.FindProcedure("ADD_EMP_PROJ")->Dependencies.Empty());
    EXPECT_FALSE(d.FindTrigger("SET_EMP_NO")->Dependencies.Empty());
    // Finding the generator itself among the dependencies shows that the name in the body was
    // resolved to the object of this structure.
    EXPECT_NE(d.FindTrigger("SET_EMP_NO")->Dependencies.Find(d.FindGenerator("EMP_NO_GEN"), ""), nullptr);

    // Grants, folded, as the script states them.
    auto grantText = [](const TGntData* g) {
        // GrantOption is reduced to 0 or 1, so two different non-zero values count as the same
        // right. The column names keep their stored order.
        return g->Grantee + " " + g->ObjectName + " " + std::to_string(g->GrantOption != 0) + " " +
               JoinLines(g->FieldNames, ",") + " " + g->GetCreateSQL();
    };
    std::set<std::string> dg, sg;
    for (auto* g : d.Grants) dg.insert(grantText(g));
    for (auto* g : s.Grants) sg.insert(grantText(g));
    EXPECT_EQ(dg, sg);
}

}  // namespace
