// The InterBase/Firebird DDL parser: turns each statement of a creation
// script into objects of a collection and offers it as a statement.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "engine/script/dbcIbKeywords.h"
#include "engine/script/dbcParser.h"
#include "engine/model/dbcNameMap.h"

namespace dbc {

class TTblData;
class TCtrData;
class TDmnData;
class TPrcData;
class TPkgData;
class TFieldList;

class TIbParser : public TCustomSQLParser {
public:
    TIbParser();
    std::string ClassName() const override { return "TIbParser"; }

    TIBServerOptions ServerOptions;
    TStatement* LastStatement = nullptr;
    // The SQL dialect a script is read in until it sets one (isql's rule is
    // the database's dialect; 1 when no database is known).
    int DefaultSQLDialect = 1;
    // Whether the last text parsed set its dialect (SET SQL DIALECT) or
    // created its database (CREATE DATABASE, in the dialect then in force).
    bool DialectStated() const { return dialectStated_; }
    // Whether it named its database's default character set (CREATE
    // DATABASE ... DEFAULT CHARACTER SET, ALTER DATABASE SET DEFAULT
    // CHARACTER SET); SET NAMES alone names the client's.
    bool DefaultCharSetStated() const { return defaultCharSetStated_; }

    // New virtual operations.
    virtual void ReadBody(TDbObj* obj);
    virtual std::string ReadDefaultValue(TFldData* fld);
    // The text of a package header or body after AS, the current token; the
    // extended parser records what it uses.
    virtual std::string ReadPackageText(TPkgData* pkg, bool body);

    std::string GetTokenName(uint8_t kind) const override;
    void ParseText(std::string text, int32_t lineCount, TObjs* objs) override;
    void ParseAll() override;
    void FinishParse() override;
    std::string GetSQLName(const std::string& name) const override;
    void Error(const std::string& text) override;

    int ErrorCount() const { return errorCount_; }

    // Statement-level operations.
    // The keyword kw, or the same word read as a name (a keyword the server
    // version does not reserve).
    bool TokenIs(uint8_t kw, const char* word) const { return Token == kw || IsWord(word); }
    void ParseStatement();
    void ParseGlobalTemporary();
    void ParseDatabase(bool create);
    void ParseSet();
    void ParseCreateTable(bool globalTemporary);
    void ParseAlterTable();
    std::unique_ptr<TFldData> ParseColumn(TDbObj* owner);
    void ParseDataType(TFldData* fld, TDmnData* dmn);
    void ParseColumnOptions(TFldData* fld, TDmnData* dmn);
    void ParseIdentityOptions(TFldData* fld, bool alter);
    void ParseCharLength(TFldData* fld);
    void ParseArrayBounds(TFldData* fld);
    void ParseNameList(TStringList& list);
    void ParseConstraint(std::unique_ptr<TCtrData> ctr, TFldData* column, const std::string& tableName,
                         TTblData* table);
    void ParseNamedConstraint(TFldData* column, const std::string& tableName, TTblData* table);
    void ParseForeignKey(TCtrData* ctr, TTblData* table);
    void ParseUsingIndex(TCtrData* ctr);
    void ParseCreateIndex();
    void ParseAlterIndex();
    void ParseDomain();
    void ParseException(bool createOrAlter);
    // How a sequence statement treats a sequence of that name read before.
    enum class TSequenceVerb { Create, CreateOrAlter, Recreate };
    void ParseGenerator(TSequenceVerb verb = TSequenceVerb::Create);
    bool ParseReplaceable(bool recreate = false);
    // [+ | -] integer, as a 64-bit value; false (with an error) for anything else.
    bool ReadBigint(int64_t& value);
    void ParseRole();
    // ALTER ROLE name {SET SYSTEM PRIVILEGES TO ... | DROP SYSTEM PRIVILEGES | ...}
    void ParseAlterRole();
    // [SET] SYSTEM PRIVILEGES TO name, ...: the bits; the current token is SYSTEM.
    uint64_t ParseSystemPrivileges();
    // SQL SECURITY {DEFINER | INVOKER} when the current token is SQL (read past it).
    TSqlSecurity ParseSqlSecurity();
    void ParseProcedure(bool alter, bool createOrAlter = false);
    void ParsePackage(bool replace);
    void ParseParams(TPrcData* prc, TFieldList& list);
    void ParseTrigger(bool alter, bool createOrAlter = false);
    void ParseView(bool createOrAlter = false);
    void ParseExternalFunction();
    void ParseFunction(bool alter, bool createOrAlter = false);
    void ParseGrant();
    enum class TFb3GrantHead { None, Read, Skipped };
    TFb3GrantHead ParseFb3GrantHead(TGntData& gnt);
    int32_t GrantObjectKind() const;
    void ParseDrop();
    void ParseRevoke();
    void ParseAlterDomain();
    void ParseAlterSequence();
    void ParseComment();
    void ParseDescribe();
    // EXECUTE BLOCK at statement level; the base skips it to the terminator.
    virtual void ParseExecuteBlock();

protected:
    void SetLexRules(TLexRules& rules) override;
    // The name in the current token (an identifier), or empty with an error.
    std::string ExpectName();
    // Records the statement that ends at the current token.
    void Record(TStatementType type, const std::string& name = "", TStatementObjectKind kind = okNone,
                TStatementAction action = saNone, const std::string& parent = "");
    // Expects the terminator and reads past it.
    void EndStatement();
    // The next word of the text (after blanks) is word (upper case).
    bool NextWordIs(std::string_view word) const { return Lex.NextWordIs(word); }
    // Firebird 4's types are read (the script is read for Firebird 4 or later).
    bool Firebird4Types() const;
    // An error naming the type unless the script's server has it (the type is
    // read all the same, so that the statement reads to its end).
    void RequireFirebird4(const std::string& type);
    // EndStatement after a procedure or trigger body.
    void EndBodyStatement();
    // EXTERNAL NAME 'entry' ENGINE name [AS 'text'] of a procedure or trigger:
    // the body text both readers keep; empty after an error.
    std::string ParseExternalRoutine();
    void ParseCollation();
    void ParseAlterDatabase();
    // Reads from "(" to the matching ")"; the source text of it.
    std::string ReadBalancedText();
    bool IsDataTypeStart() const;
    bool IsPrivilege() const;
    uint8_t TriggerEvent();
    // The events of a DDL trigger after BEFORE/AFTER: ANY DDL STATEMENT or
    // statement kinds joined by OR. Returns the type bits (0 after an error).
    int64_t ParseDDLTriggerEvents();
    std::string CreateText(TDbObj* obj) const;
    // Whether ReadBody steps over the current token before the body starts.
    bool SkipsBeforeBody(TDbObj* obj) const;
    // While set, DEFAULT and "=" end a data type (PSQL declarations read them).
    bool inDeclare_ = false;
    // NOT DETERMINISTIC after a function's return type ended its options.
    bool notDeterministic_ = false;

    bool dialectStated_ = false;
    bool defaultCharSetStated_ = false;
    int errorCount_ = 0;
    int stmtErrors_ = 0;
    bool domainContext_ = false;
    // Primary keys by table, so a second one is found without a scan.
    TNameMap<TCtrData*> primaryKeys_;
    bool addingKeyToTable_ = false;  // ALTER TABLE ... ADD [CONSTRAINT] of a table that exists
};

}  // namespace dbc
