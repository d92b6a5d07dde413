// The comparer: turns a master structure (the schema wanted) and a target
// structure (the schema present) into the ordered statement list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBOptions.h"
#include "engine/model/dbcMsgMngr.h"
#include "engine/model/dbcStatements.h"

namespace dbc {

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TCustomDBComparer : public TComponent {
public:
    std::string ClassName() const override { return "TCustomDBComparer"; }

    // Virtual operations, in slot order.
    virtual bool Extract() { return false; }
    virtual void Compare() {}
    virtual bool ExtractAndCompare();
};

class TDBComparer : public TCustomDBComparer {
public:
    TDBComparer();
    ~TDBComparer() override;
    TDBComparer(const TDBComparer&) = delete;
    TDBComparer& operator=(const TDBComparer&) = delete;
    std::string ClassName() const override { return "TDBComparer"; }

    TDatabaseType DatabaseType = dbAbstract;
    TCmpObjSetType CompareObjects = TCmpObjSetType::All();
    TCustomExtract* ExtractorMaster = nullptr;  // not owned
    TCustomExtract* ExtractorTarget = nullptr;  // not owned

    TProgressUpdateEvent OnProgressUpdate;
    TLogNextLineEvent OnLogNextLine;
    TErrorMessageEvent OnErrorMessage;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned; handed to the internal list
    TNotifyEvent OnBeforeExtract, OnAfterExtract, OnBeforeExtractTarget, OnAfterExtractTarget, OnBeforeExtractMaster,
        OnAfterExtractMaster, OnBeforeCompare, OnAfterCompare;

    TConnectionOptions ConnectionOptions;
    TMsgManager Messages;
    bool CanCompare = true;
    // The progress callback asked the last Compare to stop (the list is then empty).
    bool Cancelled() const { return cancelled_; }

    // Properties with side effects.
    TCustomDBStructure* DBStructureMaster() const { return master_; }
    TCustomDBStructure* DBStructureTarget() const { return target_; }
    // The structures are not owned and must outlive the comparer (its
    // destructor unlinks their partner pointers).
    void SetDBStructureMaster(TCustomDBStructure* value);
    void SetDBStructureTarget(TCustomDBStructure* value);
    // The assigned list, else the internal one (nil before the first Compare).
    TCustomSQLExec* SQLExec() const { return sqlExec_ ? sqlExec_ : internalExec_.get(); }
    // Assigning a list frees the internal one.
    void SetSQLExec(TCustomSQLExec* value);
    bool HasInternalSQLExec() const { return internalExec_ != nullptr; }
    bool ShowFullLog() const { return showFullLog_; }
    void SetShowFullLog(bool value);
    TIBComparerOptions& IBServerOptions() { return ibOptions_; }
    const TIBComparerOptions& IBServerOptions() const { return ibOptions_; }
    void SetIBServerOptions(const TIBServerOptions& value) { ibOptions_.Assign(value); }
    TMSSQLServerOptions MSSQLServerOptions;
    TMySQLServerOptions MySQLServerOptions;
    TSybaseServerOptions SybaseServerOptions;

    bool Extract() override;
    void Compare() override;
    virtual void GenerateHeader();

    // Used by the comparison routines.
    TObjs* MasterObjs() const;
    TObjs* TargetObjs() const;
    std::string QuoteIdentifier(const std::string& name) const;
    void DoLogNextLine(const std::string& text);
    void DoErrorMessage(const std::string& text);
    TIBSQLServerVersionType ServerVersion() const { return ibOptions_.SQLServerVersion; }
    const TIBCompareOptions& CompareOptions() const { return ibOptions_.IBCompareOptions; }
    // Firebird 3 and later: no statement writes a system table.
    bool Fb3() const { return ServerVersion() >= st_FireBird_3x; }

    void PrepareComparison(bool forExtract = false);
    void CompareCharset();

    // Changes left out because a dependant that no phase creates again would
    // have to be dropped; each also became a comment.
    const std::vector<std::string>& Unsupported() const { return unsupported_; }
    void AddUnsupported(const std::string& what);
    // True when the dependant's kind is compared in this comparison and its
    // phases create again what a column or table change drops.
    bool RecreatesDependant(const TDbObj* obj) const;
    // Target views that read the table of that name (built once per comparison).
    const std::vector<TViwData*>& TargetViewsReading(const std::string& table);
    // Target triggers of the table or view of that name.
    const std::vector<TTrgData*>& TargetTriggersOf(const std::string& table) const;
    // Messages of a phase's data checks ("which rows to check").
    std::vector<std::string> DataWarnings;
    // The default character set the database gets, when the master's
    // structure no longer holds it (NormalizeCharSets); else empty.
    std::string NewDBCharSet;
    // Tables dropped and created again in this comparison: their columns
    // are not compared one by one.
    std::unordered_set<const TTblData*> RecreatedTables;
    // Target computed columns dropped to be created again from the script
    // (around a change of the routines they call): not altered.
    std::unordered_set<const TFldData*> RecreatedColumns;

    // What finishes or undoes the copies an interrupted upgrade left, found
    // before the structures are matched (PlanCopyRecovery) and written first
    // (RecoverBrokenCopies), each unit a guarded group of its own.
    struct TRecoveryStep {
        std::string Sql;
        TStatementObjectKind Kind = okColumn;
        std::string Object, Parent;
        TDbObj* DescriptionOf = nullptr;  // set: the description statement of this target object
    };
    struct TRecoveryUnit {
        std::string Comment;
        std::vector<TRecoveryStep> Steps;
    };
    std::vector<TRecoveryUnit> Recovery;
    // The first statement after the recovery's: where the changes of this
    // comparison begin.
    int FirstChangeStatement = 0;

    // Display name of a kind ("views", "triggers", ...).
    static const char* KindName(TCmpObjType kind);

private:
    void MatchObjects();
    void InitExists();
    void RunPhases();
    // The first error of a failed read of either structure, with its position.
    bool ReadFailed(std::string& error) const;
    bool ExtractSide(bool target);

    bool cancelled_ = false;
    TCustomDBStructure* master_ = nullptr;
    TCustomDBStructure* target_ = nullptr;
    TCustomSQLExec* sqlExec_ = nullptr;
    std::unique_ptr<TCustomSQLExec> internalExec_;
    bool showFullLog_ = true;
    TIBComparerOptions ibOptions_;
    std::vector<std::string> unsupported_;
    // A view can be dropped and created again when everything its drop
    // empties or drops comes back in the later phases.
    bool RecreatesView(const TViwData* v, int depth) const;

    bool viewIndexBuilt_ = false;
    mutable bool triggerIndexBuilt_ = false;
    std::unordered_map<std::string, std::vector<TViwData*>> viewsByTable_;
    mutable std::unordered_map<std::string, std::vector<TTrgData*>> triggersByTable_;
};

}  // namespace dbc
