// Helpers of the comparer tests: two structures read from DDL texts, one
// comparison, and its statements as texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/compare/dbcComp_Tbl.h"
#include "engine/compare/dbcCompColumn.h"
#include "engine/compare/dbcDBComparer.h"
#include "../script/script_test_util.h"

namespace cmptest {

// A statement as the tests expect it: its text, "--" for a comment made of
// a line break only.
inline std::string Show(const dbc::TStatement* st) {
    std::string t = st->Text();
    if (st->StatementType == dbc::TStatementType::Comment && (t.empty() || t == "\r\n")) return "--";
    return t;
}

inline const std::string kDialect3 = "SET SQL DIALECT 3;\n";

struct Comparison {
    scripttest::Reader master, target;
    dbc::TDBComparer comparer;
    std::vector<std::string> errors;

    explicit Comparison(dbc::TIBSQLServerVersionType version = dbc::st_FireBird_2x) : master(version), target(version) {
        comparer.Name = "DBComparer";
        comparer.DatabaseType = dbc::dbInterBase;
        comparer.IBServerOptions().SQLServerVersion = version;
        comparer.OnErrorMessage = [this](dbc::TObject*, const std::string& e) { errors.push_back(e); };
    }

    // Reads both texts (in SQL dialect 3) and compares; false when a read failed.
    bool Run(const std::string& targetDdl, const std::string& masterDdl) {
        return Read(targetDdl, masterDdl) && (Compare(), true);
    }
    bool Read(const std::string& targetDdl, const std::string& masterDdl) {
        return target.Read(kDialect3 + targetDdl) && master.Read(kDialect3 + masterDdl);
    }
    void Compare() {
        comparer.SetDBStructureMaster(&master.structure);
        comparer.SetDBStructureTarget(&target.structure);
        comparer.Compare();
    }

    // Every statement, header included.
    std::vector<std::string> All() const {
        std::vector<std::string> r;
        dbc::TCustomSQLExec* e = comparer.SQLExec();
        for (int i = 0; e && i < e->Count(); ++i) r.push_back(Show(e->Statements(i)));
        return r;
    }
    // The statements after the header (SET NAMES, SET SQL DIALECT, CONNECT, SET AUTODDL).
    std::vector<std::string> Body() const {
        std::vector<std::string> r;
        dbc::TCustomSQLExec* e = comparer.SQLExec();
        int i = 0;
        for (; e && i < e->Count(); ++i) {
            auto t = e->Statements(i)->StatementType;
            if (t != dbc::TStatementType::SetNames && t != dbc::TStatementType::SqlDialect &&
                t != dbc::TStatementType::Connect && t != dbc::TStatementType::Set)
                break;
        }
        for (; e && i < e->Count(); ++i) r.push_back(Show(e->Statements(i)));
        return r;
    }
    dbc::TCustomSQLExec& List() const { return *comparer.SQLExec(); }
};

inline std::string Joined(const std::vector<std::string>& v) {
    std::string r;
    for (const auto& s : v) r += "[" + s + "]\n";
    return r;
}

// One table-driven case of a kind: a database DDL, a script DDL and the exact
// statements after the header.
struct KindCase {
    const char* name;
    dbc::TIBSQLServerVersionType version;
    const char* database;
    const char* script;
    std::vector<std::string> expected;
};

inline void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

inline std::string KindCaseName(const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; }

// Compares the case's two texts and checks the statements, no error and
// nothing left out.
inline void ExpectKindCase(const KindCase& k) {
    Comparison c(k.version);
    ASSERT_TRUE(c.Run(k.database, k.script));
    EXPECT_EQ(Joined(c.Body()), Joined(k.expected));
    EXPECT_TRUE(c.errors.empty()) << Joined(c.errors);
    EXPECT_TRUE(c.comparer.Unsupported().empty()) << Joined(c.comparer.Unsupported());
}

}  // namespace cmptest
