// Schema object base, dependency records, object collections and the
// extractor base.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/model/dbcDBOptions.h"
#include "engine/model/dbcDiagnostics.h"
#include "engine/model/dbcMsgMngr.h"
#include "engine/model/dbcPlatform.h"
#include "engine/model/dbcSideRecord.h"
#include "engine/model/dbcSparseText.h"
#include "engine/model/dbcStatements.h"
#include "engine/model/dbcTypes.h"

namespace dbc {

class TCustomObjs;
class TObjs;
class TCustomDBStructure;
class TCustomExtract;
class TDbObj;
class TDependObj;
class TFldData;
class TTblData;
class TDmnData;
class TCtrData;
class TIdxData;
class TViwData;
class TTrgData;
class TPrcData;
class TGnrData;
class TExcData;
class TUdfData;
class TRolData;
class TGntData;
class TSchData;
class TRulData;
class TDefData;
class TPkgData;
class TPblData;
class TCllData;
class TOprData;
class TOpcData;

// " SQL SECURITY DEFINER" or " SQL SECURITY INVOKER"; empty for None.
const char* SqlSecurityClause(TSqlSecurity s);

// Kind codes (TDbObj::ObjType); the numbers appear in logs and tests.
enum class TObjType : uint8_t {
    otDomain = 100,
    otTable = 101,
    otField = 102,
    otView = 103,
    otIndex = 104,
    otProcedure = 105,
    otTrigger = 106,
    otGenerator = 107,
    otException = 108,
    otFunction = 109,
    otRole = 110,
    otGrant = 111,
    otDependency = 112,
    otPrimaryKey = 113,
    otForeignKey = 114,
    otUnique = 115,
    otCheck = 116,
    otRule = 117,
    otDefault = 118,
    otCtrDefault = 119,
    otPackage = 120,
    otConstraint = 121,
    otReference = 122,
    otCollation = 123,
    otUnknown = 150,
};
using enum TObjType;
constexpr int32_t KindCode(TObjType t) { return static_cast<int32_t>(t); }

class TObjListBase;

// How the statement list and the system tables describe a kind.
struct TDescForm {
    const char* table;
    const char* column;
    const char* describe;
    const char* comment;
};

// One record per object kind (dbcKindTable.cpp); code asks it instead of
// switching over kinds.
struct TKindInfo {
    TObjType Type;
    const char* Class;                    // ClassName() of the kind's objects
    TObjListBase& (*List)(TCustomObjs&);  // where AddObject files it; nil: not filed
    TStatementObjectKind StatementKind;
    TStatementObjectKind DescriptionKind;  // of its description statements
    TCmpObjType CompareKind;
    int32_t SystemCode;            // RDB$ object type; -1: none
    const TDescForm* Description;  // nil: none
    const char* DropVerb;          // "DROP EXCEPTION " ...; nil: the kind's own
    bool KeptWhileInMaster;        // a target object the master has too is not dropped

    // The filed object of this kind under key, or nil.
    TDbObj* Find(const TCustomObjs& objs, const std::string& key) const;
};
// Every record, in the order the collection frees its lists.
std::span<const TKindInfo> Kinds();
// The record of a kind code (the plain object's for otUnknown).
const TKindInfo& KindOf(TObjType type);
// The record of an RDB$ object type, or nil.
const TKindInfo* KindOfSystemCode(int32_t code);

// Collection roles.
constexpr uint8_t roNone = 0;
constexpr uint8_t roMaster = 1;
constexpr uint8_t roTarget = 2;

// One reference between two objects. A reference is kept as a pair: one
// record in the user's Dependencies, one in the used object's Dependents.
// Records live by value in their list. The name and kind at the other end
// are read from the target while there is one; a record keeps them itself
// only once its target went away. A record is two words: the target, or
// (low bit set) a side record that holds it with the field name and the
// kept name and kind, which few records need.
class DBC_GCC_LAYOUT TDependObj {
public:
    TDependObj() = default;
    TDependObj(TDbObj* target, const std::string& fieldName, int32_t line, int32_t column);
    TDependObj(const TDependObj&) = delete;
    TDependObj& operator=(const TDependObj&) = delete;
    ~TDependObj();

    std::string ClassName() const { return "TDependObj"; }

    // The object at the other end; not owned. Nil once it went away.
    TDbObj* Target() const { return link_ & kExtra ? extra()->Target : reinterpret_cast<TDbObj*>(link_); }
    int32_t SourceLine = -1;
    int32_t SourceColumn : 31 = -1;
    bool Active : 1 = true;

    // The object at the other end: its name, and its kind.
    const std::string& Name() const;
    TObjType ObjType() const;
    // The column of the used table or view; empty: the whole object.
    const std::string& FieldName() const { return link_ & kExtra ? extra()->FieldName : kNoText; }
    std::string GetDisplayName() const;
    // The target goes away: the record keeps its name and kind and is no
    // longer active.
    void Detach();

private:
    friend class TCustomObjs;
    // The target goes with its whole collection: nothing of it is kept.
    void LoseTarget();
    struct TExtra {
        TDbObj* Target = nullptr;
        std::string Name;  // kept once the target went away, with its kind
        std::string FieldName;
        TObjType Kind = otDependency;
    };
    static constexpr uintptr_t kExtra = 1;
    TExtra* extra() const { return reinterpret_cast<TExtra*>(link_ & ~kExtra); }
    TExtra& MakeExtra();
    static const std::string kNoText;
    uintptr_t link_ = 0;  // the target, or the side record | kExtra
};

// The references of one object, in the order they were registered. Records
// are stored by value in blocks that never move, so a record's address holds
// while the list lives. The first block holds one record and a link word;
// each later block as many records as all blocks before it. Lookups by the
// object at the other end are constant time once the list is long. An empty
// list (most columns) allocates nothing; a list of one record is one block of
// four words.
class TDependList {
public:
    TDependList() = default;
    TDependList(const TDependList&) = delete;
    TDependList& operator=(const TDependList&) = delete;
    ~TDependList();

    int Count() const { return head_ ? static_cast<int>(head_->Count()) : 0; }
    bool Empty() const { return head_ == nullptr; }
    TDependObj* operator[](int i) const { return At(static_cast<uint32_t>(i)); }
    // The record pointing at target with exactly that field name, or nil.
    TDependObj* Find(const TDbObj* target, const std::string& fieldName) const;
    // The first record of that name, or nil.
    TDependObj* FindName(const std::string& name) const;
    void SetAllActive(bool active);
    // Asks for the first block early (a list about to be read or appended to).
    void Prefetch() const {
        if (head_) __builtin_prefetch(head_);
    }

    class iterator {
    public:
        iterator(const TDependList* list, uint32_t i) : list_(list), i_(i) {}
        TDependObj* operator*() const { return list_->At(i_); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const TDependList* list_;
        uint32_t i_;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, static_cast<uint32_t>(Count())); }

private:
    friend class TDbObj;
    friend class TCustomObjs;
    // Appends a record made of args in place and returns it.
    template <class... A>
    TDependObj* Emplace(A&&... args);
    // Records pointing at target lose it (the target is going away).
    void Detach(const TDbObj* target);

    // A later block; its records follow it in the allocation. The block that
    // starts at record s holds s records (1, 2, 4, ...).
    struct Block {
        Block* next = nullptr;
        TDependObj* Records() { return reinterpret_cast<TDependObj*>(this + 1); }
    };
    // Built once the list is longer than a short scan: every record's
    // address, the later blocks, and an open-addressing table of record
    // index + 1 by Target (0 = free). Records that lost their target stay in
    // it and match nothing. Aligned as the second block is, for the link.
    struct alignas(16) Index {
        std::vector<TDependObj*> at;
        std::vector<uint32_t> buckets;
        std::vector<Block*> blocks;
        void Insert(uint32_t i);
        void Rehash();
    };
    // The first block: the link, and its record after it. While the list is
    // short, the later blocks form a ring (the last one's next is the second)
    // and the link is the last block (nil at first) with the count in its
    // low bits, so that appending touches no block but the last. Once longer,
    // the link is the index (which keeps the count and the blocks instead),
    // low bits clear. Blocks come from operator new and the index is aligned
    // to 16, so the low four bits are free.
    struct Head {
        static constexpr uintptr_t kCountBits = 15;
        uintptr_t link = 1;
        TDependObj* Record() { return reinterpret_cast<TDependObj*>(this + 1); }
        bool Indexed() const { return (link & kCountBits) == 0; }
        uint32_t Count() const;
        Index* index() const { return Indexed() ? reinterpret_cast<Index*>(link) : nullptr; }
        Block* last() const { return Indexed() ? nullptr : reinterpret_cast<Block*>(link & ~kCountBits); }
        Block* second() const {
            Block* b = last();
            return b ? b->next : nullptr;
        }
        void SetShort(Block* last, uint32_t count) { link = reinterpret_cast<uintptr_t>(last) | count; }
    };
    static constexpr uint32_t kIndexThreshold = 15;
    static_assert(kIndexThreshold <= Head::kCountBits, "a short list's count fits beside the link");
    TDependObj* At(uint32_t i) const;
    // The first record match accepts, in list order, or nil.
    template <class F>
    TDependObj* Scan(F match) const;
    Head* head_ = nullptr;
};

inline uint32_t TDependList::Head::Count() const {
    return Indexed() ? static_cast<uint32_t>(index()->at.size()) : static_cast<uint32_t>(link & kCountBits);
}

// A schema object. It owns its dependency records (and, per kind, its
// columns or parameters); Counterpart, Objs and the records' Target are plain
// pointers. Freeing an object clears the records of other objects that point
// at it and its twin's Counterpart. An object must not outlive its collection.
// Actions (DoCreate, DoDrop, ...) append to the collection's SQLExec; without
// one they only update Exists.
class TDbObj : public TObject {
public:
    explicit TDbObj(TCustomObjs* objs);
    ~TDbObj() override;
    TDbObj(const TDbObj&) = delete;
    TDbObj& operator=(const TDbObj&) = delete;

    virtual std::string ClassName() const { return "TDbObj"; }

    TDbObj* Counterpart = nullptr;  // not owned
    TCustomObjs* Objs = nullptr;    // not owned
    TDependList Dependents;         // who uses this object; keyed by the user's Name
    // Placed to fill the rest of the object's first 64 bytes: a walk over
    // names (a column list scanned for one) reads one cache line per object,
    // the one holding Dependents.
    std::string Name;
    TDependList Dependencies;  // what this object uses; keyed by the used object's Name
    TSparseText Description;
    TSparseText Source;
    TObjType ObjType = otUnknown;
    bool Exists = true;
    // Firebird 4's SQL SECURITY of a table, procedure, function, trigger or
    // package; None: not stated.
    TSqlSecurity SqlSecurity = TSqlSecurity::None;

    // Texts most objects leave empty; kept in a record made on the first
    // write of a value other than the default.
    // The server's name of an object the script or user did not name.
    const std::string& SystemName() const { return rare_.Get().SystemName; }
    void SetSystemName(const std::string& value) { rare_.Set(&TRareData::SystemName, value); }
    // The create text captured before the comparison changed anything.
    const std::string& OriginalSQL() const { return rare_.Get().OriginalSQL; }
    void SetOriginalSQL(const std::string& value) { rare_.Set(&TRareData::OriginalSQL, value); }
    const std::string& OwnerName() const { return rare_.Get().OwnerName; }
    void SetOwnerName(const std::string& value) { rare_.Set(&TRareData::OwnerName, value); }
    // The create text the script being written has left in the database so
    // far (views, procedures, triggers, packages).
    const std::string& CurrentSQL() const { return rare_.Get().CurrentSQL; }
    void SetCurrentSQL(const std::string& value) { rare_.Set(&TRareData::CurrentSQL, value); }

    // Plain operations.
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& value);
    void SetDescription(const std::string& value) { Description = value; }
    void SetSource(const std::string& value) { Source = value; }
    TDatabaseType GetDatabaseType() const;
    TCmpObjSetType GetCompareObjects() const;
    TCustomSQLExec* GetSQLExec() const;
    TIBServerOptions* GetIBServerOptions() const;
    bool HasMissingDependency() const;

    // Virtual operations, in slot order.
    virtual bool GetExists() const;
    virtual void SetExists(bool value);
    virtual std::string GetDisplayName() const;
    virtual std::string GetCreateSQL() const;
    virtual std::string GetDefinitionSQL() const;
    virtual void DoCreate();
    virtual void DoDrop();
    virtual void DropDependents();
    virtual void AfterDrop();
    virtual void CreateDependencies();
    virtual void AfterCreate();
    virtual std::string GetAddSQL() const;
    virtual std::string GetDropSQL() const;
    virtual std::string GetAlterSQL() const;
    virtual std::string GetOriginalSQL() const;
    virtual std::string FormatComment(const std::string& text) const;
    virtual std::string QuoteName(const std::string& name) const;
    virtual std::string GetDescriptionSQL() const;
    virtual std::string GetKey() const;

    // The record of this object's kind code and class.
    const TKindInfo& Kind() const;
    // The object as its class, or nil; As<T> below is the form to call.
    virtual TTblData* AsTable() { return nullptr; }
    virtual TFldData* AsField() { return nullptr; }
    virtual TViwData* AsView() { return nullptr; }
    virtual TPrcData* AsProcedure() { return nullptr; }
    virtual TUdfData* AsFunction() { return nullptr; }
    virtual TCtrData* AsConstraint() { return nullptr; }
    virtual TTrgData* AsTrigger() { return nullptr; }
    virtual TIdxData* AsIndex() { return nullptr; }
    virtual TPblData* AsPublication() { return nullptr; }
    virtual TDmnData* AsDomain() { return nullptr; }
    virtual TPkgData* AsPackage() { return nullptr; }
    // Hooks of DoCreate and DoDrop; the base versions fit most kinds.
    // Statement type of the create statement.
    virtual TStatementType CreateStatementType() const { return TStatementType::Statement; }
    // The object name in its create and drop statements.
    virtual std::string StatementName() const { return Name; }
    // The table a column belongs to (the statements' parent name); nil for
    // objects that are not columns.
    virtual const std::string* ColumnOwnerName() const { return nullptr; }
    // After the create statement was added.
    virtual void CreateStatementAdded() {}
    // Description statements that go with a new object.
    virtual void AddCreateDescriptions() {}
    // Before the drop statement: parts that go with the object.
    virtual void MarkPartsDropped() {}
    // What this object does when dropped, an object it uses, is dropped:
    // true when it handled that (the reference is then done with).
    virtual bool OnUsedObjectDrop(TDbObj* dropped) { return false; }
    // Statement object kind of the description statement; parentName is set
    // for the kinds that have an owner.
    virtual TStatementObjectKind DescriptionKind(std::string& parentName) const;

    // Registers one reference (a pair of records) from obj to dependOn. Nil
    // objects are ignored; the same target and field name is registered once.
    static void AddDependency(TCustomObjs* objs, TDbObj* obj, TDbObj* dependOn, int32_t line = -1, int32_t column = -1,
                              const std::string& fieldName = kEmpty);

    // Statement-list object kind (okTable ...) of this object's kind.
    virtual TStatementObjectKind StatementObjectKind(bool forDrop = false) const;
    // TCmpObjType the object belongs to (coTable for a table and a column, ...).
    TCmpObjType CmpObjType() const;

    // The key under which the owning collection filed the object.
    const std::string& FiledKey() const { return filedKey_ ? *filedKey_ : kEmpty; }

    // Append to the collection's statement list; nil without one.
    TStatement* AddStatement(const std::string& sql, TStatementType type, const std::string& objectName,
                             TStatementObjectKind objectKind, TStatementAction action,
                             const std::string& parentName = "") const;
    TStatement* AddComment(const std::string& text) const;
    void AddDescriptionStatement(TDbObj* obj) const;

protected:
    // Set while the object's creation (drop) runs: a cycle of references in
    // a faulty script ends there instead of recursing without end.
    bool creating_ = false;
    bool dropping_ = false;
    // Set on every object of a collection that is freed as a whole.
    bool going_ = false;
    // While positive, QuoteName leaves names as they are (dialect-1 texts).
    mutable int16_t noQuote_ = 0;
    struct NoQuoteScope {
        explicit NoQuoteScope(const TDbObj* o) : o_(o) { ++o_->noQuote_; }
        ~NoQuoteScope() { --o_->noQuote_; }
        const TDbObj* o_;
    };
    struct ReentryGuard {
        explicit ReentryGuard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
        ~ReentryGuard() {
            if (entered_) flag_ = false;
        }
        bool Entered() const { return entered_; }
        bool& flag_;
        bool entered_;
    };

private:
    friend class TCustomObjs;
    friend class TObjListBase;
    template <class T>
    friend class TObjList;
    static void RegisterPair(TDbObj* obj, TDbObj* dependOn, int32_t line, int32_t column, const std::string& fieldName);
    // f with the object and every object it owns (columns, parameters, ...).
    template <class F>
    static void WithParts(TDbObj* o, F f);
    // Nil while not filed (columns and parameters never are).
    std::unique_ptr<std::string> filedKey_;

    struct TRareData {
        std::string SystemName;
        std::string OriginalSQL;
        std::string CurrentSQL;
        std::string OwnerName = kDefaultOwner;
    };
    static const std::string kEmpty;
    static const std::string kDefaultOwner;
    TSideRecord<TRareData> rare_;
};

// o as the class T of its kind, or nil when o is nil or of another class.
template <class T>
T* As(TDbObj* o);
template <class T>
const T* As(const TDbObj* o) {
    return As<T>(const_cast<TDbObj*>(o));
}
template <>
inline TTblData* As<TTblData>(TDbObj* o) {
    return o ? o->AsTable() : nullptr;
}
template <>
inline TFldData* As<TFldData>(TDbObj* o) {
    return o ? o->AsField() : nullptr;
}
template <>
inline TViwData* As<TViwData>(TDbObj* o) {
    return o ? o->AsView() : nullptr;
}
template <>
inline TPrcData* As<TPrcData>(TDbObj* o) {
    return o ? o->AsProcedure() : nullptr;
}
template <>
inline TUdfData* As<TUdfData>(TDbObj* o) {
    return o ? o->AsFunction() : nullptr;
}
template <>
inline TCtrData* As<TCtrData>(TDbObj* o) {
    return o ? o->AsConstraint() : nullptr;
}
template <>
inline TTrgData* As<TTrgData>(TDbObj* o) {
    return o ? o->AsTrigger() : nullptr;
}
template <>
inline TIdxData* As<TIdxData>(TDbObj* o) {
    return o ? o->AsIndex() : nullptr;
}
template <>
inline TPblData* As<TPblData>(TDbObj* o) {
    return o ? o->AsPublication() : nullptr;
}
template <>
inline TDmnData* As<TDmnData>(TDbObj* o) {
    return o ? o->AsDomain() : nullptr;
}
template <>
inline TPkgData* As<TPkgData>(TDbObj* o) {
    return o ? o->AsPackage() : nullptr;
}

// Key order of the object lists: byte order, or ASCII case-insensitive for
// the dialects that ask for it.
struct TKeyLess {
    bool CaseInsensitive = false;
    bool operator()(const std::string& a, const std::string& b) const;
};

// Owned objects of one kind by key; TObjList gives them their type. Walks go
// in key order, equal keys in the order they were filed. Objects are held in
// filing order with a hash table over their keys; the key order is sorted
// when a walk asks for it after the list changed.
class TObjListBase {
public:
    TObjListBase() = default;
    TObjListBase(const TObjListBase&) = delete;
    TObjListBase& operator=(const TObjListBase&) = delete;

    int Count() const { return static_cast<int>(items_.size() - removed_); }
    bool Empty() const { return Count() == 0; }
    bool Contains(const std::string& key) const { return IndexOf(key) >= 0; }
    TDbObj* FindObject(const std::string& key) const {
        const int i = IndexOf(key);
        return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
    }
    // Files obj under key; when allowDuplicate is false and the key is present,
    // nothing is filed and obj stays with the caller.
    TDbObj* AddObject(const std::string& key, std::unique_ptr<TDbObj>& obj, bool allowDuplicate = false);
    void Clear();
    // The list's key order.
    bool KeyLess(const std::string& a, const std::string& b) const { return TKeyLess{ci_}(a, b); }
    void SetCaseInsensitive(bool ci);
    // Counts the changes of membership and order: an index built over the
    // list is current while this stays the same.
    uint64_t Changes() const { return changes_; }
    // Calls f with every filed object, in filing order.
    template <class F>
    void ForEachFiled(F f) const {
        for (const std::unique_ptr<TDbObj>& o : items_)
            if (o) f(o.get());
    }
    // Filing places: how many there are, the object at one (nil when it was
    // taken out), and the places in key order (the order of a walk; empty
    // places may be among them).
    size_t FiledCount() const { return items_.size(); }
    TDbObj* FiledAt(size_t place) const { return items_[place].get(); }
    const std::vector<uint32_t>& FiledPlacesInKeyOrder() const {
        Sort();
        return order_;
    }

protected:
    // Index of the first filed object under key, or -1.
    int IndexOf(const std::string& key) const;
    // Takes the object out; the caller owns it then. Nil when not filed here.
    std::unique_ptr<TDbObj> ExtractObject(TDbObj* obj);
    // Files every object again under the key keyOf gives, in the new order.
    void RekeyObjects(const std::function<std::string(TDbObj*)>& keyOf);
    // order_ in key order, with every object in it.
    void Sort() const;
    // The object at position i of the key order; nil when it was taken out.
    TDbObj* InKeyOrder(size_t i) const { return items_[order_[i]].get(); }
    size_t OrderedCount() const { return order_.size(); }
    // Changes whenever positions in the key order move.
    uint64_t OrderGeneration() const { return orderGen_; }
    // The position of o in the key order; OrderedCount() when not there.
    size_t PositionOf(const TDbObj* o) const;
    // The first position from i on that holds an object.
    size_t Live(size_t i) const {
        while (i < order_.size() && !items_[order_[i]]) ++i;
        return i;
    }

private:
    bool SameKey(const std::string& a, const std::string& b) const;
    size_t HashOf(const std::string& key) const;
    // Puts item i in the hash table under its key's hash.
    void Place(uint32_t i, uint32_t hash);
    void Index(uint32_t i);
    // A table for every filed object, hashOf(i) giving each one's hash.
    template <class F>
    void Refill(F hashOf);
    void Rehash();
    // Rehash after filing the last object, into a table twice as large.
    void Grow();
    // Drops the places of the objects taken out.
    void Compact();
    // Puts the objects in key order as their filing order, as a re-filing
    // walk over the list would.
    void RefileInKeyOrder();

    uint64_t changes_ = 0;
    bool ci_ = false;
    // Filing order; an object taken out leaves an empty place until the
    // places are compacted.
    std::vector<std::unique_ptr<TDbObj>> items_;
    size_t removed_ = 0;
    // items_ indexes in key order, of the first orderedUpTo_ places; objects
    // filed since the last walk are not in it yet.
    mutable std::vector<uint32_t> order_;
    mutable size_t orderedUpTo_ = 0;
    mutable uint64_t orderGen_ = 0;
    // Open-addressing table of items_ index + 1 by key (0 = free), with the
    // key's hash, so that a probe touches an object only when hashes match.
    struct TSlot {
        uint32_t item = 0;
        uint32_t hash = 0;
    };
    std::vector<TSlot> slots_;
};

template <class T>
class TObjList : public TObjListBase {
public:
    TObjList() = default;

    T* Find(const std::string& key) const { return static_cast<T*>(FindObject(key)); }
    T* Add(const std::string& key, std::unique_ptr<TDbObj>& obj, bool allowDuplicate = false) {
        return static_cast<T*>(AddObject(key, obj, allowDuplicate));
    }
    // Takes the object out of the list; the caller owns it then.
    std::unique_ptr<T> Extract(T* obj) {
        std::unique_ptr<TDbObj> p = ExtractObject(obj);
        return std::unique_ptr<T>(static_cast<T*>(p.release()));
    }
    // Files every object again under the key keyOf gives, in the new order.
    template <class F>
    void Rekey(F keyOf) {
        RekeyObjects([&keyOf](TDbObj* o) { return keyOf(static_cast<T*>(o)); });
    }
    // Objects in key order.
    std::vector<T*> Items() const {
        std::vector<T*> r;
        r.reserve(static_cast<size_t>(Count()));
        for (T* o : *this) r.push_back(o);
        return r;
    }

    // Walks in key order. Filing objects during a walk is safe; whether the
    // walk meets them is not settled.
    class iterator {
    public:
        iterator(const TObjList* list, size_t i) : list_(list), i_(i), gen_(list->OrderGeneration()) { Hold(); }
        T* operator*() const { return static_cast<T*>(list_->InKeyOrder(i_)); }
        const std::string& Key() const { return list_->InKeyOrder(i_)->FiledKey(); }
        iterator& operator++() {
            // A walk in between sorted objects filed since: find our place again.
            if (gen_ != list_->OrderGeneration()) {
                i_ = list_->PositionOf(cur_);
                gen_ = list_->OrderGeneration();
            }
            i_ = list_->Live(i_ + 1);
            Hold();
            return *this;
        }
        bool operator==(const iterator& o) const { return AtEnd() ? o.AtEnd() : !o.AtEnd() && i_ == o.i_; }
        bool operator!=(const iterator& o) const { return !(*this == o); }

    private:
        bool AtEnd() const { return i_ >= list_->OrderedCount(); }
        void Hold() { cur_ = AtEnd() ? nullptr : list_->InKeyOrder(i_); }
        const TObjList* list_;
        size_t i_;
        uint64_t gen_;
        const TDbObj* cur_ = nullptr;
    };
    iterator begin() const {
        Sort();
        return iterator(this, Live(0));
    }
    iterator end() const { return iterator(this, SIZE_MAX); }
};

// One schema's objects filed by kind and key. Owns every filed object.
class TCustomObjs : public TObject {
public:
    TCustomObjs();
    ~TCustomObjs() override;
    TCustomObjs(const TCustomObjs&) = delete;
    TCustomObjs& operator=(const TCustomObjs&) = delete;
    virtual std::string ClassName() const { return "TCustomObjs"; }

    TCustomDBStructure* Structure = nullptr;  // not owned
    TCustomObjs* Partner = nullptr;           // not owned
    std::string Terminator = ";";
    TCmpObjSetType CompareObjects = TCmpObjSetType::All();
    TConnectionOptions ConnectionOptions;
    TIBServerOptions IBServerOptions;
    uint8_t Role = roNone;
    TCustomSQLExec* SQLExec = nullptr;  // not owned

    TObjList<TSchData> Schemas;
    TObjList<TDmnData> Domains;
    TObjList<TUdfData> Functions;
    TObjList<TTrgData> Triggers;
    TObjList<TPrcData> Procedures;
    TObjList<TTblData> Tables;
    TObjList<TExcData> Exceptions;
    TObjList<TGnrData> Generators;
    TObjList<TIdxData> Indices;
    TObjList<TViwData> Views;
    TObjList<TRolData> Roles;
    TObjList<TGntData> Grants;
    TObjList<TCtrData> Constraints;
    TObjList<TRulData> Rules;
    TObjList<TDefData> Defaults;
    TObjList<TPkgData> Packages;
    TObjList<TCllData> Collations;
    TObjList<TPblData> Publications;
    TObjList<TOprData> Operators;
    TObjList<TOpcData> OperatorClasses;

    TStringList Script;

    // Virtual operations, in slot order; the base versions do nothing.
    virtual void Clear() {}
    virtual void CaptureOriginalSQL() {}
    virtual void BuildScript() {}
    virtual void WriteScript(TStringList& lines) {}

    TDatabaseType DatabaseType() const { return databaseType_; }
    void SetDatabaseType(TDatabaseType value);

    // Files obj under its key in the list of its class. On success obj is
    // taken (left empty) and the filed object is returned. When the key is
    // already filed (the first object wins) or the class is unknown, nil is
    // returned and obj is freed when freeIfNotAdded is set, else left with
    // the caller.
    TDbObj* AddObject(std::unique_ptr<TDbObj>& obj, bool freeIfNotAdded = false);
    TDbObj* AddObject(std::unique_ptr<TDbObj>&& obj) { return AddObject(obj, true); }
    // Merges grant into an equal-target grant already filed (nil is returned
    // and grant freed) or files it (returned).
    TGntData* AddGrant(std::unique_ptr<TGntData> grant);
    void RebuildGrantKeys();

    TCustomObjs* GetMaster();
    TCustomObjs* GetTarget();
    int32_t GetTargetODSVersion();

    void Log(const std::string& text);
    void Error(const std::string& text);

    // The filed object of that kind under key, or nil.
    TDbObj* Find(TObjType kind, const std::string& key) const;
    TDmnData* FindDomain(const std::string& key) const;
    TTblData* FindTable(const std::string& key) const;
    TViwData* FindView(const std::string& key) const;
    TPrcData* FindProcedure(const std::string& key) const;
    TTrgData* FindTrigger(const std::string& key) const;
    TGnrData* FindGenerator(const std::string& key) const;
    TExcData* FindException(const std::string& key) const;
    TIdxData* FindIndex(const std::string& key) const;
    TUdfData* FindFunction(const std::string& key) const;
    TPkgData* FindPackage(const std::string& key) const;
    TCllData* FindCollation(const std::string& key) const;
    TRolData* FindRole(const std::string& key) const;
    TCtrData* FindConstraint(const std::string& key) const;
    TFldData* FindTableColumn(const std::string& owner, const std::string& column) const;
    TFldData* FindViewColumn(const std::string& owner, const std::string& column) const;
    TFldData* FindProcedureParam(const std::string& procedure, const std::string& param) const;
    // The grants on the object of that name, in the list's order.
    std::vector<TGntData*> GrantsOn(const std::string& objectName) const;
    // The triggers of the table or view of that name, in the list's order.
    std::vector<TTrgData*> TriggersOn(const std::string& relation) const;
    // The indices on the table of that name, in the list's order.
    std::vector<TIdxData*> IndicesOn(const std::string& table) const;
    // The views holding a reference record of that name among their
    // Dependencies, in the list's order.
    std::vector<TViwData*> ViewsReferring(const std::string& name) const;

protected:
    // Frees every filed object.
    void FreeObjects();
    TDatabaseType databaseType_ = dbAbstract;

private:
    friend class TDbObj;
    friend class TGntData;
    // Grants by (object, grantee, option), for merging in constant time.
    std::unordered_multimap<std::string, TGntData*> grantIndex_;
    std::unordered_multimap<std::string, TGntData*> grantsByObject_;
    static std::string GrantMergeKey(const TGntData* g);
    // A grant going away leaves the merge index.
    void ForgetGrant(const TGntData* g);

    // Objects of one list by a name they carry, built when first asked and
    // built again once the list or the names it is built from changed.
    template <class T>
    struct TNameIndex {
        std::pair<uint64_t, uint64_t> Built{UINT64_MAX, UINT64_MAX};
        std::unordered_map<std::string, std::vector<T*>> ByName;
    };
    template <class T, class F>
    static std::vector<T*> Lookup(TNameIndex<T>& index, const TObjList<T>& list, uint64_t names,
                                  const std::string& name, F namesOf);
    mutable TNameIndex<TTrgData> triggersOn_;
    mutable TNameIndex<TIdxData> indicesOn_;
    mutable TNameIndex<TViwData> viewsReferring_;
    // Bumped, in every collection, when a trigger's relation is set or a
    // view's reference record is added.
    static std::atomic<uint64_t> namesChanged_;
    friend class TTrgData;
};

class TObjs : public TCustomObjs {
public:
    TObjs();
    ~TObjs() override;
    std::string ClassName() const override { return "TObjs"; }

    TScriptOptions ScriptOptions;

    void Clear() override;
    void CaptureOriginalSQL() override;
    void BuildScript() override;
    void WriteScript(TStringList& lines) override;
};

class TCustomDBStructure : public TComponent {
public:
    TCustomDBStructure();
    ~TCustomDBStructure() override;
    std::string ClassName() const override { return "TCustomDBStructure"; }

    TObjs* Objs = nullptr;                // owned by TDBStructure
    TCustomExtract* Extractor = nullptr;  // maintained by the extractor

    virtual void Clear();

private:
    friend class TCustomExtract;
    // Extractors pointing at this structure; told when it goes away.
    std::vector<TCustomExtract*> watchers_;
};

class TCustomExtract : public TComponent {
public:
    TCustomExtract();
    ~TCustomExtract() override;
    std::string ClassName() const override { return "TCustomExtract"; }

    TProgressUpdateEvent OnProgressUpdate;
    TLogNextLineEvent OnLogNextLine;
    TErrorMessageEvent OnErrorMessage;
    TDiagnosticSink* Diagnostics = nullptr;  // not owned
    int32_t ProgressMax = 0;
    int32_t ProgressPos = 0;
    bool ShowFullLog = true;
    TDatabaseType DatabaseType = dbAbstract;
    TCmpObjSetType ExtractObjects = TCmpObjSetType::All();
    TMsgManager Messages;

    TCustomDBStructure* DBStructure() const { return dbStructure_; }

    // Virtual operations, in slot order.
    virtual void SetOnProgressUpdate(TProgressUpdateEvent e) { OnProgressUpdate = std::move(e); }
    virtual void SetOnErrorMessage(TErrorMessageEvent e) { OnErrorMessage = std::move(e); }
    virtual void SetOnLogNextLine(TLogNextLineEvent e) { OnLogNextLine = std::move(e); }
    virtual void SetDBStructure(TCustomDBStructure* value);
    virtual TCmpObjSetType GetExtractObjects() const { return ExtractObjects; }
    virtual void DoProgress(int value, int maxValue);
    virtual TMsgManager& GetMessages() { return Messages; }
    virtual void DoErrorMessage(const std::string& text);
    virtual bool ExtractDatabase();
    // The progress callback asked the last run to stop.
    bool Cancelled() const { return cancelled_; }

protected:
    // The sink's progress callback between units of work, without an event.
    void Pulse();
    bool cancelled_ = false;

private:
    friend class TCustomDBStructure;
    TCustomDBStructure* dbStructure_ = nullptr;
};

}  // namespace dbc
