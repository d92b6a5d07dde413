/*
 * Decides whether an identifier must be written in double quotes for a given server version, and
 * makes names and texts fit for SQL. One base keyword set serves the versions; the rules of a
 * version take words out of it and add others. NeedsQuoting checks the characters first, then
 * looks the name up in a set merged from the base keywords and those rules. The tables are
 * function-local statics, built on first use and read-only afterwards, so they don't depend on the
 * initialization order of other files.
 */
#include "engine/model/dbcQuoting.h"

#include <array>
#include <bitset>
#include <initializer_list>
#include <unordered_set>

namespace dbc {

namespace {

using WordSet = std::unordered_set<std::string>;

// The base from which each version's notReserved words are subtracted. The entries are in upper
// case and the lookup is exact, so callers must upper-case a word first or know that it already
// is. A word added here becomes reserved for each version that doesn't list it in notReserved.
const WordSet& keywords() {
    static const WordSet k = {"ACTION",       "ACTIVE",
                              "ADD",          "ADMIN",
                              "AFTER",        "ALL",
                              "ALTER",        "AND",
                              "ANY",          "AS",
                              "ASC",          "ASCENDING",
                              "AT",           "AUTO",
                              "AVG",          "BEFORE",
                              "BEGIN",        "BETWEEN",
                              "BIGINT",       "BLOB",
                              "BOOLEAN",      "BY",
                              "CACHE",        "CASCADE",
                              "CASE",         "CAST",
                              "CHAR",         "CHARACTER",
                              "CHECK",        "CHECK_POINT_LENGTH",
                              "CLOSE",        "COLLATE",
                              "COLUMN",       "COMMIT",
                              "COMPUTED",     "CONDITIONAL",
                              "CONSTRAINT",   "CONTAINING",
                              "COUNT",        "CREATE",
                              "CROSS",        "CSTRING",
                              "CURRENT",      "CURRENT_DATE",
                              "CURRENT_TIME", "CURRENT_TIMESTAMP",
                              "CURSOR",       "DATABASE",
                              "DATE",         "DEC",
                              "DECIMAL",      "DECLARE",
                              "DEFAULT",      "DELETE",
                              "DESC",         "DESCENDING",
                              "DESCRIBE",     "DESCRIPTOR",
                              "DISTINCT",     "DO",
                              "DOMAIN",       "DOUBLE",
                              "DROP",         "ELSE",
                              "END",          "ENTRY_POINT",
                              "ESCAPE",       "EXCEPTION",
                              "EXECUTE",      "EXISTS",
                              "EXIT",         "EXTERNAL",
                              "EXTRACT",      "FETCH",
                              "FILE",         "FILTER",
                              "FLOAT",        "FOR",
                              "FOREIGN",      "FREE_IT",
                              "FROM",         "FULL",
                              "FUNCTION",     "GDSCODE",
                              "GENERATOR",    "GEN_ID",
                              "GLOBAL",       "GRANT",
                              "GROUP",        "HAVING",
                              "IF",           "IN",
                              "INACTIVE",     "INDEX",
                              "INNER",        "INSERT",
                              "INT",          "INTEGER",
                              "INTO",         "IS",
                              "JOIN",         "KEY",
                              "LEFT",         "LIKE",
                              "MAX",          "MERGE",
                              "MIN",          "MODULE_NAME",
                              "NAMES",        "NATIONAL",
                              "NATURAL",      "NO",
                              "NOT",          "NULL",
                              "NUMERIC",      "OF",
                              "ON",           "OPEN",
                              "OPTION",       "OR",
                              "ORDER",        "OUTER",
                              "PAGE_SIZE",    "PARAMETER",
                              "PASSWORD",     "PERCENT",
                              "PLAN",         "POSITION",
                              "POST_EVENT",   "PRECISION",
                              "PRESERVE",     "PRIMARY",
                              "PRIVILEGES",   "PROCEDURE",
                              "RDB$DB_KEY",   "REAL",
                              "RECREATE",     "REFERENCES",
                              "RELEASE",      "RETURNING_VALUES",
                              "RETURNS",      "REVOKE",
                              "RIGHT",        "ROLE",
                              "ROWS",         "SAVEPOINT",
                              "SEGMENT",      "SELECT",
                              "SET",          "SINGULAR",
                              "SIZE",         "SMALLINT",
                              "SOME",         "SORT",
                              "SQLCODE",      "STARTING",
                              "STATISTICS",   "SUB_TYPE",
                              "SUM",          "SUSPEND",
                              "TABLE",        "TEMPORARY",
                              "THEN",         "TIES",
                              "TIME",         "TIMESTAMP",
                              "TO",           "TRIGGER",
                              "TYPE",         "UNION",
                              "UNIQUE",       "UPDATE",
                              "UPPER",        "USER",
                              "USING",        "VALUE",
                              "VALUES",       "VARCHAR",
                              "VARIABLE",     "VARYING",
                              "VIEW",         "WHEN",
                              "WHERE",        "WHILE",
                              "WITH",         "WORK",
                              "YEAR",         "YEARDAY"};
    return k;
}

// Builds a new set from copies of the given sets plus single words. Words that occur twice
// collapse into one, so overlapping lists do no harm.
WordSet join(std::initializer_list<const WordSet*> sets, std::initializer_list<const char*> more) {
    WordSet r;
    for (auto* s : sets) r.insert(s->begin(), s->end());
    for (auto* w : more) r.insert(w);
    return r;
}

// The differences of one server version from the base keywords. The two fields are used apart:
// IsReservedKeyword reads just notReserved, while NeedsQuoting applies both.
struct VersionRules {
    // Takes effect only for words in keywords(); another word listed here changes nothing.
    WordSet notReserved;  // keywords read as identifiers
    // Wins over notReserved in NeedsQuoting. DESCRIPTOR is in both sets for st_FireBird_1x, so it
    // gets quotes there although IsReservedKeyword answers false.
    WordSet further;      // other words that force quotes
};

// Indexed by the version enumerator without a bounds check, so callers test IsValidServerVersion
// first. A version without an assignment below would have two empty sets, which makes all base
// keywords reserved and adds nothing.
const std::array<VersionRules, IBSQLServerVersionCount>& rules() {
    static const auto r = [] {
        const WordSet none;
        // These lists build on one another: list5 contains list4, and list6 contains list5. A word
        // added here therefore reaches the versions based on any of the three.
        const WordSet list4 = join({}, {"BASE_NAME",
                                        "DEBUG",
                                        "INPUT_TYPE",
                                        "ISOLATION",
                                        "LENGTH",
                                        "LEVEL",
                                        "LOG_BUFFER_SIZE",
                                        "LOGFILE",
                                        "LONG",
                                        "MANUAL",
                                        "MAXIMUM_SEGMENT",
                                        "MESSAGE",
                                        "NUM_LOG_BUFFERS",
                                        "ONLY",
                                        "OUTPUT_TYPE",
                                        "OVERFLOW",
                                        "PAGE",
                                        "PAGES",
                                        "PROTECTED",
                                        "RAW_PARTITIONS",
                                        "READ",
                                        "RECORD_VERSION",
                                        "RESERV",
                                        "RESERVING",
                                        "RETAIN",
                                        "ROLLBACK",
                                        "SCHEMA",
                                        "SHADOW",
                                        "SHARED",
                                        "SNAPSHOT",
                                        "STABILITY",
                                        "STARTS",
                                        "TRANSACTION",
                                        "WAIT",
                                        "WRITE"});
        const WordSet list5 = join({&list4}, {"RESTRICT"});
        const WordSet list6 =
            join({&list5}, {"DAY", "HOUR", "MINUTE", "MONTH", "SECOND", "WEEKDAY", "YEAR", "YEARDAY"});
        std::array<VersionRules, IBSQLServerVersionCount> v;
        // The exceptions shrink as the InterBase versions go up. ROLE is listed here but not for
        // st_InterBase_5x, so as a name it stays plain for 4x and is quoted from 5x on within the
        // InterBase entries.
        v[st_InterBase_4x] = {
            join({},
                 {"ACTION",  "ADMIN",     "CASCADE",  "COLUMN",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                  "EXTRACT", "FREE_IT",   "ROLE",     "TIME",       "TIMESTAMP",    "TYPE",         "YEAR",
                  "YEARDAY", "RECREATE",  "BIGINT",   "SAVEPOINT",  "GLOBAL",       "PERCENT",      "PRESERVE",
                  "ROWS",    "TEMPORARY", "TIES",     "FETCH",      "USING",        "CLOSE",        "CROSS",
                  "OPEN",    "BOOLEAN",   "DESCRIBE", "DESCRIPTOR", "RELEASE",      "CASE"}),
            list4};
        v[st_InterBase_5x] = {
            join({},
                 {"COLUMN",  "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "EXTRACT",  "TIME",       "TIMESTAMP",
                  "TYPE",    "YEAR",         "YEARDAY",      "RECREATE",          "BIGINT",   "SAVEPOINT",  "GLOBAL",
                  "PERCENT", "PRESERVE",     "ROWS",         "TEMPORARY",         "TIES",     "FETCH",      "USING",
                  "CLOSE",   "CROSS",        "OPEN",         "BOOLEAN",           "DESCRIBE", "DESCRIPTOR", "RELEASE",
                  "CASE"}),
            list5};
        // The date and time words are no longer excepted here: TIMESTAMP stays plain for
        // st_InterBase_5x and is quoted for this version.
        v[st_InterBase_6x] = {join({}, {"RECREATE", "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS",
                                        "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN",
                                        "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"}),
                              list6};
        // The further words of a version don't pass on to the next one by themselves. FIRST and
        // SKIP are quoted here but not for st_FireBird_15, which starts again from list6.
        v[st_FireBird_1x] = {
            join({}, {"BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
                      "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"}),
            join({&list6},
                 {"BREAK", "CURRENT_ROLE", "CURRENT_USER", "DESCRIPTOR", "FIRST", "RECREATE", "SKIP", "SUBSTRING"})};
        // With no further words, a name such as LEVEL stays plain here, and quoting depends on the
        // base keywords alone. CASE isn't among the exceptions, so it is reserved.
        v[st_Yaffil_1x] = {join({}, {"COLUMN",    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                                     "EXTRACT",   "TYPE",         "RECREATE",     "BIGINT",
                                     "SAVEPOINT", "GLOBAL",       "PERCENT",      "PRESERVE",
                                     "ROWS",      "TEMPORARY",    "TIES",         "FETCH",
                                     "USING",     "CLOSE",        "CROSS",        "OPEN",
                                     "BOOLEAN",   "DESCRIBE",     "DESCRIPTOR",   "RELEASE"}),
                           none};
        // BIGINT, CASE, RELEASE and SAVEPOINT would be quoted even without the further list, since
        // they are base keywords and not excepted. ROW_COUNT is no base keyword and needs its
        // entry there.
        v[st_FireBird_15] = {
            join({}, {"GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS",
                      "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR"}),
            join({&list6}, {"BIGINT", "CASE", "CURRENT_CONNECTION", "CURRENT_ROLE", "CURRENT_TRANSACTION",
                            "CURRENT_USER", "RECREATE", "RELEASE", "ROW_COUNT", "SAVEPOINT"})};
        // BOOLEAN and ROWS are missing from the exceptions and so are reserved, while TRUE and
        // FALSE are quoted through the further words.
        v[st_InterBase_7x] = {
            join({}, {"RECREATE", "BIGINT", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "DESCRIBE", "DESCRIPTOR"}),
            join({&list6}, {"COALESCE", "FALSE", "NULLIF", "TRUE", "UNKNOWN"})};
        // The further words are spelled out in full instead of being joined to list6, so changes
        // to the shared lists don't reach this version or the two Firebird versions copied from
        // it. WEEKDAY, for example, is quoted for st_FireBird_15 but not here.
        v[st_FireBird_2x] = {
            join({}, {"ACTION", "CACHE", "CASCADE", "CHECK_POINT_LENGTH", "FREE_IT", "ROLE", "TYPE", "GLOBAL",
                      "PERCENT", "PRESERVE", "TEMPORARY", "TIES", "BOOLEAN", "DESCRIBE", "DESCRIPTOR"}),
            join({}, {"BIGINT",
                      "BIT_LENGTH",
                      "BOTH",
                      "CASE",
                      "CHAR_LENGTH",
                      "CHARACTER_LENGTH",
                      "CLOSE",
                      "CROSS",
                      "CURRENT_CONNECTION",
                      "CURRENT_ROLE",
                      "CURRENT_TRANSACTION",
                      "CURRENT_USER",
                      "DAY",
                      "DEBUG",
                      "FETCH",
                      "HOUR",
                      "INPUT_TYPE",
                      "ISOLATION",
                      "LEADING",
                      "LENGTH",
                      "LEVEL",
                      "LONG",
                      "LOWER",
                      "MANUAL",
                      "MESSAGE",
                      "MINUTE",
                      "MONTH",
                      "OCTET_LENGTH",
                      "ONLY",
                      "OPEN",
                      "OUTPUT_TYPE",
                      "OVERFLOW",
                      "PAGE",
                      "PAGES",
                      "PROTECTED",
                      "READ",
                      "RECORD_VERSION",
                      "RECREATE",
                      "RELEASE",
                      "RESERV",
                      "RESERVING",
                      "RETAIN",
                      "ROLLBACK",
                      "SCHEMA",
                      "SECOND",
                      "SHADOW",
                      "SHARED",
                      "SNAPSHOT",
                      "STABILITY",
                      "STARTS",
                      "TRANSACTION",
                      "WAIT",
                      "WRITE",
                      "YEAR",
                      "ROW_COUNT",
                      "ROWS",
                      "SAVEPOINT",
                      "TRAILING",
                      "TRIM",
                      "USING"})};
        // No exceptions and no additions: the words of keywords() are exactly the ones that force
        // quotes.
        v[st_InterBase_75] = {none, none};
        // Firebird 3 reads what Firebird 2.x reads, and reserves more.
        v[st_FireBird_3x] = v[st_FireBird_2x];
        // Both words are base keywords, so removing the exception is what makes IsReservedKeyword
        // answer true for them. Adding them to further alone would affect only NeedsQuoting.
        v[st_FireBird_3x].notReserved.erase("BOOLEAN");
        v[st_FireBird_3x].notReserved.erase("GLOBAL");
        // Words outside the base set, such as OFFSET, need quotes from here on, but
        // IsReservedKeyword still answers false for them.
        for (const char* w : {"BOOLEAN",        "CONNECT",    "CORR",          "COVAR_POP",
                              "COVAR_SAMP",     "DELETING",   "DETERMINISTIC", "DISCONNECT",
                              "FALSE",          "GLOBAL",     "INSENSITIVE",   "INSERTING",
                              "NCHAR",          "OFFSET",     "OVER",          "RDB$RECORD_VERSION",
                              "RECURSIVE",      "REGR_AVGX",  "REGR_AVGY",     "REGR_COUNT",
                              "REGR_INTERCEPT", "REGR_R2",    "REGR_SLOPE",    "REGR_SXX",
                              "REGR_SXY",       "REGR_SYY",   "RETURN",        "ROW",
                              "SCROLL",         "SENSITIVE",  "SIMILAR",       "SQLSTATE",
                              "START",          "STDDEV_POP", "STDDEV_SAMP",   "TRUE",
                              "UNKNOWN",        "UPDATING",   "VAR_POP",       "VAR_SAMP"})
            v[st_FireBird_3x].further.insert(w);
        // Firebird 4 reserves what Firebird 3 reserves, and more (each tried
        // as a column name on the server).
        v[st_FireBird_4x] = v[st_FireBird_3x];
        // The set was copied after the Firebird 3 additions. That order matters: a word added to
        // st_FireBird_3x after the copy wouldn't reach st_FireBird_4x.
        for (const char* w :
             {"BINARY", "DECFLOAT", "INT128", "LATERAL", "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "PUBLICATION",
              "RDB$ERROR", "RDB$GET_TRANSACTION_CN", "RDB$ROLE_IN_USE", "RDB$SYSTEM_PRIVILEGE", "RESETTING",
              "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "UNBOUNDED", "VARBINARY", "WINDOW", "WITHOUT"})
            v[st_FireBird_4x].further.insert(w);
        return v;
    }();
    return r;
}

// Lower-case letters and bytes outside ASCII fail on purpose. An unquoted name is folded to upper
// case by the server, so a name such as Name keeps its spelling only in quotes.
bool isIdentStart(char c) { return c == '$' || c == '_' || (c >= 'A' && c <= 'Z'); }
bool isIdentPart(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

// Ignores case and the server version: a word counts even if some version reads it as an
// identifier.
bool IsKeyword(const std::string& word) { return keywords().count(UpperCase(word)) != 0; }

// Tells whether a base keyword is reserved for the version, ignoring case. The further words
// aren't consulted, so false doesn't mean that the word can be used as a name without quotes;
// NeedsQuoting answers that.
bool IsReservedKeyword(const std::string& word, TIBSQLServerVersionType version) {
    if (!IsValidServerVersion(version)) return false;
    std::string w = UpperCase(word);
    return keywords().count(w) != 0 && rules()[version].notReserved.count(w) == 0;
}

// Takes the name exactly as stored, without folding its case. ROLE, for example, gives true for
// st_InterBase_6x, where it is reserved, and false for st_FireBird_2x, where it is excepted and
// not among the further words.
bool NeedsQuoting(const std::string& name, TIBSQLServerVersionType version) {
    // Must come first: name[0] below and front() and back() in the sieve need at least one
    // character.
    if (name.empty()) return false;
    // A digit is allowed later but not at the start: A1 passes, 1A needs quotes.
    if (!isIdentStart(name[0])) return true;
    for (size_t i = 1; i < name.size(); ++i)
        if (!isIdentPart(name[i])) return true;
    // For an unknown version only the character rules count. The test also protects the array
    // index below.
    if (!IsValidServerVersion(version)) return false;
    // The name is in upper case here: the reserved keywords and the further
    // words of each version, in one set.
    // A sieve on length, first and last byte turns most names away before the
    // set's hash and compare.
    constexpr size_t sieveSize = 4096;
    // The set bits and the test must use this same formula, or reserved words would be missed.
    // ROLE gives 4 * 131 + 82 * 17 + 69 = 1987.
    auto slot = [](const std::string& w) {
        return (w.size() * 131 + static_cast<unsigned char>(w.front()) * 17 + static_cast<unsigned char>(w.back())) %
               sieveSize;
    };
    struct Quoted {
        WordSet words;
        // A clear bit proves that a name isn't in words; a set bit proves nothing. RULE shares
        // slot 1987 with ROLE, so it passes the sieve and the set then has to turn it down.
        std::bitset<sieveSize> sieve;
    };
    // Built for all versions on the first call that gets this far, then shared. Later changes to
    // the rules would not be seen, but rules() hands them out as const.
    static const auto quoted = [slot] {
        std::array<Quoted, IBSQLServerVersionCount> q;
        for (size_t v = 0; v < q.size(); ++v) {
            const VersionRules& r = rules()[v];
            for (const auto& w : keywords())
                if (r.notReserved.count(w) == 0) q[v].words.insert(w);
            // Added after the exceptions were filtered out, so a further word stays in the set
            // even if notReserved names it too.
            q[v].words.insert(r.further.begin(), r.further.end());
            // Has to run after both inserts, since a word without its bit would never reach the
            // lookup in words.
            for (const auto& w : q[v].words) q[v].sieve.set(slot(w));
        }
        return q;
    }();
    const Quoted& q = quoted[version];
    // No upper-casing is needed, because a name with a lower-case letter has already returned true
    // above.
    return q.sieve.test(slot(name)) && q.words.count(name) != 0;
}

// Quotes without asking whether it is needed; that decision is left to the caller. Inner quotes
// are doubled, so A"B becomes "A""B", and an empty name becomes a pair of quotes.
std::string QuotedName(const std::string& name) {
    std::string r;
    // Room for the two enclosing quotes; inner quotes that are doubled may make the string grow
    // further.
    r.reserve(name.size() + 2);
    r += '"';
    for (char c : name) {
        r += c;
        if (c == '"') r += '"';
    }
    r += '"';
    return r;
}

// Keeps a text from ending the block comment it is placed in, by putting a space inside each end
// mark.
std::string CommentSafe(const std::string& text) {
    std::string r = text;
    for (size_t p = r.find("*/"); p != std::string::npos; p = r.find("*/", p + 3)) r.insert(p + 1, " ");
    return r;
}

}  // namespace dbc
