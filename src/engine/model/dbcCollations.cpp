// User collations (Firebird 2.1 and later): the text both readers give.
#include <map>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcText.h"

namespace dbc {

namespace {

struct TSystemCollation {
    const char* Name;
    const char* Base;
    int32_t Attributes;
    const char* Specific;
};

// The system collations whose base or attributes differ from the plain
// ones (base: the collation itself, attributes: PAD SPACE, no specific
// attributes), as Firebird 3 files a collation made FROM them.
constexpr TSystemCollation kSystemCollations[] = {
    {"UNICODE_CI", "UNICODE", 3, ""},
    {"UNICODE_CI_AI", "UNICODE", 7, ""},
    {"PT_BR", "PT_BR", 7, ""},
    {"WIN_PTBR", "WIN_PTBR", 7, ""},
    {"WIN_CZ", "WIN_CZ", 3, ""},
    {"WIN_CZ_CI_AI", "WIN_CZ_CI_AI", 7, ""},
    {"ES_ES_CI_AI", "ES_ES_CI_AI", 7, "DISABLE-COMPRESSIONS=1;SPECIALS-FIRST=1"},
    {"FR_FR_CI_AI", "FR_FR", 7, "SPECIALS-FIRST=1"},
    {"FR_CA_CI_AI", "FR_CA", 7, "SPECIALS-FIRST=1"},
};

void SplitInto(const std::string& text, std::map<std::string, std::string>& into) {
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find(';', i);
        if (end == std::string::npos) end = text.size();
        const std::string item = Trim(text.substr(i, end - i));
        i = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = UpperCase(Trim(item.substr(0, eq)));
        if (key == "COLL-VERSION") continue;  // the server's ICU version
        into[key] = eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1));
    }
}

}  // namespace

std::string TCllData::CleanSpecificAttributes(const std::string& text, const std::string& base) {
    std::map<std::string, std::string> items;
    SplitInto(base, items);
    SplitInto(text, items);
    std::string r;
    for (const auto& [key, value] : items) r += (r.empty() ? "" : ";") + key + "=" + value;
    return r;
}

void TCllData::SystemBase(const std::string& name, std::string& base, int32_t& attributes, std::string& specific) {
    const std::string n = UpperCase(name);
    for (const TSystemCollation& c : kSystemCollations)
        if (n == c.Name) {
            base = c.Base;
            attributes = c.Attributes;
            specific = c.Specific;
            return;
        }
    base = n;
    attributes = kPadSpace;
    specific.clear();
}

std::string TCllData::GetCreateSQL() const {
    // FROM EXTERNAL starts from no attribute: each one is stated.
    std::string s = "CREATE COLLATION " + QuoteName(Name) + " FOR " + QuoteName(CharSet) + " FROM EXTERNAL (" +
                    QuoteString(BaseCollation, dbInterBase) + ")";
    if (Attributes & kPadSpace) s += " PAD SPACE";
    if (Attributes & kCaseInsensitive) s += " CASE INSENSITIVE";
    if (Attributes & kAccentInsensitive) s += " ACCENT INSENSITIVE";
    if (!SpecificAttributes.empty()) s += " " + QuoteString(SpecificAttributes, dbInterBase);
    return s;
}

std::string TCllData::GetDropSQL() const { return "DROP COLLATION " + QuoteName(Name); }

}  // namespace dbc
