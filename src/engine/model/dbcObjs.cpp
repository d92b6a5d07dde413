// The collection of one schema: clearing, capturing create texts and the
// creation script of the whole structure.
#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcScriptWriter.h"

#include <functional>
#include <iterator>
#include <string_view>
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

// Statements to lines: each statement's lines, its terminator on the last
// one ("^" on a line of its own between SET TERM), and an empty line after
// every group that wrote anything.
class ScriptWriter {
public:
    ScriptWriter(TScriptSink& sink, const std::string& terminator) : sink_(sink), terminator_(terminator) {}

    void Statement(std::string_view sql) {
        size_t n = sql.size();
        while (n > 0 && IsBlank(sql[n - 1])) --n;
        if (n == 0) return;
        sql = sql.substr(0, n);
        // Split at any line break, as SplitLines does, finding the next CR
        // and the next LF by byte search. The text ends in a non-blank byte,
        // so its last line is never empty.
        size_t start = 0;
        size_t cr = sql.find('\r'), lf = sql.find('\n');
        while (cr != lf) {  // both npos at the end
            const size_t i = cr < lf ? cr : lf;
            sink_.Line(sql.substr(start, i - start));
            start = i == cr && lf == i + 1 ? i + 2 : i + 1;
            if (cr < start) cr = sql.find('\r', start);
            if (lf < start) lf = sql.find('\n', start);
        }
        if (inTerm_) {
            sink_.Line(sql.substr(start));
            sink_.Line("^");
        } else {
            sink_.Line(sql.substr(start), terminator_);
        }
        wrote_ = true;
    }
    void Line(std::string_view text) {
        sink_.Line(text);
        wrote_ = true;
    }
    void Description(const TDbObj* obj) {
        if (obj->Description.empty()) return;
        Statement(obj->GetDescriptionSQL());
    }
    void BeginTerm() {
        sink_.Line("SET TERM ^ ;");
        inTerm_ = true;
    }
    void EndTerm() {
        sink_.Line("SET TERM ; ^");
        inTerm_ = false;
    }
    // An empty line after a group that wrote anything.
    void EndGroup() {
        if (wrote_) sink_.Line({});
        wrote_ = false;
    }

private:
    TScriptSink& sink_;
    const std::string& terminator_;
    bool inTerm_ = false;
    bool wrote_ = false;
};

}  // namespace

void TScriptLineSink::Line(std::string_view text, std::string_view tail) {
    std::string& line = lines_.emplace_back();
    line.reserve(text.size() + tail.size());
    line.append(text).append(tail);
}

TScriptFileSink::TScriptFileSink(std::FILE* file, size_t chunkSize) : file_(file), chunkSize_(chunkSize) {
    buffer_.reserve(chunkSize_ + 256);
}

void TScriptFileSink::Line(std::string_view text, std::string_view tail) {
    buffer_.append(text).append(tail).append("\r\n", 2);
    ++lines_;
    if (buffer_.size() >= chunkSize_) WriteBuffer();
}

void TScriptFileSink::WriteBuffer() {
    if (!failed_ && !buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

bool TScriptFileSink::Finish() {
    WriteBuffer();
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
    return !failed_;
}

void BuildCreationScript(TObjs& o, TScriptSink& sink) {
    const TDatabaseType db = o.DatabaseType();
    const bool ib = db == dbInterBase;
    TIBCompareOptions& cmp = o.IBServerOptions.IBCompareOptions;
    const TUpdateDescriptionType savedMode = cmp.UpdateDescriptionMode;
    if (ib && savedMode == udSysTables)
        cmp.UpdateDescriptionMode = o.IBServerOptions.SQLServerVersion <= st_InterBase_7x ? udDescribe : udComment;

    ScriptWriter w(sink, o.Terminator);

    // Header.
    if (ib) {
        if (o.ScriptOptions.DBCharSet) {
            const std::string names = SetNamesText(o.IBServerOptions);
            if (!names.empty()) w.Statement(names);
        }
        if (o.ScriptOptions.SQLDialect)
            w.Statement("SET SQL DIALECT " + std::to_string(o.IBServerOptions.SQLDialect()));
        if (o.ScriptOptions.Connect && !o.ConnectionOptions.DatabaseName.empty()) {
            std::string create = "CREATE DATABASE " + QuoteString(o.ConnectionOptions.DatabaseName, dbInterBase);
            if (o.IBServerOptions.DatabaseOptions.PageSize > 0)
                create += " PAGE_SIZE " + std::to_string(o.IBServerOptions.DatabaseOptions.PageSize);
            if (!o.IBServerOptions.DBCharSet().empty())
                create += " DEFAULT CHARACTER SET " + o.IBServerOptions.DBCharSet();
            w.Statement(create);
        }
        if (o.IBServerOptions.DatabaseOptions.Linger > 0)
            w.Statement("ALTER DATABASE SET LINGER TO " + std::to_string(o.IBServerOptions.DatabaseOptions.Linger));
        if (o.IBServerOptions.DatabaseOptions.DefaultSqlSecurity == TSqlSecurity::Definer)
            w.Statement("ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER");
    } else if ((db == dbMSSQL || db == dbMySQL) && !o.ConnectionOptions.DatabaseName.empty()) {
        w.Statement("USE " + o.ConnectionOptions.DatabaseName);
    }
    w.EndGroup();

    for (TUdfData* f : o.Functions) {
        if (f->Form == TUdfForm::Psql) continue;
        w.Statement(f->GetCreateSQL());
        w.Description(f);
        for (TFldData* p : f->Params) w.Description(p);
    }
    w.EndGroup();
    for (TCllData* c : o.Collations) {
        w.Statement(c->GetCreateSQL());
        w.Description(c);
    }
    w.EndGroup();
    for (TDmnData* d : o.Domains) {
        w.Statement(d->GetCreateSQL());
        w.Description(d);
    }
    w.EndGroup();
    // PSQL functions as stubs before the tables, checks and views that call
    // them; their bodies follow with the procedures'.
    bool psqlFunctions = false;
    for (TUdfData* f : o.Functions) psqlFunctions = psqlFunctions || f->Form == TUdfForm::Psql;
    if (psqlFunctions) {
        if (ib) w.BeginTerm();
        for (TUdfData* f : o.Functions)
            if (f->Form == TUdfForm::Psql) w.Statement(f->GetStubSQL("CREATE "));
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    bool packageCalls = false;
    for (TTblData* t : o.Tables) {
        t->WithoutPackageCalls = true;
        w.Statement(t->GetCreateSQL());
        t->WithoutPackageCalls = false;
        w.Description(t);
        for (TFldData* f : t->Fields)
            if (f->CallsPackage())
                packageCalls = true;
            else
                w.Description(f);
    }
    // Firebird 4's publication, once the tables are there.
    if (ib && o.IBServerOptions.SQLServerVersion >= st_FireBird_4x) {
        const TIBDatabaseOptions& d = o.IBServerOptions.DatabaseOptions;
        if (d.PublicationActive > 0) w.Statement("ALTER DATABASE ENABLE PUBLICATION");
        const bool all = d.PublicationAutoEnable > 0;
        if (all) w.Statement("ALTER DATABASE INCLUDE ALL TO PUBLICATION");
        for (TTblData* t : o.Tables)
            if (!t->GlobalTemporary && t->Published != all)
                w.Statement(all ? "ALTER DATABASE EXCLUDE TABLE " + t->QuoteName(t->Name) + " FROM PUBLICATION"
                                : "ALTER DATABASE INCLUDE TABLE " + t->QuoteName(t->Name) + " TO PUBLICATION");
    }
    w.EndGroup();
    for (TIdxData* i : o.Indices) {
        w.Statement(i->GetCreateSQL());
        if (!i->Active) w.Statement("ALTER INDEX " + i->QuoteName(i->Name) + " INACTIVE");
        w.Description(i);
    }
    w.EndGroup();
    // Constraints by kind in this order (not-null ones with the checks), each
    // kind in the list's order: one walk files them.
    static const uint8_t ctrOrder[] = {ctDefault, ctPrimaryKey, ctUnique, ctForeignKey, ctCheck};
    std::vector<TCtrData*> byKind[std::size(ctrOrder)];
    for (TCtrData* c : o.Constraints) {
        const uint8_t type = c->ConstraintType == ctNotNull ? ctCheck : c->ConstraintType;
        for (size_t k = 0; k < std::size(ctrOrder); ++k)
            if (ctrOrder[k] == type) {
                byKind[k].push_back(c);
                break;
            }
    }
    for (const auto& kind : byKind) {
        for (TCtrData* c : kind) {
            // A name the server generated (INTEG_n) is no part of the schema.
            if (!c->Name.empty()) w.Line(c->FormatComment(c->Name));
            w.Statement(c->GetCreateSQL());
        }
    }
    w.EndGroup();
    for (TExcData* e : o.Exceptions) {
        w.Statement(e->GetCreateSQL());
        w.Description(e);
    }
    w.EndGroup();
    for (TGnrData* g : o.Generators) {
        w.Statement(g->GetCreateSQL());
        w.Description(g);
    }
    w.EndGroup();
    // Procedures first as stubs with their parameters, so that views and
    // other procedures can use them in any order; their bodies follow the
    // views with ALTER PROCEDURE.
    if (!o.Procedures.Empty()) {
        if (ib) w.BeginTerm();
        for (TPrcData* p : o.Procedures) w.Statement(p->GetStubCreateSQL());
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Package headers after the procedures: views and bodies may call them.
    if (!o.Packages.Empty()) {
        if (ib) w.BeginTerm();
        for (TPkgData* p : o.Packages) {
            w.Statement(p->GetCreateSQL());
            w.Description(p);
            for (const auto& [key, d] : p->RoutineDescriptions) w.Statement(p->RoutineDescriptionSQL(d, d.Text));
        }
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Computed columns that call packaged routines, once the headers exist,
    // in their places.
    if (packageCalls) {
        for (TTblData* t : o.Tables)
            for (int i = 0; i < t->Fields.Count(); ++i) {
                TFldData* f = t->Fields[i];
                if (!f->CallsPackage()) continue;
                w.Statement(f->GetAddSQL());
                if (i + 1 < t->Fields.Count())
                    w.Statement("ALTER TABLE " + t->QuoteName(t->Name) + " ALTER COLUMN " + f->QuoteName(f->Name) +
                                " POSITION " + std::to_string(i + 1));
                w.Description(f);
            }
        w.EndGroup();
    }
    // Views after the views they read.
    std::vector<TViwData*> viewOrder;
    std::unordered_set<const TViwData*> placed, visiting;
    std::function<void(TViwData*)> place = [&](TViwData* v) {
        if (placed.count(v) || !visiting.insert(v).second) return;  // a cycle ends here
        for (TDependObj* d : v->Dependencies)
            if (d->Target() && d->Target() != v && d->Target()->ObjType == otView)
                place(static_cast<TViwData*>(d->Target()));
        visiting.erase(v);
        if (placed.insert(v).second) viewOrder.push_back(v);
    };
    for (TViwData* v : o.Views) place(v);
    for (TViwData* v : viewOrder) {
        w.Statement(v->GetCreateSQL());
        w.Description(v);
        for (TFldData* f : v->Columns) w.Description(f);
    }
    w.EndGroup();
    if (!o.Procedures.Empty() || psqlFunctions) {
        if (ib) w.BeginTerm();
        for (TUdfData* f : o.Functions) {
            if (f->Form != TUdfForm::Psql) continue;
            w.Statement(f->GetAlterSQL());
            w.Description(f);
            for (TFldData* p : f->Params) w.Description(p);
        }
        for (TPrcData* p : o.Procedures) {
            w.Statement(p->GetAlterSQL());
            w.Description(p);
            for (TFldData* f : p->InputParams) w.Description(f);
            for (TFldData* f : p->OutputParams) w.Description(f);
        }
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Package bodies once everything they may use exists.
    if (!o.Packages.Empty()) {
        if (ib) w.BeginTerm();
        for (TPkgData* p : o.Packages) w.Statement(p->GetBodyCreateSQL());
        if (ib) w.EndTerm();
        w.EndGroup();
    }
    // Database and DDL triggers fire on the script's own statements: they
    // follow every other object (a grant to a trigger needs the trigger).
    auto triggers = [&](bool databaseLevel) {
        bool any = false;
        for (int rank = 0; rank < 3; ++rank) {
            for (TTrgData* t : o.Triggers) {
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
    for (TRolData* r : o.Roles) {
        w.Statement(r->GetCreateSQL());
        w.Description(r);
    }
    w.EndGroup();
    triggers(true);
    for (TGntData* g : o.Grants) w.Statement(g->GetCreateSQL());
    w.EndGroup();

    cmp.UpdateDescriptionMode = savedMode;
}

void TObjs::BuildScript() {
    TScriptLineSink sink(Script);
    BuildCreationScript(*this, sink);
}

void TObjs::WriteScript(TStringList& lines) {
    Script.clear();
    TScriptLineSink sink(lines);
    BuildCreationScript(*this, sink);
}

}  // namespace dbc
