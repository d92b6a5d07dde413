#include "engine/compare/dbcComp_Db.h"

#include "engine/model/dbcCompObj.h"
#include "engine/compare/dbcDBComparer.h"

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

// Firebird 4's publication as the script states it (none stated: inactive,
// no table in it): active or not, whether new tables join it (INCLUDE ALL /
// EXCLUDE ALL, which also take every table in or out), and each table in it
// or not. Runs after the tables are created: a table this upgrade creates
// joins it when the database includes all. Global temporary tables are left
// out: the server names none in INCLUDE or EXCLUDE.
void ComparePublications(TDBComparer& c) {
    if (c.DatabaseType != dbInterBase || c.ServerVersion() < st_FireBird_4x) return;
    TIBDatabaseOptions& have = c.TargetObjs()->IBServerOptions.DatabaseOptions;
    if (have.PublicationActive < 0) return;  // not read
    const TIBDatabaseOptions& want = c.MasterObjs()->IBServerOptions.DatabaseOptions;
    const bool wantActive = want.PublicationActive > 0, wantAuto = want.PublicationAutoEnable > 0;
    const bool haveAuto = have.PublicationAutoEnable > 0;
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    auto add = [&](const std::string& sql, const std::string& name, TStatementObjectKind kind) {
        if (!any) exec->AddComment("/* Publication... */");
        any = true;
        exec->AddStatement(sql, TStatementType::Statement, name, kind, saAlter);
    };
    if (wantActive != (have.PublicationActive > 0))
        add(wantActive ? "ALTER DATABASE ENABLE PUBLICATION" : "ALTER DATABASE DISABLE PUBLICATION", "", okDatabase);
    if (wantAuto != haveAuto)
        add(wantAuto ? "ALTER DATABASE INCLUDE ALL TO PUBLICATION" : "ALTER DATABASE EXCLUDE ALL FROM PUBLICATION", "",
            okDatabase);
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (T->GlobalTemporary) continue;
        auto* T2 = As<TTblData>(T->Counterpart);
        bool published = T2 && c.RecreatedTables.count(T) == 0 ? T2->Published : haveAuto;
        if (wantAuto != haveAuto) published = wantAuto;
        if (published == T->Published) continue;
        const std::string q = c.QuoteIdentifier(T->Name);
        add(T->Published ? "ALTER DATABASE INCLUDE TABLE " + q + " TO PUBLICATION"
                         : "ALTER DATABASE EXCLUDE TABLE " + q + " FROM PUBLICATION",
            T->Name, okTable);
    }
    have.PublicationActive = wantActive ? 1 : 0;
    have.PublicationAutoEnable = wantAuto ? 1 : 0;
    if (any) exec->AddComment(CRLF);
}

}  // namespace dbc
