/*
 * Compares two structures that have already been read and returns one line of text for each
 * difference found; it writes no SQL. SchemaDifferences makes a TDifferences for a single run,
 * whose Run sends one kind of object after another through Kind. Kind pairs the two lists by key
 * and calls a callback for the finer checks, which end in Same, the place where differing values
 * are put into words. NormalizeCharSets stands apart: it changes the script's structure in place,
 * so that its character sets read as the database's do.
 */
#include "engine/compare/dbcSchemaDifferences.h"

#include <regex>
#include <set>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"

namespace dbc {

TIBCompareOptions VerificationOptions() {
    TIBCompareOptions o;
    o.FldCharsetCompare = true;
    o.AllowDataTypeConversion = true;
    o.UpdateFieldPosition = true;
    return o;
}

namespace {

// A blob counts as textual here whatever its subtype, while normalize in NormalizeCharSets takes
// only blobs of subtype 1.
bool Textual(const TFldData& f) {
    return f.TypeCode == dtChar || f.TypeCode == dtVarChar || f.TypeCode == dtCString || f.TypeCode == dtBlob;
}

// Gives the character set a field really has: its own if it names one, else the database's, else
// "NONE". With dbCharSet "UTF8" an empty name and "UTF8" therefore compare equal.
std::string EffectiveCharSet(const TFldData& f, const std::string& dbCharSet) {
    if (!f.CharSet.empty()) return f.CharSet;
    return dbCharSet.empty() ? std::string("NONE") : dbCharSet;
}

// Needs the effective character set, not the field's raw one. A collation "UTF8" in character set
// "UTF8" becomes empty and so equals a field that names no collation.
std::string EffectiveCollation(const TFldData& f, const std::string& charSet) {
    return f.Collation() == charSet ? std::string() : f.Collation();
}

class TDifferences {
public:
    // The database's default character set serves both sides: an empty name in the script is read
    // as the database's default, not as the script's own.
    TDifferences(TCustomObjs& script, TCustomObjs& database)
        : a_(script), b_(database), dbCharSet_(database.IBServerOptions.DBCharSet()) {}

    std::vector<std::string> Run() {
        Kind("domain", a_.Domains, b_.Domains,
             [this](TDmnData* x, TDmnData* y) { Field("domain " + x->Name, *x->Definition, *y->Definition); });
        // Firebird 4's publication (global temporary tables are never named in it).
        const bool publication = b_.IBServerOptions.SQLServerVersion >= st_FireBird_4x &&
                                 b_.IBServerOptions.DatabaseOptions.PublicationActive >= 0;
        if (publication) {
            const TIBDatabaseOptions &x = a_.IBServerOptions.DatabaseOptions, &y = b_.IBServerOptions.DatabaseOptions;
            // A negative value in the script counts as "no" here; only the database's
            // PublicationActive is tested for being negative, and then the publication is not
            // compared at all.
            auto flag = [](int32_t v) { return std::string(v > 0 ? "yes" : "no"); };
            Same("database", "publication active", flag(x.PublicationActive), flag(y.PublicationActive));
            Same("database", "new tables in the publication", flag(x.PublicationAutoEnable),
                 flag(y.PublicationAutoEnable));
        }
        Kind("table", a_.Tables, b_.Tables, [this, publication](TTblData* x, TTblData* y) {
            Columns("table " + x->Name, x->Fields, y->Fields);
            if (publication && !x->GlobalTemporary)
                Same("table " + x->Name, "publication", x->Published ? "in" : "out", y->Published ? "in" : "out");
        });
        Kind("view", a_.Views, b_.Views,
             [this](TViwData* x, TViwData* y) { Columns("view " + x->Name, x->Columns, y->Columns); });
        Kind("procedure", a_.Procedures, b_.Procedures, [this](TPrcData* x, TPrcData* y) {
            Same("procedure " + x->Name, "parameters", x->GetParamsText(), y->GetParamsText());
            Columns("procedure " + x->Name + " input", x->InputParams, y->InputParams);
            Columns("procedure " + x->Name + " output", x->OutputParams, y->OutputParams);
        });
        Kind("trigger", a_.Triggers, b_.Triggers, [this](TTrgData* x, TTrgData* y) {
            Same("trigger " + x->Name, "state", x->Active ? "ACTIVE" : "INACTIVE", y->Active ? "ACTIVE" : "INACTIVE");
        });
        // With an empty callback only the description is compared and, where that agrees, the
        // whole create statement. Constraints, exceptions, roles and grants work the same way.
        Kind("index", a_.Indices, b_.Indices, [](TIdxData*, TIdxData*) {});
        Kind("constraint", a_.Constraints, b_.Constraints, [](TCtrData*, TCtrData*) {});
        // Firebird 4 changes the initial value of no existing sequence.
        const bool fb4 = b_.IBServerOptions.SQLServerVersion >= st_FireBird_4x;
        // The last argument switches off the comparison of the create statements. Otherwise a
        // different initial value, left out on purpose for Firebird 4, could come back as a
        // differing definition.
        Kind(
            "generator", a_.Generators, b_.Generators,
            [this, fb4](TGnrData* x, TGnrData* y) {
                const std::string o = "generator " + x->Name;
                Same(o, "increment", std::to_string(x->Increment), std::to_string(y->Increment));
                if (!fb4) Same(o, "initial value", std::to_string(x->InitialValue), std::to_string(y->InitialValue));
            },
            false);
        Kind("exception", a_.Exceptions, b_.Exceptions, [](TExcData*, TExcData*) {});
        Kind("function", a_.Functions, b_.Functions, [this](TUdfData* x, TUdfData* y) {
            // Columns covers only the parameters. A changed return type, or a change in a legacy
            // function, shows up through the whole definition that Kind compares afterwards.
            if (!x->IsLegacy()) Columns("function " + x->Name, x->Params, y->Params);
        });
        Kind("package", a_.Packages, b_.Packages, [this](TPkgData* x, TPkgData* y) {
            Same("package " + x->Name, "body", x->GetBodyCreateSQL(), y->GetBodyCreateSQL());
        });
        Kind("role", a_.Roles, b_.Roles, [](TRolData*, TRolData*) {});
        Kind("grant", a_.Grants, b_.Grants, [](TGntData*, TGntData*) {});
        // Moves the list out, so a TDifferences is good for one run.
        return std::move(out_);
    }

private:
    TCustomObjs& a_;
    TCustomObjs& b_;
    std::string dbCharSet_;
    std::vector<std::string> out_;

    // A text on one line: line breaks and runs of blanks become one blank.
    static std::string OneLine(const std::string& t) {
        // Used only to print a value. Same compares the raw texts, so two texts that differ only
        // in line breaks are reported although they print alike. "a\r\n  b" prints as "a b", an
        // empty text as "none".
        if (t.empty()) return "none";
        std::string r;
        for (char ch : t) {
            const bool blank = ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t';
            if (!blank)
                r += ch;
            else if (!r.empty() && r.back() != ' ')
                r += ' ';
        }
        return r;
    }

    // A definition without its identity columns' START WITH, which no upgrade changes.
    static std::string NoIdentityStart(const std::string& text) {
        if (text.find("AS IDENTITY (START WITH ") == std::string::npos) return text;
        // Two patterns are needed so that no empty brackets stay behind: "AS IDENTITY (START WITH
        // 5)" becomes "AS IDENTITY", while "AS IDENTITY (START WITH 5 INCREMENT BY 2)" becomes "AS
        // IDENTITY (INCREMENT BY 2)".
        static const std::regex alone(R"(AS IDENTITY \(START WITH -?[0-9]+\))"),
            first(R"(AS IDENTITY \(START WITH -?[0-9]+ )");
        return std::regex_replace(std::regex_replace(text, alone, "AS IDENTITY"), first, "AS IDENTITY (");
    }

    void Same(const std::string& object, const std::string& what, const std::string& x, const std::string& y) {
        if (x == y) return;
        out_.push_back(object + ": " + what + " differs (script: " + OneLine(x) + ", database: " + OneLine(y) + ")");
    }

    template <class T, class F>
    void Kind(const char* kind, const TObjList<T>& la, const TObjList<T>& lb, F more, bool definition = true) {
        // The keys of both lists go into one sorted set, so each object is visited once and the
        // output does not depend on the order in which either side was read.
        std::set<std::string> keys;
        for (auto it = la.begin(); it != la.end(); ++it) keys.insert(it.Key());
        for (auto it = lb.begin(); it != lb.end(); ++it) keys.insert(it.Key());
        for (const auto& k : keys) {
            T* x = la.Find(k);
            T* y = lb.Find(k);
            const std::string object = std::string(kind) + " " + (x ? x : y)->Name;
            if (!x || !y) {
                out_.push_back(object + ": only in the " + (x ? "script" : "database"));
                continue;
            }
            // The whole definition only where no finer difference names it.
            const size_t before = out_.size();
            // The size of out_ before and after tells whether the callback or the description
            // reported something. If so, the create statements are not compared, as they would
            // repeat the same difference in a longer form.
            more(x, y);
            Same(object, "description", x->Description, y->Description);
            if (definition && out_.size() == before)
                Same(object, "definition", NoIdentityStart(x->GetCreateSQL()), NoIdentityStart(y->GetCreateSQL()));
        }
    }

    void Field(const std::string& o, const TFldData& x, const TFldData& y) {
        const size_t before = out_.size();
        // The length is looked at only when the type texts agree, so one change of type does not
        // give two lines.
        Same(o, "type", x.GetTypeText(), y.GetTypeText());
        // A computed column's length is the server's guess from its expression.
        if (out_.size() == before && x.Source.empty() && x.TypeCode != dtDomain)
            Same(o, "length", std::to_string(x.CharLength), std::to_string(y.CharLength));
        Same(o, "nullability", x.Nullable ? "NULL" : "NOT NULL", y.Nullable ? "NULL" : "NOT NULL");
        Same(o, "domain", x.DomainName, y.DomainName);
        Same(o, "default", x.GetDefault(), y.GetDefault());
        Same(o, "computed expression", x.Source, y.Source);
        Same(o, "check", x.Check(), y.Check());
        // No upgrade changes an identity's START WITH: only its kind and increment count.
        auto identity = [](const TFldData& f) {
            return f.Identity() ? std::string(f.IdentityAlways() ? "identity always" : "identity by default") +
                                      " increment " + std::to_string(f.IdentityIncrement())
                                : std::string();
        };
        // A field without identity gives an empty text, printed as "none": "identity differs
        // (script: identity always increment 1, database: none)".
        Same(o, "identity", identity(x), identity(y));
        // Computed columns are left out, and so are pairs where one side is not textual; for those
        // the type line already tells the difference.
        if (Textual(x) && Textual(y) && x.Source.empty()) {
            const std::string cx = EffectiveCharSet(x, dbCharSet_), cy = EffectiveCharSet(y, dbCharSet_);
            Same(o, "character set", cx, cy);
            Same(o, "collation", EffectiveCollation(x, cx), EffectiveCollation(y, cy));
        }
        Same(o, "description", x.Description, y.Description);
        // The catch-all for attributes without a check of their own; it runs only if none of the
        // checks above added a line.
        if (out_.size() == before) Same(o, "definition", x.GetDefinition(false), y.GetDefinition(false));
    }

    template <class L>
    void Columns(const std::string& owner, const L& la, const L& lb) {
        std::string na, nb;
        for (TFldData* c : la) na += (na.empty() ? "" : ", ") + c->Name;
        for (TFldData* c : lb) nb += (nb.empty() ? "" : ", ") + c->Name;
        // The names are joined in list order, so a mere change of position is reported too: "A, B"
        // against "B, A".
        Same(owner, "columns", na, nb);
        // Pairs the columns by name, whatever their position. One that exists on a single side has
        // no partner and appears only in the "columns" line above.
        for (TFldData* c : la)
            for (TFldData* d : lb)
                if (c->Name == d->Name) Field(owner + " column " + c->Name, *c, *d);
    }
};

}  // namespace

bool CharsetOrCollationDiffers(const TFldData& a, const TFldData& b, const std::string& dbCharSet) {
    const std::string ca = EffectiveCharSet(a, dbCharSet), cb = EffectiveCharSet(b, dbCharSet);
    return ca != cb || EffectiveCollation(a, ca) != EffectiveCollation(b, cb);
}

std::string NormalizeCharSets(TCustomObjs& script, const std::string& dbCharSet, const std::string& scriptDefault) {
    const std::string& scriptCharSet = scriptDefault;
    // True when the script's default is to replace the database's. "UTF8" against "WIN1252" is
    // such a case; "NONE" against an empty name is not, since both mean that there is no default.
    const bool ownDefault =
        !scriptCharSet.empty() && scriptCharSet != dbCharSet && !(scriptCharSet == "NONE" && dbCharSet.empty());
    auto normalize = [&](TFldData& f) {
        // Must come before the character set is cleared below: the default collation is recognised
        // by having the same name as the character set, which is gone afterwards.
        if (!f.CharSet.empty() && f.Collation() == f.CharSet) {
            f.SetCollation("");
            f.SetCollationId(0);
        }
        if (ownDefault) {
            // The script's default is no longer the database's once the
            // upgrade changed it: every character set is stated.
            const bool textual = f.TypeCode == dtVarChar || f.TypeCode == dtChar || f.TypeCode == dtCString ||
                                 (f.TypeCode == dtBlob && f.SubType() == 1);
            // Only a field that is defined by itself gets the name. Computed fields, those based
            // on a domain and those typed after a column take their character set from elsewhere
            // and stay as they are.
            if (textual && f.CharSet.empty() && f.Source.empty() && f.DomainName.empty() && f.TypeOfColumn().empty())
                f.CharSet = scriptCharSet;
        } else if (f.CharSet == dbCharSet || (f.CharSet == "NONE" && dbCharSet.empty())) {
            // The id is reset together with the name, so the field looks like one that never named
            // a character set.
            f.CharSet.clear();
            f.SetCharSetId(0);
        }
    };
    for (TDmnData* d : script.Domains) normalize(*d->Definition);
    for (TTblData* t : script.Tables)
        for (TFldData* f : t->Fields) normalize(*f);
    for (TPrcData* p : script.Procedures)
        for (TFieldList* l : {&p->InputParams, &p->OutputParams})
            for (TFldData* f : *l) normalize(*f);
    for (TUdfData* u : script.Functions) {
        for (TFldData* f : u->Params) normalize(*f);
        normalize(*u->Returns);
    }
    if (!ownDefault) return "";
    // The caller gets the default as the result, because from here on the script's options no
    // longer hold it.
    script.IBServerOptions.SetDBCharSet("");
    return scriptCharSet;
}

std::vector<std::string> SchemaDifferences(TCustomObjs& script, TCustomObjs& database) {
    return TDifferences(script, database).Run();
}

}  // namespace dbc
