// The collection of one schema: clearing, capturing create texts and the
// creation script of the whole structure.
#include "dbcClasses.h"
#include "dbcCompObj.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace dbc {

TObjs::TObjs() = default;

TObjs::~TObjs() = default;

void TObjs::Clear() {
    FreeObjects();
    Script.clear();
    IBServerOptions.DatabaseOptions.Assign(TIBDatabaseOptions());
    Terminator = ";";
}

void TObjs::CaptureOriginalSQL() {
    auto capture = [](TDbObj* o) {
        o->SetCurrentSQL(o->GetCreateSQL());
        o->SetOriginalSQL(o->CurrentSQL());
    };
    for (TViwData* v : Views) capture(v);
    for (TPrcData* p : Procedures) capture(p);
    for (TTrgData* t : Triggers) capture(t);
    for (TPkgData* p : Packages) {
        capture(p);
        p->CurrentBodySQL = p->GetBodyCreateSQL();
    }
}

namespace {

class ScriptWriter {
public:
    ScriptWriter(TStringList& script, const std::string& terminator) : script_(script), terminator_(terminator) {}

    void Statement(const std::string& sql) {
        const std::string text = TrimRight(sql);
        if (text.empty()) return;
        TStringList lines = SplitLines(text);
        if (lines.empty()) return;
        for (auto& l : lines) script_.push_back(std::move(l));
        if (inTerm_)
            script_.push_back("^");
        else
            script_.back() += terminator_;
        wrote_ = true;
    }
    void Line(const std::string& text) {
        script_.push_back(text);
        wrote_ = true;
    }
    void Description(const TDbObj* obj) {
        if (obj->Description.empty()) return;
        Statement(obj->GetDescriptionSQL());
    }
    void BeginTerm() {
        script_.push_back("SET TERM ^ ;");
        inTerm_ = true;
    }
    void EndTerm() {
        script_.push_back("SET TERM ; ^");
        inTerm_ = false;
    }
    // An empty line after a group that wrote anything.
    void EndGroup() {
        if (wrote_) script_.push_back("");
        wrote_ = false;
    }

private:
    TStringList& script_;
    std::string terminator_;
    bool inTerm_ = false;
    bool wrote_ = false;
};

}  // namespace

void TObjs::BuildScript() {
    const TDatabaseType db = DatabaseType();
    const bool ib = db == dbInterBase;
    TIBCompareOptions& cmp = IBServerOptions.IBCompareOptions;
    const TUpdateDescriptionType savedMode = cmp.UpdateDescriptionMode;
    if (ib && savedMode == udSysTables)
        cmp.UpdateDescriptionMode = IBServerOptions.SQLServerVersion <= st_InterBase_7x ? udDescribe : udComment;

    ScriptWriter w(Script, Terminator);

    // Header.
    if (ib) {
        if (ScriptOptions.DBCharSet) {
            const std::string names = SetNamesText(IBServerOptions);
            if (!names.empty()) w.Statement(names);
        }
        if (ScriptOptions.SQLDialect) w.Statement("SET SQL DIALECT " + std::to_string(IBServerOptions.SQLDialect()));
        if (ScriptOptions.Connect && !ConnectionOptions.DatabaseName.empty()) {
            std::string create = "CREATE DATABASE " + QuoteString(ConnectionOptions.DatabaseName, dbInterBase);
            if (IBServerOptions.DatabaseOptions.PageSize > 0)
                create += " PAGE_SIZE " + std::to_string(IBServerOptions.DatabaseOptions.PageSize);
            if (!IBServerOptions.DBCharSet().empty()) create += " DEFAULT CHARACTER SET " + IBServerOptions.DBCharSet();
            w.Statement(create);
        }
    } else if ((db == dbMSSQL || db == dbMySQL) && !ConnectionOptions.DatabaseName.empty()) {
        w.Statement("USE " + ConnectionOptions.DatabaseName);
    }
    w.EndGroup();

    for (TUdfData* f : Functions) {
        if (f->Form == TUdfForm::Psql) continue;
        w.Statement(f->GetCreateSQL());
        w.Description(f);
        for (TFldData* p : f->Params) w.Description(p);
    }
    w.EndGroup();
    for (TDmnData* d : Domains) {
        w.Statement(d->GetCreateSQL());
        w.Description(d);
    }
    w.EndGroup();
    // PSQL functions as stubs before the tables, checks and views that call
    // them; their bodies follow with the procedures'.
    bool psqlFunctions = false;
    for (TUdfData* f : Functions) psqlFunctions = psqlFunctions || f->Form == TUdfForm::Psql;
    if (psqlFunctions) {
        if (ib) w.BeginTerm();
        for (TUdfData* f : Functions)
            if (f->Form == TUdfForm::Psql) w.Statement(f->GetStubSQL("CREATE "));
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    for (TTblData* t : Tables) {
        w.Statement(t->GetCreateSQL());
        w.Description(t);
        for (TFldData* f : t->Fields) w.Description(f);
    }
    w.EndGroup();
    for (TIdxData* i : Indices) {
        w.Statement(i->GetCreateSQL());
        if (!i->Active) w.Statement("ALTER INDEX " + i->QuoteName(i->Name) + " INACTIVE");
        w.Description(i);
    }
    w.EndGroup();
    static const uint8_t ctrOrder[] = {ctDefault, ctPrimaryKey, ctUnique, ctForeignKey, ctCheck};
    for (uint8_t type : ctrOrder) {
        for (TCtrData* c : Constraints) {
            const bool inGroup = c->ConstraintType == type || (type == ctCheck && c->ConstraintType == ctNotNull);
            if (!inGroup) continue;
            // A name the server generated (INTEG_n) is no part of the schema.
            if (!c->Name.empty()) w.Line(c->FormatComment(c->Name));
            w.Statement(c->GetCreateSQL());
        }
    }
    w.EndGroup();
    for (TExcData* e : Exceptions) {
        w.Statement(e->GetCreateSQL());
        w.Description(e);
    }
    w.EndGroup();
    for (TGnrData* g : Generators) {
        w.Statement(g->GetCreateSQL());
        w.Description(g);
    }
    w.EndGroup();
    // Procedures first as stubs with their parameters, so that views and
    // other procedures can use them in any order; their bodies follow the
    // views with ALTER PROCEDURE.
    if (!Procedures.Empty()) {
        if (ib) w.BeginTerm();
        for (TPrcData* p : Procedures) w.Statement(p->GetStubCreateSQL());
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Package headers after the procedures: views and bodies may call them.
    if (!Packages.Empty()) {
        if (ib) w.BeginTerm();
        for (TPkgData* p : Packages) {
            w.Statement(p->GetCreateSQL());
            w.Description(p);
        }
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Views after the views they read.
    std::vector<TViwData*> viewOrder;
    std::unordered_set<const TViwData*> placed, visiting;
    std::function<void(TViwData*)> place = [&](TViwData* v) {
        if (placed.count(v) || !visiting.insert(v).second) return;  // a cycle ends here
        for (TDependObj* d : v->Dependencies)
            if (d->Target && d->Target != v && d->Target->ObjType == otView) place(static_cast<TViwData*>(d->Target));
        visiting.erase(v);
        if (placed.insert(v).second) viewOrder.push_back(v);
    };
    for (TViwData* v : Views) place(v);
    for (TViwData* v : viewOrder) {
        w.Statement(v->GetCreateSQL());
        w.Description(v);
        for (TFldData* f : v->Columns) w.Description(f);
    }
    w.EndGroup();
    if (!Procedures.Empty() || psqlFunctions) {
        if (ib) w.BeginTerm();
        for (TUdfData* f : Functions) {
            if (f->Form != TUdfForm::Psql) continue;
            w.Statement(f->GetAlterSQL());
            w.Description(f);
            for (TFldData* p : f->Params) w.Description(p);
        }
        for (TPrcData* p : Procedures) {
            w.Statement(p->GetAlterSQL());
            w.Description(p);
            for (TFldData* f : p->InputParams) w.Description(f);
            for (TFldData* f : p->OutputParams) w.Description(f);
        }
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Package bodies once everything they may use exists.
    if (!Packages.Empty()) {
        if (ib) w.BeginTerm();
        for (TPkgData* p : Packages) w.Statement(p->GetBodyCreateSQL());
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Database and DDL triggers fire on the script's own statements: they
    // follow every other object (a grant to a trigger needs the trigger).
    auto triggers = [&](bool databaseLevel) {
        bool any = false;
        for (int rank = 0; rank < 3; ++rank) {
            for (TTrgData* t : Triggers) {
                if (t->IsDatabaseLevel() != databaseLevel || (databaseLevel && t->CreationRank() != rank)) continue;
                if (!any && ib) w.BeginTerm();
                any = true;
                w.Statement(t->GetCreateSQL());
                w.Description(t);
            }
            if (!databaseLevel) break;
        }
        if (!any) return;
        if (ib) w.EndTerm();
        w.EndGroup();
    };
    triggers(false);
    for (TRolData* r : Roles) {
        w.Statement(r->GetCreateSQL());
        w.Description(r);
    }
    w.EndGroup();
    triggers(true);
    for (TGntData* g : Grants) w.Statement(g->GetCreateSQL());
    w.EndGroup();

    cmp.UpdateDescriptionMode = savedMode;
}

void TObjs::WriteScript(TStringList& lines) {
    Script.clear();
    BuildScript();
    lines.insert(lines.end(), Script.begin(), Script.end());
    Script.clear();
}

}  // namespace dbc
