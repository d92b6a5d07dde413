// Shared enumerations, set types, events and text helpers of the schema engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/model/dbcSharedText.h"
#include "engine/model/dbcSparseText.h"
#include "engine/model/dbcText.h"

namespace dbc {

// Windows-1252 text, one entry per line.
using TStringList = std::vector<std::string>;

// The virtual destructor lets an object be deleted through a TObject pointer; events pass their
// Sender as this type.
class TObject {
public:
    virtual ~TObject() = default;
};

// A named engine component; the name appears in "property not assigned" errors.
class TComponent : public TObject {
public:
    std::string Name;
    virtual std::string ClassName() const { return "TComponent"; }
};

enum TDatabaseType : uint8_t {
    dbAbstract = 0,
    dbInterBase = 1,
    dbSybase = 2,
    dbMySQL = 3,
    dbOracle = 4,
    dbMSSQL = 5,
    dbPostgreSQL = 6,
    dbParadox = 7,
    dbDBASE = 8,
};

enum TDBCProtocol : uint8_t { ptTCP = 0, ptSPX = 1, ptNamedPipe = 2, ptLocal = 3 };

// The ordinal is the bit number in TCmpObjSetType, so a member put in the middle would change the
// meaning of set words already stored.
enum class TCmpObjType : uint8_t {
    coDomain = 0,
    coFunction,
    coGenerator,
    coException,
    coTable,
    coView,
    coProcedure,
    coTrigger,
    coIndex,
    coRole,
    coGrant,
    coRoleGrant,
    coUserGrant,
    coObjGrant,
    coPrimaryKey,
    coForeignKey,
    coUnique,
    coCheck,
    coRule,
    coDefault,
    coCtrDefault,
    coPackage,
    coDescription,
};
using enum TCmpObjType;
// One more than the ordinal of the last member, coDescription (22). It must grow with the
// enumeration, since AllBits is built from it and FromWord cuts off whatever lies above.
constexpr int CmpObjTypeCount = 23;

// A set of TCmpObjType stored as a 32-bit word; member n is bit n.
class TCmpObjSetType {
public:
    constexpr TCmpObjSetType() = default;
    constexpr TCmpObjSetType(std::initializer_list<TCmpObjType> members) {
        for (auto m : members) bits_ |= bit(m);
    }
    // Drops bits that belong to no member, so two sets with the same members compare equal
    // whatever word they came from.
    static constexpr TCmpObjSetType FromWord(uint32_t w) {
        TCmpObjSetType s;
        s.bits_ = w & AllBits;
        return s;
    }
    static constexpr TCmpObjSetType All() { return FromWord(AllBits); }

    constexpr bool Contains(TCmpObjType m) const { return (bits_ & bit(m)) != 0; }
    constexpr TCmpObjSetType& Include(TCmpObjType m) {
        bits_ |= bit(m);
        return *this;
    }
    constexpr TCmpObjSetType& Exclude(TCmpObjType m) {
        bits_ &= ~bit(m);
        return *this;
    }
    constexpr uint32_t Word() const { return bits_; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(const TCmpObjSetType&) const = default;
    constexpr TCmpObjSetType operator+(TCmpObjSetType o) const { return FromWord(bits_ | o.bits_); }
    // The complement also sets the bits above the last member; the AND with bits_ and the mask in
    // FromWord keep them out of the result.
    constexpr TCmpObjSetType operator-(TCmpObjSetType o) const { return FromWord(bits_ & ~o.bits_); }
    constexpr TCmpObjSetType operator*(TCmpObjSetType o) const { return FromWord(bits_ & o.bits_); }

    static constexpr uint32_t AllBits = (1u << CmpObjTypeCount) - 1;  // 8388607

private:
    // coTable has ordinal 4 and so the bit 16. The 32-bit word limits the enumeration to 32
    // members.
    static constexpr uint32_t bit(TCmpObjType m) { return 1u << static_cast<unsigned>(m); }
    uint32_t bits_ = 0;
};

enum TUpdateDescriptionType : uint8_t { udSysTables = 0, udDescribe = 1, udComment = 2 };

enum class TStatementType : uint8_t {
    Connect = 0,
    ReConnect,
    CreateDb,
    Set,
    BlobFile,
    Commit,
    Statement,
    Comment,
    Procedure,
    Trigger,
    SetNames,
    CharSet,
    SqlDialect,
    Description,
    Select,
    Insert,
    Update,
    Delete,
    Package,
};
// Sizes the name table of StatementTypeName and bounds its index; it has to follow the
// enumeration.
constexpr int StatementTypeCount = 19;

// "Connect", "ReConnect", ... in ordinal order.
const char* StatementTypeName(TStatementType t);

// Oracle physical attributes (kept for the other dialects' objects).
class TTableSpace {
public:
    // In these four numbers 0 stands for not stated: TableSpaceText writes no line for it.
    int32_t PctFree = 0;
    int32_t PctUsed = 0;
    int32_t IniTrans = 0;
    int32_t MaxTrans = 0;
    TSparseText Storage;
};

// Oracle object type modifiers (kept for the other dialects' objects).
class TTypeDirective {
public:
    bool NotInstantiable = false;
    bool NotFinal = false;
    bool Final = false;
    bool Instantiable = false;
    bool Overriding = false;
};

using TProgressUpdateEvent = std::function<void(TObject* Sender, int Value, int MaxValue)>;
using TLogNextLineEvent = std::function<void(TObject* Sender, const std::string& LogText)>;
using TErrorMessageEvent = std::function<void(TObject* Sender, const std::string& ErrText)>;
using TLoadScriptEvent =
    std::function<void(TObject* Sender, const std::string& FileName, TStringList& aScript, bool& Loaded)>;

// Initialized from a literal before any dynamic initialization, so it can serve as JoinLines'
// default argument at program start too.
extern const char* const CRLF;

std::string StatementTerminator(TDatabaseType db);
// Returns the text with its enclosing quotes. MySQL and PostgreSQL get backslash escapes; for the
// other types just the single quote is doubled.
std::string QuoteString(const std::string& text, TDatabaseType db);
std::string TableSpaceText(const TTableSpace& ts);
std::string TypeDirectiveText(const TTypeDirective& td);

// Text helpers shared by the engine.
TStringList SplitLines(const std::string& text);  // any line break; no trailing empty line
// sep stands between lines and not after the last, so a list of one line comes back without a
// break and an empty list as an empty text.
std::string JoinLines(const TStringList& lines, const std::string& sep = CRLF);

}  // namespace dbc
