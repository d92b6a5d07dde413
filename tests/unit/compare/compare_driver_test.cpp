// The comparer driver: header, phases and their conditions, matching, the
// statement list, and input it refuses to compare.
#include <gtest/gtest.h>

#include "compare_test_util.h"
#include "engine/model/dbcPlatform.h"

namespace {

using cmptest::Comparison;
using cmptest::Joined;

// Most tests here read this schema on both sides, so the objects cancel out and what the
// comparison writes comes from the options or from the extra DDL a test appends. It mixes a
// domain, a default, a blob, a primary key, a computed column, a view and a description, so a
// false difference in one of them would show up as an extra statement.
const char* const kSchema =
    "CREATE DOMAIN D_NOME VARCHAR(40);\n"
    "CREATE TABLE CLIENTE (ID INTEGER NOT NULL, NOME D_NOME, SALDO NUMERIC(15,2) DEFAULT 0, OBS BLOB SUB_TYPE 1,\n"
    "  CONSTRAINT PK_CLIENTE PRIMARY KEY (ID));\n"
    "CREATE TABLE PEDIDO (ID INTEGER NOT NULL, CLIENTE INTEGER, TOTAL COMPUTED BY (ID * 2));\n"
    "CREATE VIEW V_CLIENTE (ID, NOME) AS SELECT ID, NOME FROM CLIENTE;\n"
    "COMMENT ON TABLE CLIENTE IS 'Clientes';\n";

// Equal sides still produce the two header statements, and the result is the same for both server
// versions. Errors and unsupported objects are checked too, since an object that was skipped would
// also leave the list short.
TEST(Driver, NoDifferenceGivesOnlyTheHeader) {
    for (auto version : {dbc::st_FireBird_2x, dbc::st_FireBird_3x}) {
        Comparison c(version);
        ASSERT_TRUE(c.Run(kSchema, kSchema));
        EXPECT_EQ(Joined(c.All()), Joined({"SET SQL DIALECT 3", "SET AUTODDL ON"}));
        EXPECT_TRUE(c.errors.empty()) << Joined(c.errors);
        EXPECT_TRUE(c.comparer.Unsupported().empty());
    }
}

TEST(Driver, HeaderFromTheTargetsOptions) {
    Comparison c;
    // Read and Compare are called separately, where Run does both, so that the options can be
    // changed on structures already read and before the header is written.
    ASSERT_TRUE(c.Read(kSchema, kSchema));
    // The header describes the database the statements will run against, so the values are set on
    // the target and the master is left alone.
    dbc::TObjs& t = c.target.objs();
    // Given in lower case on purpose: the expected statement is SET NAMES WIN1252.
    t.IBServerOptions.SetDBCharSet("win1252");
    t.ConnectionOptions.DatabaseName = "srv:/data/erp.fdb";
    t.ConnectionOptions.UserName = "SYSDBA";
    t.ConnectionOptions.Password = "";
    t.IBServerOptions.DatabaseOptions.ServerVersion = "WI-V3.0.11";
    t.IBServerOptions.DatabaseOptions.ODSMajorVersion = 12;
    t.IBServerOptions.DatabaseOptions.ODSMinorVersion = 0;
    t.IBServerOptions.DatabaseOptions.SQLDialect = 3;
    t.IBServerOptions.DatabaseOptions.PageSize = 8192;
    t.IBServerOptions.DatabaseOptions.CachePages = 2048;
    c.comparer.IBServerOptions().IBCompareOptions.GenerateCOMMIT = true;
    c.Compare();
    const auto all = c.All();
    // An ASSERT, because the lines below index all[0] to all[3] and must not run on a shorter
    // list.
    ASSERT_EQ(all.size(), 4u) << Joined(all);
    // rfind with position 0 is a starts-with test, so text after the ODS number is left open. The
    // 12.0 is put together from major version 12 and minor version 0.
    EXPECT_EQ(all[0].rfind("/* Server version: WI-V3.0.11 \r\n   SQLDialect: 3. ODS: 12.0.", 0), 0u) << all[0];
    EXPECT_EQ(all[1], "SET NAMES WIN1252");
    EXPECT_EQ(all[2], "SET SQL DIALECT 3");
    EXPECT_EQ(all[3], "CONNECT 'srv:/data/erp.fdb' USER 'SYSDBA'");  // no SET AUTODDL with COMMIT generation
}

TEST(Driver, CharacterSetNoneGivesNoSetNames) {
    Comparison c;
    ASSERT_TRUE(c.Read(kSchema, kSchema));
    // NONE counts as no character set: the result is the same header as for a target where none
    // was set.
    c.target.objs().IBServerOptions.SetDBCharSet("NONE");
    c.Compare();
    EXPECT_EQ(Joined(c.All()), Joined({"SET SQL DIALECT 3", "SET AUTODDL ON"}));
}

TEST(Driver, DatabaseCharacterSetChange) {
    // The two servers need different statements for the same change: an UPDATE of the system table
    // for Firebird 2, ALTER DATABASE for Firebird 3.
    struct {
        dbc::TIBSQLServerVersionType version;
        const char* change;
    } cases[] = {{dbc::st_FireBird_2x, "UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = 'WIN1252'"},
                 {dbc::st_FireBird_3x, "ALTER DATABASE SET DEFAULT CHARACTER SET WIN1252"}};
    for (const auto& k : cases) {
        Comparison c(k.version);
        c.comparer.IBServerOptions().IBCompareOptions.DbCharsetCompare = true;
        ASSERT_TRUE(c.Read(kSchema, kSchema));
        c.master.objs().IBServerOptions.SetDBCharSet("WIN1252");
        c.target.objs().IBServerOptions.SetDBCharSet("NONE");
        c.Compare();
        // The master's character set is the wanted one. After the change the script names it and
        // reconnects, so these three statements come in this order.
        EXPECT_EQ(Joined(c.Body()), Joined({k.change, "SET NAMES WIN1252", "RECONNECT"}));
    }
}

TEST(Driver, WithoutTablesInTheSetNoTableStatement) {
    Comparison c;
    // NOVA exists in the master alone and would normally be created. With tables taken out of the
    // set the body has to stay empty.
    c.comparer.CompareObjects.Exclude(dbc::coTable);
    ASSERT_TRUE(c.Run(kSchema, std::string(kSchema) + "CREATE TABLE NOVA (A INTEGER);\n"));
    EXPECT_EQ(Joined(c.Body()), "");
}

TEST(Driver, TheGrantPhaseNeedsAGrantKindOtherThanObjectGrants) {
    Comparison c;
    // The one difference is a grant to a view, which is an object grant. Its kind is in the set,
    // yet that alone does not start the grant phase.
    c.comparer.CompareObjects = dbc::TCmpObjSetType{dbc::coTable, dbc::coObjGrant};
    ASSERT_TRUE(c.Run(kSchema, std::string(kSchema) + "GRANT SELECT ON CLIENTE TO VIEW V_CLIENTE;\n"));
    EXPECT_EQ(Joined(c.Body()), "");
    // Adding role grants starts the phase, although neither script has one, and the object grant
    // is then written. The same structures are compared a second time without being read again.
    c.comparer.CompareObjects.Include(dbc::coRoleGrant);
    c.Compare();
    EXPECT_EQ(Joined(c.Body()), Joined({"/* Create(Add) Crant */", "GRANT SELECT ON CLIENTE TO VIEW V_CLIENTE", "--"}));
}

TEST(Driver, WithCheckOptionInAnotherLetterCaseIsNoChange) {
    Comparison c;
    const std::string base = "CREATE TABLE T (A INTEGER);\n";
    ASSERT_TRUE(c.Read(base + "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0 with check option;",
                       base + "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0 WITH CHECK OPTION;"));
    c.Compare();
    const std::string& src = c.target.objs().FindView("V")->Source;
    // The target was read with the clause in lower case, yet its Source ends in capitals, exactly
    // like the master's. 17 is the length of WITH CHECK OPTION.
    EXPECT_EQ(src.substr(src.size() - 17), "WITH CHECK OPTION");
    EXPECT_EQ(c.target.objs().FindView("V")->Source, c.master.objs().FindView("V")->Source);
}

TEST(Driver, MatchingAndExists) {
    Comparison c;
    // The first script is the target and the second the master. A is in the target alone, C in the
    // master alone and B in both, which covers the three outcomes of matching.
    ASSERT_TRUE(c.Run("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);",
                      "CREATE TABLE B (Y INTEGER, Z INTEGER);\nCREATE TABLE C (W INTEGER);"));
    dbc::TObjs& m = c.master.objs();
    dbc::TObjs& t = c.target.objs();
    EXPECT_EQ(m.FindTable("B")->Counterpart, t.FindTable("B"));
    EXPECT_EQ(t.FindTable("B")->Counterpart, m.FindTable("B"));
    EXPECT_EQ(m.FindTable("C")->Counterpart, nullptr);
    EXPECT_EQ(t.FindTable("A")->Counterpart, nullptr);
    // Columns are matched inside a matched pair of tables: Y finds its partner, while Z, new in
    // the master, has none.
    EXPECT_EQ(m.FindTableColumn("B", "Y")->Counterpart, t.FindTableColumn("B", "Y"));
    EXPECT_EQ(m.FindTableColumn("B", "Z")->Counterpart, nullptr);
    // After the comparison: what the master has exists, what it lacks does not.
    EXPECT_TRUE(m.FindTable("C")->Exists);
    EXPECT_TRUE(m.FindTableColumn("B", "Z")->Exists);
    EXPECT_FALSE(t.FindTable("A")->Exists);
}

TEST(Driver, AssigningAListFreesTheInternalOne) {
    Comparison c;
    ASSERT_TRUE(c.Run(kSchema, kSchema));
    EXPECT_TRUE(c.comparer.HasInternalSQLExec());
    // A list on the stack, which the comparer must use without taking ownership.
    dbc::TCustomSQLExec own;
    c.comparer.SetSQLExec(&own);
    EXPECT_FALSE(c.comparer.HasInternalSQLExec());
    EXPECT_EQ(c.comparer.SQLExec(), &own);
    c.Compare();
    EXPECT_EQ(own.Count(), 2);  // the header; a plain list adds no comments
    // own is declared after c and so is destroyed first. Detaching it here keeps the comparer from
    // holding a pointer to a dead list.
    c.comparer.SetSQLExec(nullptr);
}

TEST(Driver, MissingStructuresAreReported) {
    dbc::TDBStructure s;  // outlives the comparer that points at it
    dbc::TDBComparer c;
    c.Name = "Cmp";
    std::vector<std::string> errors;
    c.OnErrorMessage = [&](dbc::TObject*, const std::string& e) { errors.push_back(e); };
    // Neither structure is set, but one message comes out: the target is checked first and the
    // call stops there. The master is reported by the second call, once the target is assigned.
    c.Compare();
    c.SetDBStructureTarget(&s);
    c.Compare();
    EXPECT_EQ(Joined(errors), Joined({"TDBComparer(Cmp): property DBStructureTarget not assigned.",
                                      "TDBComparer(Cmp): property DBStructureMaster not assigned."}));
    EXPECT_FALSE(c.Extract());
    EXPECT_EQ(errors.back(), "TDBComparer(Cmp): property ExtractorTarget not assigned.");
}

// ------------------------------------------------------------------ bad input

TEST(BadInput, AScriptThatFailedToReadIsNeverCompared) {
    Comparison c;
    EXPECT_TRUE(c.target.Read(cmptest::kDialect3 + kSchema));
    EXPECT_FALSE(c.master.Read(cmptest::kDialect3 + "CREATE TABLE T (A INTEGER;\nCREATE TABLE U (B INTEGER);"));
    c.Compare();
    EXPECT_EQ(c.comparer.SQLExec(), nullptr);  // nothing was compared, not even the header
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_NE(c.errors[0].find(":2:"), std::string::npos) << c.errors[0];  // with its position
    EXPECT_TRUE(c.comparer.Messages.HasErrors());
}

TEST(BadInput, StructuresOfDifferentDialects) {
    Comparison c;
    ASSERT_TRUE(c.target.Read(std::string("SET SQL DIALECT 1;\n") + "CREATE TABLE T (A INTEGER);"));
    ASSERT_TRUE(c.master.Read(cmptest::kDialect3 + "CREATE TABLE T (A INTEGER);"));
    c.Compare();
    // The message calls the master the script and the target the database, hence 3 before 1.
    EXPECT_EQ(Joined(c.errors), Joined({"Cannot compare a script of SQL dialect 3 with a database of SQL dialect 1."}));
    EXPECT_EQ(c.comparer.SQLExec(), nullptr);
}

TEST(BadInput, AColumnWhoseDomainIsMissingOnBothSides) {
    Comparison c;
    // A changes from INTEGER to the unknown domain and B is new with it, so both ways of needing
    // the domain's definition are covered. Run still returns true: the problems arrive through the
    // error list.
    ASSERT_TRUE(c.Run("CREATE TABLE T (A INTEGER);", "CREATE TABLE T (A D_NONE, B D_NONE);"));
    EXPECT_EQ(Joined(c.errors),
              Joined({"Table T, column A: domain D_NONE is defined neither in the script nor in the database.",
                      "Table T, column B: domain D_NONE is defined neither in the script nor in the database."}));
    for (const auto& s : c.Body()) EXPECT_EQ(s.find("ALTER TABLE T ALTER COLUMN A TYPE"), std::string::npos) << s;
}

TEST(BadInput, ATableWithoutColumns) {
    Comparison c;
    ASSERT_TRUE(c.Read("CREATE TABLE T (A INTEGER);", "CREATE TABLE T (A INTEGER);"));
    // The table is built by hand and added to the master after reading. Its name is set before the
    // move, as the pointer must not be used afterwards.
    auto empty = std::make_unique<dbc::TTblData>(&c.master.objs());
    empty->Name = "VAZIA";
    c.master.objs().AddObject(std::move(empty));
    c.Compare();
    EXPECT_EQ(Joined(c.errors), Joined({"Table VAZIA has no columns: it is left as it is."}));
    EXPECT_EQ(Joined(c.Body()), "");
}

}  // namespace

namespace {

// Extract drives both extractors itself; a failing master read leaves
// nothing to compare.
TEST(Driver, ExtractAndCompareWithItsOwnExtractors) {
    // One side's structure, extractor and script text. The load handler captures this, so a Side
    // must stay where it was built and not be copied or moved.
    struct Side {
        dbc::TDBStructure structure;
        dbc::TIBScriptExtract extract;
        std::string text;
        explicit Side(std::string t) : text(std::move(t)) {
            extract.SetDBStructure(&structure);
            extract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
            // Setting loaded supplies the script from memory, so side.sql need not exist. The
            // handler reads text on each call, and a later change to it is seen by the next
            // extraction.
            extract.OnLoadScript = [this](dbc::TObject*, const std::string&, dbc::TStringList& lines, bool& loaded) {
                lines = dbc::SplitLines(text);
                loaded = true;
            };
            extract.SetScriptFileName("side.sql");
        }
    };
    Side target(cmptest::kDialect3 + "CREATE TABLE T (A INTEGER);");
    Side master(cmptest::kDialect3 + "CREATE TABLE T (A INTEGER, B INTEGER);");
    // Declared after both sides, so it is destroyed before the structures and extractors it points
    // at.
    dbc::TDBComparer c;
    c.ExtractorTarget = &target.extract;
    c.ExtractorMaster = &master.extract;
    c.SetDBStructureTarget(&target.structure);
    c.SetDBStructureMaster(&master.structure);
    c.IBServerOptions().SQLServerVersion = dbc::st_FireBird_3x;
    ASSERT_TRUE(c.ExtractAndCompare());
    // The version was set on the comparer alone. Finding it in the target's structure shows that
    // extraction passes it on.
    EXPECT_EQ(target.structure.Objs->IBServerOptions.SQLServerVersion, dbc::st_FireBird_3x);
    std::vector<std::string> all;
    for (int i = 0; i < c.SQLExec()->Count(); ++i) all.push_back(cmptest::Show(c.SQLExec()->Statements(i)));
    EXPECT_EQ(Joined(all), Joined({"SET SQL DIALECT 3", "SET AUTODDL ON", "ALTER TABLE T ADD B INTEGER"}));

    // Breaks the master after a successful run, so the checks below also show what is left of the
    // earlier result.
    master.text = cmptest::kDialect3 + "CREATE TABLE T (A INTEGER,;";
    EXPECT_FALSE(c.ExtractAndCompare());
    EXPECT_FALSE(c.CanCompare);
    EXPECT_TRUE(c.Messages.HasErrors());
    EXPECT_EQ(c.SQLExec()->Count(), 3);  // the earlier list, not compared again
}

}  // namespace
