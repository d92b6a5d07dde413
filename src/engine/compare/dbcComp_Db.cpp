#include "dbcComp_Db.h"

#include "dbcDBComparer.h"

namespace dbc {

namespace {

// Firebird 4: the default SQL SECURITY of new routines, triggers and tables.
void CompareDefaultSqlSecurity(TDBComparer& c) {
    if (c.ServerVersion() < st_FireBird_4x) return;
    TIBDatabaseOptions& have = c.TargetObjs()->IBServerOptions.DatabaseOptions;
    const TSqlSecurity want = c.MasterObjs()->IBServerOptions.DatabaseOptions.DefaultSqlSecurity;
    if (want == have.DefaultSqlSecurity) return;
    c.SQLExec()->AddStatement(std::string("ALTER DATABASE SET DEFAULT") +
                                  SqlSecurityClause(want == TSqlSecurity::Definer ? want : TSqlSecurity::Invoker),
                              TStatementType::Statement, "", okDatabase, saAlter);
    have.DefaultSqlSecurity = want;
}

}  // namespace

void CompareDatabaseSettings(TDBComparer& c) {
    if (c.DatabaseType != dbInterBase || !c.Fb3()) return;
    CompareDefaultSqlSecurity(c);
    const int32_t have = c.TargetObjs()->IBServerOptions.DatabaseOptions.Linger;
    if (have < 0) return;  // not read (a server before Firebird 3)
    const int32_t want = std::max(c.MasterObjs()->IBServerOptions.DatabaseOptions.Linger, 0);
    if (want == have) return;
    c.SQLExec()->AddStatement(
        want == 0 ? std::string("ALTER DATABASE DROP LINGER") : "ALTER DATABASE SET LINGER TO " + std::to_string(want),
        TStatementType::Statement, "", okDatabase, saAlter);
    c.TargetObjs()->IBServerOptions.DatabaseOptions.Linger = want;
}

}  // namespace dbc
