/*
 * Holds the object model of a database: objects filed by key in hashed lists, and the records of
 * which object uses which. A dependency is stored at both ends, in the user's Dependencies and in
 * the used object's Dependents, and a freed object detaches the far end. DoCreate and DoDrop
 * follow these records to queue CREATE and DROP statements in a workable order, setting the exists
 * flags as they go. Lists keep filing order and sort only on demand. Partner collections, and
 * structures and their extractors, point at each other without owning, so their destructors clear
 * the pointer back.
 */
#include "engine/model/dbcClasses.h"
#include "engine/model/dbcText.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <memory>
#include <new>

#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcQuoting.h"

namespace dbc {

// ---------------------------------------------------------------- TDependList

namespace {

// The shift drops address bits that are mostly equal for heap objects. The multiplier is odd, so
// after masking to k bits two shifted addresses that differ in their low k bits still get
// different start buckets.
size_t PointerHash(const void* p) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull);
}
}  // namespace

// Records were built with placement new in raw blocks, so their destructors are called by hand
// before the memory goes back. The first record lives in the same allocation as the head, which is
// therefore released last.
TDependList::~TDependList() {
    if (!head_) return;
    auto release = [](void* p) { ::operator delete(p); };
    if (Index* x = head_->index()) {
        for (TDependObj* d : x->at) d->~TDependObj();
        for (Block* b : x->blocks) release(b);
        delete x;
    } else {
        const uint32_t count = head_->Count();
        // Counts the records still to destroy after the head's own. With 6 records the blocks give
        // n = min(5, 1) = 1, then min(4, 2) = 2, then min(2, 4) = 2, the last block being only
        // half full.
        uint32_t left = count - 1;
        head_->Record()->~TDependObj();
        Block* const last = head_->last();
        for (Block *b = head_->second(), *next; b; b = next) {
            // The short list's blocks form a ring, so the end is found by comparing with last, not
            // by a null link. The link is read before b is released.
            next = b == last ? nullptr : b->next;
            // the block after s records holds s (left: those not yet destroyed)
            const uint32_t n = std::min(left, count - left);
            std::destroy_n(b->Records(), n);
            left -= n;
            release(b);
        }
    }
    release(head_);
}

// Needs a list that is not empty and i below the count; neither is checked. In a short list, i = 5
// passes the blocks starting at 1 and 2 and ends in the one starting at 4, at its record 1.
TDependObj* TDependList::At(uint32_t i) const {
    if (const Index* x = head_->index()) return x->at[i];
    if (i == 0) return head_->Record();
    uint32_t start = 1;
    for (Block* b = head_->second();; b = b->next, start *= 2)
        if (i < start * 2) return b->Records() + (i - start);
}

// Visits the records in the order they were added and stops at the first one match accepts.
// Callers that want a plain walk pass a function returning false, as SetAllActive does. An empty
// list gives nullptr.
template <class F>
TDependObj* TDependList::Scan(F match) const {
    if (!head_) return nullptr;
    if (const Index* x = head_->index()) {
        for (TDependObj* d : x->at)
            if (match(d)) return d;
        return nullptr;
    }
    if (match(head_->Record())) return head_->Record();
    const uint32_t count = head_->Count();
    uint32_t start = 1;
    for (Block* b = head_->second(); start < count; b = b->next, start *= 2) {
        // The last block may be partly filled: with 6 records the block starting at 4 has room for
        // 4 but holds min(4, 6 - 4) = 2. Reading further would touch raw memory.
        const uint32_t n = std::min(start, count - start);
        for (TDependObj* d = b->Records(); d != b->Records() + n; ++d)
            if (match(d)) return d;
    }
    return nullptr;
}

// Files record i by its target with linear probing. A bucket holds i + 1 so that 0 can mean empty.
// A record without a target is left out, as Find and Detach refuse a null target anyway.
void TDependList::Index::Insert(uint32_t i) {
    const TDbObj* target = at[i]->Target();
    if (!target) return;
    const size_t mask = buckets.size() - 1;
    size_t s = PointerHash(target) & mask;
    while (buckets[s]) s = (s + 1) & mask;
    buckets[s] = i + 1;
}

// Sizes the table to a power of two at least twice the record count: 17 records need 34, so 64
// buckets. The power of two lets the mask replace a division, and the free half guarantees that a
// probe meets an empty bucket.
void TDependList::Index::Rehash() {
    size_t size = 16;
    while (size < at.size() * 2) size *= 2;
    buckets.assign(size, 0);
    for (uint32_t i = 0; i < at.size(); ++i) Insert(i);
}

// Appends a record and returns its address, which stays valid while the list lives, because
// growing adds blocks and never moves records. A list starts as one record beside the head, goes
// on with the chained blocks, and past kIndexThreshold gets an Index with a hash table over the
// targets.
template <class... A>
TDependObj* TDependList::Emplace(A&&... args) {
    if (!head_) {
        head_ = ::new (::operator new(sizeof(Head) + sizeof(TDependObj))) Head{};
        return ::new (head_->Record()) TDependObj(std::forward<A>(args)...);
    }
    // Blocks start at 1, 2, 4, ...: a record at a power of two opens a block
    // as large as all records before it; any other follows the one before.
    auto newBlock = [](uint32_t records) {
        return ::new (::operator new(sizeof(Block) + records * sizeof(TDependObj))) Block{};
    };
    if (Index* x = head_->index()) {
        const auto i = static_cast<uint32_t>(x->at.size());
        TDependObj* slot;
        // True when i is a power of two, where the blocks before are exactly full: record 8 opens
        // a block for records 8 to 15. Otherwise the newest record has its free neighbour in the
        // same block.
        if ((i & (i - 1)) == 0) {
            Block* b = newBlock(i);
            x->blocks.back()->next = b;
            x->blocks.push_back(b);
            slot = b->Records();
        } else {
            slot = x->at.back() + 1;
        }
        TDependObj* p = ::new (slot) TDependObj(std::forward<A>(args)...);
        x->at.push_back(p);
        // The new record is counted already, so the table is never more than half full. Rehash
        // files the new record along with the others, which is why Insert is called only in the
        // other branch.
        if (x->at.size() * 2 > x->buckets.size())
            x->Rehash();
        else
            x->Insert(i);
        return p;
    }
    const uint32_t i = head_->Count();
    Block* last = head_->last();
    TDependObj* slot;
    if ((i & (i - 1)) == 0) {
        // a new last block in the ring, after the one before (or alone)
        Block* b = newBlock(i);
        // The last block's next is the first block, so the head needs just one pointer to reach
        // both ends. The new block takes over that link before the old last one is pointed at it.
        b->next = last ? last->next : b;
        if (last) last->next = b;
        last = b;
        slot = b->Records();
    } else {
        // the last block starts at the power of two below i
        slot = last->Records() + (i - std::bit_floor(i));
    }
    // The low bits of this address will carry the count; a set bit here would be read as part of
    // it.
    assert((reinterpret_cast<uintptr_t>(last) & Head::kCountBits) == 0);
    TDependObj* p = ::new (slot) TDependObj(std::forward<A>(args)...);
    if (i + 1 <= kIndexThreshold) {
        head_->SetShort(last, i + 1);
        return p;
    }
    // The list becomes long: the index takes over the count and the chain of
    // blocks.
    auto built = std::make_unique<Index>();
    built->at.reserve(i + 1);
    // The count stays at i, without the new record, while last may already be the new block. Scan
    // thus collects just the older records, and p is appended after them once.
    head_->SetShort(last, i);
    Scan([&built](TDependObj* r) {
        built->at.push_back(r);
        return false;
    });
    built->at.push_back(p);
    // In the ring this is the first block after the head, so the loop gathers the blocks in the
    // order they were filled. Emplace later relies on blocks.back() being the newest.
    Block* const second = last->next;
    for (Block* b = second;; b = b->next) {
        built->blocks.push_back(b);
        if (b == last) break;
    }
    last->next = nullptr;  // the index's blocks chain from here on
    built->Rehash();
    // The same word holds either a short list's block address with its count or the index address.
    // A short count is not zero, so clear count bits are what tells the index apart.
    assert((reinterpret_cast<uintptr_t>(built.get()) & Head::kCountBits) == 0);
    head_->link = reinterpret_cast<uintptr_t>(built.release());
    return p;
}

// Both target and field name must match, so one object can be recorded several times under
// different fields. A detached record has no target and is not found here, though FindName still
// sees the name it kept.
TDependObj* TDependList::Find(const TDbObj* target, const std::string& fieldName) const {
    if (!target || !head_) return nullptr;
    const Index* x = head_->index();
    if (!x) return Scan([&](const TDependObj* d) { return d->Target() == target && d->FieldName() == fieldName; });
    const size_t mask = x->buckets.size() - 1;
    // Several records may share a target, and others may only share the bucket run, so probing
    // goes on past mismatches until an empty bucket.
    for (size_t s = PointerHash(target) & mask; x->buckets[s]; s = (s + 1) & mask) {
        TDependObj* d = x->at[x->buckets[s] - 1];
        if (d->Target() == target && d->FieldName() == fieldName) return d;
    }
    return nullptr;
}

TDependObj* TDependList::FindName(const std::string& name) const {
    return Scan([&name](const TDependObj* d) { return d->Name() == name; });
}

void TDependList::SetAllActive(bool active) {
    Scan([active](TDependObj* d) {
        d->Active = active;
        return false;
    });
}

// Detaches the records pointing at target but leaves them in the list, so positions and counts do
// not change. They keep their name and become inactive.
void TDependList::Detach(const TDbObj* target) {
    if (!head_ || !target) return;
    auto detach = [target](TDependObj* d) {
        if (d->Target() == target) d->Detach();
        return false;
    };
    const Index* x = head_->index();
    if (!x) {
        Scan(detach);
        return;
    }
    const size_t mask = x->buckets.size() - 1;
    // Detaching does not clear the bucket. An emptied one would end the probe runs of other
    // targets early; the stale entry just fails the target comparison from now on.
    for (size_t s = PointerHash(target) & mask; x->buckets[s]; s = (s + 1) & mask) detach(x->at[x->buckets[s] - 1]);
}

// --------------------------------------------------------------------- TDbObj

const char* SqlSecurityClause(TSqlSecurity s) {
    switch (s) {
        case TSqlSecurity::Definer: return " SQL SECURITY DEFINER";
        case TSqlSecurity::Invoker: return " SQL SECURITY INVOKER";
        default: return "";
    }
}

TDbObj::TDbObj(TCustomObjs* objs) : Objs(objs) {}

const std::string TDbObj::kEmpty;
const std::string TDbObj::kDefaultOwner = "DBA";

// The far end of a dependency is detached from within the body because Detach copies this object's
// Name and ObjType, which must still be alive. Records of the object to itself are skipped, since
// both lists are about to go.
TDbObj::~TDbObj() {
    // The pairing is cleared only when it is mutual; a counterpart that has since been paired with
    // another object keeps its pointer.
    if (Counterpart && Counterpart->Counterpart == this) Counterpart->Counterpart = nullptr;
    // Records between objects of a collection freed as a whole lost their
    // target before; the rest are unlinked from the other end.
    for (TDependObj* d : Dependencies)
        if (d->Target() && d->Target() != this) d->Target()->Dependents.Detach(this);
    for (TDependObj* d : Dependents)
        if (d->Target() && d->Target() != this) d->Target()->Dependencies.Detach(this);
}

void TDbObj::SetName(const std::string& value) { Name = GetDatabaseType() == dbMSSQL ? UpperCase(value) : value; }

TDatabaseType TDbObj::GetDatabaseType() const { return Objs ? Objs->DatabaseType() : dbAbstract; }

TCmpObjSetType TDbObj::GetCompareObjects() const { return Objs ? Objs->CompareObjects : TCmpObjSetType::All(); }

TCustomSQLExec* TDbObj::GetSQLExec() const { return Objs ? Objs->SQLExec : nullptr; }

TIBServerOptions* TDbObj::GetIBServerOptions() const { return Objs ? &Objs->IBServerOptions : nullptr; }

// A record counts only when it is active and has a target other than this object, so a recursive
// procedure does not miss itself.
bool TDbObj::HasMissingDependency() const {
    for (TDependObj* d : Dependencies)
        if (d->Active && d->Target() && d->Target() != this && !d->Target()->GetExists()) return true;
    return false;
}

bool TDbObj::GetExists() const { return Exists; }

// The counterpart's field is set directly. Calling its SetExists would come back here without end,
// as the two normally point at each other.
void TDbObj::SetExists(bool value) {
    Exists = value;
    if (Counterpart) Counterpart->Exists = value;
}

// Falls back from the name to the system name and then to the CREATE text, so that an unnamed
// object can still be told apart in a message.
std::string TDbObj::GetDisplayName() const {
    if (!Name.empty()) {
        if (GetDatabaseType() == dbSybase && !OwnerName().empty()) return OwnerName() + "." + Name;
        return Name;
    }
    if (!SystemName().empty()) return SystemName();
    return GetCreateSQL();
}

std::string TDbObj::GetCreateSQL() const { return ""; }

std::string TDbObj::GetDefinitionSQL() const { return GetCreateSQL(); }

// Returns nullptr when the object has no collection or the collection no executor, so callers must
// check before using the statement.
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

// Queues what this object needs, then its own CREATE. The guard makes a nested call on the same
// object return at once, which ends dependency cycles. AfterCreate runs even when no statement was
// added here.
void TDbObj::DoCreate() {
    ReentryGuard guard(creating_);
    if (!guard.Entered()) return;
    CreateDependencies();
    // Tested after the dependencies because they can create this object. If procedure P uses view
    // V and V uses P, creating V queues a stub of P and marks it existing, so a second CREATE of P
    // must not follow.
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

// Queues the drops of everything that depends on this object before its own, as the server would
// refuse to drop an object in use. An object that does not exist, or whose drop is already
// running, is left alone.
void TDbObj::DoDrop() {
    if (!GetExists()) return;
    ReentryGuard guard(dropping_);
    if (!guard.Entered()) return;
    // Objects of such kinds are dropped only when the master has none with the same key. Returning
    // here leaves the object and its dependents untouched.
    if (Kind().KeptWhileInMaster) {
        TCustomObjs* master = Objs ? Objs->GetMaster() : nullptr;
        if (master && Kind().Find(*master, GetKey())) return;
    }
    DropDependents();
    // Handling a dependent can already have dropped this object, so the flag is read again to
    // avoid a second DROP.
    if (GetExists()) {
        MarkPartsDropped();
        const std::string* owner = ColumnOwnerName();
        AddStatement(GetDropSQL(), TStatementType::Statement, StatementName(), StatementObjectKind(true), saDrop,
                     owner ? *owner : std::string());
        SetExists(false);
    }
    AfterDrop();
}

// Each active dependent decides in OnUsedObjectDrop how to let go of this object, and its record
// is switched off when that returns true. Otherwise the record stays active.
void TDbObj::DropDependents() {
    const std::string* owner = ColumnOwnerName();
    // Walks by position and reads the count on each pass, because the calls below can run further
    // drops that touch these lists.
    for (int i = 0; i < Dependents.Count(); ++i) {
        TDependObj* d = Dependents[i];
        if (!d->Active) continue;
        // A column's record naming its own table needs no action: dropping the column must not
        // drop the table.
        if (owner && d->Name() == *owner) {
            d->Active = false;
            continue;
        }
        TDbObj* t = d->Target();
        if (!t || !t->GetExists() || t->dropping_) {  // gone, or its drop is under way
            d->Active = false;
            continue;
        }
        if (t->OnUsedObjectDrop(this)) d->Active = false;
    }
}

void TDbObj::AfterDrop() {}

// Creates what the active records point at, case by case; the first case that fits decides.
// Switching a record off marks it as dealt with, while a record left active can be looked at again
// by a later call.
void TDbObj::CreateDependencies() {
    const std::string* owner = ColumnOwnerName();
    // The cast relies on ColumnOwnerName returning a name for columns only; for other objects it
    // must be null.
    auto* self_fld = owner ? static_cast<TFldData*>(this) : nullptr;
    if (owner)
        for (TDependObj* d : Dependencies)
            if (d->Name() == *owner) d->Active = false;
    for (int i = 0; i < Dependencies.Count(); ++i) {
        TDependObj* d = Dependencies[i];
        if (!d->Active) continue;
        TDbObj* t = d->Target();
        if (!t) {
            d->Active = false;
            continue;
        }
        // 1. a whole table
        if (auto* tbl = t->AsTable(); tbl && d->FieldName().empty()) {
            // A computed column may refer to the table as a whole. The table is then created
            // without its computed columns, unless this column also uses one of them, in which
            // case they have to come along. The flag is put back afterwards.
            if (self_fld && self_fld->IsComputed()) {
                const bool saved = tbl->WithoutComputed;
                tbl->SetWithoutComputed(true);
                for (TDependObj* cd : Dependencies) {
                    auto* other = cd->Active && cd->Target() ? cd->Target()->AsField() : nullptr;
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
            // The target database has a procedure of this name, so its present version can serve
            // until the new body comes, and no stub is queued. The record stays active.
            if (target && target->Procedures.Contains(prc->Name)) continue;
            prc->AddStatement(prc->GetStubCreateSQL(), TStatementType::Procedure, prc->Name, okProcedure,
                              saCreateEmpty);
            // The stub only satisfies callers. The flag records that the real body is still to be
            // written, while SetExists stops later records from queuing another stub.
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

// The name follows the verb directly, so the verb has to end with a space. A kind without a verb
// gives an empty text.
std::string TDbObj::GetDropSQL() const {
    const char* verb = Kind().DropVerb;
    return verb ? verb + QuoteName(Name) : "";
}

std::string TDbObj::GetAlterSQL() const { return "/* Alter <...> */"; }

// Prefers the text as it was read from the database; where none was kept, the generated CREATE
// stands in for it.
std::string TDbObj::GetOriginalSQL() const { return OriginalSQL().empty() ? GetCreateSQL() : OriginalSQL(); }

std::string TDbObj::FormatComment(const std::string& text) const {
    if (GetDatabaseType() == dbSybase) return "% " + text;
    return "/* " + CommentSafe(text) + " */";
}

// Quotes only for InterBase and Firebird with SQL dialect 3, because in dialect 1 double quotes
// delimit strings, not identifiers. While noQuote_ is above zero quoting is suspended; being a
// counter, it can be nested.
std::string TDbObj::QuoteName(const std::string& name) const {
    if (!Objs || noQuote_ > 0) return name;
    if (Objs->DatabaseType() != dbInterBase) return name;
    const TIBServerOptions& o = Objs->IBServerOptions;
    if (o.SQLDialect() == 3 && NeedsQuoting(name, o.SQLServerVersion)) return QuotedName(name);
    return name;
}

// Builds the statement that sets this object's description in the configured mode. Other databases
// get an empty text.
std::string TDbObj::GetDescriptionSQL() const {
    if (GetDatabaseType() != dbInterBase) return "";
    const TUpdateDescriptionType mode = Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode;
    const std::string D = QuoteString(Description, dbInterBase);
    const std::string N = QuoteName(Name);
    // The same name in two roles: N is an identifier for DESCRIBE and COMMENT ON, n a string
    // literal, since the system table holds the name as data to compare with.
    const std::string n = QuoteString(Name, dbInterBase);
    const TDescForm* form = Kind().Description;
    // A kind without a description form cannot be updated by a statement; in system table mode its
    // description is at least kept as a comment.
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

// Gives the key an object is filed and looked up under. On Sybase, tables, procedures and views
// carry the owner, so table T without an owner gets the key DBA.T and shares it with a T owned by
// DBA.
std::string TDbObj::GetKey() const {
    switch (GetDatabaseType()) {
        case dbMSSQL: return UpperCase(Name);
        case dbSybase:
            if (ObjType == otTable || ObjType == otProcedure || ObjType == otView)
                return QuoteName(OwnerName().empty() ? "DBA" : OwnerName()) + "." + QuoteName(Name);
            return QuoteName(Name);
        default: return Name;
    }
}

// Adds the record at both ends, so checking one list for a duplicate is enough. A repeated use is
// ignored, which keeps the line and column of the first. Both objects must be non-null.
void TDbObj::RegisterPair(TDbObj* obj, TDbObj* dependOn, int32_t line, int32_t column, const std::string& fieldName) {
    if (obj->Dependencies.Find(dependOn, fieldName)) return;
    // Of all records, only a view's feed a name index. The locked add waits
    // for every store before it, so it is kept off the other records.
    if (obj->AsView()) TCustomObjs::namesChanged_.fetch_add(1, std::memory_order_relaxed);
    obj->Dependencies.Emplace(dependOn, fieldName, line, column);
    dependOn->Dependents.Emplace(obj, fieldName, line, column);
}

// Narrows a dependency to a column where it can: a procedure using column ID of table T is linked
// to ID, not to T. If the table or view has no such column, nothing is recorded.
void TDbObj::AddDependency(TCustomObjs* objs, TDbObj* obj, TDbObj* dependOn, int32_t line, int32_t column,
                           const std::string& fieldName) {
    (void)objs;
    if (!obj || !dependOn) return;
    if (!fieldName.empty()) {
        if (auto* tbl = dependOn->AsTable()) {
            if (TFldData* f = tbl->Fields.Find(fieldName)) RegisterPair(obj, f, line, column, kEmpty);
            return;
        }
        if (auto* viw = dependOn->AsView()) {
            if (TFldData* f = viw->Columns.Find(fieldName)) RegisterPair(obj, f, line, column, kEmpty);
            return;
        }
        // Here the field belongs to the user, not to the used object. A table whose column is
        // based on a domain gets one record for the table and one for that column, so either can
        // be followed alone.
        if (auto* tbl = obj->AsTable(); tbl && (dependOn->ObjType == otDomain || dependOn->AsConstraint())) {
            RegisterPair(obj, dependOn, line, column, kEmpty);
            if (TFldData* f = tbl->Fields.Find(fieldName)) RegisterPair(f, dependOn, line, column, kEmpty);
            return;
        }
        // Field names are dropped for procedures, so several parameters used from one procedure
        // end up as a single record.
        if (dependOn->ObjType == otProcedure) {
            RegisterPair(obj, dependOn, line, column, kEmpty);
            return;
        }
    }
    RegisterPair(obj, dependOn, line, column, fieldName);
}

// ----------------------------------------------------------------- TDependObj

static_assert(sizeof(TDependObj) == 16, "a dependency record is two words");
// The low bit of link_ marks a pointer to a TExtra instead of to the object itself, which works
// only while objects have even addresses.
static_assert(alignof(TDbObj) >= 2, "an object's address leaves the low bit free");
// A short list keeps its count in the low bits of the link to its last
// block, which operator new aligns to at least 16.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "blocks from operator new leave four low bits free");

const std::string TDependObj::kNoText;

// Most records need just the target, so the extra part is allocated only for a field name here, or
// later by Detach for the name that must outlive the target.
TDependObj::TDependObj(TDbObj* target, const std::string& fieldName, int32_t line, int32_t column)
    : SourceLine(line), SourceColumn(column), link_(reinterpret_cast<uintptr_t>(target)) {
    if (!fieldName.empty()) MakeExtra().FieldName = fieldName;
}

TDependObj::~TDependObj() {
    if (link_ & kExtra) delete extra();
}

// Moves the target into the extra part before link_ is overwritten, so Target() keeps its answer.
// A second call returns the part already there.
TDependObj::TExtra& TDependObj::MakeExtra() {
    if (!(link_ & kExtra)) {
        auto* x = new TExtra;
        x->Target = reinterpret_cast<TDbObj*>(link_);
        link_ = reinterpret_cast<uintptr_t>(x) | kExtra;
    }
    return *extra();
}

// While there is a target its present kind counts; after Detach the copied one does. Records that
// lost their target without a copy report otDependency.
TObjType TDependObj::ObjType() const {
    if (TDbObj* t = Target()) return t->ObjType;
    return link_ & kExtra ? extra()->Kind : otDependency;
}

const std::string& TDependObj::Name() const {
    if (TDbObj* t = Target()) return t->Name;
    return link_ & kExtra ? extra()->Name : kNoText;
}

// Called while the target is still readable: its name and kind are copied so that messages and
// name searches still work afterwards. Without a target only Active changes.
void TDependObj::Detach() {
    if (TDbObj* t = Target()) {
        TExtra& x = MakeExtra();
        x.Name = t->Name;
        x.Kind = t->ObjType;
        x.Target = nullptr;
    }
    Active = false;
}

// Cheaper than Detach: no allocation and no copy of name or kind, and Active stays as it is. It
// suits records whose own object is about to be freed as well.
void TDependObj::LoseTarget() {
    if (link_ & kExtra)
        extra()->Target = nullptr;
    else
        link_ = 0;
}

// With a field name the result reads like ORDERS (field: ID). Without one the target's own display
// name is used, or the kept name once the target is gone.
std::string TDependObj::GetDisplayName() const {
    if (!FieldName().empty()) return Name() + " (field: " + FieldName() + ")";
    TDbObj* t = Target();
    return t ? t->GetDisplayName() : Name();
}

// -------------------------------------------------------------------- TKeyLess

namespace {
// Folds ASCII letters only, independent of the locale; bytes of other characters pass unchanged.
// Ordering and equality both use it, so they agree on which keys are the same.
unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

// Compares byte by byte as unsigned values, and on a common start the shorter key comes first:
// ignoring case, Ab sorts before abc because 2 < 3.
bool TKeyLess::operator()(const std::string& a, const std::string& b) const {
    if (!CaseInsensitive) return a < b;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = AsciiUpper(static_cast<unsigned char>(a[i]));
        const unsigned char y = AsciiUpper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// ---------------------------------------------------------------- TObjListBase

bool TObjListBase::SameKey(const std::string& a, const std::string& b) const {
    if (!ci_) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(static_cast<unsigned char>(a[i])) != AsciiUpper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

size_t TObjListBase::HashOf(const std::string& key) const { return HashText(key, ci_); }

// Writes i + 1, leaving 0 for a free slot, and keeps the 32-bit hash so that mismatches are
// rejected without reading a key. The table must have a free slot, or the search for one would not
// end.
void TObjListBase::Place(uint32_t i, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t s = hash & mask;
    while (slots_[s].item) s = (s + 1) & mask;
    slots_[s] = {i + 1, hash};
}

void TObjListBase::Index(uint32_t i) { Place(i, static_cast<uint32_t>(HashOf(items_[i]->FiledKey()))); }

template <class F>
void TObjListBase::Refill(F hashOf) {
    // Starts at 16 slots and doubles until at least twice the number of places, empty ones
    // included, so at most half the slots are taken.
    size_t size = 16;
    while (size < items_.size() * 2) size *= 2;
    slots_.assign(size, TSlot{});
    // In filing order: the first of equal keys comes first in its probe run.
    for (uint32_t i = 0; i < items_.size(); ++i)
        if (items_[i]) Place(i, hashOf(i));
}

void TObjListBase::Rehash() {
    Refill([this](uint32_t i) { return static_cast<uint32_t>(HashOf(items_[i]->FiledKey())); });
}

void TObjListBase::Grow() {
    // Every filed object but the last has its hash in the old table: the
    // larger one is built without reading an object or its key.
    std::vector<uint32_t> known(items_.size());
    for (const TSlot& slot : slots_)
        if (slot.item) known[slot.item - 1] = slot.hash;
    // The last object is not in the table yet, so its hash is computed here. Grow must therefore
    // run right after exactly one object was appended.
    const auto last = static_cast<uint32_t>(items_.size() - 1);
    known[last] = static_cast<uint32_t>(HashOf(items_[last]->FiledKey()));
    Refill([&known](uint32_t i) { return known[i]; });
}

// Returns the place in filing order, not in key order, or -1. Of equal keys the one filed first is
// found. The place is good only until the list is compacted or refiled.
int TObjListBase::IndexOf(const std::string& key) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    const size_t h = HashOf(key);
    for (size_t s = h & mask; slots_[s].item; s = (s + 1) & mask) {
        // Comparing the stored hash first spares most key comparisons. The null test below passes
        // over places whose object was extracted.
        if (slots_[s].hash != static_cast<uint32_t>(h)) continue;
        const uint32_t i = slots_[s].item - 1;
        if (items_[i] && SameKey(items_[i]->FiledKey(), key)) return static_cast<int>(i);
    }
    return -1;
}

// Takes the object over only on success; for a refused duplicate it returns nullptr and leaves obj
// with the caller. The key order is not touched, since Sort picks up new places later.
TDbObj* TObjListBase::AddObject(const std::string& key, std::unique_ptr<TDbObj>& obj, bool allowDuplicate) {
    if (!allowDuplicate && Contains(key)) return nullptr;
    // The object remembers the key it was filed under. Later lookups use this copy, so renaming an
    // object does not lose it in the table; it has to be rekeyed to be found by its new name.
    obj->filedKey_ = std::make_unique<std::string>(key);
    ++changes_;
    const auto i = static_cast<uint32_t>(items_.size());
    items_.push_back(std::move(obj));
    // With 8 objects 16 slots are just enough; the ninth needs 18 and the table grows to 32. The
    // very first object also comes this way, because the table is still empty.
    if ((i + 1) * 2 > slots_.size())
        Grow();
    else
        Index(i);
    return items_.back().get();
}

void TObjListBase::Clear() {
    // The objects' destructors see an empty list.
    std::vector<std::unique_ptr<TDbObj>> gone;
    gone.swap(items_);
    removed_ = 0;
    order_.clear();
    orderedUpTo_ = 0;
    ++orderGen_;
    slots_.clear();
    ++changes_;
    gone.clear();
}

// Brings the key order up to date by sorting only the objects filed since the last call and
// merging them into the rest. Extracting alone does not trigger it, so order_ can hold empty
// places that readers must skip.
void TObjListBase::Sort() const {
    if (orderedUpTo_ == items_.size()) return;
    // Places left empty would stand in the way of the merge.
    if (removed_) std::erase_if(order_, [this](uint32_t i) { return !items_[i]; });
    // Taken after empty places were removed, as it marks where the sorted part ends and the tail
    // begins.
    const size_t sorted = order_.size();
    for (size_t i = orderedUpTo_; i < items_.size(); ++i)
        if (items_[i]) order_.push_back(static_cast<uint32_t>(i));
    orderedUpTo_ = items_.size();
    // Each key read once, with its first sixteen bytes (in the key order's
    // case) as two big-endian words: most comparisons end there and touch
    // no object.
    struct TSortKey {
        uint64_t head = 0, next = 0;
        const std::string* key = nullptr;
    };
    std::vector<TSortKey> keys(items_.size());
    for (uint32_t i : order_) {
        const std::string& key = items_[i]->FiledKey();
        // Packs eight key bytes with the first one highest, so comparing the numbers compares the
        // text: AB becomes 0x4142 followed by six zero bytes. Missing bytes count as zero, which
        // puts a shorter key first; full ties go on to KeyLess.
        auto word = [this, &key](size_t from) {
            uint64_t w = 0;
            for (size_t j = from; j < from + 8; ++j) {
                const auto c = j < key.size() ? static_cast<unsigned char>(key[j]) : 0;
                w = w << 8 | (ci_ ? AsciiUpper(c) : c);
            }
            return w;
        };
        keys[i] = {word(0), word(8), &key};
    }
    auto less = [this, &keys](uint32_t a, uint32_t b) {
        const TSortKey& x = keys[a];
        const TSortKey& y = keys[b];
        if (x.head != y.head) return x.head < y.head;
        if (x.next != y.next) return x.next < y.next;
        return KeyLess(*x.key, *y.key);
    };
    const auto tail = order_.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::stable_sort(tail, order_.end(), less);
    // Stable: of equal keys, the ones filed before (in the sorted part) stay first.
    std::inplace_merge(order_.begin(), tail, order_.end(), less);
    ++orderGen_;
}

// Searches the order one by one and gives order_.size() when the object is null or not in it, so
// callers can use the result as an end position.
size_t TObjListBase::PositionOf(const TDbObj* o) const {
    if (o)
        for (size_t i = 0; i < order_.size(); ++i)
            if (items_[order_[i]].get() == o) return i;
    return order_.size();
}

// Closes the empty places while keeping the filing order, and translates order_ to the new places,
// so nothing has to be sorted again.
void TObjListBase::Compact() {
    std::vector<uint32_t> moved(items_.size(), UINT32_MAX);
    size_t n = 0, upTo = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) continue;
        moved[i] = static_cast<uint32_t>(n);
        // Counts the survivors among the places already ordered. With objects at 0, 2 and 3 and
        // the first three places ordered, it ends at 2, leaving the object moved to place 2 for
        // the next Sort.
        if (i < orderedUpTo_) upTo = n + 1;
        items_[n++] = std::move(items_[i]);
    }
    items_.resize(n);
    std::erase_if(order_, [&moved](uint32_t i) { return moved[i] == UINT32_MAX; });
    for (uint32_t& i : order_) i = moved[i];
    orderedUpTo_ = upTo;
    removed_ = 0;
    ++orderGen_;
    // Slots refer to places, which have just moved, so the table must be rebuilt.
    Rehash();
}

// Makes the filing order equal to the key order, so order_ becomes 0, 1, 2 and so on. The hash
// table still refers to the old places afterwards; both callers rebuild it before any lookup.
void TObjListBase::RefileInKeyOrder() {
    Sort();
    std::vector<std::unique_ptr<TDbObj>> refiled;
    refiled.reserve(items_.size());
    for (uint32_t i : order_)
        if (items_[i]) refiled.push_back(std::move(items_[i]));
    items_.swap(refiled);
    removed_ = 0;
    order_.resize(items_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    orderedUpTo_ = items_.size();
    ++orderGen_;
}

void TObjListBase::SetCaseInsensitive(bool ci) {
    if (ci_ == ci) return;
    // Refiling under the old rule settles ties under the new one: A sorts before a when case
    // counts, and once the two are equal A still comes first and is the one a lookup finds.
    RefileInKeyOrder();
    ci_ = ci;
    order_.clear();
    orderedUpTo_ = 0;
    Rehash();
    ++changes_;
}

// Gives every filed object a new key without checking for duplicates. keyOf must not add or
// extract objects, as the loop works with places and a hash array sized beforehand.
void TObjListBase::RekeyObjects(const std::function<std::string(TDbObj*)>& keyOf) {
    // The refiling follows the key order of the old keys.
    Sort();
    // The new keys and their hashes are made in the present filing order,
    // about the objects' order in memory (a walk in key order jumps), and
    // overwrite the old ones in place. When none changed, the filing order
    // refiled below is the key order still.
    std::vector<uint32_t> hashAt(items_.size());
    bool changed = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        TDbObj* o = items_[i].get();
        if (!o) continue;
        std::string key = keyOf(o);
        hashAt[i] = static_cast<uint32_t>(HashOf(key));
        if (!o->filedKey_) o->filedKey_ = std::make_unique<std::string>();  // filed under "" so far
        if (*o->filedKey_ != key) {
            *o->filedKey_ = std::move(key);
            changed = true;
        }
    }
    // Puts the hashes in the order the objects are about to be refiled in. This has to happen
    // first, because refiling resets order_.
    std::vector<uint32_t> hashes;
    hashes.reserve(items_.size());
    for (uint32_t i : order_)
        if (items_[i]) hashes.push_back(hashAt[i]);
    // The Sort inside returns at once since the order was brought up to date above; otherwise it
    // would sort by the keys just overwritten.
    RefileInKeyOrder();
    if (changed) {
        order_.clear();
        orderedUpTo_ = 0;
    }
    Refill([&hashes](uint32_t i) { return hashes[i]; });
    ++changes_;
}

// Hands ownership to the caller, or returns nullptr if the object is not in this list. The filed
// key only leads to the probe run; the address decides, so among equal keys the right object is
// taken.
std::unique_ptr<TDbObj> TObjListBase::ExtractObject(TDbObj* obj) {
    if (!obj || slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    const size_t h = HashOf(obj->FiledKey());
    for (size_t s = h & mask; slots_[s].item; s = (s + 1) & mask) {
        if (slots_[s].hash != static_cast<uint32_t>(h)) continue;
        const uint32_t i = slots_[s].item - 1;
        if (items_[i].get() != obj) continue;
        // The place stays empty (walks and lookups pass over it) until
        // compacted, so that taking many out costs no more than filing them.
        std::unique_ptr<TDbObj> p = std::move(items_[i]);
        ++removed_;
        ++changes_;
        // Compacting only once more than half the places are empty spreads its cost over many
        // extractions.
        if (removed_ * 2 > items_.size()) Compact();
        return p;
    }
    return nullptr;
}

// ----------------------------------------------------------------- TCustomObjs

TCustomObjs::TCustomObjs() { ConnectionOptions.UserName = "SYSDBA"; }

TDbObj* TCustomObjs::Find(TObjType kind, const std::string& key) const { return KindOf(kind).Find(*this, key); }

// Objects go first, while the lists their destructors may reach are still whole. The partner's
// pointer is cleared only if it still leads back here.
TCustomObjs::~TCustomObjs() {
    FreeObjects();
    if (Partner && Partner->Partner == this) Partner->Partner = nullptr;
}

// Calls f for the object and then for the columns, parameters, return value or domain definition
// it holds. These parts have dependency records of their own but are not filed in the collection's
// lists.
template <class F>
void TDbObj::WithParts(TDbObj* o, F f) {
    f(o);
    auto each = [&f](const TFieldList& list) {
        for (TFldData* c : list) f(c);
    };
    if (TTblData* t = o->AsTable()) each(t->Fields);
    if (TViwData* v = o->AsView()) each(v->Columns);
    if (TPrcData* p = o->AsProcedure()) {
        each(p->InputParams);
        each(p->OutputParams);
    }
    if (TUdfData* u = o->AsFunction()) {
        each(u->Params);
        if (u->Returns) f(u->Returns.get());
    }
    if (TDmnData* d = o->AsDomain(); d && d->Definition) f(d->Definition.get());
}

void TCustomObjs::FreeObjects() {
    // Both indexes hold plain pointers to grants that are freed further down.
    grantIndex_.clear();
    grantsByObject_.clear();
    // Every object goes: the records between them are dropped in one pass
    // instead of each freed object unlinking itself at the other end. Objects
    // outside the collection keep being unlinked as they are.
    auto everyObject = [this](auto f) {
        for (const TKindInfo& k : Kinds())
            if (k.List) k.List(*this).ForEachFiled([&f](TDbObj* o) { TDbObj::WithParts(o, f); });
    };
    // Marking needs a pass of its own: a record can point at an object the walk has not reached
    // yet, and it would look as if it stayed. Records to objects outside keep their target for the
    // destructors to unlink.
    everyObject([](TDbObj* o) { o->going_ = true; });
    everyObject([](TDbObj* o) {
        for (TDependList* list : {&o->Dependencies, &o->Dependents})
            list->Scan([](TDependObj* d) {
                if (d->Target() && d->Target()->going_) d->LoseTarget();
                return false;
            });
    });
    // Dependants before what they use keeps the unlinking short.
    for (const TKindInfo& k : Kinds())
        if (k.List) k.List(*this).Clear();
}

// Keys on Sybase and MSSQL ignore ASCII case, so a change of type refiles the lists under the new
// rule. Stored key texts are not rebuilt for the lists here, only compared differently.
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

// Grants with the same merge key are candidates for one combined grant. The separator byte keeps
// neighbouring parts apart, so AB with C does not read like A with BC.
std::string TCustomObjs::GrantMergeKey(const TGntData* g) {
    std::string key = g->ObjectName + '\x01' + g->Grantee + '\x01' + std::to_string(g->GrantOption) + '\x01' +
                      std::to_string(g->ObjectType) + '\x01' + std::to_string(g->GranteeType);
    // DDL privileges are granted one a statement: each stays a grant of its own.
    if (DdlGrantClassOf(g->ObjectType)) key += '\x01' + std::to_string(g->Privileges);
    return key;
}

// Files the object in the list of its kind. On success obj is empty and the collection owns it; on
// failure the object is freed or, with freeIfNotAdded false, stays with the caller.
TDbObj* TCustomObjs::AddObject(std::unique_ptr<TDbObj>& obj, bool freeIfNotAdded) {
    if (!obj) return nullptr;
    TDbObj* p = obj.get();
    // Unnamed checks of one text are as many constraints as there are.
    if (TCtrData* c = p->AsConstraint(); c && c->Name.empty() && c->ConstraintType == ctCheck)
        while (c->Occurrence < UINT16_MAX && Constraints.Contains(c->GetKey())) ++c->Occurrence;
    const std::string key = p->GetKey();
    TDbObj* filed = nullptr;
    const TKindInfo& kind = p->Kind();
    // The class must match too, because the list and the grant branch below cast the object by its
    // kind.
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

// Returns nullptr also when the grant was merged into one already filed, so that result does not
// mean the privilege was lost. The grant passed in is consumed in either case.
TGntData* TCustomObjs::AddGrant(std::unique_ptr<TGntData> grant) {
    if (!grant) return nullptr;
    TGntData* g = grant.get();
    if (g->ObjectType != -1) {
        TGntData* best = nullptr;
        auto [b, e] = grantIndex_.equal_range(GrantMergeKey(g));
        for (auto it = b; it != e; ++it) {
            TGntData* c = it->second;
            // Two grants without columns merge whatever their privileges: SELECT and then INSERT
            // become one. Two with columns merge only for equal privileges, so SELECT (A) and
            // SELECT (B) give SELECT (A, B), while SELECT (A) and UPDATE (B) stay apart.
            const bool takes = (c->FieldNames.empty() && g->FieldNames.empty()) ||
                               (!c->FieldNames.empty() && !g->FieldNames.empty() && c->Privileges == g->Privileges);
            if (!takes) continue;
            // Several grants can qualify and a hash map returns them in no fixed order; taking the
            // smallest filed key makes the result repeatable.
            if (!best || Grants.KeyLess(c->FiledKey(), best->FiledKey())) best = c;
        }
        if (best) {
            if (best->FieldNames.empty()) {
                // The filed key is left as it was although the privileges or columns have grown.
                // RebuildGrantKeys files the grants anew under their current keys.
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

// Must run while g is alive and its names and types are unchanged, because they form the keys it
// is looked up by. The pointer comparison picks it out among grants with equal keys.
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

// One counter for all collections: a change in any of them makes the name indexes depending on it
// rebuild at their next use.
std::atomic<uint64_t> TCustomObjs::namesChanged_{0};

// Answers from a cached name index, rebuilt when the list's change count or the names counter
// differs from the values it was built with. The result is a copy, so a later rebuild does not
// disturb a caller still walking it.
template <class T, class F>
std::vector<T*> TCustomObjs::Lookup(TNameIndex<T>& index, const TObjList<T>& list, uint64_t names,
                                    const std::string& name, F namesOf) {
    const std::pair<uint64_t, uint64_t> now{list.Changes(), names};
    if (index.Built != now) {
        index.ByName.clear();
        for (T* o : list)
            namesOf(o, [&index, o](const std::string& n) {
                auto& v = index.ByName[n];
                // One object's names arrive in a row, so looking at the last entry is enough to
                // list it once per name, even for a view that uses several columns of one name.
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
                      for (TDependObj* d : v->Dependencies) add(d->Name());
                  });
}

// Needed after AddGrant has merged grants, as their key texts may have changed while they stayed
// filed under the old ones.
void TCustomObjs::RebuildGrantKeys() {
    Grants.Rekey([](TGntData* g) { return g->GetKey(); });
}

// A collection that is not the master takes its partner for it, so the result is null when there
// is no partner.
TCustomObjs* TCustomObjs::GetMaster() { return Role == roMaster ? this : Partner; }

TCustomObjs* TCustomObjs::GetTarget() { return Role == roTarget ? this : Partner; }

// Unlike GetTarget this checks the partner's role as well, and 0 stands for no target found, so
// callers should not read it as a very old version.
int32_t TCustomObjs::GetTargetODSVersion() {
    TCustomObjs* t = Role == roTarget ? this : (Partner && Partner->Role == roTarget ? Partner : nullptr);
    return t ? t->IBServerOptions.DatabaseOptions.ODSMajorVersion : 0;
}

// The text goes to one receiver: the extractor's handler if set, otherwise the executor's. With
// neither it is dropped.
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

// The finders expect keys in the form GetKey gives, not bare names: on Sybase a table T without an
// owner is found as DBA.T.
TDmnData* TCustomObjs::FindDomain(const std::string& key) const { return Domains.Find(key); }
TTblData* TCustomObjs::FindTable(const std::string& key) const { return Tables.Find(key); }
TViwData* TCustomObjs::FindView(const std::string& key) const { return Views.Find(key); }
TPrcData* TCustomObjs::FindProcedure(const std::string& key) const { return Procedures.Find(key); }
TTrgData* TCustomObjs::FindTrigger(const std::string& key) const { return Triggers.Find(key); }
TGnrData* TCustomObjs::FindGenerator(const std::string& key) const { return Generators.Find(key); }
TExcData* TCustomObjs::FindException(const std::string& key) const { return Exceptions.Find(key); }
TIdxData* TCustomObjs::FindIndex(const std::string& key) const { return Indices.Find(key); }
TUdfData* TCustomObjs::FindFunction(const std::string& key) const { return Functions.Find(key); }
TPkgData* TCustomObjs::FindPackage(const std::string& key) const { return Packages.Find(key); }
TCllData* TCustomObjs::FindCollation(const std::string& key) const { return Collations.Find(key); }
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

// Input parameters are searched first, so an input hides an output of the same name. Functions are
// tried only when no procedure has the name.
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

// Extractors may outlive the structure. Clearing their pointer keeps their own destructor from
// reaching into freed memory.
TCustomDBStructure::~TCustomDBStructure() {
    for (TCustomExtract* w : watchers_) w->dbStructure_ = nullptr;
    watchers_.clear();
}

void TCustomDBStructure::Clear() {}

// --------------------------------------------------------------- TCustomExtract

TCustomExtract::TCustomExtract() = default;

TCustomExtract::~TCustomExtract() { SetDBStructure(nullptr); }

// Leaves the old structure before joining the new one. A structure can have several watchers but
// one Extractor, the last to join; an earlier one stays in the list so that its pointer is still
// cleared when the structure goes.
void TCustomExtract::SetDBStructure(TCustomDBStructure* value) {
    TCustomDBStructure* old = dbStructure_;
    // If another extractor has taken over since, its claim is left standing.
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

// A refusal from KeepGoing only sets the flag; the running extraction has to look at it. Later
// calls do not take it back, ExtractDatabase clears it at the next start.
void TCustomExtract::DoProgress(int value, int maxValue) {
    if (OnProgressUpdate) OnProgressUpdate(this, value, maxValue);
    if (!KeepGoing(Diagnostics, this, value, maxValue)) cancelled_ = true;
}

// Gives a long step a chance to be cancelled without moving the progress: the last position is
// passed on again and OnProgressUpdate is not called.
void TCustomExtract::Pulse() {
    if (!KeepGoing(Diagnostics, this, ProgressPos, ProgressMax)) cancelled_ = true;
}

// The message is stored and reported whether or not a handler is set; the last field of the report
// is true when none was there to receive it.
void TCustomExtract::DoErrorMessage(const std::string& text) {
    if (OnErrorMessage) OnErrorMessage(this, text);
    Messages.AddMessage(text, mlError);
    Report(Diagnostics, {text, mlError, this, nullptr, "", 0, 0, !OnErrorMessage});
}

// Only resets messages and the cancel flag and returns false. An override has to call it before
// its own work, or a cancelled run would still count as cancelled in the next.
bool TCustomExtract::ExtractDatabase() {
    Messages.Clear();
    cancelled_ = false;
    return false;
}

}  // namespace dbc
