/*
 * Cuts a script into tokens, one for each call of Next, which passes blanks and comments and then
 * reads a word, number, literal or sign from its first character. The readers share one cursor:
 * cur_ lies at index readPos_ - 2 of the text, and line feeds go through NewLine so that the owner
 * can count lines or cut the text. Token texts are views into the script where it serves as
 * written, otherwise into the owner's Folded and Decoded stores, so all three must outlive the
 * tokens. Keywords come from a hash table filled once and only read afterwards.
 */
#include "engine/script/dbcLexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/script/dbcIbKeywords.h"
#include "engine/model/dbcText.h"

namespace dbc {

namespace {

// Classes of a byte: a name character, a lower-case letter, a digit (no
// keyword holds one).
constexpr uint8_t ccIdent = 1, ccLower = 2, ccDigit = 4, ccBlank = 8;
// Filled at compile time, so classifying a byte is one array read. Bytes from 128 up keep class 0:
// they are neither name characters nor blanks and therefore end a word.
struct TCharTable {
    uint8_t cls[256] = {};
    constexpr TCharTable() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = 0;
            if (c == '$' || c == '_' || (c >= 'A' && c <= 'Z')) k = ccIdent;
            if (c >= 'a' && c <= 'z') k = ccIdent | ccLower;
            if (c >= '0' && c <= '9') k = ccIdent | ccDigit;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') k = ccBlank;
            cls[c] = k;
        }
    }
};
constexpr TCharTable kChars;
// The cast matters where char is signed: a byte such as 0xC0 would otherwise become a negative
// index.
inline uint8_t CharClass(char c) { return kChars.cls[static_cast<unsigned char>(c)]; }
inline bool IdentByte(char c) { return (CharClass(c) & ccIdent) != 0; }
inline bool IsBlankChar(char c) { return (CharClass(c) & ccBlank) != 0; }

// The keywords by upper-case text (open addressing) and the names of all
// kinds, built once.
class TKeywordTable {
public:
    // Fills the names first, then the hash slots, from one pass over IbKeywords. The base array is
    // indexed by token kind, so its order must follow TTokenKind from 0 to 29.
    TKeywordTable() {
        static const char* const base[tkFirstKeyword] = {"<EOF>",
                                                         "<Ident>",
                                                         "<Float value>",
                                                         "<String value>",
                                                         "<Integer value>",
                                                         "<(>",
                                                         "<)>",
                                                         "<,>",
                                                         "<->",
                                                         "<+>",
                                                         "<*>",
                                                         "</>",
                                                         "<Terminator>",
                                                         "<;>",
                                                         "<=>",
                                                         "<.>",
                                                         "<:>",
                                                         "<||>",
                                                         "\"<\"",
                                                         "\">\"",
                                                         "\"<=\"",
                                                         "\">=\"",
                                                         "[<>]",
                                                         "<==>",
                                                         "<[>",
                                                         "<]>",
                                                         "<@>",
                                                         "\\",
                                                         "%",
                                                         "<&>"};
        const std::string unknown =
            "<?"
            "?"
            "?>";
        for (auto& n : baseNames_) n = unknown;
        for (int i = 0; i < tkFirstKeyword; ++i) baseNames_[static_cast<size_t>(i)] = base[i];
        // Both arrays start out the same, so a keyword kind that no word claims still gets the
        // placeholder in allNames_, while baseNames_ keeps it for all kinds from tkFirstKeyword
        // on.
        allNames_ = baseNames_;
        // A kind's name is the word that sorts last among its synonyms.
        std::array<bool, 256> named{};
        for (const auto& k : IbKeywords) {
            std::string& name = allNames_[k.Kind];
            if (!named[k.Kind] || name < k.Word) name = k.Word;
            named[k.Kind] = true;
            const size_t len = std::strlen(k.Word);
            // Parts holds 24 characters, so a longer word would be cut and could match another
            // word with the same beginning. The table is built during static initialisation, where
            // this exception ends the program at once.
            if (len > kMaxParts * 8) throw std::logic_error("keyword longer than the table's parts");
            Slot slot{};
            slot.word = k.Word;
            slot.len = static_cast<uint8_t>(len);
            slot.kind = k.Kind;
            // Passing len as avail too keeps Parts from reading beyond the end of the literal.
            Parts(k.Word, len, len, slot.part);
            // Linear probing: a taken slot sends the word to the next one, wrapping from 511 to 0.
            // This loop and the misses in Probe stop only at an empty slot, so the number of
            // keywords must stay below kSlots.
            size_t i = Hash(slot.part, len);
            while (slots_[i].word) i = (i + 1) & (kSlots - 1);
            slots_[i] = slot;
            if (len > maxLen_) maxLen_ = len;
            // A single keyword with a digit turns the shortcut in ScanWord off, and words with
            // digits are then looked up like others.
            for (size_t c = 0; c < len; ++c)
                if (CharClass(k.Word[c]) & ccDigit) digitFree_ = false;
        }
    }

    // No keyword holds a digit.
    bool DigitFree() const { return digitFree_; }

    // The kind of an upper-case keyword, or -1.
    int Find(std::string_view w) const {
        // Lengths outside 1 to maxLen_ are refused before Parts is called, which relies on at most
        // 24 characters.
        const size_t len = w.size();
        if (len > maxLen_ || len == 0) return -1;
        const Slot* s = Probe(w.data(), len, len);
        // Probe ignores case, so this exact comparison is what makes Find accept upper case only:
        // "SELECT" is found and "select" gives -1.
        return s && std::memcmp(s->word, w.data(), len) == 0 ? s->kind : -1;
    }

    // Find for a word as written (ASCII letters in any case) of len name
    // characters at p, with avail bytes of text from p on.
    int FindWritten(const char* p, size_t len, size_t avail) const {
        // No comparison of the characters follows the probe, because among name characters equal
        // folded parts already mean the same word. A caller must therefore pass name characters
        // only.
        if (len > maxLen_ || len == 0) return -1;
        const Slot* s = Probe(p, len, avail);
        return s ? s->kind : -1;
    }

    // A reader without keywords gets baseNames_, where a keyword kind has no name of its own. Kind
    // is one byte and both arrays have 256 entries, so no value is out of range.
    const std::string& Name(uint8_t kind, bool keywords) const { return keywords ? allNames_[kind] : baseNames_[kind]; }

private:
    static constexpr size_t kMaxParts = 3;  // keywords of up to 24 characters
    struct Slot {
        const char* word = nullptr;
        uint64_t part[kMaxParts] = {};
        uint8_t len = 0;
        uint8_t kind = 0;
    };
    // kSlots must be a power of two: the probes wrap with kSlots - 1 as a mask, and Hash takes
    // exactly kSlotBits bits. Change both constants together.
    static constexpr size_t kSlots = 512;
    static constexpr unsigned kSlotBits = 9;
    static_assert(size_t{1} << kSlotBits == kSlots);

    // A word as up to three 8-byte parts, zero past its end, each byte with
    // bit 5 cleared: equal parts mean the same word up to the case of ASCII
    // letters (over name characters the folding is one-to-one).
    static void Parts(const char* p, size_t len, size_t avail, uint64_t (&part)[kMaxParts]) {
        // 0xDF clears bit 5 of a byte, which turns 'a' (0x61) into 'A' (0x41). Digits change as
        // well, but stay distinct from the other name characters.
        constexpr uint64_t fold = 0xDFDFDFDFDFDFDFDFull;
        if constexpr (std::endian::native == std::endian::little) {
            // The quick path loads 8 bytes at a time even beyond the word, so 24 readable bytes
            // must remain. It has to give the same parts as the buffered path below, since shorter
            // keywords enter the table through that one.
            if (avail >= kMaxParts * 8) {
                auto load = [p](size_t i, size_t have) {
                    uint64_t v;
                    std::memcpy(&v, p + 8 * i, 8);
                    // Keeps the low 'have' bytes, which hold the first characters on a
                    // little-endian machine. A word of 10 characters has have = 2 in its second
                    // part, so the mask is 0xFFFF. The test for 8 avoids a shift by 64 bits, which
                    // is undefined.
                    return have >= 8 ? v & fold : v & fold & ((uint64_t{1} << (8 * have)) - 1);
                };
                part[0] = load(0, len);
                part[1] = len > 8 ? load(1, len - 8) : 0;
                part[2] = len > 16 ? load(2, len - 16) : 0;
                return;
            }
        }
        // Near the end of the text, or on a big-endian machine, the word goes through a zeroed
        // buffer, so that bytes after it are neither read nor mixed into the parts.
        char buf[kMaxParts * 8] = {};
        std::memcpy(buf, p, std::min(len, sizeof buf));
        for (size_t i = 0; i < kMaxParts; ++i) {
            std::memcpy(&part[i], buf + 8 * i, 8);
            part[i] &= fold;
        }
    }
    static size_t Hash(const uint64_t (&part)[kMaxParts], size_t len) {
        // The multiplications spread the input towards the high bits, so the top 9 bits are taken.
        // The shift by 55 leaves a value from 0 to 511, which needs no further masking.
        const uint64_t h = (part[0] ^ (part[1] * 0x9E3779B97F4A7C15ull) ^ (part[2] * 0xC2B2AE3D27D4EB4Full) ^ len) *
                           0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h >> (64 - kSlotBits));
    }
    const Slot* Probe(const char* p, size_t len, size_t avail) const {
        uint64_t part[kMaxParts];
        Parts(p, len, avail, part);
        for (size_t i = Hash(part, len);; i = (i + 1) & (kSlots - 1)) {
            const Slot& s = slots_[i];
            // An empty slot ends the search: insertion would have used it for a word with this
            // hash. Removing entries from the table would break that rule.
            if (!s.word) return nullptr;
            if (s.len == len && s.part[0] == part[0] && s.part[1] == part[1] && s.part[2] == part[2]) return &s;
        }
    }
    std::array<Slot, kSlots> slots_{};
    size_t maxLen_ = 0;
    bool digitFree_ = true;
    std::array<std::string, 256> baseNames_;
    std::array<std::string, 256> allNames_;
};

const TKeywordTable kKeywords;

inline const TKeywordTable& Keywords() { return kKeywords; }

}  // namespace

const std::string& TokenKindName(uint8_t kind, bool keywords) { return Keywords().Name(kind, keywords); }

// The word must already be in upper case; a word in lower or mixed case gives -1.
int KeywordKind(std::string_view upperWord) { return Keywords().Find(upperWord); }

// ---- TLexer ------------------------------------------------------------------

// ---- TFoldedWords --------------------------------------------------------------

std::string_view TFoldedWords::Fold(std::string_view word) {
    // Without a lower-case letter the result is a view of the caller's own characters and lives
    // only as long as they do. Bytes outside ASCII are left as they are.
    for (char c : word)
        if (c >= 'a' && c <= 'z') return Copy(word);
    return word;
}

std::string_view TFoldedWords::Copy(std::string_view word) {
    if (!recent_) recent_ = std::make_unique<TRecent[]>(kRecent);
    // A direct-mapped cache with the address of the word as key; a later word that falls on the
    // same entry just replaces it, and a lost entry costs only another copy.
    TRecent& r = recent_[(reinterpret_cast<uintptr_t>(word.data()) >> 1) % kRecent];
    // Address and length are compared, not the characters. If other text is put at the same
    // address, Clear has to come first, or the old copy is returned.
    if (r.at == word.data() && r.folded.size() == word.size()) return r.folded;
    if (room_ < word.size()) {
        // What is left of the previous chunk is given up: with 100 bytes free, a word of 120
        // starts a new chunk of 16384. Chunks are never resized, so earlier views stay valid, and
        // a word longer than a chunk gets one of its own size.
        const size_t size = std::max<size_t>(word.size(), 16384);
        chunks_.push_back(std::make_unique<char[]>(size));
        free_ = chunks_.back().get();
        room_ = size;
    }
    char* out = free_;
    for (size_t i = 0; i < word.size(); ++i) out[i] = UpperChar(word[i]);
    free_ += word.size();
    room_ -= word.size();
    r = {word.data(), std::string_view(out, word.size())};
    return r.folded;
}

// Views handed out by Copy dangle after this. The cache must go with the chunks because its
// entries point into them.
void TFoldedWords::Clear() {
    chunks_.clear();
    free_ = nullptr;
    room_ = 0;
    recent_.reset();
}

// ---- TLexer ------------------------------------------------------------------

TLexer::TLexer(std::string_view text, const TLexRules* rules) : text_(text), rules_(rules), eof_(false) { Step(); }

void TLexer::Cut() {
    eof_ = true;
    cur_ = 0;
    // One past the last character is where Step and Peek see the end, so neither touches the text
    // again.
    readPos_ = static_cast<int32_t>(text_.size()) + 1;
}

// For the text "AB" the first call gives 'A' with readPos_ 2, the second 'B' with readPos_ 3, and
// the third finds 3 > 2 and sets eof_. The end is told by eof_ and not by a 0 in cur_, since a
// zero byte in the text gives 0 as well.
inline char TLexer::Step() {
    if (static_cast<size_t>(readPos_) > text_.size()) {
        cur_ = 0;
        eof_ = true;
        return 0;
    }
    char c = text_[static_cast<size_t>(readPos_ - 1)];
    // The line is counted when its line feed becomes the current character. NewLine sets pos_ to 0
    // and the increment below makes it 1, so the first character of the new line has pos_ 2, one
    // more than its column.
    if (c == '\n') NewLine();
    // The byte 26 reads as a blank here, and the bulk readers below repeat this rule for the
    // characters they pass without Step.
    if (c == 26) c = ' ';
    cur_ = c;
    ++readPos_;
    ++pos_;
    return c;
}

void TLexer::NewLine() {
    ++line_;
    pos_ = 0;
    // Without Events the text is never cut. When the owner answers false, callers see it only
    // through eof_.
    if (rules_->Events && !rules_->Events->LexNewLine(line_)) Cut();
}

void TLexer::ReportAt(int32_t line, int32_t pos, const std::string& text) const {
    if (rules_->Events) rules_->Events->LexError(text, line, pos);
}

void TLexer::SkipBlanks() {
    if (eof_ || !IsBlankChar(cur_)) return;
    // One pass over the text; only a line feed needs the line bookkeeping.
    const char* s = text_.data();
    const size_t n = text_.size();
    size_t i = static_cast<size_t>(readPos_ - 1);  // index of the next character
    int32_t pos = pos_;
    for (;;) {
        if (i >= n) {
            readPos_ = static_cast<int32_t>(n + 1);
            pos_ = pos;
            cur_ = 0;
            eof_ = true;
            return;
        }
        char d = s[i++];
        if (d == '\n') {
            // The position is written back first, so that the owner's handler finds readPos_ at
            // the line feed, just as when Step calls it. NewLine resets pos_, hence the reload
            // afterwards.
            readPos_ = static_cast<int32_t>(i);
            pos_ = pos;
            NewLine();
            pos = pos_;
        } else if (d == 26) {
            d = ' ';
        }
        ++pos;
        if (!IsBlankChar(d)) {
            cur_ = d;
            readPos_ = static_cast<int32_t>(i + 1);
            pos_ = pos;
            return;
        }
    }
}

// Passes one comment or one run of blanks and tells whether the cursor moved, so a caller repeats
// it until nothing is left to pass.
bool TLexer::SkipSpace() {
    if (rules_->Sql && ((cur_ == '/' && Peek() == '*') || (cur_ == '-' && Peek() == '-'))) return SkipComment();
    int32_t before = readPos_;
    SkipBlanks();
    return readPos_ != before;
}

bool TLexer::SkipComment() {
    const size_t n = text_.size();
    // Steps over the characters before the first stop character (or the end);
    // no line feed is among them.
    auto run = [&](char stop1, char stop2) {
        size_t i = static_cast<size_t>(readPos_ - 1), j = i;
        while (j < n && text_[j] != stop1 && text_[j] != stop2) ++j;
        // Nothing to jump over means that a stop character comes next. Step takes it, which counts
        // a line feed and makes sure the loop gets on.
        if (j == i) {
            Step();
            return;
        }
        readPos_ += static_cast<int32_t>(j - i);
        pos_ += static_cast<int32_t>(j - i);
        char c = text_[j - 1];
        cur_ = c == 26 ? ' ' : c;
    };
    if (cur_ == '/' && Peek() == '*') {
        int32_t startLine = line_, startPos = pos_;
        size_t from = static_cast<size_t>(readPos_ - 2);
        Step();
        Step();
        size_t textFrom = from + 2;
        while (!eof_ && !(cur_ == '*' && Peek() == '/')) run('*', '\n');
        size_t textTo = eof_ ? n : static_cast<size_t>(readPos_ - 2);
        comment_ = text_.substr(std::min(textFrom, n), textTo > textFrom ? textTo - textFrom : 0);
        if (!eof_) {
            Step();
            Step();
        } else {
            ReportAt(startLine, startPos, "Unterminated comment: missing */.");
        }
        return true;
    }
    // "--" to the end of the line
    size_t from = static_cast<size_t>(readPos_ - 2);
    while (!eof_ && !(cur_ == '\r' && Peek() == '\n')) run('\r', '\n');
    size_t to = eof_ ? n : static_cast<size_t>(readPos_ - 2);
    comment_ = text_.substr(std::min(from + 2, n), to > from + 2 ? to - from - 2 : 0);
    return true;
}

// The whole terminator is compared before the cursor moves, so on false the caller can read the
// same character as another token: with "!!" as terminator, "!=" is still an operator.
bool TLexer::IsTerminator(TToken& t) {
    if (eof_ || !TerminatorStartsWith(cur_)) return false;
    const std::string& term = *rules_->Terminator;
    size_t start = static_cast<size_t>(readPos_ - 2);  // index of cur_
    if (start + term.size() > text_.size()) return false;
    if (text_.compare(start, term.size(), term) != 0) return false;
    t.Kind = tkTerminator;
    for (size_t i = 0; i < term.size(); ++i) Step();
    return true;
}

// The cursor must be on a name character, because the position moves by len - 1 and Step does the
// rest. For "AB(" readPos_ goes from 2 to 3, then Step makes '(' current.
inline std::string_view TLexer::ReadWord(uint8_t& seen) {
    const size_t f = static_cast<size_t>(readPos_ - 2);
    const size_t n = text_.size();
    const char* s = text_.data();
    size_t to = f;
    while (to < n) {
        const uint8_t k = CharClass(s[to]);
        if (!(k & ccIdent)) break;
        seen |= k;
        ++to;
    }
    // The run holds no line feed, so the position moves on the same line.
    const int32_t len = static_cast<int32_t>(to - f);
    readPos_ += len - 1;
    pos_ += len - 1;
    Step();
    return std::string_view(s + f, to - f);
}

void TLexer::ReadNumber(TToken& t) {
    const size_t from = static_cast<size_t>(readPos_ - 2);
    size_t len = 0;
    bool dotAllowed = true, expAllowed = true, signAllowed = false;
    bool isFloat = false;
    while (!eof_) {
        char c = UpperChar(cur_);
        if (c >= '0' && c <= '9') {
        } else if (c == '.' && dotAllowed) {
            dotAllowed = false;
            isFloat = true;
        } else if (c == 'E' && expAllowed && len > 0) {
            // Looking ahead keeps a following word apart: "12ELSE" gives the number 12 and then
            // the word, while "12E3" is one float.
            char n = Peek();
            // "1E" must be followed by a digit or a sign to be an exponent.
            if (!((n >= '0' && n <= '9') || n == '+' || n == '-')) break;
            expAllowed = false;
            dotAllowed = false;
            signAllowed = true;
            isFloat = true;
        } else if ((c == '+' || c == '-') && signAllowed) {
            signAllowed = false;
        } else {
            break;
        }
        // A sign is accepted only directly after the E. In "1E5-2" the digit 5 withdraws the
        // permission, so the number ends there and the minus becomes its own token.
        if (c != 'E' && c != '+' && c != '-') signAllowed = signAllowed && len == 0;
        ++len;
        Step();
    }
    t.Number = true;
    t.Value = len ? Upper(text_.substr(from, len)) : std::string_view();
    if (len == 0) {
        ReportAt(line_, pos_, "Missing: Integer(Float) value...");
        return;
    }
    // strtoll and strtod need a terminating zero, which a view into the script lacks. Up to 63
    // characters fit on the stack; longer numbers take a string.
    char small[64];
    std::string big;
    const char* z = small;
    if (len < sizeof small) {
        std::memcpy(small, t.Value.data(), len);
        small[len] = 0;
    } else {
        big.assign(t.Value);
        z = big.c_str();
    }
    if (!isFloat) {
        t.Kind = tkInteger;
        t.IntValue = static_cast<int32_t>(std::strtoll(z, nullptr, 10));
        t.FloatValue = 0;
    } else {
        t.Kind = tkFloat;
        t.FloatValue = std::strtod(z, nullptr);
        t.IntValue = 0;
    }
}

// Reads up to the closing quote and copies only when it must. 'abc' yields a view of the script,
// while 'it''s' is built in Decoded: the text "it" is copied at the doubled quote, then the quote
// and the "s" are appended.
void TLexer::ReadString(TToken& t) {
    const char quote = cur_;
    t.Kind = tkString;
    t.Quote = quote;
    const int32_t startLine = line_, startPos = pos_;
    const bool backslash = rules_->Backslash;
    const size_t n = text_.size();
    const size_t from = static_cast<size_t>(readPos_ - 1);  // first character of the text
    size_t vend = from;                                     // end of the text taken as written
    // The value as read, once it differs from the text as written.
    std::string* buf = nullptr;
    auto decode = [&] {
        // The first difference copies what was plain so far, and later calls do nothing. Decoded
        // is a deque, so appending to it leaves the strings behind earlier tokens in place.
        if (!buf) buf = &rules_->Decoded->emplace_back(text_.substr(from, vend - from));
    };
    Step();  // opening quote
    while (!eof_) {
        const size_t at = static_cast<size_t>(readPos_ - 2);  // index of cur_
        if (cur_ == quote) {
            if (Peek() == quote) {
                decode();
                buf->push_back(quote);
                Step();
                Step();
                continue;
            }
            t.Value = buf ? std::string_view(*buf) : text_.substr(from, vend - from);
            Step();  // closing quote
            return;
        }
        if (backslash && cur_ == '\\') {
            decode();
            // The character after the backslash is consumed here, so an escaped quote goes to the
            // default case and does not end the literal.
            char e = Step();
            if (eof_) break;
            switch (e) {
                case 'r': buf->push_back('\r'); break;
                case 'n': buf->push_back('\n'); break;
                case 't': buf->push_back('\t'); break;
                case 'b': buf->push_back('\b'); break;
                case 'z': buf->push_back(static_cast<char>(26)); break;
                case '0': buf->push_back('\0'); break;
                default: buf->push_back(e); break;
            }
            Step();
            continue;
        }
        // Take the run of ordinary characters at once.
        size_t to = at;
        while (to < n && text_[to] != quote && text_[to] != '\n' && !(backslash && text_[to] == '\\')) ++to;
        // Runs of two or more characters are jumped over. A single character or a line feed takes
        // the other branch, where Step keeps the line count right.
        if (to > at + 1) {
            // The byte 26 has to become a blank in the value, so from here on the text as written
            // no longer serves.
            if (!buf && std::memchr(text_.data() + at, 26, to - at)) decode();
            if (buf) {
                for (size_t i = at; i < to; ++i) buf->push_back(text_[i] == 26 ? ' ' : text_[i]);
            } else {
                vend = to;
            }
            pos_ += static_cast<int32_t>(to - at - 1);
            readPos_ += static_cast<int32_t>(to - at - 1);
            Step();
        } else {
            if (!buf && text_[at] == 26) decode();
            if (buf)
                buf->push_back(cur_);
            else
                vend = at + 1;
            Step();
        }
    }
    // The text ended inside the literal: the rest of the script was swallowed.
    t.Value = buf ? std::string_view(*buf) : text_.substr(from, vend - from);
    // The report names the place of the opening quote, as the cursor is at the end of the text by
    // now.
    ReportAt(startLine, startPos, std::string("Unterminated string: missing closing ") + quote + ".");
}

// A name or keyword from the cursor (a letter) on: one pass over its
// characters, which also tells whether it holds a lower-case letter or a
// digit (then it is no keyword).
inline void TLexer::ScanWord(TToken& t) {
    uint8_t seen = 0;
    const std::string_view written = ReadWord(seen);
    if (rules_->Keywords && (!(seen & ccDigit) || !Keywords().DigitFree())) {
        // The bytes from the word to the end of the text, so that the lookup may load 24 bytes at
        // once without leaving it.
        const size_t avail = text_.size() - static_cast<size_t>(written.data() - text_.data());
        const int k = Keywords().FindWritten(written.data(), written.size(), avail);
        // A word that the owner's table maps to tkIdent is read as a name and falls through to be
        // stored in upper case.
        if (k >= 0 && rules_->Keywords[k] != tkIdent) {
            t.Kind = rules_->Keywords[k];
            t.Text = written;
            return;
        }
    }
    t.Kind = tkIdent;
    t.Text = (seen & ccLower) ? rules_->Folded->Copy(written) : written;
}

void TLexer::Scan(TToken& t) {
    t.Start = readPos_ - 1;
    const char c = cur_;
    const TLexRules& r = *rules_;
    const bool introducer = r.Introducers && c == '_';
    if (r.Sql || introducer) {
        // The terminator is tried before the signs. With ";" as terminator a semicolon ends the
        // statement; with "^" the same semicolon is an ordinary tkSemicolon inside it.
        if (TerminatorStartsWith(c) && IsTerminator(t)) return;
        if (introducer) {
            t.Kind = tkIntroducer;
            uint8_t seen = 0;
            // The underscore belongs to the text: _utf8 gives "_UTF8".
            t.Text = Upper(ReadWord(seen));
            return;
        }
        if (c == '|' && Peek() == '|') {
            t.Kind = tkConcat;
            Step();
            Step();
            return;
        }
    }
    switch (c) {
        case '"':
        case '\'':
        case '`':
            ReadString(t);
            // A quoted name keeps its letter case, unlike a plain one, and t.Quote still tells the
            // two apart. An empty "" stays a string.
            if (t.Quote == '"' && rules_->QuotedNames && !t.Value.empty()) {
                t.Kind = tkIdent;
                t.Text = t.Value;
            }
            return;
        case '(': t.Kind = tkLParen; break;
        case ')': t.Kind = tkRParen; break;
        case ',': t.Kind = tkComma; break;
        case '*': t.Kind = tkStar; break;
        case '+': t.Kind = tkPlus; break;
        case '-': t.Kind = tkMinus; break;
        case '/': t.Kind = tkSlash; break;
        case ':': t.Kind = tkColon; break;
        case ';': t.Kind = tkSemicolon; break;
        case '@': t.Kind = tkAt; break;
        case '[': t.Kind = tkLBracket; break;
        case ']': t.Kind = tkRBracket; break;
        case '\\': t.Kind = tkBackslash; break;
        case '%': t.Kind = tkPercent; break;
        case '&': t.Kind = tkAmpersand; break;
        case '.': {
            char n = Peek();
            // A digit after the dot makes a number, as in ".5"; otherwise the dot stands alone, as
            // in "A.B".
            if (n >= '0' && n <= '9') {
                ReadNumber(t);
                return;
            }
            t.Kind = tkDot;
            break;
        }
        case '<':
            Step();
            // Blanks may stand between the two signs, so "< =" reads as "<=".
            SkipBlanks();
            if (cur_ == '=')
                t.Kind = tkLessEqual;
            else if (cur_ == '>')
                t.Kind = tkNotEqual;
            else {
                t.Kind = tkLess;
                // Returns past the final Step: the cursor is already on the character after the
                // sign, and another step would lose it. The two-character operators break instead,
                // to step over their second sign.
                return;
            }
            break;
        case '>':
            Step();
            SkipBlanks();
            if (cur_ == '=')
                t.Kind = tkGreaterEqual;
            else {
                t.Kind = tkGreater;
                return;
            }
            break;
        case '=':
            Step();
            SkipBlanks();
            if (cur_ == '=')
                t.Kind = tkEqualEqual;
            else {
                t.Kind = tkEqual;
                return;
            }
            break;
        case '!':
            Step();
            SkipBlanks();
            if (cur_ == '=')
                t.Kind = tkNotEqual;
            else {
                // A lone "!" is no token; report it rather than end the text.
                ReportAt(line_, pos_, "Invalid char in source text: \"!\".");
                return;
            }
            break;
        default:
            if (c >= '0' && c <= '9') {
                ReadNumber(t);
                return;
            }
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                ScanWord(t);
                return;
            }
            ReportAt(line_, pos_, std::string("Invalid char in source text: \"") + c + "\".");
            break;
    }
    Step();
}

TToken TLexer::Next() {
    TToken t;
    if (eof_) {
        t.Start = readPos_ - 1;
        return t;
    }
    // Blanks and comments up to the token.
    for (;;) {
        const char c = cur_;
        if (IsBlankChar(c)) {
            // One blank before a character on the same line: step onto it.
            const size_t i = static_cast<size_t>(readPos_ - 1);
            if (i < text_.size()) {
                const char d = text_[i];
                // A character that is no blank cannot be a line feed either, so the cursor moves
                // without line bookkeeping. The byte 26 is left to SkipBlanks, which turns it into
                // a blank.
                if (!IsBlankChar(d) && d != 26) {
                    cur_ = d;
                    ++readPos_;
                    ++pos_;
                    continue;
                }
            }
            SkipBlanks();
        } else if (rules_->Sql && (c == '/' || c == '-') && Peek() == (c == '/' ? '*' : '-')) {
            SkipComment();
        } else {
            break;
        }
        if (eof_) {
            t.Start = readPos_;
            return t;
        }
    }
    const int32_t before = readPos_;
    const char c = cur_;
    // One comparison for both cases: 'A' and 'a' give 0, while '[' gives 26 and '@' wraps to 255.
    // A letter that may start a terminator goes to Scan, which tries the terminator first.
    if (static_cast<unsigned char>((c | 0x20) - 'a') < 26 && !(rules_->Sql && TerminatorStartsWith(c))) {
        // A word that does not start a terminator: the commonest token.
        t.Start = readPos_ - 1;
        ScanWord(t);
    } else {
        Scan(t);
    }
    // A token must move the cursor, or a loop over the tokens would never finish. The test of eof_
    // is needed because stepping off the last character sets eof_ and leaves readPos_ unchanged.
    if (readPos_ == before && !eof_) {
        if (rules_->Events) rules_->Events->LexStuck();
        Step();
    }
    return t;
}

char TLexer::NextNonBlank() const {
    if (eof_) return 0;
    size_t i = readPos_ >= 2 ? static_cast<size_t>(readPos_ - 2) : 0;
    while (i < text_.size()) {
        char c = text_[i];
        if (!IsBlankChar(c)) return c;
        ++i;
    }
    return 0;
}

bool TLexer::NextWordIs(std::string_view word) const {
    if (eof_ || readPos_ < 2) return false;
    size_t i = static_cast<size_t>(readPos_ - 2);
    const size_t n = text_.size();
    while (i < n && IsBlankChar(text_[i])) ++i;
    if (i + word.size() > n) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (UpperChar(text_[i + k]) != word[k]) return false;
    // The word must end here: for "INTO", the text "into x" matches and "INTOX" does not.
    return i + word.size() == n || !IdentByte(text_[i + word.size()]);
}

std::string_view TLexer::ReadTerm() {
    if (!rules_) return {};
    // Blanks and comments can alternate, so this repeats until a call passes nothing.
    while (!eof_ && SkipSpace()) {}
    const std::string empty;
    const std::string& term = rules_->Terminator ? *rules_->Terminator : empty;
    const size_t from = static_cast<size_t>(readPos_ - 2);
    size_t len = 0;
    while (!eof_ && !IsBlankChar(cur_) && (term.empty() || cur_ != term[0])) {
        ++len;
        Step();
    }
    // With ";" in force, both "^ ;" and "^;" give "^", and the old terminator remains for the next
    // token.
    return len ? text_.substr(from, len) : std::string_view();
}

std::string TLexer::ReadParenthesized() {
    std::string text;
    while (!eof_ && (IsBlankChar(cur_) || cur_ == 0)) Step();
    // Without a "(" the result is empty, but the blanks before the current character have been
    // passed.
    if (eof_ || cur_ != '(') return text;
    int depth = 0;
    while (!eof_) {
        char c = cur_;
        text += c;
        if (c == '(')
            ++depth;
        else if (c == ')') {
            --depth;
            if (depth == 0) {
                Step();
                return text;
            }
        }
        Step();
    }
    // The text ended before the matching ")", so what was read is returned unbalanced.
    return text;
}

}  // namespace dbc
