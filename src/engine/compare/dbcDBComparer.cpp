/*
 * Builds the script that upgrades a target database to the structure of a master. Extract reads
 * both sides through their extractors, the target first, and Compare then pairs the objects, sets
 * their exists flags and runs the phases in RunPhases. The phases share one statement list, the
 * object sets of both sides and the Counterpart links and exists flags on the objects, so each
 * phase builds on what earlier ones left there. Errors go to the handlers and the diagnostics, and
 * many are also kept in Messages, which decides whether an extraction counts as successful. The
 * view and trigger lookups used to judge what a drop takes along are built on first use and
 * discarded at the start of the next comparison.
 */
#include "engine/compare/dbcDBComparer.h"

#include <algorithm>
#include <iterator>

#include "engine/exec/dbcIBSQLExec.h"

#include "engine/compare/dbcComp_Cll.h"
#include "engine/compare/dbcComp_Ctr.h"
#include "engine/compare/dbcComp_Db.h"
#include "engine/compare/dbcComp_Dmn.h"
#include "engine/compare/dbcComp_Exc.h"
#include "engine/compare/dbcComp_Fnc.h"
#include "engine/compare/dbcComp_Gnr.h"
#include "engine/compare/dbcComp_Idx.h"
#include "engine/compare/dbcComp_Pkg.h"
#include "engine/compare/dbcComp_Prc.h"
#include "engine/compare/dbcComp_Rol.h"
#include "engine/compare/dbcComp_Sfn.h"
#include "engine/compare/dbcComp_Tbl.h"
#include "engine/compare/dbcComp_Trg.h"
#include "engine/compare/dbcComp_Viw.h"
#include "engine/model/dbcQuoting.h"

namespace dbc {

// The result tells only whether the extraction succeeded. A comparison that stops on an error or
// is cancelled still gives true, so callers must look at Messages or the error handler for that.
bool TCustomDBComparer::ExtractAndCompare() {
    if (!Extract()) return false;
    Compare();
    return true;
}

TDBComparer::TDBComparer() = default;

// The structures are not deleted here, so pointers into this comparer or between the two sides
// must not stay behind in them. The partner links are cut only where they still join these two
// sides; a side paired elsewhere in the meantime keeps its new partner.
TDBComparer::~TDBComparer() {
    if (master_ && master_->Objs && target_ && target_->Objs) {
        if (master_->Objs->Partner == target_->Objs) master_->Objs->Partner = nullptr;
        if (target_->Objs->Partner == master_->Objs) target_->Objs->Partner = nullptr;
    }
    // The internal statement list dies with the comparer, so a structure still pointing at it is
    // reset. A list supplied through SetSQLExec is left in place.
    for (TCustomDBStructure* s : {master_, target_})
        if (s && s->Objs && s->Objs->SQLExec == internalExec_.get()) s->Objs->SQLExec = nullptr;
}

// ------------------------------------------------------------------ properties

void TDBComparer::SetDBStructureMaster(TCustomDBStructure* value) {
    // The old structure loses its partner before the new one is linked. Linking needs the objects
    // of both sides, so whichever setter runs second makes the connection, and the two sides can
    // be assigned in either order.
    if (master_ == value) return;
    if (master_ && master_->Objs) master_->Objs->Partner = nullptr;
    master_ = value;
    if (!value) return;
    if (value->Extractor) {
        value->Extractor->ShowFullLog = showFullLog_;
        // Both setters write DatabaseType, so the structure assigned last decides it until an
        // extraction sets it again.
        DatabaseType = value->Extractor->DatabaseType;
    }
    if (value->Objs) value->Objs->Role = roMaster;
    if (target_ && target_->Objs && value->Objs) {
        value->Objs->Role = roMaster;
        target_->Objs->Role = roTarget;
        value->Objs->Partner = target_->Objs;
        target_->Objs->Partner = value->Objs;
    }
}

void TDBComparer::SetDBStructureTarget(TCustomDBStructure* value) {
    if (target_ == value) return;
    if (target_ && target_->Objs) target_->Objs->Partner = nullptr;
    target_ = value;
    if (!value) return;
    if (value->Extractor) {
        value->Extractor->ShowFullLog = showFullLog_;
        DatabaseType = value->Extractor->DatabaseType;
    }
    if (value->Objs) value->Objs->Role = roTarget;
    if (master_ && master_->Objs && value->Objs) {
        master_->Objs->Role = roMaster;
        value->Objs->Role = roTarget;
        master_->Objs->Partner = value->Objs;
        value->Objs->Partner = master_->Objs;
    }
}

// A supplied list replaces the internal one. Structures that still point at the internal list are
// moved over first, because the reset destroys it and would leave them with a dangling pointer.
// Passing null leaves the internal list and those pointers as they are.
void TDBComparer::SetSQLExec(TCustomSQLExec* value) {
    sqlExec_ = value;
    if (value && internalExec_) {
        for (TCustomDBStructure* s : {master_, target_})
            if (s && s->Objs && s->Objs->SQLExec == internalExec_.get()) s->Objs->SQLExec = value;
        internalExec_.reset();
    }
}

void TDBComparer::SetShowFullLog(bool value) {
    showFullLog_ = value;
    if (ExtractorMaster) ExtractorMaster->ShowFullLog = value;
    if (ExtractorTarget) ExtractorTarget->ShowFullLog = value;
}

TObjs* TDBComparer::MasterObjs() const { return master_ ? master_->Objs : nullptr; }

TObjs* TDBComparer::TargetObjs() const { return target_ ? target_->Objs : nullptr; }

// Names are quoted only for InterBase/Firebird in dialect 3, where double quotes delimit
// identifiers; in dialect 1 they delimit strings, so a quoted name would be read as text. The
// server version matters because the set of reserved words depends on it.
std::string TDBComparer::QuoteIdentifier(const std::string& name) const {
    if (DatabaseType != dbInterBase) return name;
    if (ibOptions_.SQLDialect() == 3 && NeedsQuoting(name, ibOptions_.SQLServerVersion)) return QuotedName(name);
    return name;
}

void TDBComparer::DoLogNextLine(const std::string& text) {
    if (OnLogNextLine) OnLogNextLine(this, text);
}

void TDBComparer::DoErrorMessage(const std::string& text) {
    if (OnErrorMessage) OnErrorMessage(this, text);
    // The last field is true only when no error handler is assigned, which lets the receiver tell
    // a message that was already delivered from one that was not.
    Report(Diagnostics, {text, mlError, this, nullptr, "", 0, 0, !OnErrorMessage});
}

// The switch has no default branch; a value outside the listed kinds falls through to the question
// mark.
const char* TDBComparer::KindName(TCmpObjType kind) {
    switch (kind) {
        case coDomain: return "domains";
        case coFunction: return "external functions";
        case coGenerator: return "generators";
        case coException: return "exceptions";
        case coTable: return "tables";
        case coView: return "views";
        case coProcedure: return "procedures";
        case coTrigger: return "triggers";
        case coIndex: return "indices";
        case coRole: return "roles";
        case coGrant: return "grants";
        case coRoleGrant: return "role grants";
        case coUserGrant: return "user grants";
        case coObjGrant: return "object grants";
        case coPrimaryKey: return "primary keys";
        case coForeignKey: return "foreign keys";
        case coUnique: return "unique constraints";
        case coCheck: return "check constraints";
        case coRule: return "rules";
        case coDefault: return "defaults";
        case coCtrDefault: return "default constraints";
        case coPackage: return "packages";
        case coDescription: return "descriptions";
    }
    return "?";
}

// The list collects entries over one comparison; Compare empties it at its start.
void TDBComparer::AddUnsupported(const std::string& what) { unsupported_.push_back(what); }

// Tells whether an object that is dropped or emptied along with another one is written again by a
// later phase. That depends on its kind being among the compared ones, since the phases of other
// kinds do not run. A null object gives false.
bool TDBComparer::RecreatesDependant(const TDbObj* obj) const {
    if (!obj) return false;
    if (auto* k = As<TCtrData>(obj)) {
        // A dropped key takes the foreign keys that reference it along.
        if (k->ConstraintType == ctPrimaryKey || k->ConstraintType == ctUnique)
            return ConstraintCompared(*this, k) && CompareObjects.Contains(coForeignKey);
        // Defaults and NOT NULL constraints are answered with false even when constraints are
        // compared.
        return ConstraintCompared(*this, k) && (k->ConstraintType != ctDefault && k->ConstraintType != ctNotNull);
    }
    switch (obj->ObjType) {
        case otIndex: return CompareObjects.Contains(coIndex);
        case otTrigger: return CompareObjects.Contains(coTrigger);
        // A dropped package body is written again by the body phase.
        case otPackage: return CompareObjects.Contains(coPackage);
        case otView: return RecreatesView(static_cast<const TViwData*>(obj), 0);
        // An emptied procedure the script keeps gets its body back late.
        case otProcedure:
            return CompareObjects.Contains(coProcedure) &&
                   (obj->Counterpart || (obj->Objs && obj->Objs->Role == roMaster));
        // Kinds not listed, tables and domains among them, count as not coming back, so a caller
        // has to treat them as lost.
        default: return false;
    }
}

bool TDBComparer::RecreatesView(const TViwData* v, int depth) const {
    // A faulty script may hold a cycle of views: no answer is safe there.
    if (!CompareObjects.Contains(coView) || depth > 64) return false;
    // The view's triggers come back as stubs whose bodies the trigger phase writes.
    if (!TargetTriggersOf(v->Name).empty() && !CompareObjects.Contains(coTrigger)) return false;
    // What the drop takes along (emptied or dropped) must come back too.
    auto covered = [&](const TDependList& list, const TDbObj* owner) {
        // The walk skips what cannot be lost by the drop: inactive or unresolved links, the view
        // itself, the owner of the list, objects already gone, and grants. One remaining object
        // that does not come back makes the whole answer false.
        for (TDependObj* d : list) {
            const TDbObj* t = d->Target();
            if (!d->Active || !t || t == v || t == owner || !t->GetExists() || t->ObjType == otGrant) continue;
            // The view's own triggers were settled by the check at the top and need no second
            // look.
            if (auto* g = As<TTrgData>(t); g && g->RelationName == v->Name) continue;
            // Views go straight to RecreatesView so that the depth keeps counting; by way of
            // RecreatesDependant it would restart at 0 and a cycle would never end. Example: V1 is
            // read by V2, and V2 by procedure P. The check of V1 at depth 0 calls that of V2 at
            // depth 1, which asks RecreatesDependant about P; if procedures are not compared, P,
            // V2 and V1 all give false.
            const bool again = t->ObjType == otView ? RecreatesView(static_cast<const TViwData*>(t), depth + 1)
                                                    : RecreatesDependant(t);
            if (!again) return false;
        }
        return true;
    };
    if (!covered(v->Dependents, v)) return false;
    // A dependency may hang on a single column instead of the view, so the columns' lists are
    // walked too.
    for (TFldData* f : v->Columns)
        if (!covered(f->Dependents, f)) return false;
    return true;
}

// Gives the target views that read a table, sorted by name, from an index built on the first call.
// A view that depends on a column counts as a reader of that column's table. The returned
// reference points into the index and must not be kept across a Compare, which clears it.
const std::vector<TViwData*>& TDBComparer::TargetViewsReading(const std::string& table) {
    static const std::vector<TViwData*> none;
    if (!viewIndexBuilt_) {
        viewIndexBuilt_ = true;
        if (TObjs* t = TargetObjs())
            for (TViwData* v : t->Views)
                for (TDependObj* d : v->Dependencies) {
                    if (!d->Target()) continue;
                    std::string table;
                    if (d->Target()->ObjType == otTable)
                        table = d->Target()->Name;
                    else if (auto* f = As<TFldData>(d->Target()); f && f->ParentTable())
                        table = f->TableName;
                    else
                        continue;
                    auto& list = viewsByTable_[table];
                    // The entries of one view are added in a row, so a look at the last one is
                    // enough: a view depending on columns of A, then B, then A again enters the
                    // list of A once.
                    if (list.empty() || list.back() != v) list.push_back(v);
                }
        for (auto& [table, list] : viewsByTable_) {
            std::sort(list.begin(), list.end(), [](TViwData* a, TViwData* b) { return a->Name < b->Name; });
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
    auto it = viewsByTable_.find(table);
    return it == viewsByTable_.end() ? none : it->second;
}

// Triggers are grouped by the relation they name, which may be a table or a view; RecreatesView
// relies on the latter. The index is filled on the first call, keeps the order of the target's
// trigger list, and lives until the next Compare clears it.
const std::vector<TTrgData*>& TDBComparer::TargetTriggersOf(const std::string& table) const {
    static const std::vector<TTrgData*> none;
    if (!triggerIndexBuilt_) {
        triggerIndexBuilt_ = true;
        if (TObjs* t = TargetObjs())
            for (TTrgData* g : t->Triggers) triggersByTable_[g->RelationName].push_back(g);
    }
    auto it = triggersByTable_.find(table);
    return it == triggersByTable_.end() ? none : it->second;
}

// ------------------------------------------------------------------- Extract

bool TDBComparer::ExtractSide(bool target) {
    // Reads one side, the target or the master. False means only that a property was missing;
    // errors met while reading end up in Messages, which Extract checks after each side.
    TCustomExtract* ex = target ? ExtractorTarget : ExtractorMaster;
    TCustomDBStructure* st = target ? target_ : master_;
    const char* exName = target ? "ExtractorTarget" : "ExtractorMaster";
    const char* stName = target ? "DBStructureTarget" : "DBStructureMaster";
    // With both properties missing the message names the extractor; the structure is named only
    // when the extractor is there.
    if (!ex || !st) {
        const std::string text = ClassName() + "(" + Name + "): property " + (ex ? stName : exName) + " not assigned.";
        DoErrorMessage(text);
        return false;
    }
    ex->SetDBStructure(st);
    ex->ShowFullLog = showFullLog_;
    TObjs* objs = st->Objs;
    // The version and the compare options are handed over before ExtractDatabase so that they are
    // in force while the structure is read.
    objs->IBServerOptions.SQLServerVersion = ibOptions_.SQLServerVersion;
    objs->IBServerOptions.IBCompareOptions.Assign(ibOptions_.IBCompareOptions);
    DatabaseType = ex->DatabaseType;
    ex->ExtractObjects = CompareOptions().ExtractOnlyComparedObjects ? CompareObjects : TCmpObjSetType::All();
    objs->CompareObjects = CompareObjects;
    ex->ExtractDatabase();
    // The connection and database options of the comparer describe the database to be upgraded, so
    // only the target side supplies them.
    if (target) {
        ConnectionOptions.Assign(objs->ConnectionOptions);
        ibOptions_.DatabaseOptions.Assign(objs->IBServerOptions.DatabaseOptions);
    }
    Messages.AppendFrom(&ex->GetMessages());
    return true;
}

// The target is read first, and the master only if that produced no error. CanCompare carries the
// outcome over to Compare, which does nothing when it is false.
bool TDBComparer::Extract() {
    Messages.Clear();
    CanCompare = true;
    if (OnBeforeExtract) OnBeforeExtract(this);

    if (OnBeforeExtractTarget) OnBeforeExtractTarget(this);
    if (!ExtractSide(true)) {
        CanCompare = false;
        return false;
    }
    if (OnAfterExtractTarget) OnAfterExtractTarget(this);
    if (Messages.HasErrors()) CanCompare = false;

    if (CanCompare) {
        if (OnBeforeExtractMaster) OnBeforeExtractMaster(this);
        if (!ExtractSide(false)) return !Messages.HasErrors();
        if (OnAfterExtractMaster) OnAfterExtractMaster(this);
        if (Messages.HasErrors()) CanCompare = false;
    }

    // Reading the master has set DatabaseType to the master's type; the target's is put back
    // because the script is written for the target.
    if (ExtractorTarget) DatabaseType = ExtractorTarget->DatabaseType;
    // The dialect and the character set of the target are taken over as well, which
    // QuoteIdentifier depends on for its decision about quotes.
    if (TObjs* t = TargetObjs()) {
        ConnectionOptions.Assign(t->ConnectionOptions);
        if (DatabaseType == dbInterBase) {
            ibOptions_.DatabaseOptions.Assign(t->IBServerOptions.DatabaseOptions);
            ibOptions_.SetSQLDialect(t->IBServerOptions.SQLDialect());
            ibOptions_.SetDBCharSet(t->IBServerOptions.DBCharSet());
        }
    }
    // No dialect conversion exists towards InterBase/Firebird.
    if (CanCompare) PrepareComparison(true);
    return !Messages.HasErrors();
}

// ------------------------------------------------------------------- matching

namespace {

// Pairs the objects of two lists sorted by the same key order in one merge
// walk: equal keys become each other's counterpart, the rest lose theirs.
template <class L>
void MatchList(const L& a, const L& b) {
    // Both lists must be sorted as KeyLess orders them, or equal keys are passed by. Example: keys
    // A, C against B, C. A is less than B and stays alone, B is less than C and stays alone, then
    // the two C are paired.
    auto i = a.begin(), ie = a.end();
    auto j = b.begin(), je = b.end();
    while (i != ie || j != je) {
        // The end tests come before the key comparisons, so a key is never read from an iterator
        // that has reached its end.
        if (j == je || (i != ie && a.KeyLess(i.Key(), j.Key()))) {
            (*i)->Counterpart = nullptr;
            ++i;
        } else if (i == ie || a.KeyLess(j.Key(), i.Key())) {
            (*j)->Counterpart = nullptr;
            ++j;
        } else {
            (*i)->Counterpart = *j;
            (*j)->Counterpart = *i;
            // The key is taken before both iterators advance, because the loops below compare the
            // following objects with it. With X, X against a single X, the first is paired and the
            // second gets no counterpart.
            const std::string& key = i.Key();
            ++i;
            ++j;
            // Further objects of an equal key have no counterpart.
            for (; i != ie && !a.KeyLess(key, i.Key()); ++i) (*i)->Counterpart = nullptr;
            for (; j != je && !b.KeyLess(key, j.Key()); ++j) (*j)->Counterpart = nullptr;
        }
    }
}

// Columns are looked up by name and not merged, so their order in the two tables plays no part.
// The second loop sets the link in both directions and clears it for columns found only in the
// second list.
void MatchColumns(const TFieldList& a, const TFieldList& b) {
    for (TFldData* f : a) f->Counterpart = b.Find(f->Name);
    for (TFldData* f : b) {
        TFldData* m = a.Find(f->Name);
        f->Counterpart = m;
        if (m) m->Counterpart = f;
    }
}

// The comparison ignores case, but the tail is handed back as written, so the caller can see a
// difference in case. It is also filled when the answer is false, provided the text is long
// enough, and has a meaning only after true.
bool EndsWithCheckOption(const std::string& s, std::string& tail) {
    static const std::string kWords = "WITH CHECK OPTION";
    if (s.size() < kWords.size()) return false;
    tail = s.substr(s.size() - kWords.size());
    return UpperCase(tail) == kWords;
}

template <class L, class F>
void ForEach(const L& list, F f) {
    for (auto* o : list) f(o);
}

}  // namespace

void TDBComparer::MatchObjects() {
    // Both object sets must be present. The function runs after the extraction and again in
    // Compare, so it has to overwrite old links as well as set new ones.
    TObjs* m = MasterObjs();
    TObjs* t = TargetObjs();
    MatchList(m->Domains, t->Domains);
    MatchList(m->Tables, t->Tables);
    MatchList(m->Procedures, t->Procedures);
    MatchList(m->Triggers, t->Triggers);
    MatchList(m->Generators, t->Generators);
    MatchList(m->Exceptions, t->Exceptions);
    MatchList(m->Functions, t->Functions);
    MatchList(m->Views, t->Views);
    MatchList(m->Indices, t->Indices);
    MatchList(m->Roles, t->Roles);
    MatchList(m->Grants, t->Grants);
    MatchList(m->Constraints, t->Constraints);
    MatchList(m->Packages, t->Packages);
    MatchList(m->Collations, t->Collations);
    MatchList(m->Defaults, t->Defaults);
    MatchList(m->Rules, t->Rules);
    MatchList(m->Publications, t->Publications);
    MatchList(m->Operators, t->Operators);
    MatchList(m->OperatorClasses, t->OperatorClasses);
    // Columns of a table without counterpart are reset explicitly, since they may still point at
    // columns paired in an earlier run.
    for (TTblData* tb : m->Tables)
        if (auto* c = As<TTblData>(tb->Counterpart))
            MatchColumns(tb->Fields, c->Fields);
        else
            for (TFldData* f : tb->Fields) f->Counterpart = nullptr;
    // Target tables that have a counterpart were dealt with from the master's side above, so only
    // the others remain.
    for (TTblData* tb : t->Tables)
        if (!tb->Counterpart)
            for (TFldData* f : tb->Fields) f->Counterpart = nullptr;
    for (TViwData* v : m->Views)
        if (auto* c = As<TViwData>(v->Counterpart)) MatchColumns(v->Columns, c->Columns);
}

void TDBComparer::InitExists() {
    // The flag means "present in the target at this point of the script". Target objects start as
    // true, master objects only if they have a counterpart, so the matching must have run before.
    // A view found only in the master starts as false, which is what makes CreateViews write it;
    // the phases then change the flags as they drop and create.
    auto init = [](TObjs* o, bool target) {
        auto set = [target](TDbObj* x) { x->SetExists(target || x->Counterpart != nullptr); };
        ForEach(o->Domains, set);
        ForEach(o->Tables, set);
        ForEach(o->Procedures, set);
        ForEach(o->Triggers, set);
        ForEach(o->Generators, set);
        ForEach(o->Exceptions, set);
        ForEach(o->Functions, set);
        ForEach(o->Views, set);
        ForEach(o->Indices, set);
        ForEach(o->Roles, set);
        ForEach(o->Grants, set);
        ForEach(o->Constraints, set);
        ForEach(o->Packages, set);
        ForEach(o->Collations, set);
        ForEach(o->Defaults, set);
        ForEach(o->Rules, set);
        ForEach(o->Publications, set);
        for (TTblData* tb : o->Tables) ForEach(tb->Fields, set);
    };
    init(MasterObjs(), false);
    init(TargetObjs(), true);
}

// The order of the steps matters: the exists flags need the counterparts, and the check option
// clause must be aligned before the texts are captured. The event comes last so that its handler
// sees the finished state.
void TDBComparer::PrepareComparison(bool forExtract) {
    MatchObjects();
    TObjs* m = MasterObjs();
    TObjs* t = TargetObjs();
    if (m->DatabaseType() == dbInterBase && t->DatabaseType() == dbInterBase) {
        for (TViwData* v : m->Views) {
            auto* v2 = As<TViwData>(v->Counterpart);
            if (!v2) continue;
            std::string a, b;
            // The two tails can differ here only in case. The target's is replaced by the
            // master's, so "with check option" against "WITH CHECK OPTION" does not by itself make
            // a view look changed and cause a drop and creation.
            if (EndsWithCheckOption(v->Source, a) && EndsWithCheckOption(v2->Source, b) && a != b)
                v2->Source = v2->Source.substr(0, v2->Source.size() - b.size()) + a;
        }
    }
    m->CaptureOriginalSQL();
    t->CaptureOriginalSQL();
    InitExists();
    if (forExtract) {
        if (OnAfterExtract) OnAfterExtract(this);
    } else if (OnBeforeCompare) {
        OnBeforeCompare(this);
    }
}

// ------------------------------------------------------------------- Compare

bool TDBComparer::ReadFailed(std::string& error) const {
    // Looks for the first error, target before master, in both message lists an extractor offers.
    // A structure without extractor is passed over and so never counts as failed.
    for (TCustomDBStructure* s : {target_, master_}) {
        TCustomExtract* ex = s ? s->Extractor : nullptr;
        if (!ex) continue;
        for (TMsgManager* msgs : {&ex->Messages, &ex->GetMessages()})
            for (size_t i = 0; i < msgs->Count(); ++i) {
                const TMsgData& d = (*msgs)[i];
                if (d.Level != mlError) continue;
                // An error with a file name is given with its position, for example "a.sql:12:5:
                // text"; otherwise the text stands alone.
                error = d.FileName.empty() ? d.Text
                                           : d.FileName + ":" + std::to_string(d.Line) + ":" +
                                                 std::to_string(d.Column) + ": " + d.Text;
                return true;
            }
    }
    return false;
}

// Checks the preconditions, resets what an earlier run left, pairs the objects, sets up the
// statement list and runs the phases. Each failed check ends the run before a statement is
// written; a false CanCompare does so without a message, as the extraction has reported its errors
// already.
void TDBComparer::Compare() {
    cancelled_ = false;
    if (!CanCompare) return;
    if (!target_ || !target_->Objs) {
        DoErrorMessage(ClassName() + "(" + Name + "): property DBStructureTarget not assigned.");
        return;
    }
    if (!master_ || !master_->Objs) {
        DoErrorMessage(ClassName() + "(" + Name + "): property DBStructureMaster not assigned.");
        return;
    }
    TObjs* m = MasterObjs();
    TObjs* t = TargetObjs();
    // A structure whose reading failed is never compared.
    std::string readError;
    if (ReadFailed(readError)) {
        DoErrorMessage(readError);
        Messages.AddMessage(readError, mlError);
        return;
    }
    // Dialects differ in the meaning of double quotes and in data types, so texts of different
    // dialects cannot be compared or carried over.
    if (m->IBServerOptions.SQLDialect() != t->IBServerOptions.SQLDialect()) {
        const std::string text = "Cannot compare a script of SQL dialect " +
                                 std::to_string(m->IBServerOptions.SQLDialect()) + " with a database of SQL dialect " +
                                 std::to_string(t->IBServerOptions.SQLDialect()) + ".";
        DoErrorMessage(text);
        Messages.AddMessage(text, mlError);
        return;
    }
    if (DatabaseType == dbAbstract) DatabaseType = t->DatabaseType();
    // The setters link the sides only when both already have their objects. The link is made here
    // for objects that arrived later.
    if (m->Partner != t || t->Partner != m) {
        m->Role = roMaster;
        t->Role = roTarget;
        m->Partner = t;
        t->Partner = m;
    }
    unsupported_.clear();
    DataWarnings.clear();
    // The lookups hold pointers to target objects, which may have been read anew since the last
    // run.
    viewIndexBuilt_ = triggerIndexBuilt_ = false;
    viewsByTable_.clear();
    triggersByTable_.clear();

    // The texts captured for the comparison are written with its options
    // (character-set clauses among them).
    for (TObjs* o : {m, t}) {
        o->IBServerOptions.IBCompareOptions.Assign(ibOptions_.IBCompareOptions);
        o->IBServerOptions.SQLServerVersion = ibOptions_.SQLServerVersion;
    }
    // The target structure is brought to where an interrupted copy's
    // statements lead before anything is matched.
    Recovery.clear();
    if (Fb3() && DatabaseType == dbInterBase && CompareObjects.Contains(coTable)) PlanCopyRecovery(*this);

    PrepareComparison();

    // The internal list is created only if none was supplied and is then kept for later runs. The
    // handlers and the diagnostics are handed over at its creation.
    if (!sqlExec_ && !internalExec_) {
        // The InterBase/Firebird list: its RECONNECT and terminators are the dialect's.
        std::unique_ptr<TSQLExec> exec =
            DatabaseType == dbInterBase ? std::make_unique<TIBSQLExec>() : std::make_unique<TSQLExec>();
        exec->OnErrorMessage = OnErrorMessage;
        exec->OnLogNextLine = OnLogNextLine;
        exec->OnProgressUpdate = OnProgressUpdate;
        exec->Diagnostics = Diagnostics;
        internalExec_ = std::move(exec);
    }
    TCustomSQLExec* exec = SQLExec();
    // The list may hold the script of an earlier run, or, if supplied from outside, statements of
    // its owner; both are removed.
    exec->Clear();
    // The options are set on lists derived from TSQLExec; another implementation keeps its own
    // settings.
    if (auto* sql = dynamic_cast<TSQLExec*>(exec)) {
        sql->IBServerOptions.Assign(t->IBServerOptions);
        sql->MSSQLServerOptions.Assign(MSSQLServerOptions);
        sql->MySQLServerOptions.Assign(MySQLServerOptions);
        sql->ConnectionOptions.Assign(t->ConnectionOptions);
    }
    // One server version for the whole comparison; under Firebird 3 no
    // description is written into a system table.
    for (TObjs* o : {m, t}) {
        o->IBServerOptions.IBCompareOptions.Assign(ibOptions_.IBCompareOptions);
        o->IBServerOptions.SQLServerVersion = ibOptions_.SQLServerVersion;
        // This must follow the Assign above, which would overwrite the changed mode. Firebird 3
        // refuses direct writes to system tables, so descriptions are written as COMMENT
        // statements instead.
        if (Fb3() && o->IBServerOptions.IBCompareOptions.UpdateDescriptionMode == udSysTables)
            o->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udComment;
        o->SQLExec = exec;
    }
    ConnectionOptions.Assign(t->ConnectionOptions);
    DoLogNextLine("Comparing databases...");
    RunPhases();
    // The event also fires after a cancelled run, when the statement list is empty.
    if (OnAfterCompare) OnAfterCompare(this);
}

void TDBComparer::RunPhases() {
    using Cond = std::function<bool()>;
    using Routine = std::function<void()>;
    auto has = [this](TCmpObjType k) { return CompareObjects.Contains(k); };
    // One condition serves the dropping and the creation of constraints, so that a run which drops
    // them also reaches the phase that creates them.
    auto anyCtr = [has] { return has(coPrimaryKey) || has(coForeignKey) || has(coUnique) || has(coCheck); };
    auto always = [] { return true; };
    TDBComparer& c = *this;
    struct Phase {
        Cond when;
        Routine run;
    };
    // The order of the entries is the order of the script. Broadly, dependent objects are emptied
    // or dropped first, then tables, columns and domains change, and after that views, constraints
    // and the bodies of procedures and triggers are written back. Moving an entry can place a
    // statement before the object it needs or while something still uses the object it drops. The
    // numbers in the comments are labels, not indexes.
    const Phase phases[] = {
        /*  1 */ {always, [&] { PrepareTables(c); }},
        /*  2 */ {always, [&] { GenerateHeader(); }},
        /*  3 */ {always, [&] { CompareCharset(); }},
        /*  3+ */ {always, [&] { CompareDatabaseSettings(c); }},
        /* -- */ {always, [&] { RecoverBrokenCopies(c); }},
        /*  4 */ {[&] { return DatabaseType == dbMSSQL; }, [] {}},
        /* -- */ {[&] { return has(coTrigger); }, [&] { DropDatabaseTriggers(c); }},
        /*  5 */ {anyCtr, [&] { DropChangedConstraints(c); }},
        /*  6- */ {[&] { return has(coDomain); }, [&] { CreateCollations(c); }},
        /*  6 */ {[&] { return has(coDomain); }, [&] { CreateDomains(c); }},
        /*  7 */ {[&] { return has(coFunction); }, [&] { DeclareNewFunctions(c); }},
        /*  8 */ {[&] { return has(coTrigger); }, [&] { EmptyViewTriggers(c); }},
        /*  9 */ {[&] { return has(coProcedure); }, [&] { DropProcedures(c); }},
        /*  9 */ {[&] { return has(coPackage); }, [&] { DropPackages(c); }},
        /* 10 */ {[&] { return has(coTrigger); }, [&] { DropTriggers(c); }},
        /* 11 */ {[&] { return has(coIndex); }, [&] { DropIndices(c); }},
        /* 12 */ {[&] { return has(coView); }, [&] { DropViews(c); }},
        /* 13 */ {[&] { return has(coFunction); }, [&] { AlterChangedFunctions(c); }},
        /* 14 */ {[&] { return has(coException); }, [&] { DropExceptions(c); }},
        /* 15 */ {[&] { return has(coFunction); }, [&] { DropRemovedFunctions(c); }},
        /* 16 */ {[&] { return has(coDomain); }, [&] { AlterDomains(c); }},
        /* 16+ */ {[&] { return has(coFunction); }, [&] { StubStoredFunctions(c); }},
        /* 17 */ {[&] { return has(coTable); }, [&] { CreateTables(c); }},
        /* 18 */
        {[&] { return has(coTable); },
         [&] {
             // New columns come before the table changes, so these can already refer to them.
             CreateColumns(c);
             AlterTables(c);
         }},
        /* 19 */ {[&] { return has(coTable); }, [&] { DropColumnsAndTables(c); }},
        /* 20 */ {[&] { return has(coProcedure); }, [&] { CreateProcedureStubs(c); }},
        /* 20 */ {[&] { return has(coPackage); }, [&] { CreatePackageHeaders(c); }},
        /* 20+ */ {[&] { return has(coPackage) && has(coTable); }, [&] { CreatePackageColumns(c); }},
        /* 21 */ {[&] { return has(coDomain); }, [&] { DropDomains(c); }},
        /* 21+ */ {[&] { return has(coDomain); }, [&] { DropCollations(c); }},
        /* 22 */
        {[&] { return has(coView); },
         [&] {
             // An exception in this first run is reported and the comparison goes on. Views still
             // marked as not existing are taken up again by the second, unguarded run, when more
             // of the objects they read are in place.
             try {
                 CreateViews(c, true);
             } catch (const std::exception& e) {
                 DoErrorMessage(e.what());
             }
         }},
        /* 23 */ {[&] { return has(coView); }, [&] { AlterViews(c); }},
        /* 24 */ {[&] { return has(coIndex); }, [&] { CreateIndices(c); }},
        /* 25 */ {[&] { return has(coIndex); }, [&] { AlterIndices(c); }},
        /* 26 */
        {[&] { return has(coGenerator); },
         [&] {
             // New generators are written before the trigger and procedure bodies further down
             // that may use them.
             CreateGenerators(c);
             AlterGenerators(c);
         }},
        /* 27 */ {[&] { return has(coException); }, [&] { CreateExceptions(c); }},
        /* 28 */ {[&] { return has(coException); }, [&] { AlterExceptions(c); }},
        /* 29 */ {anyCtr, [&] { CreateConstraints(c); }},
        /* 30 */ {[&] { return has(coProcedure); }, [&] { AlterProcedures(c, 1); }},
        /* 31 */ {[&] { return has(coTrigger); }, [&] { CreateTriggers(c); }},
        /* 32 */ {[&] { return has(coView); }, [&] { CreateViews(c, false); }},
        /* 33 */ {[&] { return has(coTrigger); }, [&] { AlterTriggers(c); }},
        /* 34 */
        {[&] { return has(coGenerator); },
         [&] {
             // Removed generators are dropped only after the trigger phases, because the server
             // refuses to drop a generator that a stored body still uses.
             AlterGeneratorDescriptions(c);
             DropGenerators(c);
         }},
        /* 35 */ {[&] { return has(coProcedure); }, [&] { AlterProcedures(c, 2); }},
        /* 35+ */ {[&] { return has(coFunction); }, [&] { AlterStoredFunctions(c); }},
        /* 35 */ {[&] { return has(coPackage); }, [&] { CreatePackageBodies(c); }},
        /* 36 */ {[&] { return DatabaseType == dbMSSQL || DatabaseType == dbOracle; }, [] {}},
        /* 37 */ {[&] { return has(coTable); }, [&] { UpdateFieldPositions(c); }},
        /* 38 */ {[&] { return has(coTable); }, [&] { ComparePublications(c); }},
        /* 39 */ {[&] { return has(coRole); }, [&] { CreateRoles(c); }},
        // before the grants: a grant to a trigger needs the trigger
        /* -- */ {[&] { return has(coTrigger); }, [&] { CreateDatabaseTriggers(c); }},
        /* 40 */ {[&] { return has(coGrant) || has(coRoleGrant) || has(coUserGrant); }, [&] { RevokeAndGrant(c); }},
        /* 41 */ {[&] { return has(coRole); }, [&] { DropRoles(c); }},
    };
    const int count = static_cast<int>(std::size(phases));
    for (int i = 0; i < count; ++i) {
        // The condition is evaluated just before its phase and not in advance, so it sees the
        // state at that moment.
        if (phases[i].when()) phases[i].run();
        // The question is put between phases and not after the last one, so a comparison that has
        // run to its end can no longer be cancelled.
        if (i + 1 < count && !KeepGoing(Diagnostics, this, i + 1, count)) {
            // Half a comparison is no upgrade script.
            cancelled_ = true;
            // The statements gathered so far are discarded, as running them could leave objects
            // dropped that a later phase would have created again.
            SQLExec()->Clear();
            DoErrorMessage(ComparisonCancelledText);
            Messages.AddMessage(ComparisonCancelledText, mlError);
            return;
        }
    }
}

// ------------------------------------------------------------ header, charset

void TDBComparer::GenerateHeader() {
    // SET NAMES and the dialect precede CONNECT because the client applies them when it connects.
    // Other database types get no header.
    TCustomSQLExec* exec = SQLExec();
    TObjs* t = TargetObjs();
    if (!exec || !t) return;
    if (DatabaseType != dbInterBase) return;
    const TIBServerOptions& o = t->IBServerOptions;
    const std::string info = DatabaseInfoText(o.DatabaseOptions);
    if (!info.empty()) exec->AddComment(info + CRLF);
    // An empty character set or NONE means no conversion, so no SET NAMES is written.
    if (!o.DBCharSet().empty() && o.DBCharSet() != "NONE")
        exec->AddStatement("SET NAMES " + o.DBCharSet(), TStatementType::SetNames, o.DBCharSet());
    // For dialect 2 the statement has an empty text but still carries its type and the value "2"
    // to the list; dialect 1 adds nothing.
    if (o.SQLDialect() == 2 || o.SQLDialect() == 3)
        exec->AddStatement(o.SQLDialect() == 3 ? "SET SQL DIALECT 3" : "", TStatementType::SqlDialect,
                           std::to_string(o.SQLDialect()));
    if (!t->ConnectionOptions.DatabaseName.empty())
        exec->AddStatement(ConnectText(t->ConnectionOptions), TStatementType::Connect);
    // Without COMMIT statements in the script each DDL statement has to be committed by the
    // client, which AUTODDL takes care of.
    if (!CompareOptions().GenerateCOMMIT) exec->AddStatement("SET AUTODDL ON", TStatementType::Set);
}

void TDBComparer::CompareCharset() {
    if (DatabaseType != dbInterBase || !CompareOptions().DbCharsetCompare) return;
    TObjs* m = MasterObjs();
    TObjs* t = TargetObjs();
    // A character set given in NewDBCharSet takes precedence over the one the script names.
    const std::string& want = !NewDBCharSet.empty() ? NewDBCharSet : m->IBServerOptions.DBCharSet();
    const std::string& have = t->IBServerOptions.DBCharSet();
    // A script that names no default keeps the database's.
    if (want.empty() || want == have || (want == "NONE" && have.empty())) return;
    // Example: with UTF8 wanted and WIN1252 present, Firebird 3 gets ALTER DATABASE SET DEFAULT
    // CHARACTER SET UTF8. Older servers lack that statement's place here and get an update of
    // RDB$DATABASE, in which the name is a quoted string.
    TCustomSQLExec* exec = SQLExec();
    const std::string& name = want;
    if (Fb3())
        exec->AddStatement("ALTER DATABASE SET DEFAULT CHARACTER SET " + name, TStatementType::Statement);
    else
        exec->AddStatement("UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = " + QuoteString(want, dbInterBase),
                           TStatementType::Statement);
    // The header has connected with the old character set. The new one takes effect only with a
    // new connection, so SET NAMES comes first and the reconnect after it.
    exec->AddStatement("SET NAMES " + name, TStatementType::CharSet);
    exec->AddConnect();
}

}  // namespace dbc
