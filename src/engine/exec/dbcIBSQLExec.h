// The InterBase/Firebird executor the workflow uses: CONNECT parsing, scripts
// loaded through the extended parser, descriptions written as COMMENT ON
// under Firebird 3 (and into the system tables for older servers).
#pragma once

#include "engine/exec/dbcSQL_Exec.h"

namespace dbc {

class TIBSQLExec : public TSQLExec {
public:
    TIBSQLExec();
    std::string ClassName() const override { return "TIBSQLExec"; }

    void OpenConnection() override;
    void CloseConnection() override;
    void ExecuteStatement(TStatement* statement) override;
    // Parses a script into the list; its CONNECT and server settings become
    // this executor's options, the parser's messages its messages.
    void LoadFromStrings(const TStringList& lines) override;
    // DatabaseName, UserName, Password and RoleName from a CONNECT statement.
    void ParseConnect(const std::string& text) override;
    bool UpdateDescription(TStatement* statement) override;
    bool ExecuteItem(TStatement* statement) override;

    // The COMMENT ON statement of a description statement; empty for an
    // object kind that has none.
    std::string CommentOnText(const TStatement& statement) const;
};

}  // namespace dbc
