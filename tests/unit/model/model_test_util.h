// Builders for hand-made schemas and a statement list that records what the
// object model appends (comments and connects included).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/model/dbcStatements.h"

namespace modeltest {

using namespace dbc;

// A statement list of the InterBase dialect whose AddComment and AddConnect
// append entries, as the executor's do.
class RecordingExec : public TCustomSQLExec {
public:
    // Sets the base class's dialect field directly, so a bare list can be used without any
    // connection being set up.
    RecordingExec() { databaseType_ = dbInterBase; }
    // The returned statement lets callers go on filling in the entry. A comment is filed with
    // okNone and an empty name, which is why Summary prints it without codes.
    TStatement* AddComment(const std::string& text) override {
        return AddStatement(text, TStatementType::Comment, "", okNone, saComment);
    }
    // The entry has no object kind or name, so Summary shows it as "0/8 : RECONNECT" with nothing
    // before the colon.
    void AddConnect() override { AddStatement("RECONNECT", TStatementType::ReConnect, "", okNone, saScript); }

    // Each statement as "kind/action name: text" (comments as "-- text").
    std::vector<std::string> Summary() const {
        // Entries keep the order in which they were appended, so comparing two summaries checks
        // order as well as text. For example, dropping view V gives "8/3 V: DROP VIEW V", where 8
        // is the kind code and 3 the action code.
        std::vector<std::string> r;
        for (int i = 0; i < Count(); ++i) {
            TStatement* s = Statements(i);
            if (s->StatementType == TStatementType::Comment)
                r.push_back("-- " + s->Text());
            else
                r.push_back(std::to_string(StatementKindCode(s->ObjectKind)) + "/" +
                            std::to_string(StatementActionCode(s->Action)) + " " + s->ObjectName + ": " + s->Text());
        }
        return r;
    }
};

inline void SetupIB(TCustomObjs& objs, int dialect = 3) {
    objs.SetDatabaseType(dbInterBase);
    objs.IBServerOptions.SetSQLDialect(dialect);
    objs.IBServerOptions.SQLServerVersion = st_FireBird_2x;
}

// The list takes ownership and the returned pointer only refers to the column. For a computed
// column, pass dtUnknown and set Source on the result.
inline TFldData* AddColumn(TFieldList& list, TCustomObjs* objs, const std::string& name, uint8_t type,
                           int32_t charLength = 0, bool nullable = true) {
    auto f = std::make_unique<TFldData>(objs);
    f->Name = name;
    f->TypeCode = type;
    f->CharLength = charLength;
    f->Nullable = nullable;
    return list.Add(std::move(f));
}

inline TTblData* AddTable(TCustomObjs& objs, const std::string& name,
                          std::initializer_list<std::pair<const char*, uint8_t>> cols = {}) {
    // The columns go in before the table is filed, so the collection receives it complete.
    auto t = std::make_unique<TTblData>(&objs);
    t->Name = name;
    for (auto& [n, type] : cols) AddColumn(t->Fields, &objs, n, type);
    // AddObject works on a pointer to the base type, hence the change of pointer type here and the
    // cast back on the result.
    std::unique_ptr<TDbObj> p(t.release());
    return static_cast<TTblData*>(objs.AddObject(std::move(p)));
}

inline TViwData* AddView(TCustomObjs& objs, const std::string& name, const std::string& select) {
    auto v = std::make_unique<TViwData>(&objs);
    v->Name = name;
    v->Source = select;
    std::unique_ptr<TDbObj> p(v.release());
    return static_cast<TViwData*>(objs.AddObject(std::move(p)));
}

inline TPrcData* AddProcedure(TCustomObjs& objs, const std::string& name, const std::string& body) {
    auto v = std::make_unique<TPrcData>(&objs);
    v->Name = name;
    v->Source = body;
    std::unique_ptr<TDbObj> p(v.release());
    return static_cast<TPrcData*>(objs.AddObject(std::move(p)));
}

inline TTrgData* AddTrigger(TCustomObjs& objs, const std::string& name, const std::string& relation, int32_t type,
                            const std::string& body) {
    // The typed pointer is kept before ownership moves on, because the relation is set by name
    // only once the trigger has been filed.
    auto v = std::make_unique<TTrgData>(&objs);
    v->Name = name;
    v->TriggerType = type;
    v->Source = body;
    TTrgData* t = v.get();
    std::unique_ptr<TDbObj> p(v.release());
    objs.AddObject(std::move(p));
    t->SetRelationName(relation);
    return t;
}

// A master and a target structure linked for a comparison, both writing
// into one recording statement list.
struct ComparePair {
    // The constructor stores addresses of these members in each other, so a pair must stay where
    // it was built; pass it by reference, as the action cases do.
    TDBStructure master;
    TDBStructure target;
    RecordingExec exec;
    TObjs& M() { return *master.Objs; }
    TObjs& T() { return *target.Objs; }

    ComparePair() {
        SetupIB(M());
        SetupIB(T());
        M().Role = roMaster;
        T().Role = roTarget;
        // The link runs both ways because an action on one side may change the other: dropping a
        // target column, for instance, marks the master's column as absent. With a single exec,
        // statements from both sides land in one list in their real order.
        M().Partner = &T();
        T().Partner = &M();
        M().SQLExec = &exec;
        T().SQLExec = &exec;
    }
};

}  // namespace modeltest
