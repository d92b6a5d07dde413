// Domains, constraints, indices, views, triggers, procedures, generators,
// exceptions, external functions, roles and grants.
#include <algorithm>

#include "engine/model/dbcCompObj.h"

namespace dbc {

namespace {
// The separator is put before every item except the first, so an empty list gives an empty string
// and a single item stands without a separator.
std::string Join(const TStringList& items, const std::string& sep) {
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) r += sep;
        r += items[i];
    }
    return r;
}

// Does nothing for other database types or when there is no executor, so callers need not test
// either.
void AddConnectIB(const TDbObj* o) {
    if (o->GetDatabaseType() != dbInterBase) return;
    if (TCustomSQLExec* exec = o->GetSQLExec()) exec->AddConnect();
}

// MasterOf and TargetOf give the two sides of a comparison: the script changes the target until it
// matches the master. Both are null for an object outside a collection, so the callers test the
// result.
TCustomObjs* MasterOf(const TDbObj* o) { return o->Objs ? o->Objs->GetMaster() : nullptr; }
TCustomObjs* TargetOf(const TDbObj* o) { return o->Objs ? o->Objs->GetTarget() : nullptr; }
}  // namespace

// ------------------------------------------------------------------ TDmnData

TDmnData::TDmnData(TCustomObjs* objs) : TDbObj(objs), Definition(std::make_unique<TFldData>(objs)) {
    ObjType = otDomain;
}

std::string TDmnData::GetDisplayName() const { return Name; }

std::string TDmnData::GetCreateSQL() const {
    // The type and the rest of the definition are held in a field object, so a domain and a column
    // are worded by the same code. Definition is made in the constructor and is used here without
    // a test for null.
    return "CREATE DOMAIN " + QuoteName(Name) + " AS " + Definition->GetDefinition();
}

std::string TDmnData::GetDropSQL() const { return TDbObj::GetDropSQL(); }

// Goes on after the base class has done its part and treats the users of the domain by kind.
// Domains and views are dropped whole; for a table column only the things that depend on the
// column are dropped, and the column itself stays.
void TDmnData::DropDependents() {
    TDbObj::DropDependents();
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        // An inactive entry has been dealt with already, by the base class or by an earlier drop,
        // and must not lead to a second statement.
        if (!d->Active || !d->Target()) continue;
        TDbObj* t = d->Target();
        if (t->ObjType == otDomain || t->ObjType == otView) {
            // The entry is switched off after the drop so that later passes over Dependents skip
            // it. The column branches below leave their entries active.
            t->DoDrop();
            d->Active = false;
        } else if (t->ObjType == otTable && !d->FieldName().empty()) {
            // The dependency supplies names only. The column is looked up again in the target,
            // because that is the side on which things are dropped.
            if (TCustomObjs* target = TargetOf(this))
                if (TFldData* f = target->FindTableColumn(t->Name, d->FieldName())) f->DropDependents();
        } else if (t->ObjType == otField) {
            t->DropDependents();
        }
    }
}

void TDmnData::AfterDrop() { TDbObj::AfterDrop(); }

// Domains this one depends on are created first, since CREATE DOMAIN could not name them
// otherwise. Other kinds of dependency are left to the base class.
void TDmnData::CreateDependencies() {
    TDbObj::CreateDependencies();
    for (int i = 0; i < Dependencies.Count(); ++i) {
        TDependObj* d = Dependencies[i];
        if (d->Active && d->Target() && d->Target()->ObjType == otDomain) {
            d->Target()->DoCreate();
            // The link is switched off once the domain has been asked for, so a second call does
            // not ask again.
            d->Active = false;
        }
    }
}

// ------------------------------------------------------------------ TCtrData

TCtrData::TCtrData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otConstraint; }

// Keeps ObjType in step with the constraint type. Kind() finds the record by ObjType, so writing
// ConstraintType directly would leave the constraint with the list names and compare kind of
// another one.
void TCtrData::SetConstraintType(uint8_t value) {
    ConstraintType = value;
    switch (value) {
        case ctPrimaryKey: ObjType = otPrimaryKey; break;
        case ctUnique: ObjType = otUnique; break;
        case ctForeignKey: ObjType = otForeignKey; break;
        case ctCheck: ObjType = otCheck; break;
        case ctDefault: ObjType = otCtrDefault; break;
        case ctReference: ObjType = otReference; break;
        default: ObjType = otConstraint; break;
    }
}

// Prefers the given name, then the name the server made up, and last the whole ADD statement, so
// that an unnamed constraint still shows something that identifies it.
std::string TCtrData::GetDisplayName() const {
    if (!Name.empty()) return Name;
    if (!SystemName().empty()) return SystemName();
    return GetCreateSQL();
}

// The clause brings its own leading line break and is empty without an index name, so
// GetConstraintClause can append it without a test.
std::string TCtrData::GetUsingIndexClause() const {
    if (IndexName().empty()) return "";
    return std::string(CRLF) + (IndexDescending() ? "USING DESC INDEX " : "USING INDEX ") + QuoteName(IndexName());
}

// Builds the part that follows ADD. A foreign key FK1 on A and B gives CONSTRAINT FK1 FOREIGN KEY
// (A, B) REFERENCES T (X, Y) ON DELETE CASCADE, with the names quoted where needed. Types without
// a case of their own give no more than the optional name and the DEFERRABLE tail.
std::string TCtrData::GetConstraintClause() const {
    std::string s;
    auto list = [this, &s](const TStringList& cols) {
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) s += ", ";
            s += QuoteName(cols[i]);
        }
    };
    auto action = [](uint8_t a) -> const char* {
        switch (a) {
            case faRestrict: return "RESTRICT";
            case faCascade: return "CASCADE";
            case faSetDefault: return "SET DEFAULT";
            case faSetNull: return "SET NULL";
            default: return "";
        }
    };
    if (!Name.empty()) {
        s += "CONSTRAINT ";
        s += QuoteName(Name);
        s += ' ';
    }
    switch (ConstraintType) {
        case ctForeignKey: {
            s += "FOREIGN KEY (";
            list(Columns);
            s += ") REFERENCES ";
            s += QuoteName(RefTable);
            // Without named columns the parentheses are left out as well, and the server then
            // takes the primary key of the referenced table.
            if (!RefColumns.empty()) {
                s += " (";
                list(RefColumns);
                s += ')';
            }
            // An object outside a collection has ODS 0, which counts as unknown, and the actions
            // are written. A known version of 8 or lower leaves them out; 9 and above gets them.
            const int32_t ods = Objs ? Objs->GetTargetODSVersion() : 0;
            if (ods == 0 || ods > 8) {
                if (OnUpdate != faNone) s.append(" ON UPDATE ").append(action(OnUpdate));
                if (OnDelete != faNone) s.append(" ON DELETE ").append(action(OnDelete));
            }
            s += GetUsingIndexClause();
            if (CheckOnCommit()) s += " CHECK ON COMMIT";
            break;
        }
        // Source follows the word directly, so it has to bring its own parentheses.
        case ctCheck: s.append("CHECK").append(Source); break;
        case ctPrimaryKey:
        case ctUnique:
            s += ConstraintType == ctPrimaryKey ? "PRIMARY KEY (" : "UNIQUE (";
            list(Columns);
            s += ')';
            s += GetUsingIndexClause();
            break;
        default: break;
    }
    if (Deferrable()) s.append(CRLF).append("DEFERRABLE INITIALLY DEFERRED");
    return s;
}

std::string TCtrData::GetCreateSQL() const {
    std::string s = "ALTER TABLE ";
    s += QuoteName(TableName);
    s += " ADD ";
    s += GetConstraintClause();
    return s;
}

// Foreign keys can refer to a primary key or a unique constraint, so other constraint types have
// nothing to drop here. This replaces the base method and does not call it.
void TCtrData::DropDependents() {
    if (ConstraintType != ctPrimaryKey && ConstraintType != ctUnique) return;
    // Asked for before the loop, so the connect comes ahead of the drops of the foreign keys.
    AddConnectIB(this);
    for (int i = 0; i < Dependents.Count(); ++i) {
        auto* fk = As<TCtrData>(Dependents[i]->Target());
        // As gives null for an object of another class and for a missing target, so one test
        // covers both.
        if (fk && fk->ConstraintType == ctForeignKey) fk->DoDrop();
    }
}

// The table or column must be in place before ALTER TABLE can add the constraint. Other kinds of
// dependency, such as the key a foreign key refers to, are not created from here.
void TCtrData::CreateDependencies() {
    for (int i = 0; i < Dependencies.Count(); ++i) {
        TDbObj* t = Dependencies[i]->Target();
        if (t && (t->ObjType == otTable || t->ObjType == otField)) t->DoCreate();
    }
}

std::string TCtrData::StatementName() const { return Name.empty() ? SystemName() : Name; }

TStatementObjectKind TCtrData::StatementObjectKind(bool forDrop) const {
    switch (ConstraintType) {
        case ctPrimaryKey: return okPrimaryKey;
        case ctForeignKey: return okForeignKey;
        case ctUnique: return okUnique;
        case ctCheck: return okCheck;
        // A default constraint has a statement kind when it is created but none when it is
        // dropped.
        case ctDefault: return forDrop ? okNone : okDefaultConstraint;
        default: return okNone;
    }
}

// Tries the given name, then the system name. When neither is known, a primary key can still be
// removed through the system table, and any other type gives an empty string, which means that
// there is no statement.
std::string TCtrData::GetDropSQL() const {
    if (!Name.empty()) return "ALTER TABLE " + QuoteName(TableName) + " DROP CONSTRAINT " + QuoteName(Name);
    if (!SystemName().empty())
        return "ALTER TABLE " + QuoteName(TableName) + " DROP CONSTRAINT " + QuoteName(SystemName());
    // A table has at most one primary key, so the table name and the constraint type are enough to
    // find the row. Both are written as string literals here, not as identifiers.
    if (ConstraintType == ctPrimaryKey)
        return std::string("Delete from Rdb$Relation_Constraints") + CRLF +
               "where Rdb$Relation_Name = " + QuoteString(TableName, dbInterBase) + CRLF +
               "and Rdb$Constraint_Type = " + QuoteString("PRIMARY KEY", dbInterBase);
    return "";
}

// A named constraint is filed under its name. An unnamed one is filed under its ADD statement,
// which makes equal constraints match across the two databases whatever system names they have.
std::string TCtrData::GetKey() const {
    if (!Name.empty()) return TDbObj::GetKey();
    // The scope must live until GetCreateSQL has run, so that the key is built from unquoted names
    // and does not depend on the quoting settings.
    NoQuoteScope scope(this);
    if (Occurrence == 0) return GetCreateSQL();
    // Tells apart unnamed constraints with the same text on one table: Occurrence 0 keeps the
    // plain text, Occurrence 1 ends in #2 and Occurrence 2 in #3.
    return GetCreateSQL() + " #" + std::to_string(Occurrence + 1);
}

// ------------------------------------------------------------------ TIdxData

TIdxData::TIdxData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otIndex; }

// Gives the quoted names without parentheses; GetCreateSQL adds them.
std::string TIdxData::GetColumnList() const {
    std::string r;
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (i) r += ", ";
        r += QuoteName(Columns[i]);
    }
    return r;
}

std::string TIdxData::GetCreateSQL() const {
    std::string s = "CREATE ";
    if (Unique) s += "UNIQUE ";
    if (Descending) s += "DESC ";
    s += "INDEX " + QuoteName(Name) + " ON " + QuoteName(TableName);
    // A non-empty Source makes this an expression index, and Columns is then ignored. Source is
    // joined on without a blank, so it has to start with its own parenthesis or blank.
    if (Source.empty())
        s += "(" + GetColumnList() + ")";
    else
        s += " COMPUTED BY" + Source;
    return s;
}

void TIdxData::DropDependents() {
    TDbObj::DropDependents();
    // The connect is asked for after the dependents have gone, unlike TCtrData::DropDependents,
    // which asks for it first.
    AddConnectIB(this);
}

std::string TIdxData::GetDropSQL() const { return TDbObj::GetDropSQL(); }

// ------------------------------------------------------------------ TViwData

TViwData::TViwData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otView; }

// Sets the field of the counterpart directly. Calling its setter would come back here through its
// own Counterpart.
void TViwData::SetRecreate(bool value) {
    Recreate = value;
    if (auto* c = As<TViwData>(Counterpart); c && c->Recreate != value) c->Recreate = value;
}

// The column list is written only when columns are known; without it the server takes the names
// from the SELECT in Source.
std::string TViwData::GetCreateSQL() const {
    std::string s = "CREATE VIEW " + QuoteName(Name);
    if (!Columns.Empty()) {
        s += "(";
        for (int i = 0; i < Columns.Count(); ++i) {
            s += CRLF + QuoteName(Columns[i]->Name);
            if (i + 1 < Columns.Count()) s += ",";
        }
        s += ")";
    }
    return s + CRLF + " AS " + CRLF + Source;
}

// Writes the view after everything it uses, then restores what a drop of the view has taken along:
// its triggers and the descriptions. It does nothing for a view that exists, so it may be called
// from several places.
void TViwData::DoCreate() {
    if (GetExists()) return;
    // Creating what the view uses can lead back to this view when dependencies run in a circle.
    // The inner call then returns at once instead of recursing without end.
    ReentryGuard guard(creating_);
    if (!guard.Entered()) return;
    CreateDependencies();
    // The state is tested again because creating the dependencies runs code of other objects that
    // can mark this view as existing. A second CREATE VIEW would fail.
    if (GetExists()) return;
    AddComment(FormatComment("Create view: " + Name + " (ViwData.CreateDependDef)"));
    AddStatement(GetAddSQL(), TStatementType::Statement, Name, okView, saCreate);
    SetExists(true);
    // A view is created new or again: its descriptions and those of its
    // triggers are written with it, whichever phase creates it.
    const bool descriptions = GetCompareObjects().Contains(coDescription) && GetDatabaseType() == dbInterBase;
    // The server drops the triggers of a view together with it, so the missing ones are created
    // again here.
    if (TCustomObjs* master = MasterOf(this)) {
        for (TTrgData* t : master->TriggersOn(Name)) {
            if (t->GetExists()) continue;
            // The trigger gets a stub body at first, since the real one may use objects that the
            // script has yet to create. NeedsBody marks that the real body is still to be written.
            const std::string stub = t->GetStubCreateSQL();
            t->AddStatement(stub, TStatementType::Trigger, t->Name, okTrigger, saCreateEmpty);
            t->SetNeedsBody(true);
            t->SetExists(true);
            // The counterpart now records what the script leaves in the database, the stub and not
            // the old body, so a later comparison starts from the right text.
            if (t->Counterpart) t->Counterpart->SetCurrentSQL(stub);
            if (descriptions) {
                if (!t->Description.empty()) AddDescriptionStatement(t);
                // The text is copied even when it is empty: both sides then agree, and a later
                // comparison of descriptions finds no difference for this trigger.
                if (t->Counterpart) t->Counterpart->Description = t->Description;
            }
        }
    }
    if (descriptions) {
        if (!Description.empty()) AddDescriptionStatement(this);
        if (Counterpart) Counterpart->Description = Description;
        // Column descriptions are lost with the view too, so they are written again for every
        // column that has one.
        for (TFldData* f : Columns) {
            if (!f->Description.empty()) AddDescriptionStatement(f);
            if (f->Counterpart) f->Counterpart->Description = f->Description;
        }
    }
    AfterCreate();
}

// Frees the view for its drop in four steps: readers of the whole view, readers of single columns,
// the view's own triggers, and last what the base class handles. Triggers and procedures keep
// their place and lose only their body.
void TViwData::DropDependents() {
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        // A view listed among its own dependents must not be handled as a user of itself, so the
        // link is just switched off.
        if (d->Target() == this) {
            d->Active = false;
            continue;
        }
        if (!d->Active || !d->Target()) continue;
        if (auto* t = As<TTrgData>(d->Target())) {
            t->EmptyTriggerBody();
            d->Active = false;
        } else if (auto* p = As<TPrcData>(d->Target())) {
            // True writes the ALTER PROCEDURE with the stub body into the script. The server needs
            // it before it lets the view go.
            p->EmptyProcedureBody(true);
            d->Active = false;
        }
    }
    // What reads single columns of the view (references by column are filed
    // on the column): emptied or dropped as well, or the server refuses the
    // drop. The view's own triggers are dropped below.
    for (TFldData* f : Columns) {
        for (int i = 0; i < f->Dependents.Count(); ++i) {
            TDependObj* d = f->Dependents[i];
            TDbObj* t = d->Target();
            // Skips links already dealt with, links back to the view or to the column itself, and
            // objects that are gone by now.
            if (!d->Active || !t || t == this || t == f || !t->GetExists()) continue;
            if (auto* g = As<TTrgData>(t)) {
                if (g->RelationName == Name) continue;
                g->EmptyTriggerBody();
            } else if (auto* p = As<TPrcData>(t)) {
                p->EmptyProcedureBody(true);
            } else if (t->ObjType == otView) {
                t->DoDrop();
            } else {
                // Other kinds keep their active link, since nothing has been done about them here.
                continue;
            }
            d->Active = false;
        }
    }
    if (TCustomObjs* target = TargetOf(this))
        for (TTrgData* t : target->TriggersOn(Name))
            if (t->GetExists()) t->DoDrop();
    TDbObj::DropDependents();
}

// Columns of a view have no drop statement of their own; they go with the view, so only their
// state is changed.
void TViwData::MarkPartsDropped() {
    for (TFldData* f : Columns) f->SetExists(false);
}

// A view has no body that could be emptied, so it is dropped whole when something it uses goes. It
// counts as missing afterwards, which lets DoCreate write it again.
bool TViwData::OnUsedObjectDrop(TDbObj* dropped) {
    DoDrop();
    SetExists(false);
    return true;
}

// The server removes the grants on a view with the view. Marking the master's grants as missing
// makes them due to be granted again.
void TViwData::AfterDrop() {
    TDbObj::AfterDrop();
    if (TCustomObjs* master = MasterOf(this))
        for (TGntData* g : master->GrantsOn(Name)) g->SetExists(false);
}

namespace {
// Views used by obj: create the missing ones, re-create the changed ones.
void CreateUsedViews(TDbObj* obj, const std::string& forWhat) {
    // Either side may be null; the lookups further down then give null too, and only missing views
    // are created.
    TCustomObjs* master = MasterOf(obj);
    TCustomObjs* target = TargetOf(obj);
    for (int i = 0; i < obj->Dependencies.Count(); ++i) {
        TDependObj* d = obj->Dependencies[i];
        auto* v = As<TViwData>(d->Target());
        if (!v) continue;
        if (!v->GetExists()) {
            if (TCustomSQLExec* exec = obj->GetSQLExec())
                exec->AddComment(obj->FormatComment("Create view: " + v->Name + forWhat));
            v->DoCreate();
            // A view just created has the wanted text, so the comparison below is skipped for it.
            continue;
        }
        // The view exists, but possibly in its old form. It is looked up by name on both sides so
        // that the texts can be compared.
        TViwData* mv = master ? master->FindView(v->Name) : nullptr;
        TViwData* tv = target ? target->FindView(v->Name) : nullptr;
        // When both lookups give the same object there is nothing to compare, and dropping it here
        // would destroy the wanted view.
        if (mv && tv && mv != tv && mv->CurrentSQL() != tv->CurrentSQL()) {
            const std::string what = v->Name + forWhat;
            if (TCustomSQLExec* exec = obj->GetSQLExec()) {
                exec->AddComment(obj->FormatComment("Alter view (drop/create): " + what));
                exec->AddComment(obj->FormatComment("Alter view (drop): " + what));
            }
            // The old view has to go before the new one can take its name, so the drop on the
            // target side comes before the create on the master side.
            tv->DoDrop();
            if (TCustomSQLExec* exec = obj->GetSQLExec())
                exec->AddComment(obj->FormatComment("Alter view (create): " + what));
            mv->DoCreate();
            // The target now carries the master's text. Without this the next object that uses the
            // view would find a difference and drop and create it once more.
            tv->SetCurrentSQL(mv->CurrentSQL());
        }
    }
}
}  // namespace

// Makes sure that what the view reads is there: the base class first, then the used views, then
// single table columns that the target lacks.
void TViwData::CreateDependencies() {
    TDbObj::CreateDependencies();
    CreateUsedViews(this, " for view: " + Name);
    TCustomObjs* target = TargetOf(this);
    for (int i = 0; i < Dependencies.Count(); ++i) {
        TDependObj* d = Dependencies[i];
        auto* tbl = As<TTblData>(d->Target());
        // A dependency without a field name concerns the whole table, and no single column can be
        // created for it.
        if (!tbl || d->FieldName().empty()) continue;
        TFldData* mc = tbl->Fields.Find(d->FieldName());
        TFldData* tc = target ? target->FindTableColumn(tbl->Name, d->FieldName()) : nullptr;
        // Creates the column when the target has none or has it marked as gone. A column with
        // dependencies of its own, such as a computed one, is left out here, since what it uses
        // might not exist yet.
        if (mc && (!tc || !tc->GetExists()) && mc->Dependencies.Empty()) {
            mc->DoCreate();
            // Both sides are marked, so the column is not added a second time.
            mc->SetExists(true);
            if (tc) tc->SetExists(true);
        }
    }
}

// Earlier drops have switched links off. They are switched on again in both directions for
// dependent views and domains, so a later drop of this view finds its users again.
void TViwData::AfterCreate() {
    TDbObj::AfterCreate();
    for (TDependObj* d : Dependents) {
        TDbObj* t = d->Target();
        if (!t || (t->ObjType != otView && t->ObjType != otDomain)) continue;
        d->Active = true;
        if (TDependObj* back = t->Dependencies.Find(this, d->FieldName())) back->Active = true;
    }
}

std::string TViwData::GetDropSQL() const { return "DROP VIEW " + QuoteName(Name); }

// ------------------------------------------------------------------ TTrgData

TTrgData::TTrgData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otTrigger; }

// Resolves the owner when the name has changed or when it was not found before; a table is tried
// first, then a view. Relation stays null for an unknown name or a trigger outside a collection.
void TTrgData::SetRelationName(const std::string& value) {
    if (value != RelationName || !Relation) {
        Relation = nullptr;
        if (Objs) {
            Relation = Objs->FindTable(value);
            if (!Relation) Relation = Objs->FindView(value);
        }
    }
    RelationName = value;
    // The counter goes up on every call, even when the name is the same. The relaxed order makes
    // the increment atomic but orders no other memory access.
    TCustomObjs::namesChanged_.fetch_add(1, std::memory_order_relaxed);
}

// Both sides carry the same flag. The counterpart's field is set directly, because its setter
// would call back here.
void TTrgData::SetNeedsBody(bool value) {
    NeedsBody = value;
    if (auto* c = As<TTrgData>(Counterpart)) c->NeedsBody = value;
}

namespace {

// The DDL trigger events by bit; bits 13 to 15 are the trigger class.
constexpr const char* kDDLEvents[48] = {"",
                                        "CREATE TABLE",
                                        "ALTER TABLE",
                                        "DROP TABLE",
                                        "CREATE PROCEDURE",
                                        "ALTER PROCEDURE",
                                        "DROP PROCEDURE",
                                        "CREATE FUNCTION",
                                        "ALTER FUNCTION",
                                        "DROP FUNCTION",
                                        "CREATE TRIGGER",
                                        "ALTER TRIGGER",
                                        "DROP TRIGGER",
                                        "",
                                        "",
                                        "",
                                        "CREATE EXCEPTION",
                                        "ALTER EXCEPTION",
                                        "DROP EXCEPTION",
                                        "CREATE VIEW",
                                        "ALTER VIEW",
                                        "DROP VIEW",
                                        "CREATE DOMAIN",
                                        "ALTER DOMAIN",
                                        "DROP DOMAIN",
                                        "CREATE ROLE",
                                        "ALTER ROLE",
                                        "DROP ROLE",
                                        "CREATE INDEX",
                                        "ALTER INDEX",
                                        "DROP INDEX",
                                        "CREATE SEQUENCE",
                                        "ALTER SEQUENCE",
                                        "DROP SEQUENCE",
                                        "CREATE USER",
                                        "ALTER USER",
                                        "DROP USER",
                                        "CREATE COLLATION",
                                        "DROP COLLATION",
                                        "ALTER CHARACTER SET",
                                        "CREATE PACKAGE",
                                        "ALTER PACKAGE",
                                        "DROP PACKAGE",
                                        "CREATE PACKAGE BODY",
                                        "DROP PACKAGE BODY",
                                        "CREATE MAPPING",
                                        "ALTER MAPPING",
                                        "DROP MAPPING"};

}  // namespace

// Gives the bit for a DDL event, and 0 when there is none: CREATE VIEW gives 19. The comparison is
// exact, so the statement must be in upper case with single blanks.
int TTrgData::DDLEventBit(const std::string& statement) {
    // Entry 0 and entries 13 to 15 are empty. The second test keeps an empty statement from
    // matching bit 13.
    for (int i = 1; i < 48; ++i)
        if (statement == kDDLEvents[i] && *kDDLEvents[i]) return i;
    return 0;
}

std::string TTrgData::GetTriggerTypeText() const {
    // Database triggers (8192 and up): the event of the connection or transaction.
    static const char* const dbEvents[5] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START",
                                            "ON TRANSACTION COMMIT", "ON TRANSACTION ROLLBACK"};
    // The code is the event's offset from 8192: 8192 gives ON CONNECT and 8195 gives ON
    // TRANSACTION COMMIT.
    if (TriggerType >= 8192 && TriggerType <= 8196) return dbEvents[TriggerType - 8192];
    if (IsDDLTrigger()) {
        std::string s = (TriggerType & 1) ? "AFTER " : "BEFORE ";
        // Bit 0 only tells AFTER from BEFORE. It is masked out so that both forms of the
        // any-statement type match.
        if ((TriggerType & ~int64_t{1}) == kAnyDDLTriggerType) return s + "ANY DDL STATEMENT";
        bool first = true;
        for (int i = 1; i < 48; ++i) {
            // The class bits 13 to 15 have empty names and are passed over even when they are set,
            // so they add no text.
            if (!*kDDLEvents[i] || !(TriggerType & (int64_t{1} << i))) continue;
            if (!first) s += " OR ";
            s += kDDLEvents[i];
            first = false;
        }
        return s;
    }
    static const char* const events[4] = {"", "INSERT", "UPDATE", "DELETE"};
    // After adding 1 the lowest bit holds the time and each following pair of bits one event. Type
    // 1 gives 2, BEFORE INSERT. Type 17 gives 18: even, then 1 and 2, so BEFORE INSERT OR UPDATE.
    // Type 114 gives 115: odd, then 1, 2 and 3, so AFTER INSERT OR UPDATE OR DELETE.
    const unsigned t = static_cast<unsigned>(TriggerType) + 1;
    std::string s = (t % 2 == 0) ? "BEFORE " : "AFTER ";
    s += events[(t >> 1) & 3];
    if ((t >> 3) & 3) s += std::string(" OR ") + events[(t >> 3) & 3];
    if ((t >> 5) & 3) s += std::string(" OR ") + events[(t >> 5) & 3];
    return s;
}

// Uses nothing but its own variable, so it compiles whatever else is missing. The text also marks
// a trigger as emptied: several methods compare Source with it exactly.
std::string TTrgData::GetStubBody() const {
    return std::string(" AS Declare variable I integer;") + CRLF + "BEGIN I = 0; END";
}

// Shared by the real, the stub and the original statement, so these differ in their body only.
// Database and DDL triggers have no relation name, and FOR is left out for them.
std::string TTrgData::CreateText(const std::string& body) const {
    const std::string relation = RelationName.empty() ? std::string() : " FOR " + QuoteName(RelationName);
    return "CREATE TRIGGER " + QuoteName(Name) + relation + CRLF + (Active ? "ACTIVE " : "INACTIVE ") +
           GetTriggerTypeText() + " POSITION " + std::to_string(Position) + SqlSecurityClause(SqlSecurity) + " " +
           CRLF + body;
}

std::string TTrgData::GetCreateSQL() const { return CreateText(Source); }

std::string TTrgData::GetStubCreateSQL() const { return CreateText(GetStubBody()); }

// Only the body is altered. Relation, events, position and active state stay as they are in the
// database.
std::string TTrgData::GetAlterSQL() const { return "ALTER TRIGGER " + QuoteName(Name) + CRLF + Source; }

std::string TTrgData::GetDropSQL() const { return "DROP TRIGGER " + QuoteName(Name); }

std::string TTrgData::GetOriginalSQL() const {
    // The first call keeps Source as it is at that moment unless the original has been set before.
    // Later changes, such as emptying the body, then no longer show in the result.
    if (OriginalSource.empty()) OriginalSource = Source;
    return CreateText(OriginalSource);
}

void TTrgData::SetExists(bool value) { TDbObj::SetExists(value); }

void TTrgData::DoDrop() { TDbObj::DoDrop(); }

// Takes away everything the trigger uses without dropping it. A second call does nothing, since
// Source then equals the stub.
void TTrgData::EmptyTriggerBody() {
    if (!GetExists() || Source == GetStubBody()) return;
    // Source is changed first because GetAlterSQL writes whatever Source holds.
    Source = GetStubBody();
    // A stub body uses nothing, so none of the old links may keep another object from being
    // dropped.
    Dependencies.SetAllActive(false);
    if (TCustomObjs* master = MasterOf(this))
        if (TTrgData* m = master->FindTrigger(Name)) m->SetNeedsBody(true);
    AddStatement(GetAlterSQL(), TStatementType::Trigger, Name, okTrigger, saAlter);
}

void TTrgData::CreateStatementAdded() {
    SetCreatedSource(Source);
    Dependents.SetAllActive(false);
}

bool TTrgData::OnUsedObjectDrop(TDbObj* dropped) {
    // Several used objects may be dropped one after the other. The test makes sure that only the
    // first one writes an ALTER TRIGGER.
    if (Source != GetStubBody()) {
        Source = GetStubBody();
        AddStatement(GetAlterSQL(), TStatementType::Trigger, Name, okTrigger, saEmptyBody);
    }
    return true;
}

// For a trigger on a view, other triggers that read this view are emptied before this one goes.
// For a trigger on a table FindView gives nothing, and only the base class acts.
void TTrgData::DropDependents() {
    TCustomObjs* target = TargetOf(this);
    if (TViwData* v = target ? target->FindView(RelationName) : nullptr) {
        for (int i = 0; i < v->Dependents.Count(); ++i) {
            TDependObj* d = v->Dependents[i];
            auto* t = As<TTrgData>(d->Target());
            // Passes over the trigger itself, triggers that are gone and those already reduced to
            // a stub.
            if (!d->Active || !t || t->Name == Name || !t->GetExists() || t->Source == t->GetStubBody()) continue;
            t->EmptyTriggerBody();
            d->Active = false;
        }
    }
    TDbObj::DropDependents();
}

// ------------------------------------------------------------------ TPrcData

TPrcData::TPrcData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otProcedure; }

// Mirrors the flag on the counterpart through its field, as calling the setter there would
// recurse.
void TPrcData::SetNeedsBody(bool value) {
    NeedsBody = value;
    if (auto* c = As<TPrcData>(Counterpart)) c->NeedsBody = value;
}

// Writes the input list and the RETURNS list, each followed by a line break, and leaves an empty
// list out altogether. ScriptShape compares this text to see whether two parameter lists are the
// same.
std::string TPrcData::GetParamsText() const {
    std::string s;
    auto join = [&s](const TFieldList& l) {
        for (int i = 0; i < l.Count(); ++i) {
            if (i) s.append(",").append(CRLF);
            s += l[i]->GetCreateSQL();
        }
    };
    if (!InputParams.Empty()) {
        s += '(';
        join(InputParams);
        s.append(")").append(CRLF);
    }
    if (!OutputParams.Empty()) {
        s += " RETURNS(";
        join(OutputParams);
        s.append(")").append(CRLF);
    }
    return s;
}

// The entry point and the body are string literals, while the engine is an identifier and is
// written without quotes. Without a body the AS part is left out.
std::string ExternalRoutineText(const std::string& entryPoint, const std::string& engine, const std::string& body) {
    std::string s = "EXTERNAL NAME " + QuoteString(entryPoint, dbInterBase) + " ENGINE " + engine;
    if (!body.empty()) s += std::string(CRLF) + "AS " + QuoteString(body, dbInterBase);
    return s;
}

// Decides whether a routine body takes the word AS before it. Leading blanks and case are ignored,
// and an empty or blank source gives false.
bool IsExternalRoutineText(const std::string& source) {
    static const std::string kHead = "EXTERNAL NAME ";
    const size_t b = source.find_first_not_of(" \t\r\n");
    // Only as many characters as the head has are cut out and put in upper case, so a long body
    // costs nothing extra. A shorter source cannot be equal and gives false.
    return b != std::string::npos && UpperCase(source.substr(b, kHead.size())) == kHead;
}

// The verb brings its trailing blank, as in CREATE or ALTER followed by PROCEDURE. The body is
// passed in, so the real and the stub statement share one header.
std::string TPrcData::Text(const char* verb, const std::string& body) const {
    const std::string params = GetParamsText();
    std::string s;
    // The 32 characters leave room for the fixed words. This only saves reallocations, since the
    // string grows when it needs to.
    s.reserve(32 + Name.size() + params.size() + body.size());
    s.append(verb).append("PROCEDURE ").append(QuoteName(Name)).append(params);
    if (SqlSecurity != TSqlSecurity::None) s.append(SqlSecurityClause(SqlSecurity)).append(CRLF);
    // An external body starts with EXTERNAL NAME and follows the header directly; a PSQL body
    // needs AS in front of it.
    if (IsExternalRoutineText(body))
        s.append(CRLF);
    else
        s.append(" AS").append(CRLF);
    s.append(body);
    return s;
}

std::string TPrcData::GetStubBody() const {
    // Firebird 3 compiles a caller that selects from a procedure only when
    // the procedure is selectable: there, a stub with outputs suspends.
    const TIBServerOptions* o = GetIBServerOptions();
    // Without server options the server counts as older than Firebird 3, and the stub just exits.
    const bool firebird3 = o && o->SQLServerVersion >= st_FireBird_3x;
    return firebird3 && !OutputParams.Empty() ? " BEGIN SUSPEND; END" : " BEGIN EXIT; END";
}

bool TPrcData::HasStubBody() const {
    // Bodies are kept trimmed as read; the stub body starts with a blank.
    auto trim = [](const std::string& s) {
        const auto b = s.find_first_not_of(" \t\r\n");
        // A blank text has to return here. Otherwise npos would be used as the start for substr,
        // which throws.
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    };
    return trim(Source) == trim(GetStubBody());
}

// Tells which parameter list the database has at this point of the script. That is normally the
// object's own list, but the master's once the script has created or altered the procedure with
// the new parameters.
const TPrcData* TPrcData::ScriptShape() const {
    auto* m = As<TPrcData>(Counterpart);
    if (!m || !Objs || Objs->Role != roTarget) return this;
    const std::string params = m->GetParamsText();
    if (params == GetParamsText()) return this;
    // With an empty body the header ends in AS and a line break, so the comparison covers the
    // whole parameter list and not just its beginning.
    const std::string head = m->Text("CREATE ", "");
    return CurrentSQL().compare(0, head.size(), head) == 0 ? m : this;
}
std::string TPrcData::GetStubCreateSQL() const { return Text("CREATE ", GetStubBody()); }
std::string TPrcData::GetStubAlterSQL() const { return Text("ALTER ", GetStubBody()); }
std::string TPrcData::GetCreateSQL() const { return Text("CREATE ", Source); }
std::string TPrcData::GetAddSQL() const { return GetCreateSQL(); }
std::string TPrcData::GetAlterSQL() const { return Text("ALTER ", Source); }

std::string TPrcData::GetDropSQL() const {
    return (IsFunction ? "DROP FUNCTION " : "DROP PROCEDURE ") + QuoteName(Name);
}

std::string TPrcData::GetKey() const { return TDbObj::GetKey(); }

std::string TPrcData::GetDisplayName() const { return GetKey(); }

// Reduces the procedure to a stub so that what it uses can be dropped while callers still compile.
// It does nothing when the procedure is missing or already a stub.
void TPrcData::EmptyProcedureBody(bool withStatement) {
    if (!GetExists() || HasStubBody()) return;
    // The parameter list the script has given the procedure so far.
    const TPrcData* shape = ScriptShape();
    Source = GetStubBody();
    // The stub uses no other object, so the links are switched off and no longer stand in the way
    // of a drop.
    Dependencies.SetAllActive(false);
    if (TCustomObjs* master = MasterOf(this))
        if (TPrcData* m = master->FindProcedure(Name)) m->SetNeedsBody(true);
    // Without a statement only the state in memory changes, and the caller has to see to the
    // script.
    if (withStatement) {
        AddStatement(shape->GetStubAlterSQL(), TStatementType::Procedure, Name, okProcedure, saEmptyBody);
        // The current text follows the statement just written. The next call of ScriptShape
        // compares with it.
        SetCurrentSQL(shape->GetStubCreateSQL());
    }
}

// Writes nothing when descriptions are not compared, so callers need not test the option.
void TPrcData::AddParamDescriptions() {
    if (!GetCompareObjects().Contains(coDescription)) return;
    for (TFldData* p : InputParams)
        if (!p->Description.empty()) AddDescriptionStatement(p);
    for (TFldData* p : OutputParams)
        if (!p->Description.empty()) AddDescriptionStatement(p);
}

// Unlike AddParamDescriptions this adds the procedure's own description and does not test the
// compare option.
void TPrcData::AddCreateDescriptions() {
    if (!Description.empty()) AddDescriptionStatement(this);
    for (TFldData* p : InputParams)
        if (!p->Description.empty()) AddDescriptionStatement(p);
    for (TFldData* p : OutputParams)
        if (!p->Description.empty()) AddDescriptionStatement(p);
}

bool TPrcData::OnUsedObjectDrop(TDbObj* dropped) {
    if (Source != GetStubBody()) EmptyProcedureBody(true);
    return true;
}

// First drops the users that are objects of their own, then the computed columns that call the
// procedure.
void TPrcData::DropDependents() {
    TDbObj::DropDependents();
    // The body goes first: what it uses is then free to go.
    if (Source != GetStubBody()) {
        Source = GetStubBody();
        Dependencies.SetAllActive(false);
    }
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        // Columns are left for the second loop, which drops them only when they are computed.
        if (!d->Active || !d->Target() || !d->Target()->GetExists() || d->Target()->ObjType == otField) continue;
        d->Target()->DoDrop();
        d->Active = false;
    }
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        if (!d->Active || !d->Target()) continue;
        if (auto* f = As<TFldData>(d->Target()); f && f->IsComputed()) {
            f->DoDrop();
            d->Active = false;
        } else if (auto* t = As<TTblData>(d->Target()); t && !d->FieldName().empty()) {
            // The dependency may point at a table object of the other side, so the table is looked
            // up by name in the procedure's own collection.
            TTblData* same = Objs ? Objs->FindTable(t->Name) : t;
            // Only a computed column calls the procedure in its definition. An ordinary column
            // holds data and must not be dropped for it.
            if (TFldData* c = same ? same->Fields.Find(d->FieldName()) : nullptr; c && c->IsComputed()) c->DoDrop();
            d->Active = false;
        }
    }
}

void TPrcData::CreateDependencies() {
    TDbObj::CreateDependencies();
    // The views must be there in their final form before the body that reads them is compiled. The
    // text passed on ends up in the script's comments.
    CreateUsedViews(this, " for procedure: " + Name);
}

// ------------------------------------------------------------------ TGnrData

TGnrData::TGnrData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otGenerator; }

// The largest value, written as 27 nines, is stored as having no maximum, so both spellings
// compare as equal. Any other value ends that state, but an empty one clears MaxValue and leaves
// NoMaxValue as it was.
void TGnrData::SetMaxValue(const std::string& value) {
    TSequenceOptions& o = EditSequence();
    if (value == "999999999999999999999999999") {
        o.MaxValue.clear();
        o.NoMaxValue = true;
    } else {
        o.MaxValue = value;
        if (!value.empty()) o.NoMaxValue = false;
    }
}

// A size of 0 is stored as NoCache with an empty size. A value of 20 is kept and clears NoCache,
// while an empty value leaves NoCache unchanged.
void TGnrData::SetCacheSize(const std::string& value) {
    TSequenceOptions& o = EditSequence();
    if (value == "0") {
        o.CacheSize.clear();
        o.NoCache = true;
    } else {
        o.CacheSize = value;
        if (!value.empty()) o.NoCache = false;
    }
}

void TGnrData::SetNoCache(bool value) {
    TSequenceOptions& o = EditSequence();
    o.NoCache = value;
    // A size and NoCache exclude each other. Switching NoCache off brings no earlier size back.
    if (value) o.CacheSize.clear();
}

int64_t TGnrData::DefaultInitialValue(int version) { return version >= st_FireBird_4x ? 1 : 0; }

// Writes only what differs from the server's defaults. A start value of 1 with step 1 gives
// nothing on Firebird 4, but START WITH 1 on Firebird 3, where the default is 0.
std::string TGnrData::OptionsText() const {
    const TIBServerOptions* o = GetIBServerOptions();
    const int version = o ? o->SQLServerVersion : st_FireBird_15;
    // Servers before Firebird 3 get no options at all, and unknown options count as such a server.
    if (version < st_FireBird_3x) return {};
    std::string s;
    if (InitialValue != DefaultInitialValue(version)) s += " START WITH " + std::to_string(InitialValue);
    if (Increment != 1) s += " INCREMENT BY " + std::to_string(Increment);
    return s;
}

std::string TGnrData::GetCreateSQL() const {
    const std::string options = OptionsText();
    // Without options the older wording is used, which all these servers understand. The options
    // need the SEQUENCE form.
    if (options.empty()) return "CREATE GENERATOR " + QuoteName(Name);
    return "CREATE SEQUENCE " + QuoteName(Name) + options;
}

std::string TGnrData::GetDropSQL() const {
    const TIBServerOptions* o = GetIBServerOptions();
    const int version = o ? o->SQLServerVersion : st_FireBird_15;
    // InterBase 6 and older have no DROP GENERATOR, so there the row is deleted from the system
    // table, with the name as a string literal and a comment in front to explain the DELETE.
    if (version > st_InterBase_6x) return "DROP GENERATOR " + QuoteName(Name);
    return FormatComment("Drop generator: " + QuoteName(Name)) + CRLF +
           "DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = " + QuoteString(Name, dbInterBase);
}

// ------------------------------------------------------------------ TExcData

TExcData::TExcData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otException; }

std::string TExcData::GetCreateSQL() const {
    // The name is quoted as an identifier and the message as a string literal, so the two need
    // different calls.
    return "CREATE EXCEPTION " + QuoteName(Name) + " " + QuoteString(Message, dbInterBase);
}

std::string TExcData::GetAlterSQL() const {
    return "ALTER EXCEPTION " + QuoteName(Name) + " " + QuoteString(Message, dbInterBase);
}

// ------------------------------------------------------------------ TUdfData

TUdfData::TUdfData(TCustomObjs* objs) : TDbObj(objs), Returns(std::make_unique<TFldData>(objs)) {
    ObjType = otFunction;
    // The return value is a field object of its own, and its Parent leads back to the function it
    // belongs to.
    Returns->Parent = this;
}

// Empty parentheses are written when there are no parameters, unlike in the parameter text of a
// procedure, which is then empty.
std::string TUdfData::GetSignature() const {
    std::string s;
    if (!Params.Empty()) {
        s += "(";
        for (int i = 0; i < Params.Count(); ++i) {
            if (i) s += std::string(",") + CRLF;
            s += Params[i]->GetCreateSQL();
        }
        s += ")";
    } else {
        s += "()";
    }
    return s + CRLF + "RETURNS " + Returns->GetDefinition();
}

std::string TUdfData::GetStubBody() const {
    // Compiles for any return type; a NOT NULL return fails only when called.
    return std::string("BEGIN") + CRLF + "  RETURN CAST(NULL AS " + Returns->GetTypeText() + ");" + CRLF + "END";
}

bool TUdfData::HasStubBody() const {
    auto trim = [](const std::string& s) {
        const auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    };
    // Only Source is trimmed, since the stub starts with BEGIN and ends with END and has no outer
    // blanks.
    return trim(Source) == GetStubBody();
}

std::string TUdfData::GetStubSQL(const char* verb) const {
    // (the SQL SECURITY stays what it is: an ALTER without it would drop it)
    return std::string(verb) + "FUNCTION " + QuoteName(Name) + GetSignature() + SqlSecurityClause(SqlSecurity) + CRLF +
           "AS" + CRLF + GetStubBody();
}

// Used for functions that are not legacy. DETERMINISTIC and the SQL SECURITY clause belong to the
// header and must come before the body or the external name.
std::string TUdfData::Text(const char* verb) const {
    std::string s = std::string(verb) + "FUNCTION " + QuoteName(Name) + GetSignature();
    if (Deterministic) s += " DETERMINISTIC";
    s += SqlSecurityClause(SqlSecurity);
    // For an engine function Source is the text handed to the engine, so it goes in as a string
    // literal; a PSQL body is written as it is.
    if (Form == TUdfForm::Engine) {
        s += std::string(CRLF) + "EXTERNAL NAME " + QuoteString(EntryPoint, dbInterBase) + " ENGINE " + EngineName;
        if (!Source.empty()) s += std::string(CRLF) + "AS " + QuoteString(Source, dbInterBase);
        return s;
    }
    return s + CRLF + "AS" + CRLF + Source;
}

// Keeps the flag equal on both sides without calling the counterpart's setter, which would call
// this one again.
void TUdfData::SetNeedsBody(bool value) {
    NeedsBody = value;
    if (auto* c = As<TUdfData>(Counterpart)) c->NeedsBody = value;
}

// Only a PSQL function has a body that can be emptied. The ALTER keeps the name and the signature,
// so callers of the function stay valid.
void TUdfData::EmptyFunctionBody() {
    if (Form != TUdfForm::Psql || !GetExists() || HasStubBody()) return;
    Source = GetStubBody();
    Dependencies.SetAllActive(false);
    if (TCustomObjs* master = MasterOf(this))
        if (TUdfData* m = master->FindFunction(Name); m && m->Form == TUdfForm::Psql) m->SetNeedsBody(true);
    AddStatement(GetStubSQL("ALTER "), TStatementType::Procedure, Name, okFunction, saEmptyBody);
}

void TUdfData::AddParamDescriptions() {
    if (!GetCompareObjects().Contains(coDescription)) return;
    for (TFldData* p : Params)
        if (!p->Description.empty()) AddDescriptionStatement(p);
}

// Legacy functions cannot take ALTER FUNCTION with a body, so they are left to the base class.
std::string TUdfData::GetAlterSQL() const { return IsLegacy() ? TDbObj::GetAlterSQL() : Text("ALTER "); }

std::string TUdfData::GetDropSQL() const {
    return (IsLegacy() ? "DROP EXTERNAL FUNCTION " : "DROP FUNCTION ") + QuoteName(Name);
}

TStatementType TUdfData::CreateStatementType() const {
    // A PSQL body contains semicolons of its own, so it is sent as a procedure statement. The
    // external forms are plain statements.
    return Form == TUdfForm::Psql ? TStatementType::Procedure : TStatementType::Statement;
}

void TUdfData::AddCreateDescriptions() {
    if (IsLegacy()) {
        TDbObj::AddCreateDescriptions();
        return;
    }
    if (!Description.empty()) AddDescriptionStatement(this);
    for (TFldData* p : Params)
        if (!p->Description.empty()) AddDescriptionStatement(p);
}

// False tells that nothing was done, since the external forms have no body that could be emptied.
bool TUdfData::OnUsedObjectDrop(TDbObj* dropped) {
    if (Form != TUdfForm::Psql) return false;
    EmptyFunctionBody();
    return true;
}

// Legacy functions are declared: parameters without parentheses, the return value, then entry
// point and module. The other forms go through Text.
std::string TUdfData::GetCreateSQL() const {
    if (!IsLegacy()) return Text("CREATE ");
    std::string s = "DECLARE EXTERNAL FUNCTION " + QuoteName(Name) + CRLF;
    if (!Params.Empty()) {
        TStringList defs;
        for (TFldData* p : Params) defs.push_back(p->GetDefinition());
        s += Join(defs, ", ") + CRLF;
    }
    s += "RETURNS " + Returns->GetDefinition() + (FreeIt ? " FREE_IT" : "") + CRLF;
    s += "ENTRY_POINT " + QuoteString(EntryPoint, dbInterBase) + " MODULE_NAME " + QuoteString(ModuleName, dbInterBase);
    return s;
}

void TUdfData::DropDependents() {
    // The body goes first: what it uses is then free to go.
    if (Form == TUdfForm::Psql) {
        // No ALTER is written, as the function itself is about to be dropped. Only the state
        // changes, so that its links no longer hold anything.
        Source = GetStubBody();
        Dependencies.SetAllActive(false);
    }
    TDbObj::DropDependents();
    TCustomObjs* target = TargetOf(this);
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        if (!d->Target()) continue;
        if (auto* f = As<TFldData>(d->Target())) {
            // A dependent field may belong to a view. A view column cannot be dropped alone, so
            // the whole view goes.
            if (TViwData* v = target ? target->FindView(f->TableName) : nullptr) {
                v->DoDrop();
                d->Active = false;
            } else if (f->IsComputed() && f->GetExists()) {
                f->DoDrop();
                d->Active = false;
            }
        } else if (auto* t = As<TTblData>(d->Target()); t && !d->FieldName().empty()) {
            // The dependency gives only the names of table and column. The column is fetched from
            // the target, and only a computed one can call the function.
            TFldData* c = target ? target->FindTableColumn(t->Name, d->FieldName()) : nullptr;
            if (c && c->IsComputed() && c->GetExists()) c->DoDrop();
            d->Active = false;
        }
    }
}

// Brings back what DropDependents has taken along. The master's definitions are used, so the views
// and computed columns return in their wanted form.
void TUdfData::AfterDrop() {
    TDbObj::AfterDrop();
    TCustomObjs* master = MasterOf(this);
    if (!master) return;
    for (int i = 0; i < Dependents.Count(); ++i) {
        auto* f = As<TFldData>(Dependents[i]->Target());
        if (!f) continue;
        // Only views that are missing are created, so a view found through several of its columns
        // is written once.
        if (TViwData* v = master->FindView(f->TableName); v && !v->GetExists()) {
            v->DoCreate();
        } else if (f->IsComputed()) {
            if (TFldData* mc = master->FindTableColumn(f->TableName, f->Name); mc && !mc->GetExists()) mc->DoCreate();
        }
    }
}

// ------------------------------------------------------------------ TRolData

TRolData::TRolData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otRole; }

namespace {

// Firebird 4's system privileges, by bit (RDB$ROLES.RDB$SYSTEM_PRIVILEGES).
constexpr const char* kSystemPrivileges[] = {
    nullptr,
    "USER_MANAGEMENT",
    "READ_RAW_PAGES",
    "CREATE_USER_TYPES",
    "USE_NBACKUP_UTILITY",
    "CHANGE_SHUTDOWN_MODE",
    "TRACE_ANY_ATTACHMENT",
    "MONITOR_ANY_ATTACHMENT",
    "ACCESS_SHUTDOWN_DATABASE",
    "CREATE_DATABASE",
    "DROP_DATABASE",
    "USE_GBAK_UTILITY",
    "USE_GSTAT_UTILITY",
    "USE_GFIX_UTILITY",
    "IGNORE_DB_TRIGGERS",
    "CHANGE_HEADER_SETTINGS",
    "SELECT_ANY_OBJECT_IN_DATABASE",
    "ACCESS_ANY_OBJECT_IN_DATABASE",
    "MODIFY_ANY_OBJECT_IN_DATABASE",
    "CHANGE_MAPPING_RULES",
    "USE_GRANTED_BY_CLAUSE",
    "GRANT_REVOKE_ON_ANY_OBJECT",
    "GRANT_REVOKE_ANY_DDL_RIGHT",
    "CREATE_PRIVILEGED_ROLES",
    "GET_DBCRYPT_INFO",
    "MODIFY_EXT_CONN_POOL",
    "REPLICATE_INTO_DATABASE",
};
// Entry 0 counts too, so the value is 27 and the usable bits run from 1 to 26.
constexpr int kSystemPrivilegeCount = static_cast<int>(sizeof(kSystemPrivileges) / sizeof(kSystemPrivileges[0]));

}  // namespace

const char* SystemPrivilegeName(int bit) {
    // Bit 0 has no name, and a number beyond the table gives null too, so the result must be
    // tested.
    return bit > 0 && bit < kSystemPrivilegeCount ? kSystemPrivileges[bit] : nullptr;
}

int SystemPrivilegeBit(const std::string& name) {
    const std::string u = UpperCase(name);
    // Starts at 1 because entry 0 is a null pointer, which must not be compared with a string. An
    // unknown name gives 0, which is never a privilege.
    for (int i = 1; i < kSystemPrivilegeCount; ++i)
        if (u == kSystemPrivileges[i]) return i;
    return 0;
}

// Lists the names in the order of their bits. A value of 514 has bits 1 and 9 set and gives SET
// SYSTEM PRIVILEGES TO USER_MANAGEMENT, CREATE_DATABASE; without known bits the text is empty.
std::string TRolData::SystemPrivilegesText() const {
    TStringList names;
    for (int i = 1; i < kSystemPrivilegeCount; ++i)
        if (SystemPrivileges & (uint64_t{1} << i)) names.push_back(kSystemPrivileges[i]);
    return names.empty() ? std::string() : " SET SYSTEM PRIVILEGES TO " + Join(names, ", ");
}

std::string TRolData::GetAlterSQL() const {
    const std::string set = SystemPrivilegesText();
    // SET needs at least one name, so a role without system privileges has them taken away with
    // DROP instead.
    return "ALTER ROLE " + QuoteName(Name) + (set.empty() ? std::string(" DROP SYSTEM PRIVILEGES") : set);
}

std::string TRolData::GetCreateSQL() const {
    std::string s;
    // CREATE ROLE has no clause for the owner, so the owner is kept as a comment in front of the
    // statement.
    if (!Owner.empty()) s = FormatComment("Role: " + Name + ", Owner: " + Owner) + CRLF;
    return s + "CREATE ROLE " + QuoteName(Name) + SystemPrivilegesText();
}

std::string TRolData::GetAddSQL() const { return GetCreateSQL(); }

std::string TRolData::GetDropSQL() const { return "DROP ROLE " + QuoteName(Name); }

// ------------------------------------------------------------------ TGntData

TGntData::TGntData(TCustomObjs* objs) : TDbObj(objs) { ObjType = otGrant; }

TGntData::~TGntData() {
    // The collection is told that this grant goes away, so that it does not keep a pointer to it.
    // A grant outside a collection has no one to tell.
    if (Objs) Objs->ForgetGrant(this);
}

// The comparison is exact: a further bit such as EXECUTE makes it false, and so does a missing
// one.
bool TGntData::AllFive() const {
    return Privileges == (PrivilegeBit(gpInsert) | PrivilegeBit(gpUpdate) | PrivilegeBit(gpDelete) |
                          PrivilegeBit(gpSelect) | PrivilegeBit(gpReferences));
}

std::string TGntData::GranteeText() const {
    const char* prefix = GranteeType == gtView        ? "VIEW "
                         : GranteeType == gtTrigger   ? "TRIGGER "
                         : GranteeType == gtProcedure ? "PROCEDURE "
                         : GranteeType == gtFunction  ? "FUNCTION "
                         : GranteeType == gtPackage   ? "PACKAGE "
                                                      : "";
    // Users and roles come without a kind word here. Grants of a role to a role name the kind in
    // GetCreateSQL and GetDropSQL instead.
    return prefix + QuoteName(Grantee);
}

namespace {

constexpr TDdlGrantClass kDdlClasses[] = {
    {20, "SQL$DATABASE", "DATABASE"},    {21, "SQL$TABLES", "TABLE"},           {22, "SQL$VIEWS", "VIEW"},
    {23, "SQL$PROCEDURES", "PROCEDURE"}, {24, "SQL$FUNCTIONS", "FUNCTION"},     {25, "SQL$PACKAGES", "PACKAGE"},
    {26, "SQL$GENERATORS", "SEQUENCE"},  {27, "SQL$DOMAINS", "DOMAIN"},         {28, "SQL$EXCEPTIONS", "EXCEPTION"},
    {29, "SQL$ROLES", "ROLE"},           {30, "SQL$CHARSETS", "CHARACTER SET"}, {31, "SQL$COLLATIONS", "COLLATION"},
    {32, "SQL$FILTERS", "FILTER"},
};

// The words come in a fixed order whatever order the privileges were read in. GetKey uses the
// resulting statement, so equal grants get equal keys.
void AddListed(const TGntData& g, TStringList& out) {
    static const std::pair<TGrantPrivilege, const char*> order[] = {{gpDelete, "DELETE"},
                                                                    {gpInsert, "INSERT"},
                                                                    {gpSelect, "SELECT"},
                                                                    {gpUpdate, "UPDATE"},
                                                                    {gpReferences, "REFERENCES"}};
    for (auto& [p, word] : order)
        if (g.Has(p)) out.push_back(word);
}

// CREATE TABLE, ALTER ANY TABLE, DROP DATABASE ... (one a statement: the
// server takes no list of them).
void AddDdlListed(const TGntData& g, const TDdlGrantClass& c, TStringList& out) {
    const bool database = c.Code == 20;
    const std::string any = database ? " " : " ANY ";
    // CREATE takes no ANY, and for the database it is not written at all.
    if (g.Has(gpCreate) && !database) out.push_back(std::string("CREATE ") + c.Word);
    if (g.Has(gpAlter)) out.push_back("ALTER" + any + c.Word);
    if (g.Has(gpDrop)) out.push_back("DROP" + any + c.Word);
}

// The kind word after ON, with its trailing blank; tables and views have none.
const char* ObjectWord(int32_t type) {
    switch (type) {
        case gtProcedure: return "PROCEDURE ";
        case gtException: return "EXCEPTION ";
        case gtGenerator: return "SEQUENCE ";
        case gtFunction: return "FUNCTION ";
        case gtPackage: return "PACKAGE ";
        default: return "";
    }
}

}  // namespace

// Null means that the grant concerns an ordinary object and not the right to use DDL; the callers
// choose the form of the statement by it.
const TDdlGrantClass* DdlGrantClassOf(int32_t code) {
    for (const TDdlGrantClass& c : kDdlClasses)
        if (c.Code == code) return &c;
    return nullptr;
}

std::string TGntData::GetCreateSQL() const {
    // A grant of type -1 carries its statement as read, and none of its other fields are used
    // here.
    if (ObjectType == -1) return RawText;
    if (ObjectType == gtRole) {
        // Firebird 4 grants roles to roles too: the grantee's kind is named
        const TIBServerOptions* o = GetIBServerOptions();
        const bool toRole = GranteeType == gtRole && o && o->SQLServerVersion >= st_FireBird_4x;
        std::string s = std::string("GRANT ") + (DefaultRole ? "DEFAULT " : "") + QuoteName(ObjectName) + " TO " +
                        (toRole ? "ROLE " : "") + QuoteName(Grantee);
        if (GrantOption == 1) s += " WITH ADMIN OPTION";
        return s;
    }
    TStringList privs;
    const TDdlGrantClass* ddl = DdlGrantClassOf(ObjectType);
    if (ddl) {
        AddDdlListed(*this, *ddl, privs);
    } else {
        if (Has(gpAll))
            privs.push_back("ALL");
        else if (ObjectType != 0 || !AllFive())
            AddListed(*this, privs);
        else
            privs.push_back("ALL");
        if (Has(gpExecute)) privs.push_back("EXECUTE");
        if (Has(gpUsage)) privs.push_back("USAGE");
    }
    std::string s = "GRANT " + Join(privs, ", ");
    if (!FieldNames.empty()) {
        TStringList cols;
        for (const auto& f : FieldNames) cols.push_back(QuoteName(f));
        s += " (" + Join(cols, ", ") + ")";
    }
    // The right to use DDL concerns a whole class of objects, so no object name follows it even
    // when one is stored.
    if (!ObjectName.empty() && !ddl) s += std::string(" ON ") + ObjectWord(ObjectType) + QuoteName(ObjectName);
    s += " TO " + GranteeText();
    if (GrantOption == 1) s += " WITH GRANT OPTION";
    return s;
}

// The server removes the privileges on an object with the object, so no REVOKE is written and the
// grant only counts as missing.
bool TGntData::OnUsedObjectDrop(TDbObj* dropped) {
    SetExists(false);
    return true;
}

std::string TGntData::GetDropSQL() const {
    if (ObjectType == gtRole) {
        const TIBServerOptions* o = GetIBServerOptions();
        const bool fromRole = GranteeType == gtRole && o && o->SQLServerVersion >= st_FireBird_4x;
        // Takes the role away without naming the admin option. The grantee's kind is named under
        // the same condition as in GetCreateSQL, so both statements mean the same grantee.
        return "REVOKE " + QuoteName(ObjectName) + " FROM " + (fromRole ? "ROLE " : "") + QuoteName(Grantee);
    }
    // Firebird 3: a REVOKE without columns takes every column's privilege
    // too, and GRANT OPTION FOR leaves the privilege itself: the columns are
    // named and the whole privilege goes (granted again when still wanted).
    const TIBServerOptions* o = GetIBServerOptions();
    const bool fb3 = o && o->SQLServerVersion >= st_FireBird_3x;
    TStringList privs;
    std::string s;
    if (const TDdlGrantClass* ddl = DdlGrantClassOf(ObjectType)) {
        AddDdlListed(*this, *ddl, privs);
        s = Join(privs, ", ") + " FROM ";
    } else {
        if (Has(gpAll) || (ObjectType == 0 && AllFive()))
            privs.push_back("ALL");
        else
            AddListed(*this, privs);
        s = Join(privs, ", ");
        if (fb3 && !FieldNames.empty()) {
            TStringList cols;
            for (const auto& f : FieldNames) cols.push_back(QuoteName(f));
            s += " (" + Join(cols, ", ") + ")";
        }
        for (const char* word : {Has(gpExecute) ? "EXECUTE" : nullptr, Has(gpUsage) ? "USAGE" : nullptr})
            if (word) s += (s.empty() ? "" : ", ") + std::string(word);
        // EXECUTE names a procedure unless the grant is on a function or package
        const char* kind = ObjectWord(ObjectType);
        if (Has(gpExecute) && !*kind) kind = "PROCEDURE ";
        s += std::string(" ON ") + kind + QuoteName(ObjectName) + " FROM ";
    }
    s += GranteeText();
    // On servers before Firebird 3 only the option is taken back, and the privilege itself stays.
    if (GrantOption == 1 && !fb3) s = "GRANT OPTION FOR " + s;
    return "REVOKE " + s;
}

std::string TGntData::GetKey() const {
    // Names are left unquoted while the key is built. The key is the whole statement, so a grant
    // with other privileges, columns or options counts as another object.
    NoQuoteScope scope(this);
    return GetCreateSQL();
}

}  // namespace dbc
