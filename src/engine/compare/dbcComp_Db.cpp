#include "dbcComp_Db.h"

#include "dbcDBComparer.h"

namespace dbc {

void CompareDatabaseSettings(TDBComparer& c) {
    if (c.DatabaseType != dbInterBase || !c.Fb3()) return;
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
