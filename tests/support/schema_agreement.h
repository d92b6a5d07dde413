// The agreement of two structures of one schema (one read from its script,
// one from its database): object by object, the texts the comparer compares.
// Each difference is one entry naming the object, with both texts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"

namespace schema_agreement {

// Ties a structure to the label its texts carry in a difference. The pointer is borrowed, so both
// structures must outlive the TAgreement built on them.
struct TSide {
    const char* Name;
    dbc::TObjs* Objs;
};

// Kind pairs the objects of one list by key and compares what they have in common, then hands each
// pair to a callback that adds the checks of that kind through Columns, Field and Same.
// Differences fixes the order of the kinds, and every finding ends up in out_.
class TAgreement {
public:
    TAgreement(dbc::TObjs& script, dbc::TObjs& database) : a_{"script", &script}, b_{"database", &database} {}

    // Every difference; empty when the two structures agree.
    std::vector<std::string> Differences() {
        // out_ outlives the call, so without this a second run, such as Report after Differences,
        // would list everything twice.
        out_.clear();
        // Both Definition pointers are dereferenced unchecked, so a domain present on both sides
        // must have one on each.
        Kind("domain", a_.Objs->Domains, b_.Objs->Domains,
             [this](auto* x, auto* y) { Field("domain " + x->Name, "definition", *x->Definition, *y->Definition); });
        Kind("table", a_.Objs->Tables, b_.Objs->Tables, [this](auto* x, auto* y) {
            Columns("table", x->Name, x->Fields, y->Fields);
            Same("table " + x->Name, "publication", x->Published ? "in" : "out", y->Published ? "in" : "out");
        });
        {
            const auto &x = a_.Objs->IBServerOptions.DatabaseOptions, &y = b_.Objs->IBServerOptions.DatabaseOptions;
            // Zero and negative values both read as "no": -1 against 0 is no difference, 1 against
            // 0 is.
            auto flag = [](int32_t v) { return std::string(v > 0 ? "yes" : "no"); };
            Same("database", "publication active", flag(x.PublicationActive), flag(y.PublicationActive));
            Same("database", "publication auto enable", flag(x.PublicationAutoEnable), flag(y.PublicationAutoEnable));
        }
        Kind("view", a_.Objs->Views, b_.Objs->Views,
             [this](auto* x, auto* y) { Columns("view", x->Name, x->Columns, y->Columns); });
        Kind("procedure", a_.Objs->Procedures, b_.Objs->Procedures, [this](auto* x, auto* y) {
            Same("procedure " + x->Name, "parameters", x->GetParamsText(), y->GetParamsText());
            Columns("procedure input", x->Name, x->InputParams, y->InputParams);
            Columns("procedure output", x->Name, x->OutputParams, y->OutputParams);
        });
        Kind("trigger", a_.Objs->Triggers, b_.Objs->Triggers, [this](auto* x, auto* y) {
            Same("trigger " + x->Name, "active", x->Active ? "active" : "inactive", y->Active ? "active" : "inactive");
        });
        // An empty callback leaves the kind with the create text and description that Kind
        // compares itself.
        Kind("index", a_.Objs->Indices, b_.Objs->Indices, [](auto*, auto*) {});
        Kind("constraint", a_.Objs->Constraints, b_.Objs->Constraints, [](auto*, auto*) {});
        Kind("generator", a_.Objs->Generators, b_.Objs->Generators, [](auto*, auto*) {});
        Kind("exception", a_.Objs->Exceptions, b_.Objs->Exceptions, [](auto*, auto*) {});
        Kind("external function", a_.Objs->Functions, b_.Objs->Functions, [this](auto* x, auto* y) {
            // Only the script's function is asked whether it is legacy; if it is, neither side's
            // parameters are looked at.
            if (!x->IsLegacy()) Columns("function parameter", x->Name, x->Params, y->Params);
        });
        Kind("package", a_.Objs->Packages, b_.Objs->Packages, [this](auto* x, auto* y) {
            Same("package " + x->Name, "body", x->GetBodyCreateSQL(), y->GetBodyCreateSQL());
            Same("package " + x->Name, "routine descriptions", x->RoutineDescriptionsText(),
                 y->RoutineDescriptionsText());
        });
        Kind("collation", a_.Objs->Collations, b_.Objs->Collations, [](auto*, auto*) {});
        Kind("role", a_.Objs->Roles, b_.Objs->Roles, [](auto*, auto*) {});
        Kind("grant", a_.Objs->Grants, b_.Objs->Grants, [](auto*, auto*) {});
        return out_;
    }

    // Runs the whole comparison again on each call; the result is empty when the structures agree.
    std::string Report() {
        std::string r;
        for (const auto& d : Differences()) r += d + "\n";
        return r;
    }

private:
    TSide a_, b_;
    std::vector<std::string> out_;

    // Equal texts add nothing. The extra spaces after the script's label line its bracket up with
    // the database's.
    void Same(const std::string& object, const std::string& what, const std::string& x, const std::string& y) {
        if (x == y) return;
        out_.push_back(object + ": " + what + " differs\n  " + a_.Name + ":   [" + x + "]\n  " + b_.Name + ": [" + y +
                       "]");
    }

    // Goes through the union of both key sets, sorted and without repeats. With keys A, B in the
    // script and B, C in the database, A and C are each reported as one-sided and only B is
    // compared.
    template <class L, class F>
    void Kind(const char* kind, const L& la, const L& lb, F more) {
        std::set<std::string> keys;
        for (auto it = la.begin(); it != la.end(); ++it) keys.insert(it.Key());
        for (auto it = lb.begin(); it != lb.end(); ++it) keys.insert(it.Key());
        for (const auto& k : keys) {
            auto* x = la.Find(k);
            auto* y = lb.Find(k);
            const std::string object = std::string(kind) + " [" + k + "]";
            // The empty key is an entry of its own, and the object is still compared below.
            if (k.empty()) out_.push_back(object + ": an empty key");
            if (!x || !y) {
                out_.push_back(object + ": only in the " + (x ? a_.Name : b_.Name) + ": " +
                               (x ? x : y)->GetCreateSQL());
                // The checks below dereference both x and y, so a one-sided object must stop here.
                continue;
            }
            Same(object, "text", x->GetCreateSQL(), y->GetCreateSQL());
            Same(object, "description", x->Description, y->Description);
            more(x, y);
        }
    }

    void Field(const std::string& object, const std::string& name, const dbc::TFldData& x, const dbc::TFldData& y) {
        const std::string o = object + " " + name;
        Same(o, "definition", x.GetCreateSQL(), y.GetCreateSQL());
        Same(o, "type", x.GetTypeText(), y.GetTypeText());
        // A computed column's length is the server's guess from the expression.
        if (x.Source.empty()) Same(o, "length", std::to_string(x.Length), std::to_string(y.Length));
        Same(o, "nullable", x.Nullable ? "NULL" : "NOT NULL", y.Nullable ? "NULL" : "NOT NULL");
        Same(o, "domain", x.DomainName, y.DomainName);
        Same(o, "default", x.GetDefault(), y.GetDefault());
        // When only the script's column is computed, the length check above is skipped, but this
        // one still reports the column.
        Same(o, "computed", x.Source, y.Source);
        Same(o, "check", x.Check(), y.Check());
        // A column without identity gives an empty text, so identity on one side only shows up as
        // a filled bracket against an empty one.
        auto identity = [](const dbc::TFldData& f) {
            return f.Identity()
                       ? std::string(f.IdentityAlways() ? "identity always" : "identity by default") + ", start " +
                             std::to_string(f.IdentityStart()) + ", increment " + std::to_string(f.IdentityIncrement())
                       : std::string();
        };
        Same(o, "identity", identity(x), identity(y));
        Same(o, "character set", x.CharSet, y.CharSet);
        Same(o, "collation", x.Collation(), y.Collation());
        Same(o, "description", x.Description, y.Description);
    }

    // The joined names make order count: "A B " against "B A " is one difference. Fields are then
    // paired by name, not position, so a reordered column is still compared with its namesake, and
    // a column missing on one side appears only in the name lists.
    template <class L>
    void Columns(const char* kind, const std::string& owner, const L& la, const L& lb) {
        std::string na, nb;
        for (auto* c : la) na += c->Name + " ";
        for (auto* c : lb) nb += c->Name + " ";
        Same(std::string(kind) + " " + owner, "columns", na, nb);
        for (auto* c : la)
            for (auto* d : lb)
                if (c->Name == d->Name) Field(std::string(kind) + " " + owner, c->Name, *c, *d);
    }
};

}  // namespace schema_agreement
