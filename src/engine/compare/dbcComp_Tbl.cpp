#include "dbcComp_Tbl.h"

#include <algorithm>
#include <exception>

#include "dbcCompColumn.h"
#include "dbcDBComparer.h"

namespace dbc {

namespace {

TTblData* TwinOf(TTblData* t) { return As<TTblData>(t->Counterpart); }

// A column typed by a domain that neither side defines.
bool DomainMissing(TDBComparer& c, const TFldData* f) {
    if (f->TypeCode != dtDomain) return false;
    return !c.MasterObjs()->FindDomain(f->DomainName) && !c.TargetObjs()->FindDomain(f->DomainName);
}

bool Recreated(TDBComparer& c, const TTblData* t) { return c.RecreatedTables.count(t) != 0; }

void CreateMissingColumns(TDBComparer& c, TTblData* T) {
    TTblData* T2 = TwinOf(T);
    for (TFldData* C : T->Fields) {
        if (C->GetExists()) continue;
        if (T->WithoutComputed && C->IsComputed()) continue;
        try {
            // Firebird 3 refuses a NOT NULL column without a default on a
            // table with rows: the statement stays, the script says so.
            if (c.Fb3() && T2 && T2->GetExists() && !C->Nullable && !C->IsComputed() && C->GetDefault().empty()) {
                const TFldData* def = C;
                if (C->TypeCode == dtDomain)
                    if (TDmnData* d = c.MasterObjs()->FindDomain(C->DomainName)) def = d->Definition.get();
                if (def->GetDefault().empty()) {
                    const std::string warning =
                        "Data check: " + T->Name + "." + C->Name +
                        (C->Identity() ? " is a new identity column" : " is a new NOT NULL column without a default") +
                        "; the server refuses it while " + T->Name + " has rows (SELECT COUNT(*) FROM " +
                        c.QuoteIdentifier(T->Name) + ")" +
                        (C->Identity() ? ": empty the table" : ": give it a default or empty the table");
                    c.SQLExec()->AddComment(C->FormatComment(warning));
                    c.DataWarnings.push_back(warning);
                }
            }
            C->DoCreate();
            T->SetPositionsChanged(true);
        } catch (const std::exception& e) {
            c.DoErrorMessage("Create field: " + C->TableName + "/" + C->Name + ": " + e.what());
        }
    }
}

void AddTo(std::vector<std::string>& r, const std::string& s) {
    if (std::find(r.begin(), r.end(), s) == r.end()) r.push_back(s);
}

}  // namespace

std::vector<std::string> TableDependants(TDBComparer& c, TTblData* t2, bool withOwn) {
    std::vector<std::string> r;
    for (TDependObj* d : t2->Dependents) {
        TDbObj* t = d->Target();
        if (!d->Active || !t || t == t2 || t->ObjType == otGrant || !t->GetExists()) continue;
        if (t->ObjType == otProcedure && c.RecreatesDependant(t)) continue;
        bool own = false;
        if (auto* k = As<TCtrData>(t))
            own = k->TableName == t2->Name;
        else if (auto* f = As<TFldData>(t)) {
            if (f->Parent == t2 && !f->IsComputed()) continue;
            own = f->Parent == t2;
        } else if (auto* g = As<TTrgData>(t))
            own = g->RelationName == t2->Name;
        else if (auto* i = As<TIdxData>(t))
            own = i->TableName == t2->Name;
        if (own && !withOwn) continue;
        // A drop of the table takes along what the phases create again; a
        // re-creation through its own statements (withOwn) takes nothing.
        if (!withOwn && c.RecreatesDependant(t)) continue;
        AddTo(r, DescribeDependant(t));
    }
    // References by column are filed on the columns.
    if (!withOwn)
        for (TFldData* f : t2->Fields)
            for (TDependObj* d : f->Dependents) {
                TDbObj* t = d->Target();
                if (!d->Active || !t || t == f || t == t2 || t->ObjType == otGrant || !t->GetExists()) continue;
                if (auto* g = As<TTrgData>(t); g && g->RelationName == t2->Name) continue;
                if (auto* k = As<TCtrData>(t); k && k->TableName == t2->Name) continue;
                if (auto* i = As<TIdxData>(t); i && i->TableName == t2->Name) continue;
                if (auto* x = As<TFldData>(t); x && x->Parent == t2) continue;
                if (c.RecreatesDependant(t)) continue;
                AddTo(r, DescribeDependant(t));
            }
    for (TViwData* v : c.TargetViewsReading(t2->Name))
        if (v->GetExists() && (withOwn || !c.RecreatesDependant(v))) AddTo(r, DescribeDependant(v));
    if (withOwn) {
        TObjs* t = c.TargetObjs();
        for (TTrgData* g : c.TargetTriggersOf(t2->Name))
            if (g->GetExists()) AddTo(r, DescribeDependant(g));
        for (TIdxData* i : t->Indices)
            if (i->TableName == t2->Name && i->GetExists()) AddTo(r, DescribeDependant(i));
        for (TCtrData* k : t->Constraints)
            if (k->TableName == t2->Name && k->GetExists()) AddTo(r, DescribeDependant(k));
    }
    return r;
}

void PrepareTables(TDBComparer& c) {
    TObjs* m = c.MasterObjs();
    c.RecreatedTables.clear();
    for (TTblData* T : m->Tables) {
        if (T->Fields.Empty()) c.DoErrorMessage("Table " + T->Name + " has no columns: it is left as it is.");
        for (TFldData* C : T->Fields)
            if (DomainMissing(c, C))
                c.DoErrorMessage("Table " + T->Name + ", column " + C->Name + ": domain " + C->DomainName +
                                 " is defined neither in the script nor in the database.");
        TTblData* T2 = TwinOf(T);
        if (!T2) continue;
        T->Matched = true;
        T->SetExists(true);
        T->Unchanged = T->Description == T2->Description;
        if (T->GlobalTemporary != T2->GlobalTemporary || T->OnCommit != T2->OnCommit) T->Unchanged = false;
        for (TFldData* C : T->Fields) {
            TFldData* C2 = T2->Fields.Find(C->Name);
            if (!C2) {
                T->Unchanged = false;
                continue;
            }
            C->Matched = true;
            C->SetExists(true);
            C2->SetExists(true);
            C->CounterpartSeqNo = C2->SeqNo;
            C2->CounterpartSeqNo = C->SeqNo;
            C->Unchanged =
                C->GetTypeText() == C2->GetTypeText() && C->Length == C2->Length &&
                (C2->Nullable && C->DomainName == C2->DomainName && C->GetDefault() == C2->GetDefault()) == C->Nullable;
            if (C->IsComputed()) C->Unchanged = C->Source == C2->Source;
            if (C->TypeCode == dtDomain && C2->TypeCode == dtDomain) C->Unchanged = C->DomainName == C2->DomainName;
            if (!C->Unchanged) T->Unchanged = false;
        }
    }
}

void CreateTables(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool any = false;
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (T->GetExists() || T->Fields.Empty()) continue;
        if (!any) exec->AddComment(T->FormatComment("Create Table..."));
        any = true;
        T->SetWithoutComputed(true);
        T->DoCreate();
        T->SetWithoutComputed(false);
        T->DoCreate();
        if (descriptions) {
            if (!T->Description.empty()) exec->AddDescription(T);
            for (TFldData* C : T->Fields)
                if (!C->Description.empty()) exec->AddDescription(C);
        }
    }
    if (any) exec->AddComment(CRLF);
}

void CreateColumns(TDBComparer& c) {
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (!TwinOf(T)) continue;
        T->SetWithoutComputed(true);
        CreateMissingColumns(c, T);
    }
    for (TTblData* T : c.MasterObjs()->Tables) {
        T->SetWithoutComputed(false);
        CreateMissingColumns(c, T);
    }
}

void AlterTables(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    for (TTblData* T : c.MasterObjs()->Tables) {
        TTblData* T2 = TwinOf(T);
        if (!T->Matched || T->Unchanged || !T2) continue;
        if (descriptions && T->Description != T2->Description) exec->AddDescription(T);
        if (T->GlobalTemporary != T2->GlobalTemporary) {
            const std::string change =
                "the re-creation of " + T->Name + (T->GlobalTemporary ? " as a global temporary table" : " as a table");
            std::vector<std::string> deps = TableDependants(c, T2, true);
            if (!deps.empty()) {
                ReportUnsupported(c, change, deps);
                c.RecreatedTables.insert(T);
                continue;
            }
            const std::string warning = "Data loss: " + T->Name + " is dropped and created again" +
                                        (T->GlobalTemporary ? " as a global temporary table" : " as a table") +
                                        "; all its rows are lost (SELECT COUNT(*) FROM " + c.QuoteIdentifier(T->Name) +
                                        ")";
            exec->AddComment(T->FormatComment(warning));
            c.DataWarnings.push_back(warning);
            exec->AddStatement(T2->GetDropSQL(), TStatementType::Statement, T->Name, okTable, saDrop);
            exec->AddStatement(T->GetCreateSQL(), TStatementType::Statement, T->Name, okTable, saCreate);
            if (descriptions)
                for (TFldData* C : T->Fields)
                    if (!C->Description.empty()) exec->AddDescription(C);
            c.RecreatedTables.insert(T);
        }
    }
    AlterColumns(c);
    DetectPositionChanges(c);
}

void AlterColumns(TDBComparer& c) {
    const bool descriptions = c.CompareObjects.Contains(coDescription);
    bool changed = false;
    for (TTblData* T : c.MasterObjs()->Tables) {
        TTblData* T2 = TwinOf(T);
        if (!T2 || Recreated(c, T)) continue;
        for (TFldData* C : T->Fields) {
            TFldData* C2 = T2->Fields.Find(C->Name);
            if (!C2 || DomainMissing(c, C)) continue;
            if (C->GetCreateSQL() != C2->GetCreateSQL() && c.DatabaseType == dbInterBase)
                AlterIBColumn(c, T, C, changed, C2);
            if (descriptions && C->Description != C2->Description) c.SQLExec()->AddDescription(C);
        }
    }
    if (changed) c.SQLExec()->AddComment(CRLF);
}

void DetectPositionChanges(TDBComparer& c) {
    for (TTblData* T : c.MasterObjs()->Tables) {
        TTblData* T2 = TwinOf(T);
        if (!T2 || T->Fields.Count() != T2->Fields.Count()) continue;
        bool differs = false;
        for (TFldData* C : T->Fields) {
            TFldData* C2 = T2->Fields.Find(C->Name);
            if (!C2) {
                differs = false;
                break;
            }
            if (C->SeqNo != C2->SeqNo) differs = true;
        }
        if (differs) T->SetPositionsChanged(true);
    }
}

namespace {

// A target table the script no longer has, or a column of one.
bool Going(TDbObj* o) {
    if (auto* t = As<TTblData>(o)) return !t->Counterpart;
    auto* f = As<TFldData>(o);
    auto* t = f ? As<TTblData>(f->Parent) : nullptr;
    if (!t) return false;
    auto* m = As<TTblData>(t->Counterpart);
    return !m || !m->Fields.Find(f->Name);
}

// Computed columns that go and read other tables or columns that go (two
// tables whose computed columns read each other, one side removed): each is
// dropped first, once nothing else reads it, so that the cycle opens.
void DropGoingComputedColumns(TDBComparer& c, bool& any) {
    std::vector<TFldData*> todo;
    for (TTblData* T2 : c.TargetObjs()->Tables) {
        if (!T2->GetExists()) continue;
        if (auto* T = As<TTblData>(T2->Counterpart); T && Recreated(c, T)) continue;
        for (TFldData* C2 : T2->Fields) {
            if (!C2->GetExists() || !C2->IsComputed() || !Going(C2)) continue;
            for (TDependObj* d : C2->Dependencies) {
                TDbObj* t = d->Target();
                if (!d->Active || !t || t == T2 || !t->GetExists() || !Going(t)) continue;
                if (auto* f = As<TFldData>(t); f && f->Parent == T2) continue;
                todo.push_back(C2);
                break;
            }
        }
    }
    for (bool progress = true; progress && !todo.empty();) {
        progress = false;
        for (auto it = todo.begin(); it != todo.end();) {
            TFldData* C2 = *it;
            if (!ColumnDependants(c, C2).empty()) {
                ++it;
                continue;
            }
            if (!any) c.SQLExec()->AddComment(C2->FormatComment("Drop table-fields..."));
            any = true;
            DropDependantsOfColumn(c, C2);
            C2->DoDrop();
            if (auto* T = As<TTblData>(C2->Parent->Counterpart)) T->SetPositionsChanged(true);
            it = todo.erase(it);
            progress = true;
        }
    }
}

}  // namespace

void DropColumnsAndTables(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    bool any = false;
    DropGoingComputedColumns(c, any);
    for (TTblData* T2 : c.TargetObjs()->Tables) {
        auto* T = As<TTblData>(T2->Counterpart);
        if (!T || T->Fields.Empty() || Recreated(c, T)) continue;
        std::vector<TFldData*> gone;
        for (TFldData* C2 : T2->Fields)
            if (!T->Fields.Find(C2->Name) && C2->GetExists()) gone.push_back(C2);
        for (TFldData* C2 : gone) {
            std::vector<std::string> deps = ColumnDependants(c, C2);
            if (!deps.empty()) {
                ReportUnsupported(c, "the drop of " + T2->Name + "(" + C2->Name + ")", deps);
                continue;
            }
            if (!any) exec->AddComment(C2->FormatComment("Drop table-fields..."));
            any = true;
            DropDependantsOfColumn(c, C2);
            C2->DoDrop();
            T->SetPositionsChanged(true);
        }
    }
    if (any) exec->AddComment(CRLF);

    any = false;
    for (TTblData* T2 : c.TargetObjs()->Tables) {
        if (T2->Counterpart || !T2->GetExists()) continue;
        std::vector<std::string> deps = TableDependants(c, T2, false);
        if (!deps.empty()) {
            ReportUnsupported(c, "the drop of table " + T2->Name, deps);
            continue;
        }
        if (!any) {
            exec->AddConnect();
            exec->AddComment(T2->FormatComment("Drop tables..."));
        }
        any = true;
        DropViewsReading(c, T2->Name);
        T2->DoDrop();
    }
    if (any) exec->AddComment(CRLF);
}

void UpdateFieldPositions(TDBComparer& c) {
    if (!c.CompareOptions().UpdateFieldPosition) return;
    TCustomSQLExec* exec = c.SQLExec();
    const bool old = c.ServerVersion() < st_InterBase_6x;
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (!T->PositionsChanged) continue;
        int n = 1;
        for (TFldData* C : T->Fields) {
            if (C->Objs && C->Objs->DatabaseType() != dbInterBase) continue;
            const std::string pos = std::to_string(n++);
            const std::string sql = old ? "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = " + pos + CRLF +
                                              " WHERE RDB$RELATION_NAME = " + QuoteString(T->Name, dbInterBase) +
                                              " AND RDB$FIELD_NAME = " + QuoteString(C->Name, dbInterBase)
                                        : "ALTER TABLE " + c.QuoteIdentifier(T->Name) + " ALTER COLUMN " +
                                              c.QuoteIdentifier(C->Name) + " POSITION " + pos;
            exec->AddStatement(sql, TStatementType::Statement, C->Name, okColumn, saAlter, T->Name);
        }
        T->SetPositionsChanged(false);
    }
}

}  // namespace dbc
