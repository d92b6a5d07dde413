#include "engine/compare/dbcComp_Tbl.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "engine/compare/dbcCompColumn.h"
#include "engine/compare/dbcComp_Pkg.h"
#include "engine/compare/dbcDBComparer.h"

namespace dbc {

namespace {

// Returns the counterpart even when it has been dropped; callers that care test GetExists
// themselves.
TTblData* TwinOf(TTblData* t) { return As<TTblData>(t->Counterpart); }

// A column typed by a domain that neither side defines.
bool DomainMissing(TDBComparer& c, const TFldData* f) {
    if (f->TypeCode != dtDomain) return false;
    return !c.MasterObjs()->FindDomain(f->DomainName) && !c.TargetObjs()->FindDomain(f->DomainName);
}

// Membership also covers tables whose re-creation was refused, not just those dropped and created
// again.
bool Recreated(TDBComparer& c, const TTblData* t) { return c.RecreatedTables.count(t) != 0; }

void CreateMissingColumns(TDBComparer& c, TTblData* T) {
    TTblData* T2 = TwinOf(T);
    for (TFldData* C : T->Fields) {
        if (C->GetExists()) continue;
        if (T->WithoutComputed && C->IsComputed()) continue;
        if (WaitsForPackageHeader(C)) continue;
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

// Adds s unless it is there already, keeping the order of discovery. One dependant can be reached
// by several routes in TableDependants and should be named once.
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
    c.RecreatedColumns.clear();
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
        if (T->SqlSecurity != T2->SqlSecurity) T->Unchanged = false;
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
        for (TFldData* C : T->Fields)
            if (C->IsComputed() && !C->GetExists() && !C->HasMissingDependency() && !WaitsForPackageHeader(C)) {
                C->DoCreate();
                T->SetPositionsChanged(true);
            }
        if (descriptions) {
            if (!T->Description.empty()) exec->AddDescription(T);
            for (TFldData* C : T->Fields)
                if (!C->Description.empty()) exec->AddDescription(C);
        }
    }
    if (any) exec->AddComment(CRLF);
}

// The first pass adds plain columns to all matched tables before the second adds computed ones
// anywhere, so an expression that reads another table finds its columns. The second pass has no
// twin test and therefore also reaches columns of new tables that are still marked as missing.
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
        if (T->SqlSecurity != T2->SqlSecurity && !Recreated(c, T)) {
            // Firebird 4: the rights the table's triggers and checks run with
            exec->AddStatement(
                "ALTER TABLE " + c.QuoteIdentifier(T->Name) +
                    (T->SqlSecurity == TSqlSecurity::None ? std::string(" DROP SQL SECURITY")
                                                          : std::string(" ALTER") + SqlSecurityClause(T->SqlSecurity)),
                TStatementType::Statement, T->Name, okTable, saAlter);
            T2->SqlSecurity = T->SqlSecurity;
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
            if (c.RecreatedColumns.count(C2)) continue;  // dropped and created again, with its description
            if (WaitsForPackageHeader(C)) {
                // Created once the package headers are written: the old
                // column goes now, before the header changes under it.
                if (C->GetCreateSQL() != C2->GetCreateSQL() && C2->GetExists()) {
                    std::vector<std::string> deps = ColumnDependants(c, C2);
                    if (!deps.empty()) {
                        ReportUnsupported(c, "the change of " + T->Name + "(" + C->Name + ")", deps);
                        continue;
                    }
                    DropDependantsOfColumn(c, C2);
                    C2->DoDrop();
                    c.RecreatedColumns.insert(C2);
                }
                continue;
            }
            if (C->GetCreateSQL() != C2->GetCreateSQL() && c.DatabaseType == dbInterBase)
                AlterIBColumn(c, T, C, changed, C2);
            if (descriptions && C->Description != C2->Description) c.SQLExec()->AddDescription(C);
        }
    }
    if (changed) c.SQLExec()->AddComment(CRLF);
}

// Finds tables that have the same columns in another order. With A, B in the master and B, A in
// the target, SeqNo differs for both and the table is marked.
void DetectPositionChanges(TDBComparer& c) {
    for (TTblData* T : c.MasterObjs()->Tables) {
        TTblData* T2 = TwinOf(T);
        if (!T2 || T->Fields.Count() != T2->Fields.Count()) continue;
        bool differs = false;
        for (TFldData* C : T->Fields) {
            TFldData* C2 = T2->Fields.Find(C->Name);
            if (!C2) {
                // Equal counts can hide a replaced column. The finding is withdrawn then, since
                // adding and dropping columns mark the table on their own.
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

namespace {

// A word of a statement as the engine writes it: a name in double quotes
// (doubled inside) or a bare word, read in upper case.
struct TWord {
    std::string text;
    bool quoted = false;
    bool Is(const char* keyword) const { return !quoted && text == keyword; }
};

bool ReadWord(const std::string& s, size_t& p, TWord& w) {
    auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (p < s.size() && space(s[p])) ++p;
    if (p >= s.size()) return false;
    w.text.clear();
    w.quoted = s[p] == '"';
    if (w.quoted) {
        for (++p; p < s.size(); ++p) {
            if (s[p] != '"') {
                w.text += s[p];
            } else if (p + 1 < s.size() && s[p + 1] == '"') {
                w.text += '"';
                ++p;
            } else {
                ++p;
                return true;
            }
        }
        return false;
    }
    const size_t b = p;
    while (p < s.size() && !space(s[p])) ++p;
    w.text = UpperCase(s.substr(b, p - b));
    return true;
}

// What a statement does to the column order of its table.
struct TOrderStep {
    enum { Add, Drop, Rename, Move } what;
    std::string column, to;
    int position = 0;
};

bool ReadOrderStep(const std::string& sql, std::string& table, TOrderStep& step) {
    size_t p = 0;
    TWord w;
    if (!ReadWord(sql, p, w) || !w.Is("ALTER") || !ReadWord(sql, p, w) || !w.Is("TABLE")) return false;
    if (!ReadWord(sql, p, w)) return false;
    table = w.text;
    TWord verb, col;
    if (!ReadWord(sql, p, verb) || !ReadWord(sql, p, col)) return false;
    auto constraint = [&] {
        return col.Is("CONSTRAINT") || col.Is("PRIMARY") || col.Is("UNIQUE") || col.Is("FOREIGN") || col.Is("CHECK");
    };
    if (verb.Is("ADD") || verb.Is("DROP")) {
        if (constraint()) return false;
        step = {verb.Is("ADD") ? TOrderStep::Add : TOrderStep::Drop, col.text, ""};
        return true;
    }
    if (!verb.Is("ALTER")) return false;
    if (col.Is("COLUMN") && !ReadWord(sql, p, col)) return false;
    TWord how, arg;
    if (!ReadWord(sql, p, how) || !ReadWord(sql, p, arg)) return false;
    if (how.Is("TO")) {
        step = {TOrderStep::Rename, col.text, arg.text};
        return true;
    }
    if (how.Is("POSITION") && !arg.quoted) {
        step = {TOrderStep::Move, col.text, "", std::atoi(arg.text.c_str())};
        return step.position > 0;
    }
    return false;
}

// The column order of each table the comparison's statements change, as the
// server leaves it once they ran (the undo of a group does not run).
std::map<std::string, std::vector<TOrderStep>> OrderSteps(TDBComparer& c) {
    std::map<std::string, std::vector<TOrderStep>> r;
    TCustomSQLExec* exec = c.SQLExec();
    std::string table;
    TOrderStep step{TOrderStep::Add, "", ""};
    for (int i = c.FirstChangeStatement; i < exec->Count(); ++i) {
        const TStatement* st = exec->Statements(i);
        if (st->StatementType != TStatementType::Statement || st->Undo) continue;
        if (ReadOrderStep(st->Text(), table, step)) r[table].push_back(step);
    }
    return r;
}

// Replays the steps on order; true when they leave a gap in the positions
// (a column dropped before others, and no move since, which renumbers).
bool Replay(std::vector<std::string>& order, const std::vector<TOrderStep>& steps, bool gap) {
    for (const TOrderStep& s : steps) {
        auto it = std::find(order.begin(), order.end(), s.column);
        switch (s.what) {
            case TOrderStep::Add:
                if (it == order.end()) order.push_back(s.column);
                break;
            case TOrderStep::Drop:
                if (it != order.end()) {
                    gap = gap || it + 1 != order.end();
                    order.erase(it);
                }
                break;
            case TOrderStep::Rename:
                if (it != order.end()) *it = s.to;
                break;
            case TOrderStep::Move:
                if (it != order.end()) {
                    const std::string name = *it;
                    order.erase(it);
                    const size_t at = std::min(order.size(), static_cast<size_t>(s.position - 1));
                    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), name);
                    gap = false;
                }
                break;
        }
    }
    return gap;
}

}  // namespace

std::vector<std::pair<std::string, int>> PositionMoves(std::vector<std::string> from,
                                                       const std::vector<std::string>& to) {
    std::vector<std::string> wanted;
    for (const std::string& n : to)
        if (std::find(from.begin(), from.end(), n) != from.end()) wanted.push_back(n);
    std::map<std::string, int> rank;
    for (size_t i = 0; i < wanted.size(); ++i) rank[wanted[i]] = static_cast<int>(i);
    // The longest run of columns already in the wanted order stays where it is.
    std::vector<int> seq;
    for (const std::string& n : from)
        if (auto it = rank.find(n); it != rank.end()) seq.push_back(it->second);
    // Of runs equally long, the one that ends first stays: the columns the
    // database had before those added after them.
    std::vector<int> tails, tailAt, parent(seq.size(), -1);
    int last = -1;
    for (size_t i = 0; i < seq.size(); ++i) {
        const size_t k = static_cast<size_t>(std::lower_bound(tails.begin(), tails.end(), seq[i]) - tails.begin());
        if (k > 0) parent[i] = tailAt[k - 1];
        if (k == tails.size()) {
            tails.push_back(seq[i]);
            tailAt.push_back(static_cast<int>(i));
            last = static_cast<int>(i);
        } else {
            tails[k] = seq[i];
            tailAt[k] = static_cast<int>(i);
        }
    }
    std::vector<bool> stays(wanted.size(), false);
    for (int i = last; i >= 0; i = parent[static_cast<size_t>(i)])
        stays[static_cast<size_t>(seq[static_cast<size_t>(i)])] = true;
    // Every other column goes right after the one the wanted order puts
    // before it, in the wanted order: what follows never comes in between.
    std::vector<std::pair<std::string, int>> moves;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (stays[i]) continue;
        from.erase(std::find(from.begin(), from.end(), wanted[i]));
        size_t at = 0;
        if (i > 0) at = static_cast<size_t>(std::find(from.begin(), from.end(), wanted[i - 1]) - from.begin()) + 1;
        from.insert(from.begin() + static_cast<std::ptrdiff_t>(at), wanted[i]);
        moves.emplace_back(wanted[i], static_cast<int>(at) + 1);
    }
    return moves;
}

void UpdateFieldPositions(TDBComparer& c) {
    if (!c.CompareOptions().UpdateFieldPosition) return;
    TCustomSQLExec* exec = c.SQLExec();
    const bool old = c.ServerVersion() < st_InterBase_6x;
    std::map<std::string, std::vector<TOrderStep>> steps;
    bool replayed = false;
    for (TTblData* T : c.MasterObjs()->Tables) {
        if (!T->PositionsChanged) continue;
        std::vector<std::string> wanted;
        for (TFldData* C : T->Fields)
            if (!C->Objs || C->Objs->DatabaseType() == dbInterBase) wanted.push_back(C->Name);
        auto add = [&](const std::string& column, const std::string& pos) {
            const std::string sql = old ? "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = " + pos + CRLF +
                                              " WHERE RDB$RELATION_NAME = " + QuoteString(T->Name, dbInterBase) +
                                              " AND RDB$FIELD_NAME = " + QuoteString(column, dbInterBase)
                                        : "ALTER TABLE " + c.QuoteIdentifier(T->Name) + " ALTER COLUMN " +
                                              c.QuoteIdentifier(column) + " POSITION " + pos;
            exec->AddStatement(sql, TStatementType::Statement, column, okColumn, saAlter, T->Name);
        };
        TTblData* T2 = TwinOf(T);
        if (old || !T2 || Recreated(c, T)) {
            // Positions written one by one: every column gets its own.
            int n = 1;
            for (const std::string& column : wanted) add(column, std::to_string(n++));
        } else {
            // The order the statements so far leave, brought to the script's
            // with the fewest moves.
            if (!replayed) steps = OrderSteps(c);
            replayed = true;
            std::vector<std::string> order;
            // Positions as read from a database rise; with a gap, the last
            // is beyond the count.
            bool rising = true;
            int last = -1;
            for (TFldData* C2 : T2->Fields) {
                rising = rising && C2->Position > last;
                last = C2->Position;
                order.push_back(C2->Name);
            }
            bool gap = rising && last + 1 != static_cast<int>(order.size());
            if (auto it = steps.find(T->Name); it != steps.end()) gap = Replay(order, it->second, gap);
            const auto moves = PositionMoves(order, wanted);
            for (const auto& [column, pos] : moves) add(column, std::to_string(pos));
            // A move renumbers every column: without one, a dropped column
            // would leave a gap in the positions, which the server's own
            // tables of a fresh database do not have.
            if (moves.empty() && gap && !order.empty()) add(order.back(), std::to_string(order.size()));
        }
        T->SetPositionsChanged(false);
    }
}

// ------------------------------------------------------------ broken copies

namespace {

using TStep = TDBComparer::TRecoveryStep;
using TUnit = TDBComparer::TRecoveryUnit;

// One column an interrupted copy worked on, as far as its parts exist: the
// column under its own name, its copy ('N') and the old column set aside ('O').
struct TLeft {
    TTblData* table = nullptr;
    std::string name;
    TFldData* real = nullptr;
    TFldData* copy = nullptr;
    TFldData* aside = nullptr;
    std::string domain;  // the domain whose copy it belongs to, if any
};

bool TypedBy(const TFldData* f, const std::string& domain) {
    return f && f->TypeCode == dtDomain && f->DomainName == domain;
}

// The column a temporary name stands for: a column of the script's table or
// of the database's whose temporary it is, else the name it holds.
std::string OwnerOf(char role, const std::string& tmp, const TTblData* master, const TTblData* target) {
    for (const TTblData* tb : {master, target}) {
        if (!tb) continue;
        for (TFldData* f : tb->Fields)
            if (!TempColumnRole(f->Name))
                for (int k = 0; k < kTempNameVariants; ++k)
                    if (TempColumnName(role, f->Name, k) == tmp) return f->Name;
    }
    const std::string plain = tmp.substr(6);
    return TempColumnName(role, plain) == tmp ? plain : std::string();
}

class TRecoveryPlan {
public:
    explicit TRecoveryPlan(TDBComparer& c) : c_(c), m_(c.MasterObjs()), t_(c.TargetObjs()) {}

    void Run() {
        FindTemporaryDomains();
        FindOldCopies();
        FindLeftovers();
        if (lefts_.empty() && temps_.empty() && touched_.empty()) return;
        for (auto& [domain, td] : temps_) PlanDomain(domain, td);
        for (TLeft& e : lefts_)
            if (e.domain.empty()) PlanColumn(e);
        for (TTblData* tb : touched_) PlanTriggers(tb);
    }

private:
    std::string Q(const std::string& n) const { return c_.QuoteIdentifier(n); }
    std::string AlterHead(const TLeft& e) const { return "ALTER TABLE " + Q(e.table->Name) + " ALTER COLUMN "; }
    void Step(TUnit& u, const TLeft& e, const std::string& sql) {
        u.Steps.push_back({sql, okColumn, e.name, e.table->Name, nullptr});
    }
    void Touch(TTblData* tb) {
        if (std::find(touched_.begin(), touched_.end(), tb) == touched_.end()) touched_.push_back(tb);
    }

    // Target domains that are the temporary of a domain of either side.
    void FindTemporaryDomains() {
        std::vector<TDmnData*> candidates;
        for (TDmnData* d : t_->Domains)
            if (d->Name.compare(0, 4, "IBC$") == 0 && !m_->FindDomain(d->Name)) candidates.push_back(d);
        if (candidates.empty()) return;
        std::map<std::string, std::string> ownerOf;
        for (TCustomObjs* o : {static_cast<TCustomObjs*>(m_), static_cast<TCustomObjs*>(t_)})
            for (TDmnData* d : o->Domains)
                if (d->Name.compare(0, 4, "IBC$") != 0) {
                    for (int k = 0; k < kTempNameVariants; ++k) ownerOf.emplace(TempDomainName(d->Name, k), d->Name);
                    // Older versions cut the name at 31 letters.
                    ownerOf.emplace(("IBC$" + d->Name).substr(0, 31), d->Name);
                }
        for (TDmnData* d : candidates) {
            auto it = ownerOf.find(d->Name);
            if (it != ownerOf.end()) temps_.emplace(it->second, d);
        }
    }

    // The temporary columns of older versions' copies ("IBCTEMP", and
    // "IBCTEMP2", ... for further columns of one table in a domain's copy)
    // do not name their column. The one whose column is gone holds its
    // values: it takes the name of the script's column the database lacks
    // that has its type (or its domain, or the domain its temporary domain
    // stands for); one beside its column is dropped, and the comparison
    // copies again. Where that cannot be told for sure, nothing is guessed:
    // the comparison stops with an error before anything runs.
    static bool OldTempName(const std::string& n) {
        if (n.compare(0, 7, "IBCTEMP") != 0) return false;
        const std::string k = n.substr(7);
        if (k.empty()) return true;
        if (k[0] < '2' && k.size() == 1) return false;
        return k[0] != '0' && std::all_of(k.begin(), k.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    }
    bool OldCopyOf(const TFldData* tmp, const TFldData* C) const {
        if (tmp->TypeCode == dtDomain) {
            auto it = std::find_if(temps_.begin(), temps_.end(),
                                   [&](const auto& e) { return e.second->Name == tmp->DomainName; });
            return TypedBy(C, it != temps_.end() ? it->first : tmp->DomainName);
        }
        const TFldData* def = C;
        if (C->TypeCode == dtDomain) {
            TDmnData* d = m_->FindDomain(C->DomainName);
            if (!d) return false;
            def = d->Definition.get();
        }
        return def->GetTypeText() == tmp->GetTypeText();
    }
    void FindOldCopies() {
        for (TTblData* T2 : t_->Tables) {
            TTblData* MT = m_->FindTable(T2->Name);
            if (!MT) continue;  // the table goes: nothing to keep
            std::vector<TFldData*> olds;
            for (TFldData* f : T2->Fields)
                if (OldTempName(f->Name) && !MT->Fields.Find(f->Name)) olds.push_back(f);
            if (olds.empty()) continue;
            std::vector<std::pair<TFldData*, TFldData*>> plan;  // temporary, the column it holds (or none)
            std::map<const TFldData*, int> claimed;
            bool sure = true;
            for (TFldData* f : olds) {
                TFldData* owner = nullptr;
                int n = 0;
                for (TFldData* C : MT->Fields)
                    if (!C->IsComputed() && !T2->Fields.Find(C->Name) && OldCopyOf(f, C)) {
                        owner = C;
                        ++n;
                    }
                if (n > 1 || (owner && ++claimed[owner] > 1)) sure = false;
                // Beside its column, in a domain's copy some columns of which
                // already took their copies: which column it is for is unknown.
                if (!owner && f->TypeCode == dtDomain)
                    for (const auto& [domain, td] : temps_)
                        if (td->Name == f->DomainName)
                            for (TTblData* tb : t_->Tables)
                                for (TFldData* x : tb->Fields)
                                    if (x != f && TypedBy(x, td->Name) && !OldTempName(x->Name)) sure = false;
                plan.emplace_back(f, owner);
            }
            if (!sure) {
                c_.DoErrorMessage("Table " + T2->Name +
                                  ": an interrupted upgrade of an older version left temporary columns "
                                  "(IBCTEMP...) whose columns cannot be told apart; nothing is changed");
                continue;
            }
            for (auto& [f, owner] : plan) {
                TUnit u;
                TLeft e{T2, owner ? owner->Name : f->Name, nullptr, nullptr, nullptr, ""};
                if (owner) {
                    u.Comment = "Finishing the copy of " + T2->Name + "." + owner->Name +
                                " an interrupted upgrade of an older version left";
                    Step(u, e, AlterHead(e) + Q(f->Name) + " TO " + Q(owner->Name));
                    Rename(e, f);
                } else {
                    u.Comment = "Undoing the copy (" + f->Name + " of " + T2->Name +
                                ") an interrupted upgrade of an older version left";
                    TFldData* gone = f;
                    Drop(u, e, gone);
                }
                c_.Recovery.push_back(std::move(u));
            }
            Touch(T2);
        }
    }

    const std::string* TempOwner(const TFldData* f) const {
        if (!f || f->TypeCode != dtDomain) return nullptr;
        for (auto& [domain, td] : temps_)
            if (f->DomainName == td->Name) return &domain;
        return nullptr;
    }

    void FindLeftovers() {
        for (TTblData* T2 : t_->Tables) {
            TTblData* MT = m_->FindTable(T2->Name);
            const size_t first = lefts_.size();
            auto entry = [&](const std::string& name) -> TLeft& {
                for (size_t i = first; i < lefts_.size(); ++i)
                    if (lefts_[i].name == name) return lefts_[i];
                lefts_.push_back(TLeft{T2, name, nullptr, nullptr, nullptr, {}});
                return lefts_.back();
            };
            for (TFldData* f : T2->Fields) {
                const char role = TempColumnRole(f->Name);
                if (role && !(MT && MT->Fields.Find(f->Name))) {
                    const std::string owner = OwnerOf(role, f->Name, MT, T2);
                    if (owner.empty()) continue;  // not ours to say: the comparison drops it
                    (role == 'N' ? entry(owner).copy : entry(owner).aside) = f;
                } else if (TempOwner(f)) {
                    entry(f->Name);  // already moved onto a temporary domain
                }
            }
            for (size_t i = first; i < lefts_.size(); ++i) {
                TLeft& e = lefts_[i];
                e.real = T2->Fields.Find(e.name);
                for (const TFldData* f : {e.copy, e.real})
                    if (const std::string* d = TempOwner(f)) e.domain = *d;
                if (e.domain.empty() && e.aside && e.aside->TypeCode == dtDomain && temps_.count(e.aside->DomainName))
                    e.domain = e.aside->DomainName;
                Touch(T2);
            }
        }
    }

    // The model column is the database's after the statements planned.
    void Rename(TLeft& e, TFldData* f) {
        f->Name = e.name;
        e.table->Fields.Reindex();
        e.real = f;
    }
    void Remove(TLeft& e, TFldData*& f) {
        const int i = e.table->Fields.IndexOf(f->Name);
        if (i >= 0) e.table->Fields.Delete(i);
        if (e.real == f) e.real = nullptr;
        f = nullptr;
    }
    // A temporary column is moved last before it is dropped: a drop leaves
    // a gap in the positions of the columns after it.
    void Drop(TUnit& u, TLeft& e, TFldData*& f) {
        const int n = e.table->Fields.Count();
        if (e.table->Fields.IndexOf(f->Name) + 1 < n)
            Step(u, e, AlterHead(e) + Q(f->Name) + " POSITION " + std::to_string(n));
        Step(u, e, "ALTER TABLE " + Q(e.table->Name) + " DROP " + Q(f->Name));
        Remove(e, f);
    }
    // Drops the set-aside column once the copy holds the name, the copy in
    // its place; the description, which goes with the old column, is written
    // again on the column.
    void DropAside(TUnit& u, TLeft& e) {
        TFieldList& fields = e.table->Fields;
        const int at = fields.IndexOf(e.aside->Name), now = fields.IndexOf(e.name);
        if (now > at) {
            Step(u, e, AlterHead(e) + Q(e.name) + " POSITION " + std::to_string(at + 1));
            e.real->SeqNo = e.aside->SeqNo;
            fields.Move(now, at);
        }
        const std::string description = e.aside->Description;
        Drop(u, e, e.aside);
        if (description.empty() || !e.real || !e.real->Description.empty()) return;
        e.real->Description = description;
        u.Steps.push_back({"", okColumn, e.name, e.table->Name, e.real});
    }
    // The copy takes the column's name.
    void CopyToName(TUnit& u, TLeft& e) {
        Step(u, e, AlterHead(e) + Q(e.copy->Name) + " TO " + Q(e.name));
        TFldData* f = e.copy;
        e.copy = nullptr;
        Rename(e, f);
    }

    void PlanColumn(TLeft& e) {
        TUnit u;
        const std::string what = e.table->Name + "." + e.name;
        if (e.real && e.copy && !e.aside) {
            // The old column holds every value: the copy is undone and made again.
            u.Comment = "Undoing the copy of " + what + " an interrupted upgrade left";
            Drop(u, e, e.copy);
        } else if (e.aside && e.copy && !e.real) {
            u.Comment = "Finishing the copy of " + what + " an interrupted upgrade left";
            CopyToName(u, e);
            DropAside(u, e);
        } else if (e.aside && e.real && !e.copy) {
            u.Comment = "Finishing the copy of " + what + " an interrupted upgrade left";
            DropAside(u, e);
        } else if (e.aside && !e.real && !e.copy) {
            u.Comment = "Undoing the copy of " + what + " an interrupted upgrade left";
            Step(u, e, AlterHead(e) + Q(e.aside->Name) + " TO " + Q(e.name));
            TFldData* f = e.aside;
            e.aside = nullptr;
            Rename(e, f);
        } else if (e.copy && !e.real && !e.aside) {
            u.Comment = "Finishing the copy of " + what + " an interrupted upgrade left";
            CopyToName(u, e);
        } else {
            return;  // no state a copy passes through
        }
        c_.Recovery.push_back(std::move(u));
    }

    void PlanDomain(const std::string& domain, TDmnData* td) {
        std::vector<TLeft*> cols;
        for (TLeft& e : lefts_)
            if (e.domain == domain) cols.push_back(&e);
        TDmnData* D = t_->FindDomain(domain);
        bool moved = !D;
        for (const TLeft* e : cols) moved = moved || e->aside || TypedBy(e->real, td->Name);
        TUnit u;
        if (!moved) {
            // Every column still holds its values: the copies are undone and
            // the comparison makes them again.
            u.Comment = "Undoing the change of domain " + domain + " an interrupted upgrade left";
            for (auto it = cols.rbegin(); it != cols.rend(); ++it)  // the last added first
                if ((*it)->copy) Drop(u, **it, (*it)->copy);
            u.Steps.push_back({"DROP DOMAIN " + Q(td->Name), okDomain, td->Name, "", nullptr});
            t_->Domains.Extract(td).reset();
            c_.Recovery.push_back(std::move(u));
            return;
        }
        u.Comment = "Finishing the change of domain " + domain + " an interrupted upgrade left";
        // Every column is moved onto the temporary domain before the domain is
        // dropped and created again: while a copy or a column set aside is
        // left, or while its type is not yet the script's, the database's
        // domain is the old one.
        TDmnData* MD = m_->FindDomain(domain);
        bool oldDomain = D && MD && !SameType(*D->Definition, *MD->Definition);
        for (const TLeft* e : cols) oldDomain = oldDomain || e->copy || e->aside;
        for (TLeft* p : cols) {
            TLeft& e = *p;
            if (e.copy && TypedBy(e.real, domain)) {
                if (!e.real->Nullable) Step(u, e, AlterHead(e) + Q(e.name) + " DROP NOT NULL");
                const std::string aside = FreeTempColumnName('O', *e.real);
                Step(u, e, AlterHead(e) + Q(e.name) + " TO " + Q(aside));
                e.real->Name = aside;
                e.table->Fields.Reindex();
                e.aside = e.real;
                e.real = nullptr;
            }
            if (e.aside && e.copy) CopyToName(u, e);
            if (e.aside && TypedBy(e.real, td->Name)) DropAside(u, e);
        }
        if (MD) {
            // The domain created again as the copy creates it (the script's
            // definition without NOT NULL, which the comparison sets), the
            // columns moved onto it.
            const bool create = oldDomain || !D;
            if (D && oldDomain) u.Steps.push_back({"DROP DOMAIN " + Q(domain), okDomain, domain, "", nullptr});
            const bool nullable = MD->Definition->Nullable;
            MD->Definition->Nullable = true;
            if (create) u.Steps.push_back({MD->GetCreateSQL(), okDomain, domain, "", nullptr});
            const std::string tdName = td->Name;
            for (TLeft* e : cols)
                if (TypedBy(e->real, tdName)) {
                    Step(u, *e, AlterHead(*e) + Q(e->name) + " TYPE " + Q(domain));
                    e->real->DomainName = domain;
                }
            u.Steps.push_back({"DROP DOMAIN " + Q(tdName), okDomain, tdName, "", nullptr});
            if (!D) {
                std::unique_ptr<TDbObj> o = t_->Domains.Extract(td);
                o->Name = domain;
                D = As<TDmnData>(t_->Domains.Add(o->GetKey(), o));
            } else {
                t_->Domains.Extract(td).reset();
            }
            if (create) {
                const std::string defName = D->Definition->Name;
                D->Definition->CopyFrom(*MD->Definition);
                D->Definition->Name = defName;
            }
            MD->Definition->Nullable = nullable;
        }
        c_.Recovery.push_back(std::move(u));
    }

    // What a domain copy changes: the type, and the character set and
    // collation where they are compared.
    bool SameType(const TFldData& a, const TFldData& b) const {
        if (a.GetTypeText() != b.GetTypeText() || a.SubType() != b.SubType()) return false;
        return !c_.CompareOptions().FldCharsetCompare || (a.CharSet == b.CharSet && a.Collation() == b.Collation());
    }

    // Triggers the copy made inactive that the script has active.
    void PlanTriggers(TTblData* tb) {
        TUnit u;
        u.Comment = "Triggers of " + tb->Name + " an interrupted copy left inactive";
        for (TTrgData* g : t_->Triggers) {
            if (g->RelationName != tb->Name || g->Active) continue;
            TTrgData* mg = m_->FindTrigger(g->Name);
            if (!mg || !mg->Active) continue;
            u.Steps.push_back({"ALTER TRIGGER " + Q(g->Name) + " ACTIVE", okTrigger, g->Name, "", nullptr});
            g->Active = true;
        }
        if (!u.Steps.empty()) c_.Recovery.push_back(std::move(u));
    }

    TDBComparer& c_;
    TObjs* m_;
    TObjs* t_;
    std::map<std::string, TDmnData*> temps_;  // domain -> its temporary in the database
    std::vector<TLeft> lefts_;
    std::vector<TTblData*> touched_;
};

}  // namespace

void PlanCopyRecovery(TDBComparer& c) {
    if (!c.MasterObjs() || !c.TargetObjs()) return;
    TRecoveryPlan(c).Run();
}

void RecoverBrokenCopies(TDBComparer& c) {
    TCustomSQLExec* exec = c.SQLExec();
    c.FirstChangeStatement = exec->Count();
    if (c.Recovery.empty()) return;
    for (const TUnit& u : c.Recovery) {
        c.DoLogNextLine(u.Comment);
        // A name holding "*/" does not end the comment early.
        std::string text = u.Comment;
        for (size_t p = text.find("*/"); p != std::string::npos; p = text.find("*/", p)) text.replace(p, 2, "* /");
        exec->AddComment("/* " + text + " */");
        const int32_t group = exec->NewGroup();
        for (const TStep& s : u.Steps) {
            TStatement* st = s.DescriptionOf ? exec->AddDescription(s.DescriptionOf)
                                             : exec->AddStatement(s.Sql, TStatementType::Statement, s.Object, s.Kind,
                                                                  saAlter, s.Parent);
            if (st) st->Group = group;
        }
    }
    exec->AddComment(CRLF);
    c.FirstChangeStatement = exec->Count();
}

}  // namespace dbc
