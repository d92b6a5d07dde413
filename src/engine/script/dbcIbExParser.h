// The parser the engine instantiates: the DDL parser plus a recogniser of
// procedure, trigger and view bodies, checks and computed expressions that
// records every object they refer to as a dependency.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/script/dbcIBParser.h"
#include "engine/model/dbcText.h"

namespace dbc {

// The relations visible at one query level and the reading position at its start.
class TSelectContext : public TObject {
public:
    TReadPoint Start;  // the first token of the select list
    TStringList Relations;
    TStringList Aliases;
    bool Resolved = false;
    // The objects of Relations, looked up once (nil: not known).
    std::vector<TDbObj*> RelationObjs;
};

class TIbExParser : public TIbParser {
public:
    TIbExParser();
    ~TIbExParser() override;
    std::string ClassName() const override { return "TIbExParser"; }

    std::unique_ptr<TFldData> ScratchColumn;
    TStringList LocalNames;
    std::vector<std::unique_ptr<TSelectContext>> Contexts;
    TDbObj* CurrentObject = nullptr;

    // Deepest nesting of expressions, statements and queries read.
    static constexpr int MaxDepth = 200;

    void ReadBody(TDbObj* obj) override;
    std::string ReadDefaultValue(TFldData* fld) override;
    void Error(const std::string& text) override;
    void ParseExecuteBlock() override;

    void ParseBody(TDbObj* obj);
    void ParseObjectBody(TDbObj* obj);
    std::string ReadPackageText(TPkgData* pkg, bool body) override;
    // The header and body kept in a package (read from a database): what
    // they use.
    void ParsePackageTexts(TPkgData* pkg);

private:
    struct DepthGuard {
        explicit DepthGuard(TIbExParser* p);
        ~DepthGuard() { --p_->depth_; }
        bool ok;
        TIbExParser* p_;
    };
    friend struct DepthGuard;

    std::string UpperText() const { return UpperCase(std::string(TokenText)); }
    bool Stop() const { return Token == tkEOF || Token == tkTerminator; }
    void ExpectSemicolon();
    bool NextKindIs(uint8_t kind) const { return NextKind() == kind; }
    bool IsLocal(const std::string& name) const { return localSet_.count(name) != 0; }
    void AddLocal(const std::string& name);
    void ClearLocals();
    void Link(const std::string& name, std::initializer_list<TObjType> kinds);
    // The type after CAST(... AS: a domain there is a dependency of a view.
    void ParseCastType();
    TDbObj* FindRelation(const std::string& name) const;
    TDbObj* RelationOf(TSelectContext& c, size_t i) const;
    // The current object reads column of rel (a table, view or procedure):
    // it depends on the column (a procedure: on the procedure). False when
    // rel has no such column.
    bool DependOnColumn(TDbObj* rel, const std::string& column);
    void ResolveColumn(const std::string& qualifier, const std::string& name);
    void ContextVariable(const std::string& name);
    bool IsAliasCandidate() const;
    void SkipBalanced();
    // Reads a package's BEGIN ... END, recording the tables, views,
    // procedures, functions, packages, generators and exceptions it names.
    void ScanPackageText(TPkgData* pkg);
    // name.routine: a routine of package name (current token: the dot);
    // true when name is a package, the routine name read.
    bool PackageRoutine(const std::string& name);

    // PSQL
    void ParseDeclarations();
    void ParseBlock();
    void ParsePsqlStatement();
    void ParseTargets();
    void ParseAssignmentOrLabel();
    void ParseDelete();
    void ParseInsert(bool updateOrInsert);
    void ParseUpdate();
    void ParseMerge();
    void ParseReturning();
    void ParseSearchedTail();
    void ParseExecute();
    void ParseFor();
    void ParseWhen();

    // Queries
    void ParseQuery();
    void ParseSingleSelect();
    void ParseSelectList(bool collectViewColumns);
    void SkipSelectList();
    void ParseFromClause(bool firstPass);
    void ParseFromItem(bool firstPass);
    void ParseQueryTail();
    void ParseOrderList();
    void ParsePlan();
    void ParsePlanExpr();
    void ParseWith();

    // Expressions
    void ParseCondition();
    void ParsePredicate();
    void ParseValue();
    void ParseTerm();
    void ParseFactor();
    void ParseFunctionArgs(const std::string& name);
    void ParseOver();
    void ParseExpressionList();
    void ParseCase();
    void SkipCondition();

    // The (view, table) pairs of the body being read whose table's domains
    // are linked already.
    std::vector<std::pair<const TDbObj*, const TDbObj*>> domainsLinked_;
    int depth_ = 0;
    bool tooDeep_ = false;
    std::unordered_set<std::string> localSet_;
    TStringList viewColumns_;
    bool collectView_ = false;
    // A star of the select list names relations whose columns are not known
    // here: the view's column list is not inferred at all.
    bool viewColumnsIncomplete_ = false;
    // The columns "*" (qualifier empty) or "q.*" stands for in the current
    // query level; false when a relation's columns are not known.
    bool ExpandStar(const std::string& qualifier, TStringList& names) const;
    bool objectBody_ = false;  // reading a Source kept in an object (ParseObjectBody)
};

}  // namespace dbc
