// The convergence check of an upgrade, on the test server: a database of an
// older schema with rows is upgraded by `vantiro-update upgrade` to a newer
// script; then
//   - a new `diff` of the same script gives only header statements (SET,
//     CONNECT, comments);
//   - the system tables describe the same schema as a database created
//     straight from the newer script, character sets and collations included
//     (left out only where the two databases' default character sets differ
//     and the script names none: the upgrade then keeps the database's);
//   - every row of the columns both schemas keep is unchanged, or equals
//     CAST(old AS new type) where the type changed (rows compared as sorted
//     tuples of those columns, so no key is needed).
// A refused upgrade (a narrowing whose data does not fit) is checked the other
// way: exit status 1, and the schema and every row exactly as before.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fb_schema_dump.h"
#include "fb_script_db.h"
#include "fb_test_env.h"

namespace convergence {

using cli_runner::Slurp;
using cli_runner::TCli;
using cli_runner::TempFile;
using cli_runner::WriteTemp;

// Runs `vantiro-update <command> <args>` with the test administrator's login
// in the environment (never on the command line).
inline TCli RunCli(const fb_test::TFbEnv& env, const std::string& args) {
    return cli_runner::RunAs(env.User, env.Password, args);
}

// The statements of a script that are not header statements (SET, CONNECT,
// COMMIT), comments removed.
inline std::vector<std::string> NonHeaderStatements(const std::string& script) {
    static const std::regex comment(R"(/\*[\s\S]*?\*/)");
    const std::string text = std::regex_replace(script, comment, " ");
    std::vector<std::string> r;
    std::stringstream in(text);
    std::string st;
    while (std::getline(in, st, ';')) {
        const auto b = st.find_first_not_of(" \r\n\t");
        if (b == std::string::npos) continue;
        st = st.substr(b);
        std::string head = st.substr(0, 8);
        std::transform(head.begin(), head.end(), head.begin(), ::toupper);
        if (head.rfind("SET ", 0) == 0 || head.rfind("CONNECT", 0) == 0 || head.rfind("COMMIT", 0) == 0) continue;
        r.push_back(st);
    }
    return r;
}

// The identifiers of SQL text in order: unquoted ones in upper case, quoted
// ones as written; string literals and comments skipped.
inline std::vector<std::string> Identifiers(const std::string& sql) {
    std::vector<std::string> r;
    const size_t n = sql.size();
    for (size_t i = 0; i < n;) {
        const char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            i = sql.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '\'' || c == '"') {
            std::string name;
            for (++i; i < n; ++i) {
                if (sql[i] == c && (i + 1 >= n || sql[i + 1] != c)) break;
                if (sql[i] == c) ++i;
                name += sql[i];
            }
            ++i;
            if (c == '"') r.push_back(name);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::string name;
            for (; i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] == '$'); ++i)
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
            r.push_back(name);
        } else {
            ++i;
        }
    }
    return r;
}

// The names the server owns, read from its system tables: its system
// privileges (Firebird 4) and system roles (RDB$ADMIN).
inline std::set<std::string> ServerOwnNames(const fb_test::TFbEnv& env, const std::string& db) {
    fb_test::TFbConn c(env, db);
    c.Conn.Database.NoDBTriggers = true;  // the schema's own must not run (they may write rows)
    c.Conn.SetConnected(true);
    std::set<std::string> names;
    fb_schema_dump::detail::ForEachRow(c.Conn,
                                       "SELECT TRIM(RDB$TYPE_NAME) AS N FROM RDB$TYPES WHERE RDB$FIELD_NAME = "
                                       "'RDB$SYSTEM_PRIVILEGES' UNION SELECT TRIM(RDB$ROLE_NAME) FROM RDB$ROLES "
                                       "WHERE RDB$SYSTEM_FLAG <> 0",
                                       [&](const fb_schema_dump::detail::TRow& row) { names.insert(row.Name("N")); });
    if (c.Conn.InTransaction()) c.Conn.Commit();
    return names;
}

// What the statements name of the server's own that the script does not: a
// system privilege or system role, an RDB$, MON$ or SEC$ name (the system
// relations and roles), the words SYSTEM PRIVILEGES. A statement may carry such
// a name only from the script (a procedure body reading RDB$DATABASE).
inline std::vector<std::string> ServerNamesNotInScript(const std::vector<std::string>& statements,
                                                       const std::string& script,
                                                       const std::set<std::string>& serverNames) {
    const std::vector<std::string> scriptIds = Identifiers(script);
    const std::set<std::string> inScript(scriptIds.begin(), scriptIds.end());
    auto systemPrivileges = [](const std::vector<std::string>& ids) {
        for (size_t i = 0; i + 1 < ids.size(); ++i)
            if (ids[i] == "SYSTEM" && ids[i + 1] == "PRIVILEGES") return true;
        return false;
    };
    const bool scriptPrivileges = systemPrivileges(scriptIds);
    std::vector<std::string> found;
    for (const std::string& st : statements) {
        const std::vector<std::string> ids = Identifiers(st);
        for (const std::string& id : ids) {
            std::string upper = id;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            const bool system = upper.rfind("RDB$", 0) == 0 || upper.rfind("MON$", 0) == 0 ||
                                upper.rfind("SEC$", 0) == 0 || serverNames.count(upper);
            if (system && !inScript.count(id)) found.push_back(id + " in: " + st);
        }
        if (!scriptPrivileges && systemPrivileges(ids)) found.push_back("SYSTEM PRIVILEGES in: " + st);
    }
    return found;
}

// The upgrade script names nothing of the server's own beyond what the script
// upgraded to names (db: a database of that server, for its names).
inline void ExpectNoServerNames(const fb_test::TFbEnv& env, const std::string& db, const std::string& upgradeScript,
                                const std::string& script) {
    const auto found = ServerNamesNotInScript(NonHeaderStatements(upgradeScript), script, ServerOwnNames(env, db));
    for (const std::string& f : found) ADD_FAILURE() << "a name of the server's own: " << f;
}

struct TColumn {
    std::string Name, Type;
};

// The type of a column as a CAST target, from the system tables.
inline std::string CastType(int64_t type, int64_t sub, int64_t length, int64_t charLength, int64_t precision,
                            int64_t scale) {
    const std::string ps = "(" + std::to_string(precision) + "," + std::to_string(-scale) + ")";
    const bool exact = type == 7 || type == 8 || type == 16 || type == 26;
    if (exact && (sub == 1 || scale < 0)) return "NUMERIC" + ps;
    if (exact && sub == 2) return "DECIMAL" + ps;
    switch (type) {
        case 7: return "SMALLINT";
        case 8: return "INTEGER";
        case 16: return "BIGINT";
        case 26: return "INT128";
        case 24: return "DECFLOAT(16)";
        case 25: return "DECFLOAT(34)";
        case 28: return "TIME WITH TIME ZONE";
        case 29: return "TIMESTAMP WITH TIME ZONE";
        case 10: return "FLOAT";
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 23: return "BOOLEAN";
        case 14: return "CHAR(" + std::to_string(charLength ? charLength : length) + ")";
        case 37: return "VARCHAR(" + std::to_string(charLength ? charLength : length) + ")";
        case 261: return "BLOB SUB_TYPE " + std::to_string(sub);
        default: return "";
    }
}

// The value of a column of this type as the rows compare it: Firebird 4's
// types as the server's own text (the connection receives them as legacy
// types, which would round a DECFLOAT and drop a time zone).
inline std::string Exact(const std::string& expr, const std::string& type) {
    const bool fb4 = type.rfind("INT128", 0) == 0 || type.rfind("DECFLOAT", 0) == 0 ||
                     type.find("TIME ZONE") != std::string::npos ||
                     ((type.rfind("NUMERIC(", 0) == 0 || type.rfind("DECIMAL(", 0) == 0) &&
                      std::atoi(type.c_str() + type.find('(') + 1) > 18);
    return fb4 ? "CAST(" + expr + " AS VARCHAR(64))" : expr;
}

// table -> its columns in position order, with their types.
inline std::map<std::string, std::vector<TColumn>> Columns(fb_test::TFbConn& c) {
    std::map<std::string, std::vector<TColumn>> r;
    fb_schema_dump::detail::ForEachRow(
        c.Conn,
        "SELECT TRIM(R.RDB$RELATION_NAME) AS T, TRIM(R.RDB$FIELD_NAME) AS C, F.RDB$FIELD_TYPE AS TY, "
        "COALESCE(F.RDB$FIELD_SUB_TYPE, 0) AS ST, F.RDB$FIELD_LENGTH AS L, COALESCE(F.RDB$CHARACTER_LENGTH, 0) AS CL, "
        "COALESCE(F.RDB$FIELD_PRECISION, 0) AS P, COALESCE(F.RDB$FIELD_SCALE, 0) AS S "
        "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS L ON L.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "WHERE L.RDB$SYSTEM_FLAG = 0 AND L.RDB$VIEW_BLR IS NULL AND F.RDB$COMPUTED_BLR IS NULL "
        "ORDER BY R.RDB$RELATION_NAME, R.RDB$FIELD_POSITION",
        [&](const fb_schema_dump::detail::TRow& row) {
            r[row.Name("T")].push_back({row.Name("C"), CastType(row.Int("TY"), row.Int("ST"), row.Int("L"),
                                                                row.Int("CL"), row.Int("P"), row.Int("S"))});
        });
    return r;
}

// The sorted rows of a select, columns joined with '|', rows with '\n'.
inline std::string SortedRows(fb_test::TFbConn& c, const std::string& sql) {
    auto q = c.Conn.CreateQuery(nullptr);
    q->GetSQL().SetText(sql);
    std::vector<std::string> rows;
    for (q->Open(); !q->GetEof(); q->Next()) {
        std::string r;
        for (int i = 0; i < q->GetFields()->Count(); ++i) {
            auto& f = q->GetFields()->Field(i);
            r += (i ? "|" : "") + (f.IsNull() ? std::string("<null>") : f.AsString());
        }
        rows.push_back(r);
    }
    q->Close();
    if (c.Conn.InTransaction()) c.Conn.Commit();
    std::sort(rows.begin(), rows.end());
    std::string all;
    for (const auto& r : rows) all += r + "\n";
    return all;
}

// The name as a quoted identifier, its double quotes doubled.
inline std::string Q(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        r += c;
        if (c == '"') r += '"';
    }
    return r + "\"";
}

// The database before the upgrade: its schema, its columns and, per table,
// the expression list and rows of every column, ready to be cast to the types
// of the upgraded database.
struct TSnapshot {
    std::string Schema;
    std::map<std::string, std::vector<TColumn>> Cols;
};

// The default character set of a database ("NONE" when it names none).
inline std::string DefaultCharSet(const fb_test::TFbEnv& env, const std::string& db) {
    fb_test::TFbConn c(env, db);
    c.Conn.SetConnected(true);
    std::string cs = c.Scalar("SELECT COALESCE(RDB$CHARACTER_SET_NAME, 'NONE') FROM RDB$DATABASE");
    if (c.Conn.InTransaction()) c.Conn.Commit();
    while (!cs.empty() && cs.back() == ' ') cs.pop_back();
    return cs;
}

// Whether a script names its database's default character set.
inline bool NamesDefaultCharSet(const std::string& script) {
    static const std::regex named(R"(CREATE\s+DATABASE\s[^;]*DEFAULT\s+CHARACTER\s+SET)", std::regex::icase);
    return std::regex_search(script, named);
}

inline TSnapshot Take(const fb_test::TFbEnv& env, const std::string& db, bool charSets = true) {
    fb_test::TFbConn c(env, db);
    c.Conn.Database.NoDBTriggers = true;
    c.Conn.SetConnected(true);
    TSnapshot s;
    fb_schema_dump::TOptions o;
    o.CharSets = charSets;
    s.Schema = fb_schema_dump::Dump(c, o);
    s.Cols = Columns(c);
    return s;
}

// For every table both sides keep: the kept columns' rows of the old database
// cast to the new types equal those of the new database. Runs on the old
// database before the upgrade (old rows) and on the upgraded one (new rows).
struct TRowCheck {
    std::map<std::string, std::string> Expected;  // table -> sorted rows
    std::map<std::string, std::string> Selects;   // table -> select of the kept columns on the new side
};

inline TRowCheck PlanRows(const fb_test::TFbEnv& env, const std::string& oldDb,
                          const std::map<std::string, std::vector<TColumn>>& oldCols,
                          const std::map<std::string, std::vector<TColumn>>& newCols) {
    TRowCheck plan;
    fb_test::TFbConn c(env, oldDb);
    c.Conn.Database.NoDBTriggers = true;
    c.Conn.SetConnected(true);
    for (const auto& [table, cols] : oldCols) {
        auto n = newCols.find(table);
        if (n == newCols.end()) continue;
        std::string oldSel, newSel;
        for (const auto& oc : cols) {
            auto nc =
                std::find_if(n->second.begin(), n->second.end(), [&](const TColumn& x) { return x.Name == oc.Name; });
            if (nc == n->second.end() || nc->Type.empty()) continue;
            oldSel +=
                (oldSel.empty() ? "" : ", ") +
                Exact(nc->Type == oc.Type ? Q(oc.Name) : "CAST(" + Q(oc.Name) + " AS " + nc->Type + ")", nc->Type);
            newSel += (newSel.empty() ? "" : ", ") + Exact(Q(oc.Name), nc->Type);
        }
        if (oldSel.empty()) continue;
        plan.Expected[table] = SortedRows(c, "SELECT " + oldSel + " FROM " + Q(table));
        plan.Selects[table] = "SELECT " + newSel + " FROM " + Q(table);
    }
    return plan;
}

inline void ExpectRows(const fb_test::TFbEnv& env, const std::string& db, const TRowCheck& plan) {
    fb_test::TFbConn c(env, db);
    c.Conn.Database.NoDBTriggers = true;
    c.Conn.SetConnected(true);
    for (const auto& [table, sel] : plan.Selects)
        EXPECT_EQ(SortedRows(c, sel), plan.Expected.at(table)) << "rows of " << table;
}

// The result of one upgrade of an older schema with rows to a newer script.
struct TUpgrade {
    TCli Run;
    std::string Log, Script;     // the run log and the upgrade script written beside it
    std::string Before, Wanted;  // the schemas of the older database and of one made from the script
};

// Creates the older database, upgrades it, and checks convergence (converge
// true) or that nothing changed (converge false: the upgrade must exit 1).
// extraArgs go to `upgrade`.
inline TUpgrade CheckUpgrade(const std::string& name, const std::string& olderWithRows, const std::string& newer,
                             bool converge = true, const std::string& extraArgs = "") {
    TUpgrade u;
    fb_test::TFbEnv env;
    std::string missing;
    env = fb_test::ReadEnv(missing);
    fb_script_db::TScriptDb oldDb(env, name + "_old", olderWithRows + "\nCOMMIT;\n");
    EXPECT_TRUE(oldDb.Created) << oldDb.Output;
    if (!oldDb.Created) return u;
    fb_script_db::TScriptDb fresh(env, name + "_new", newer);
    EXPECT_TRUE(fresh.Created) << fresh.Output;
    if (!fresh.Created) return u;

    const bool charSets =
        NamesDefaultCharSet(newer) || DefaultCharSet(env, oldDb.TcpName) == DefaultCharSet(env, fresh.TcpName);
    const TSnapshot before = Take(env, oldDb.TcpName, charSets);
    const TSnapshot wanted = Take(env, fresh.TcpName, charSets);
    const TRowCheck plan = PlanRows(env, oldDb.TcpName, before.Cols, converge ? wanted.Cols : before.Cols);
    u.Before = before.Schema;
    u.Wanted = wanted.Schema;

    const std::string script = WriteTemp(name + "_newer", newer);
    const std::string log = TempFile(name, ".log");
    u.Run = RunCli(
        env, "upgrade --script '" + script + "' --database '" + oldDb.TcpName + "' --log '" + log + "' " + extraArgs);
    u.Log = Slurp(log);
    std::string sqlPath = log.substr(0, log.size() - 4) + ".sql";
    u.Script = Slurp(sqlPath);
    for (const auto& text : {u.Run.Out, u.Run.Err, u.Log, u.Script})
        EXPECT_EQ(text.find(env.Password), std::string::npos) << "the password is shown";
    // The server's own grants (Firebird 4's system roles and the rights on its
    // system relations) are never granted or revoked; a membership of
    // RDB$ADMIN the schema gives someone else than the owner is the schema's.
    static const std::regex serverGrant(R"((GRANT|REVOKE)[^;]*\b(RDB|MON|SEC)\$)", std::regex::icase);
    static const std::regex schemaAdmin(
        R"(^(GRANT|REVOKE)\s+(DEFAULT\s+)?"?RDB\$ADMIN"?\s+(TO|FROM)\s+(USER\s+)?(?!"?SYSDBA"?(\s|$))[^;]*$)",
        std::regex::icase);
    for (const std::string& s : NonHeaderStatements(u.Script))
        EXPECT_FALSE(std::regex_search(s, serverGrant) && !std::regex_search(s, schemaAdmin))
            << "a statement on the server's own grants: " << s;
    ExpectNoServerNames(env, oldDb.TcpName, u.Script, newer);

    const TSnapshot after = Take(env, oldDb.TcpName, charSets);
    if (converge) {
        EXPECT_EQ(u.Run.Exit, 0) << u.Run.Out << u.Run.Err << u.Log;
        EXPECT_NE(u.Run.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << u.Run.Out;
        const TCli diff = RunCli(env, "diff --script '" + script + "' --database '" + oldDb.TcpName + "'");
        EXPECT_EQ(diff.Exit, 0) << diff.Err;
        const auto left = NonHeaderStatements(diff.Out);
        EXPECT_TRUE(left.empty()) << "still differs:\n" << diff.Out;
        EXPECT_EQ(after.Schema, wanted.Schema);
        if (NamesDefaultCharSet(newer)) {
            EXPECT_EQ(DefaultCharSet(env, oldDb.TcpName), DefaultCharSet(env, fresh.TcpName));
        }
    } else {
        EXPECT_EQ(u.Run.Exit, 1) << u.Run.Out << u.Run.Err << u.Log;
        EXPECT_EQ(after.Schema, before.Schema);
    }
    ExpectRows(env, oldDb.TcpName, plan);
    return u;
}

// As CheckUpgrade, but the database is upgraded by isql running the script
// the upgrade writes (the same as diff -o writes), as it stands, with isql's
// own -user and -password: it must converge as the program's own run does.
inline void CheckIsqlUpgrade(const std::string& name, const std::string& olderWithRows, const std::string& newer) {
    fb_test::TFbEnv env;
    std::string missing;
    env = fb_test::ReadEnv(missing);
    fb_script_db::TScriptDb oldDb(env, name + "_old", olderWithRows + "\nCOMMIT;\n");
    ASSERT_TRUE(oldDb.Created) << oldDb.Output;
    fb_script_db::TScriptDb fresh(env, name + "_new", newer);
    ASSERT_TRUE(fresh.Created) << fresh.Output;
    const TSnapshot before = Take(env, oldDb.TcpName);
    const TSnapshot wanted = Take(env, fresh.TcpName);
    const TRowCheck plan = PlanRows(env, oldDb.TcpName, before.Cols, wanted.Cols);

    const std::string script = WriteTemp(name + "_newer", newer);
    // The upgrade's own script, as --dry-run writes it beside the log.
    const std::string log = TempFile(name, ".log");
    const std::string upgrade = log.substr(0, log.size() - 4) + ".sql";
    const TCli dry = RunCli(
        env, "upgrade --dry-run --script '" + script + "' --database '" + oldDb.TcpName + "' --log '" + log + "'");
    ASSERT_EQ(dry.Exit, 0) << dry.Err;
    // diff -o writes the same script.
    const std::string written = TempFile(name + "_diff", ".sql");
    const TCli diff =
        RunCli(env, "diff --script '" + script + "' --database '" + oldDb.TcpName + "' -o '" + written + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_EQ(Slurp(written), Slurp(upgrade));
    int status = 0;
    const std::string out = fb_script_db::Shell(
        "isql-fb -q -user '" + env.User + "' -password '" + env.Password + "' -i '" + upgrade + "' </dev/null 2>&1",
        status);
    EXPECT_EQ(status, 0) << out << "\n" << Slurp(upgrade);
    ExpectNoServerNames(env, oldDb.TcpName, Slurp(upgrade), newer);
    const TCli again = RunCli(env, "diff --script '" + script + "' --database '" + oldDb.TcpName + "'");
    EXPECT_EQ(again.Exit, 0) << again.Err;
    EXPECT_TRUE(NonHeaderStatements(again.Out).empty()) << "still differs:\n" << again.Out;
    EXPECT_EQ(Take(env, oldDb.TcpName).Schema, wanted.Schema);
    if (NamesDefaultCharSet(newer)) {
        EXPECT_EQ(DefaultCharSet(env, oldDb.TcpName), DefaultCharSet(env, fresh.TcpName));
    }
    ExpectRows(env, oldDb.TcpName, plan);
}

}  // namespace convergence
