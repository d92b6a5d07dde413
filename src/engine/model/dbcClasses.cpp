#include "dbcClasses.h"

#include <algorithm>

#include "dbcCompObj.h"
#include "dbcQuoting.h"

namespace dbc {

// ---------------------------------------------------------------- TDependList

namespace {
constexpr size_t kIndexThreshold = 8;
}

TDependList::~TDependList() = default;

const TDependList::Items& TDependList::items() const {
    static const Items empty;
    return impl_ ? impl_->items : empty;
}

void TDependList::BuildIndex() const {
    impl_->index = std::make_unique<std::unordered_multimap<const TDbObj*, TDependObj*>>();
    impl_->index->reserve(impl_->items.size() * 2);
    for (auto& d : impl_->items)
        if (d->Target) impl_->index->emplace(d->Target, d.get());
}

TDependObj* TDependList::Add(std::unique_ptr<TDependObj> d) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    TDependObj* p = d.get();
    impl_->items.push_back(std::move(d));
    if (impl_->index) {
        if (p->Target) impl_->index->emplace(p->Target, p);
    } else if (impl_->items.size() > kIndexThreshold) {
        BuildIndex();
    }
    return p;
}

TDependObj* TDependList::Find(const TDbObj* target, const std::string& fieldName) const {
    if (!target || !impl_) return nullptr;
    if (impl_->index) {
        auto [b, e] = impl_->index->equal_range(target);
        TDependObj* found = nullptr;
        for (auto it = b; it != e; ++it)
            if (it->second->FieldName == fieldName) found = it->second;
        return found;
    }
    for (auto& d : impl_->items)
        if (d->Target == target && d->FieldName == fieldName) return d.get();
    return nullptr;
}

TDependObj* TDependList::FindName(const std::string& name) const {
    for (auto& d : items())
        if (d->Name == name) return d.get();
    return nullptr;
}

void TDependList::SetAllActive(bool active) {
    if (!impl_) return;
    for (auto& d : impl_->items) d->Active = active;
}

void TDependList::Detach(const TDbObj* target) {
    if (!impl_) return;
    if (impl_->index) {
        auto [b, e] = impl_->index->equal_range(target);
        for (auto it = b; it != e; ++it) {
            it->second->Target = nullptr;
            it->second->Active = false;
        }
        impl_->index->erase(target);
        return;
    }
    for (auto& d : impl_->items)
        if (d->Target == target) {
            d->Target = nullptr;
            d->Active = false;
        }
}

// --------------------------------------------------------------------- TDbObj

TDbObj::TDbObj(TCustomObjs* objs) : Objs(objs) {}

TDbObj::~TDbObj() {
    if (Counterpart && Counterpart->Counterpart == this) Counterpart->Counterpart = nullptr;
    for (TDependObj* d : Dependencies)
        if (d->Target && d->Target != this) d->Target->Dependents.Detach(this);
    for (TDependObj* d : Dependents)
        if (d->Target && d->Target != this) d->Target->Dependencies.Detach(this);
}

void TDbObj::SetName(const std::string& value) { Name = GetDatabaseType() == dbMSSQL ? UpperCase(value) : value; }

TDatabaseType TDbObj::GetDatabaseType() const { return Objs ? Objs->DatabaseType() : dbAbstract; }

TCmpObjSetType TDbObj::GetCompareObjects() const { return Objs ? Objs->CompareObjects : TCmpObjSetType::All(); }

TCustomSQLExec* TDbObj::GetSQLExec() const { return Objs ? Objs->SQLExec : nullptr; }

TIBServerOptions* TDbObj::GetIBServerOptions() const { return Objs ? &Objs->IBServerOptions : nullptr; }

bool TDbObj::HasMissingDependency() const {
    for (TDependObj* d : Dependencies)
        if (d->Active && d->Target && d->Target != this && !d->Target->GetExists()) return true;
    return false;
}

bool TDbObj::GetExists() const { return Exists; }

void TDbObj::SetExists(bool value) {
    Exists = value;
    if (Counterpart) Counterpart->Exists = value;
}

std::string TDbObj::GetDisplayName() const {
    if (!Name.empty()) {
        if (GetDatabaseType() == dbSybase && !OwnerName.empty()) return OwnerName + "." + Name;
        return Name;
    }
    if (!SystemName.empty()) return SystemName;
    return GetCreateSQL();
}

std::string TDbObj::GetCreateSQL() const { return ""; }

std::string TDbObj::GetDefinitionSQL() const { return GetCreateSQL(); }

TStatement* TDbObj::AddStatement(const std::string& sql, TStatementType type, const std::string& objectName,
                                 TStatementObjectKind objectKind, TStatementAction action,
                                 const std::string& parentName) const {
    TCustomSQLExec* exec = GetSQLExec();
    return exec ? exec->AddStatement(sql, type, objectName, objectKind, action, parentName, "") : nullptr;
}

TStatement* TDbObj::AddComment(const std::string& text) const {
    TCustomSQLExec* exec = GetSQLExec();
    return exec ? exec->AddComment(text) : nullptr;
}

void TDbObj::AddDescriptionStatement(TDbObj* obj) const {
    TCustomSQLExec* exec = GetSQLExec();
    if (exec && obj) exec->AddDescription(obj);
}

TStatementObjectKind TDbObj::StatementObjectKind(bool forDrop) const { return Kind().StatementKind; }

TStatementObjectKind TDbObj::DescriptionKind(std::string& parentName) const { return Kind().DescriptionKind; }

TCmpObjType TDbObj::CmpObjType() const { return KindOf(ObjType).CompareKind; }

void TDbObj::DoCreate() {
    ReentryGuard guard(creating_);
    if (!guard.Entered()) return;
    CreateDependencies();
    if (!GetExists()) {
        const std::string* owner = ColumnOwnerName();
        AddStatement(GetAddSQL(), CreateStatementType(), Name, StatementObjectKind(), saCreate,
                     owner ? *owner : std::string());
        CreateStatementAdded();
        if (GetCompareObjects().Contains(coDescription)) AddCreateDescriptions();
        SetExists(true);
    }
    AfterCreate();
}

void TDbObj::DoDrop() {
    if (!GetExists()) return;
    ReentryGuard guard(dropping_);
    if (!guard.Entered()) return;
    if (Kind().KeptWhileInMaster) {
        TCustomObjs* master = Objs ? Objs->GetMaster() : nullptr;
        if (master && Kind().Find(*master, GetKey())) return;
    }
    DropDependents();
    if (GetExists()) {
        MarkPartsDropped();
        const std::string* owner = ColumnOwnerName();
        AddStatement(GetDropSQL(), TStatementType::Statement, StatementName(), StatementObjectKind(true), saDrop,
                     owner ? *owner : std::string());
        SetExists(false);
    }
    AfterDrop();
}

void TDbObj::DropDependents() {
    const std::string* owner = ColumnOwnerName();
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        if (!d->Active) continue;
        if (owner && d->Name == *owner) {
            d->Active = false;
            continue;
        }
        TDbObj* t = d->Target;
        if (!t || !t->GetExists() || t->dropping_) {  // gone, or its drop is under way
            d->Active = false;
            continue;
        }
        if (t->OnUsedObjectDrop(this)) d->Active = false;
    }
}

void TDbObj::AfterDrop() {}

void TDbObj::CreateDependencies() {
    const std::string* owner = ColumnOwnerName();
    auto* self_fld = owner ? static_cast<TFldData*>(this) : nullptr;
    if (owner)
        for (TDependObj* d : Dependencies)
            if (d->Name == *owner) d->Active = false;
    for (int i = 0; i < Dependencies.Count(); ++i) {
        TDependObj* d = Dependencies[i];
        if (!d->Active) continue;
        TDbObj* t = d->Target;
        if (!t) {
            d->Active = false;
            continue;
        }
        // 1. a whole table
        if (auto* tbl = t->AsTable(); tbl && d->FieldName.empty()) {
            if (self_fld && self_fld->IsComputed()) {
                const bool saved = tbl->WithoutComputed;
                tbl->SetWithoutComputed(true);
                for (TDependObj* cd : Dependencies) {
                    auto* other = cd->Active && cd->Target ? cd->Target->AsField() : nullptr;
                    if (other && other->IsComputed() && other->Parent == tbl) tbl->SetWithoutComputed(false);
                }
                tbl->DoCreate();
                tbl->SetWithoutComputed(saved);
            } else if (ObjType != otTable) {
                tbl->DoCreate();
            } else if (tbl->Name != Name) {
                tbl->DoCreate();
            }
            d->Active = false;
            continue;
        }
        // 2. already there
        if (t->GetExists()) continue;
        auto* tfld = t->AsField();
        // 3. a column of a table
        if (tfld && tfld->ParentTable()) {
            if (!tfld->GetExists()) tfld->DoCreate();
            d->Active = false;
            continue;
        }
        // 4. a trigger on a view
        if (ObjType == otTrigger && t->ObjType == otView) {
            t->DoCreate();
            continue;
        }
        // 5. a column of this table
        if (tfld && tfld->Parent == this) {
            d->Active = false;
            continue;
        }
        // 6. a procedure: created as a stub when the target does not have it
        if (auto* prc = t->AsProcedure()) {
            TCustomObjs* target = Objs ? Objs->GetTarget() : nullptr;
            if (target && target->Procedures.Contains(prc->Name)) continue;
            prc->AddStatement(prc->GetStubCreateSQL(), TStatementType::Procedure, prc->Name, okProcedure,
                              saCreateEmpty);
            prc->SetNeedsBody(true);
            prc->SetExists(true);
            d->Active = false;
            continue;
        }
        // 7. a view
        if (t->ObjType == otView) {
            if (t != this && !t->GetExists()) t->DoCreate();
            d->Active = false;
            continue;
        }
    }
}

void TDbObj::AfterCreate() {}

std::string TDbObj::GetAddSQL() const { return GetCreateSQL(); }

std::string TDbObj::GetDropSQL() const {
    const char* verb = Kind().DropVerb;
    return verb ? verb + QuoteName(Name) : "";
}

std::string TDbObj::GetAlterSQL() const { return "/* Alter <...> */"; }

std::string TDbObj::GetOriginalSQL() const { return OriginalSQL.empty() ? GetCreateSQL() : OriginalSQL; }

std::string TDbObj::FormatComment(const std::string& text) const {
    if (GetDatabaseType() == dbSybase) return "% " + text;
    return "/* " + text + " */";
}

std::string TDbObj::QuoteName(const std::string& name) const {
    if (!Objs || noQuote_ > 0) return name;
    if (Objs->DatabaseType() != dbInterBase) return name;
    const TIBServerOptions& o = Objs->IBServerOptions;
    if (o.SQLDialect() == 3 && NeedsQuoting(name, o.SQLServerVersion)) return QuotedName(name);
    return name;
}

std::string TDbObj::GetDescriptionSQL() const {
    if (GetDatabaseType() != dbInterBase) return "";
    const TUpdateDescriptionType mode = Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode;
    const std::string D = QuoteString(Description, dbInterBase);
    const std::string N = QuoteName(Name);
    const std::string n = QuoteString(Name, dbInterBase);
    const TDescForm* form = Kind().Description;
    if (!form) return mode == udSysTables ? FormatComment(Description) : "";
    switch (mode) {
        case udSysTables:
            return std::string("UPDATE ") + form->table + " SET RDB$DESCRIPTION = " + CRLF + D + CRLF + "WHERE " +
                   form->column + " = " + n;
        case udDescribe: return std::string("DESCRIBE ") + form->describe + " " + N + CRLF + D;
        case udComment: return std::string("COMMENT ON ") + form->comment + " " + N + " IS" + CRLF + D;
    }
    return "";
}

std::string TDbObj::GetKey() const {
    switch (GetDatabaseType()) {
        case dbMSSQL: return UpperCase(Name);
        case dbSybase:
            if (ObjType == otTable || ObjType == otProcedure || ObjType == otView)
                return QuoteName(OwnerName.empty() ? "DBA" : OwnerName) + "." + QuoteName(Name);
            return QuoteName(Name);
        default: return Name;
    }
}

void TDbObj::RegisterPair(TDbObj* obj, TDbObj* dependOn, int32_t line, int32_t column, const std::string& fieldName) {
    if (obj->Dependencies.Find(dependOn, fieldName)) return;
    TCustomObjs::namesChanged_.fetch_add(1, std::memory_order_relaxed);
    auto uses = std::make_unique<TDependObj>(obj->Objs);
    uses->Name = dependOn->Name;
    uses->ObjType = dependOn->ObjType;
    uses->FieldName = fieldName;
    uses->Target = dependOn;
    uses->SourceLine = line;
    uses->SourceColumn = column;
    obj->Dependencies.Add(std::move(uses));
    auto usedBy = std::make_unique<TDependObj>(dependOn->Objs);
    usedBy->Name = obj->Name;
    usedBy->ObjType = obj->ObjType;
    usedBy->FieldName = fieldName;
    usedBy->Target = obj;
    usedBy->SourceLine = line;
    usedBy->SourceColumn = column;
    dependOn->Dependents.Add(std::move(usedBy));
}

void TDbObj::AddDependency(TCustomObjs* objs, TDbObj* obj, TDbObj* dependOn, int32_t line, int32_t column,
                           const std::string& fieldName) {
    (void)objs;
    if (!obj || !dependOn) return;
    if (!fieldName.empty()) {
        if (auto* tbl = dependOn->AsTable()) {
            if (TFldData* f = tbl->Fields.Find(fieldName)) RegisterPair(obj, f, line, column, "");
            return;
        }
        if (auto* viw = dependOn->AsView()) {
            if (TFldData* f = viw->Columns.Find(fieldName)) RegisterPair(obj, f, line, column, "");
            return;
        }
        if (auto* tbl = obj->AsTable(); tbl && (dependOn->ObjType == otDomain || dependOn->AsConstraint())) {
            RegisterPair(obj, dependOn, line, column, "");
            if (TFldData* f = tbl->Fields.Find(fieldName)) RegisterPair(f, dependOn, line, column, "");
            return;
        }
        if (dependOn->ObjType == otProcedure) {
            RegisterPair(obj, dependOn, line, column, "");
            return;
        }
    }
    RegisterPair(obj, dependOn, line, column, fieldName);
}

// ----------------------------------------------------------------- TDependObj

TDependObj::TDependObj(TCustomObjs* objs) : TDbObj(objs) { ObjType = otDependency; }

std::string TDependObj::GetDisplayName() const {
    if (!FieldName.empty()) return Name + " (field: " + FieldName + ")";
    return Target ? Target->GetDisplayName() : Name;
}

// -------------------------------------------------------------------- TKeyLess

bool TKeyLess::operator()(const std::string& a, const std::string& b) const {
    if (!CaseInsensitive) return a < b;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// ----------------------------------------------------------------- TCustomObjs

TCustomObjs::TCustomObjs() { ConnectionOptions.UserName = "SYSDBA"; }

TDbObj* TCustomObjs::Find(TObjType kind, const std::string& key) const { return KindOf(kind).Find(*this, key); }

TCustomObjs::~TCustomObjs() {
    FreeObjects();
    if (Partner && Partner->Partner == this) Partner->Partner = nullptr;
}

void TCustomObjs::FreeObjects() {
    grantIndex_.clear();
    grantsByObject_.clear();
    // Dependants before what they use keeps the unlinking short.
    for (const TKindInfo& k : Kinds())
        if (k.List) k.List(*this).Clear();
}

void TCustomObjs::SetDatabaseType(TDatabaseType value) {
    databaseType_ = value;
    const bool ci = value == dbSybase || value == dbMSSQL;
    for (const TKindInfo& k : Kinds())
        if (k.List) k.List(*this).SetCaseInsensitive(ci);
    // Column names are keyed by the dialect's rule too.
    for (TTblData* t : Tables) t->Fields.Reindex();
    for (TViwData* v : Views) v->Columns.Reindex();
    for (TPrcData* p : Procedures) {
        p->InputParams.Reindex();
        p->OutputParams.Reindex();
    }
}

std::string TCustomObjs::GrantMergeKey(const TGntData* g) {
    return g->ObjectName + '\x01' + g->Grantee + '\x01' + std::to_string(g->GrantOption) + '\x01' +
           std::to_string(g->ObjectType) + '\x01' + std::to_string(g->GranteeType);
}

TDbObj* TCustomObjs::AddObject(std::unique_ptr<TDbObj>& obj, bool freeIfNotAdded) {
    if (!obj) return nullptr;
    TDbObj* p = obj.get();
    const std::string key = p->GetKey();
    TDbObj* filed = nullptr;
    const TKindInfo& kind = p->Kind();
    const bool known = kind.List && p->ClassName() == kind.Class;
    if (known) {
        filed = kind.List(*this).AddObject(key, obj);
        if (filed && kind.Type == otGrant) {
            auto* g = static_cast<TGntData*>(filed);
            grantIndex_.emplace(GrantMergeKey(g), g);
            grantsByObject_.emplace(g->ObjectName, g);
        }
    }
    if (!known) Error("Unknown DbObject to add (" + p->ClassName() + ")");
    if (!filed && freeIfNotAdded) obj.reset();
    return filed;
}

TGntData* TCustomObjs::AddGrant(std::unique_ptr<TGntData> grant) {
    if (!grant) return nullptr;
    TGntData* g = grant.get();
    if (g->ObjectType != -1) {
        TGntData* best = nullptr;
        auto [b, e] = grantIndex_.equal_range(GrantMergeKey(g));
        for (auto it = b; it != e; ++it) {
            TGntData* c = it->second;
            const bool takes = (c->FieldNames.empty() && g->FieldNames.empty()) ||
                               (!c->FieldNames.empty() && !g->FieldNames.empty() && c->Privileges == g->Privileges);
            if (!takes) continue;
            if (!best || Grants.KeyLess(c->FiledKey(), best->FiledKey())) best = c;
        }
        if (best) {
            if (best->FieldNames.empty()) {
                best->Privileges |= g->Privileges;
            } else {
                for (const auto& f : g->FieldNames)
                    if (std::find(best->FieldNames.begin(), best->FieldNames.end(), f) == best->FieldNames.end())
                        best->FieldNames.push_back(f);
            }
            return nullptr;
        }
    }
    std::unique_ptr<TDbObj> p(grant.release());
    auto* filed = static_cast<TGntData*>(Grants.Add(g->GetKey(), p));
    if (!filed) return nullptr;  // the very same grant text is filed already; p freed
    grantIndex_.emplace(GrantMergeKey(filed), filed);
    grantsByObject_.emplace(filed->ObjectName, filed);
    return filed;
}

void TCustomObjs::ForgetGrant(const TGntData* g) {
    auto forget = [g](std::unordered_multimap<std::string, TGntData*>& index, const std::string& key) {
        auto [b, e] = index.equal_range(key);
        for (auto it = b; it != e; ++it)
            if (it->second == g) {
                index.erase(it);
                return;
            }
    };
    if (!grantIndex_.empty()) forget(grantIndex_, GrantMergeKey(g));
    if (!grantsByObject_.empty()) forget(grantsByObject_, g->ObjectName);
}

std::vector<TGntData*> TCustomObjs::GrantsOn(const std::string& objectName) const {
    std::vector<TGntData*> r;
    auto [b, e] = grantsByObject_.equal_range(objectName);
    for (auto it = b; it != e; ++it) r.push_back(it->second);
    // In the list's order, as a walk over Grants would give them.
    std::sort(r.begin(), r.end(),
              [this](const TGntData* a, const TGntData* b) { return Grants.KeyLess(a->FiledKey(), b->FiledKey()); });
    return r;
}

std::atomic<uint64_t> TCustomObjs::namesChanged_{0};

template <class T, class F>
std::vector<T*> TCustomObjs::Lookup(TNameIndex<T>& index, const TObjList<T>& list, uint64_t names,
                                    const std::string& name, F namesOf) {
    const std::pair<uint64_t, uint64_t> now{list.Changes(), names};
    if (index.Built != now) {
        index.ByName.clear();
        for (T* o : list)
            namesOf(o, [&index, o](const std::string& n) {
                auto& v = index.ByName[n];
                if (v.empty() || v.back() != o) v.push_back(o);
            });
        index.Built = now;
    }
    auto it = index.ByName.find(name);
    return it == index.ByName.end() ? std::vector<T*>() : it->second;
}

std::vector<TTrgData*> TCustomObjs::TriggersOn(const std::string& relation) const {
    return Lookup(triggersOn_, Triggers, namesChanged_.load(std::memory_order_relaxed), relation,
                  [](TTrgData* t, auto add) { add(t->RelationName); });
}

std::vector<TIdxData*> TCustomObjs::IndicesOn(const std::string& table) const {
    // An index's table is set before it is filed and stays.
    return Lookup(indicesOn_, Indices, 0, table, [](TIdxData* i, auto add) { add(i->TableName); });
}

std::vector<TViwData*> TCustomObjs::ViewsReferring(const std::string& name) const {
    // Records are only ever added, and keep their name.
    return Lookup(viewsReferring_, Views, namesChanged_.load(std::memory_order_relaxed), name,
                  [](TViwData* v, auto add) {
                      for (TDependObj* d : v->Dependencies) add(d->Name);
                  });
}

void TCustomObjs::RebuildGrantKeys() {
    Grants.Rekey([](TGntData* g) { return g->GetKey(); });
}

TCustomObjs* TCustomObjs::GetMaster() { return Role == roMaster ? this : Partner; }

TCustomObjs* TCustomObjs::GetTarget() { return Role == roTarget ? this : Partner; }

int32_t TCustomObjs::GetTargetODSVersion() {
    TCustomObjs* t = Role == roTarget ? this : (Partner && Partner->Role == roTarget ? Partner : nullptr);
    return t ? t->IBServerOptions.DatabaseOptions.ODSMajorVersion : 0;
}

void TCustomObjs::Log(const std::string& text) {
    TCustomExtract* ex = Structure ? Structure->Extractor : nullptr;
    if (ex && ex->OnLogNextLine)
        ex->OnLogNextLine(this, text);
    else if (SQLExec && SQLExec->OnLogNextLine)
        SQLExec->OnLogNextLine(this, text);
}

void TCustomObjs::Error(const std::string& text) {
    TCustomExtract* ex = Structure ? Structure->Extractor : nullptr;
    if (ex) ex->DoErrorMessage(text);
}

TDmnData* TCustomObjs::FindDomain(const std::string& key) const { return Domains.Find(key); }
TTblData* TCustomObjs::FindTable(const std::string& key) const { return Tables.Find(key); }
TViwData* TCustomObjs::FindView(const std::string& key) const { return Views.Find(key); }
TPrcData* TCustomObjs::FindProcedure(const std::string& key) const { return Procedures.Find(key); }
TTrgData* TCustomObjs::FindTrigger(const std::string& key) const { return Triggers.Find(key); }
TGnrData* TCustomObjs::FindGenerator(const std::string& key) const { return Generators.Find(key); }
TExcData* TCustomObjs::FindException(const std::string& key) const { return Exceptions.Find(key); }
TIdxData* TCustomObjs::FindIndex(const std::string& key) const { return Indices.Find(key); }
TUdfData* TCustomObjs::FindFunction(const std::string& key) const { return Functions.Find(key); }
TRolData* TCustomObjs::FindRole(const std::string& key) const { return Roles.Find(key); }
TCtrData* TCustomObjs::FindConstraint(const std::string& key) const { return Constraints.Find(key); }

TFldData* TCustomObjs::FindTableColumn(const std::string& owner, const std::string& column) const {
    TTblData* t = FindTable(owner);
    return t ? t->Fields.Find(column) : nullptr;
}

TFldData* TCustomObjs::FindViewColumn(const std::string& owner, const std::string& column) const {
    TViwData* v = FindView(owner);
    return v ? v->Columns.Find(column) : nullptr;
}

TFldData* TCustomObjs::FindProcedureParam(const std::string& procedure, const std::string& param) const {
    TPrcData* p = FindProcedure(procedure);
    if (!p) {
        // Firebird 3 functions have named parameters too.
        TUdfData* f = FindFunction(procedure);
        return f && !f->IsLegacy() ? f->Params.Find(param) : nullptr;
    }
    if (TFldData* f = p->InputParams.Find(param)) return f;
    return p->OutputParams.Find(param);
}

// ----------------------------------------------------------- TCustomDBStructure

TCustomDBStructure::TCustomDBStructure() = default;

TCustomDBStructure::~TCustomDBStructure() {
    for (TCustomExtract* w : watchers_) w->dbStructure_ = nullptr;
    watchers_.clear();
}

void TCustomDBStructure::Clear() {}

// --------------------------------------------------------------- TCustomExtract

TCustomExtract::TCustomExtract() = default;

TCustomExtract::~TCustomExtract() { SetDBStructure(nullptr); }

void TCustomExtract::SetDBStructure(TCustomDBStructure* value) {
    TCustomDBStructure* old = dbStructure_;
    if (old && old->Extractor == this && value != old) old->Extractor = nullptr;
    if (old) {
        auto& w = old->watchers_;
        w.erase(std::remove(w.begin(), w.end(), this), w.end());
    }
    dbStructure_ = value;
    if (value) {
        auto& w = value->watchers_;
        if (std::find(w.begin(), w.end(), this) == w.end()) w.push_back(this);
        value->Extractor = this;
    }
}

void TCustomExtract::DoProgress(int value, int maxValue) {
    if (OnProgressUpdate) OnProgressUpdate(this, value, maxValue);
    if (!KeepGoing(Diagnostics, this, value, maxValue)) cancelled_ = true;
}

void TCustomExtract::Pulse() {
    if (!KeepGoing(Diagnostics, this, ProgressPos, ProgressMax)) cancelled_ = true;
}

void TCustomExtract::DoErrorMessage(const std::string& text) {
    if (OnErrorMessage) OnErrorMessage(this, text);
    Messages.AddMessage(text, mlError);
    Report(Diagnostics, {text, mlError, this, nullptr, "", 0, 0, !OnErrorMessage});
}

bool TCustomExtract::ExtractDatabase() {
    Messages.Clear();
    cancelled_ = false;
    return false;
}

}  // namespace dbc
