/*
 * Reads a live database and a schema script into two structures, and has the comparer write the
 * statements that lead from the first to the second into List. Prepare comes first, since it
 * stores the input and sets up the connection; Read then fills Target and Master and settles
 * Version, on which Compare and ReadTarget rely. Verify runs its own Read and Compare and gathers
 * what still differs. The steps share FirstError, which keeps the earliest message, and lines_,
 * the sink that counts the errors of one reading at a time.
 */
#include "app/SchemaComparison.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/DeploymentSettings.h"
#include "engine/database/dbcIBDatabaseExtract.h"
#include "engine/script/dbcIbExParser.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "engine/compare/dbcSchemaDifferences.h"
#include "engine/exec/dbcSQL_Exec.h"
#include "engine/model/dbcText.h"

namespace vantiro {

namespace {

// The server version of a database by its on-disk structure.
dbc::TIBSQLServerVersionType VersionOfODS(int odsMajor) { return dbc::ServerVersionOfODS(odsMajor); }

// The steady clock is not moved by changes of the system time, so a duration cannot turn negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Lists the types that leave the database as it is; any other type counts as a change. A statement
// type missing from the list thus shows up as a difference in Verify instead of passing unnoticed.
bool ChangesDatabase(const dbc::TStatement& s) {
    switch (s.StatementType) {
        case dbc::TStatementType::Set:
        case dbc::TStatementType::Commit:
        case dbc::TStatementType::Comment:
        case dbc::TStatementType::CharSet:
        case dbc::TStatementType::SqlDialect:
        case dbc::TStatementType::Select:
        case dbc::TStatementType::Package:
        case dbc::TStatementType::Connect:
        case dbc::TStatementType::SetNames: return false;
        default: return true;
    }
}

// A handler gets the bare line and the flag and has to add a prefix itself; nothing is then
// written to standard error.
void TSchemaComparison::Report(const std::string& line, bool positioned) const {
    if (OnReport) {
        OnReport(line, positioned);
        return;
    }
    std::fprintf(stderr, "%s%s\n", positioned ? "" : "vantiro-update: ", line.c_str());
}

// Has to run before each extraction. It sets the error count and first error of the sink back, so
// that Errors afterwards speaks for that reading alone, and passes on the Diagnostics pointer as
// it is at that moment.
void TSchemaComparison::PrepareLines() {
    lines_.OnLine = [this](const std::string& line, bool positioned) { Report(line, positioned); };
    lines_.Next = Diagnostics;
    lines_.Errors = 0;
    lines_.FirstError.clear();
}

bool NamesServer(const std::string& db) { return !dbc::SplitDatabaseName(db).Host.empty(); }

TSchemaComparison::TSchemaComparison() = default;

// List is public and may have been given a connection by a caller. It is detached here, while the
// members still exist; they are destroyed after this body in reverse order, Comparer and List
// before Conn.
TSchemaComparison::~TSchemaComparison() { List.SetDBCConnection(nullptr); }

// Keeps a copy of the input for Read and Compare. User and password fall back separately: an input
// with a user but no password takes the password from the settings.
void TSchemaComparison::Prepare(const TComparisonInput& input) {
    input_ = input;
    TDeploymentSettings settings = TDeploymentSettings::Load();
    Conn.Name = "connection";
    Conn.Database.DatabaseName = input.Database;
    Conn.Database.UserName = !input.User.empty() ? input.User : settings.DbaUser();
    Conn.Database.Password = !input.Password.empty() ? input.Password : settings.DbaPassword();
    Conn.Database.Protocol = NamesServer(input.Database) ? dbc::ptTCP : dbc::ptLocal;
    // Reading and upgrading the schema fire none of the database's connection,
    // transaction or DDL triggers (where the server allows it to this user).
    Conn.Database.NoDBTriggers = true;
    // Connection errors arrive here and not through the sink, so they enter FirstError on their
    // own path, ahead of anything lines_ has collected.
    Conn.OnErrorMessage = [this](dbc::TObject*, const std::string& text) {
        if (FirstError.empty()) FirstError = text;
        Report(text, false);
    };
}

// Shared by Read and ReadTarget, which clear FirstError beforehand; it is not cleared here. The
// extractor is local and writes into Target, which outlives it.
bool TSchemaComparison::ReadTargetInto() {
    dbc::TIBDBExtract targetExtract;
    targetExtract.Name = "IBDBExtractBanco";
    targetExtract.SetDBStructure(&Target);
    targetExtract.SetDBCConnection(&Conn);
    targetExtract.ShowFullLog = false;
    targetExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});  // reported through the sink
    PrepareLines();
    targetExtract.Diagnostics = &lines_;
    if (OnProgress) targetExtract.SetOnProgressUpdate(OnProgress);
    if (OnLogLine) targetExtract.SetOnLogNextLine(OnLogLine);
    const bool targetRead = targetExtract.ExtractDatabase();
    if (FirstError.empty()) FirstError = lines_.FirstError;
    // The extraction can return true and still have reported errors, so both are tested. The text
    // below makes sure that a failure never leaves FirstError empty.
    if (!targetRead || lines_.Errors > 0) {
        if (FirstError.empty()) FirstError = "the database could not be read";
        return false;
    }
    return true;
}

bool TSchemaComparison::ReadTarget() {
    FirstError.clear();
    Target.Clear();
    if (!ReadTargetInto()) return false;
    // Version is the one settled by the last Read and is put into the refilled structure. Without
    // an earlier Read it would still be the default of the member.
    Target.Objs->IBServerOptions.SQLServerVersion = Version;
    return true;
}

// The order matters: the script file is tested before the database is touched, and the database is
// read before the script because it supplies the version and the dialect the script is read with.
bool TSchemaComparison::Read() {
    const auto start = std::chrono::steady_clock::now();
    FirstError.clear();
    {
        std::error_code ec;
        std::ifstream probe(input_.Script, std::ios::binary);
        // On some systems a folder can be opened as a stream, so an open that succeeds does not
        // prove a file. The error code overload keeps is_directory from throwing.
        if (std::filesystem::is_directory(input_.Script, ec) || !probe) {
            FirstError = input_.Script + (probe ? ": is a folder" : ": cannot read the file");
            Report(FirstError, true);
            return false;
        }
    }
    // The database first: its version is the comparison's.
    if (!ReadTargetInto()) return false;
    // A version given in the input wins over the one derived from the on-disk structure.
    Version = input_.ServerVersion ? *input_.ServerVersion
                                   : VersionOfODS(Target.Objs->IBServerOptions.DatabaseOptions.ODSMajorVersion);
    Target.Objs->IBServerOptions.SQLServerVersion = Version;

    if (OnReadingScript) OnReadingScript();
    dbc::TIBScriptExtract masterExtract;
    masterExtract.Name = "IBScriptExtract";
    masterExtract.SetDBStructure(&Master);
    masterExtract.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});  // reported through the sink
    PrepareLines();
    masterExtract.Diagnostics = &lines_;
    if (OnProgress) masterExtract.SetOnProgressUpdate(OnProgress);
    if (OnLogLine) masterExtract.SetOnLogNextLine(OnLogLine);
    masterExtract.FileNames = {input_.Script};
    // Both structures carry the same version, and this one must have it before the extraction
    // below starts.
    Master.Objs->IBServerOptions.SQLServerVersion = Version;
    // As isql does: a script that sets no dialect is read in the database's.
    const int databaseDialect = Target.Objs->IBServerOptions.SQLDialect();
    if (auto* parser = masterExtract.IbParser()) parser->DefaultSQLDialect = databaseDialect;
    const bool masterRead = masterExtract.ExtractDatabase();
    // The parser belongs to the local extractor, so what is needed later is copied into members
    // here. Without a parser both flags become false.
    DialectAssumed = masterExtract.IbParser() && !masterExtract.IbParser()->DialectStated();
    DefaultCharSetStated = masterExtract.IbParser() && masterExtract.IbParser()->DefaultCharSetStated();
    if (masterRead && DialectAssumed)
        Report(input_.Script + ": note: the script sets no SQL dialect; SQL dialect " +
                   std::to_string(databaseDialect) + " of the database assumed",
               true);
    // PrepareLines ran again before the script, so this counts the script's errors alone.
    const int masterErrors = lines_.Errors;
    if (FirstError.empty()) FirstError = lines_.FirstError;
    // Covers the database and the script together; the early returns above leave the previous
    // value.
    ReadSeconds = SecondsSince(start);
    if (!masterRead && FirstError.empty()) FirstError = input_.Script + ": the script could not be read";
    return masterRead && masterErrors == 0;
}

// Starts from the defaults of TIBCompareOptions and changes just what an upgrade needs. Note the
// reversed sense: NoConversion set means AllowDataTypeConversion off.
dbc::TIBCompareOptions UpgradeOptions(const TComparisonInput& input) {
    dbc::TIBCompareOptions o;
    o.AllowDataTypeConversion = !input.NoConversion;
    // New columns, domains and parameters get the character set and collation
    // the script gives them, and a change of either is made: the check after
    // the run compares them.
    o.FldCharsetCompare = true;
    return o;
}

bool TSchemaComparison::Compare() { return Compare(UpgradeOptions(input_)); }

// Needs a successful Read, as it takes Version, both structures and DefaultCharSetStated from it.
// Results stay in Comparer and List for Verify and PrintNotes.
bool TSchemaComparison::Compare(const dbc::TIBCompareOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    Comparer.Name = "DBComparer";
    Comparer.DatabaseType = dbc::dbInterBase;
    Comparer.IBServerOptions().SQLServerVersion = Version;
    Comparer.IBServerOptions().IBCompareOptions.Assign(options);
    // The script's naming of the database's default character set is no
    // difference.
    Comparer.NewDBCharSet =
        dbc::NormalizeCharSets(*Master.Objs, Target.Objs->IBServerOptions.DBCharSet(),
                               DefaultCharSetStated ? Master.Objs->IBServerOptions.DBCharSet() : std::string());
    // The default character set the script states becomes the database's.
    Comparer.IBServerOptions().IBCompareOptions.DbCharsetCompare = !Comparer.NewDBCharSet.empty();
    Comparer.SetSQLExec(&List);
    compareErrors_ = 0;
    FirstError.clear();
    // Counts each message and keeps the first. List gets a copy of the same handler, so its errors
    // during the comparison are counted as well.
    Comparer.OnErrorMessage = [this](dbc::TObject*, const std::string& text) {
        ++compareErrors_;
        if (FirstError.empty()) FirstError = text;
        Report(text, false);
    };
    List.OnErrorMessage = Comparer.OnErrorMessage;
    Comparer.Diagnostics = Diagnostics;
    Comparer.SetDBStructureMaster(&Master);
    Comparer.SetDBStructureTarget(&Target);
    Comparer.Compare();
    CompareSeconds = SecondsSince(start);
    // The list outlives the comparison; with the handler removed, errors it raises later no longer
    // raise compareErrors_.
    List.OnErrorMessage = nullptr;
    Comparer.Diagnostics = nullptr;
    // An empty list counts as a failure. Verify can therefore return true only when List holds
    // statements and ChangesDatabase accepts none of them.
    return !Comparer.Messages.HasErrors() && List.Count() > 0;
}

// Appends to Differences without emptying it. A false result with nothing appended means that
// reading or comparing failed, not that a difference was found.
bool TSchemaComparison::Verify(std::vector<std::string>& Differences) {
    if (!Read() || !Compare(dbc::VerificationOptions())) return false;
    bool same = true;
    // The sources below can produce the same text; the set lets each text into Differences once,
    // in the order of first appearance.
    std::set<std::string> named;
    auto add = [&](const std::string& what) {
        same = false;
        if (named.insert(what).second) Differences.push_back(what);
    };
    const auto start = std::chrono::steady_clock::now();
    if (!Comparer.NewDBCharSet.empty())
        add("database: default character set differs (script: " + Comparer.NewDBCharSet +
            ", database: " + Target.Objs->IBServerOptions.DBCharSet() + ")");
    for (const auto& d : dbc::SchemaDifferences(*Master.Objs, *Target.Objs)) add(d);
    // Added to the time that Compare has just stored, so the figure covers both steps.
    CompareSeconds += SecondsSince(start);
    for (const auto& u : Comparer.Unsupported()) add(u);
    // The statements that would still run, once per object and action.
    for (int i = 0; i < List.Count(); ++i) {
        const dbc::TStatement& s = *List.Statements(i);
        if (ChangesDatabase(s)) add(dbc::SafeCaption(s));
    }
    return same;
}

// Reports what the last Compare left in Comparer, so it has nothing of use to say before one has
// run.
void TSchemaComparison::PrintNotes(bool dataWarnings) const {
    for (const auto& u : Comparer.Unsupported()) Report(u, false);
    if (!dataWarnings) return;
    for (const auto& w : Comparer.DataWarnings) Report("warning: " + w, false);
}

}  // namespace vantiro
