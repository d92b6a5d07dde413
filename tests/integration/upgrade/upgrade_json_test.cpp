// --format json of diff, upgrade (also --check and --dry-run) and extract:
// standard output parses as one JSON document whose fields are exactly those
// the README's table describes for the command, with their types, and whose
// values tell what happened.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "convergence.h"

namespace {

using nlohmann::json;

// The type is the word the table uses, compared as it stands with what TypeOf returns. The
// optional mark only lifts the demand that a field be present: when it appears, its type and
// command are still checked.
struct TField {
    std::string type;
    std::set<std::string> commands;
    bool optional = false;
};

// The README's table: "| `path` | type | commands [(optional)] | meaning |".
std::map<std::string, TField> DocumentedFields() {
    // A README that cannot be opened gives an empty map, not an error here; the size assertion in
    // ExpectDescribed makes that a failure.
    std::ifstream in(std::string(VANTIRO_SOURCE_DIR) + "/README.md");
    std::map<std::string, TField> fields;
    // Lines of any other shape are skipped. The command list "diff, upgrade (optional)" gives
    // "diff, upgrade" in group 3 and a match in group 4. Only lower-case letters are accepted in
    // command names, so a row naming one with a hyphen would drop out of the map.
    static const std::regex row(R"(^\| `([^`]+)` \| (\w+) \| ([a-z, ]+?)( \(optional\))? \|)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        TField f{m[2].str(), {}, m[4].matched};
        std::istringstream commands(m[3].str());
        // "diff, upgrade" becomes "diff" and "upgrade"; with its leading space kept, the second
        // would never be found by the command's name.
        for (std::string c; std::getline(commands, c, ',');) f.commands.insert(c.substr(c.find_first_not_of(' ')));
        fields[m[1].str()] = f;
    }
    return fields;
}

// Integers and fractions are both "number". Null has a name of its own, so a null where the table
// says "string" fails the type comparison.
std::string TypeOf(const json& v) {
    if (v.is_string()) return "string";
    if (v.is_boolean()) return "boolean";
    if (v.is_number()) return "number";
    if (v.is_array()) return "array";
    if (v.is_object()) return "object";
    return "null";
}

// Every path of the document ("a.b", "a[].c") with its value's type.
void Paths(const json& v, const std::string& path, std::map<std::string, std::set<std::string>>& out) {
    // An array element adds no entry for itself, only for its members: {"a":[{"c":1}]} yields "a"
    // as array and "a[].c" as number.
    const bool element = path.size() >= 2 && path.compare(path.size() - 2, 2, "[]") == 0;
    if (!path.empty() && !element) out[path].insert(TypeOf(v));
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) Paths(*it, path.empty() ? it.key() : path + "." + it.key(), out);
    // The elements share one path, so the types of a member that differs between them gather in
    // the same set.
    if (v.is_array())
        for (const json& e : v)
            if (e.is_object()) Paths(e, path + "[]", out);
}

// The document matches the README for the command: nothing undocumented, every
// documented field present (optional ones and those inside empty arrays aside).
void ExpectDescribed(const json& doc, const std::string& command) {
    const auto fields = DocumentedFields();
    // Catches a table whose layout the pattern no longer matches. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_GT(fields.size(), 40u) << "the README's table of JSON fields";
    std::map<std::string, std::set<std::string>> paths;
    Paths(doc, "", paths);
    for (const auto& [path, types] : paths) {
        const auto f = fields.find(path);
        // An ASSERT because the iterator is dereferenced next; the first undocumented path
        // therefore ends the check of this document.
        ASSERT_NE(f, fields.end()) << command << ": " << path << " is not described";
        EXPECT_TRUE(f->second.commands.count(command)) << command << ": " << path;
        // Compares whole sets: a member that is a number in one element and null in another gives
        // two types and fails.
        EXPECT_EQ(types, std::set<std::string>{f->second.type}) << command << ": " << path;
    }
    for (const auto& [path, f] : fields) {
        if (!f.commands.count(command) || f.optional) continue;
        const size_t element = path.rfind("[]");
        if (element != std::string::npos && !paths.count(path.substr(0, element) + "[]")) continue;  // empty array
        EXPECT_TRUE(paths.count(path)) << command << ": " << path << " is missing";
    }
}

// Only standard output is parsed, so any stray text there fails the test. After a failure the
// document stays null and the caller continues with it.
json Parse(const convergence::TCli& r) {
    json doc;
    EXPECT_NO_THROW(doc = json::parse(r.Out)) << r.Out << r.Err;
    return doc;
}

// The E3 byte is the Windows-1252 letter in the name, which has 4 characters and so fits the
// narrower column of the newer script.
const char* const Older =
    "SET SQL DIALECT 3;\nCREATE DATABASE 'x' DEFAULT CHARACTER SET WIN1252;\n"
    "CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(40), CONSTRAINT PK_A PRIMARY KEY (ID));\n"
    "CREATE TABLE B (X INTEGER);\nINSERT INTO A VALUES (1, 'Jo\xE3o');\nINSERT INTO B VALUES (7);\nCOMMIT;\n";
// Against the older schema, N shrinks from 40 to 10 characters, M is new and B is gone; the
// expected values below follow from these three differences.
const char* const Newer =
    "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), M DATE, CONSTRAINT PK_A PRIMARY KEY "
    "(ID));\n";

// The four database commands share one database, so their order matters: diff, --check and
// --dry-run must leave it unchanged for the real upgrade, which comes last.
TEST(UpgradeJson, EveryCommandAnswersWithTheDocumentTheReadmeDescribes) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "upg_json", Older);
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp("upg_json", Newer);
    const std::string log = convergence::TempFile("upg_json", ".log");
    const std::string both = " --script '" + script + "' --database '" + db.TcpName + "' --format json";

    const auto diff = convergence::RunCli(env, "diff" + both);
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    const json d = Parse(diff);
    ExpectDescribed(d, "diff");
    // Flags gathered over the whole list, so neither the order of the statements nor additional
    // ones matter.
    bool addsM = false, dropsB = false;
    for (const json& s : d["statements"]) {
        addsM = addsM || (s["kind"] == "column" && s["object"] == "M" && s["parent"] == "A" && s["action"] == "create");
        dropsB = dropsB || (s["kind"] == "table" && s["object"] == "B" && s["action"] == "drop");
    }
    EXPECT_TRUE(addsM && dropsB) << d.dump(1);
    EXPECT_EQ(d["exitStatus"], 0);

    // --check: the dropped table's row is at risk, so nothing runs.
    const auto check = convergence::RunCli(env, "upgrade --check --log '" + log + "'" + both);
    EXPECT_EQ(check.Exit, 1) << check.Err;
    const json c = Parse(check);
    ExpectDescribed(c, "upgrade");
    // An ASSERT because element 0 is read next. The single entry is B's row; narrowing A.N adds
    // none, since its only value fits.
    ASSERT_EQ(c["findings"]["dataChecks"].size(), 1u) << c.dump(1);
    EXPECT_EQ(c["findings"]["dataChecks"][0]["object"], "B");
    EXPECT_EQ(c["findings"]["dataChecks"][0]["rows"], 1);
    EXPECT_EQ(c["outcome"]["result"], "refused");
    EXPECT_EQ(c["outcome"]["executed"], false);
    EXPECT_EQ(c["exitStatus"], 1);

    // The same risk that gives exit 1 under --check does not fail a dry run.
    const auto dry = convergence::RunCli(env, "upgrade --dry-run --log '" + log + "'" + both);
    EXPECT_EQ(dry.Exit, 0) << dry.Err;
    const json y = Parse(dry);
    ExpectDescribed(y, "upgrade");
    EXPECT_EQ(y["outcome"]["result"], "dry run");
    EXPECT_EQ(y["findings"]["changesChecked"], 2) << y.dump(1);  // A.N narrowed, B dropped
    // Cutting the 4 characters of ".log" and adding ".sql" turns x.log into x.sql, beside the log.
    EXPECT_EQ(y["files"]["script"], log.substr(0, log.size() - 4) + ".sql");

    // Without --check the row at risk in B does not hold the run back: the table is dropped and
    // the exit is 0.
    const auto run = convergence::RunCli(env, "upgrade --log '" + log + "'" + both);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("Upgrade done: "), std::string::npos) << "the summary goes to standard error";
    const json u = Parse(run);
    ExpectDescribed(u, "upgrade");
    EXPECT_EQ(u["outcome"]["result"], "done");
    EXPECT_EQ(u["outcome"]["verified"], true);
    EXPECT_EQ(u["outcome"]["failed"], 0);
    EXPECT_GT(u["outcome"]["run"].get<int>(), 0);
    EXPECT_EQ(u["findings"]["copies"], json::array({"A.N changes from VARCHAR(40) to VARCHAR(10)"})) << u.dump(1);
    EXPECT_EQ(u["files"]["log"], log);
    // Only the presence of the "executing" phase is required; other phases and their order are
    // left open.
    bool executed = false;
    for (const json& p : u["outcome"]["times"]["phases"]) executed = executed || p["phase"] == "executing";
    EXPECT_TRUE(executed) << u.dump(1);

    // extract: the creation script's statements; a Windows-1252 letter comes out as UTF-8.
    const std::string accented =
        convergence::WriteTemp("upg_json", "SET SQL DIALECT 3;\nCREATE TABLE C (N VARCHAR(9) DEFAULT 'Jo\xE3o');\n");
    // Needs no database, only the script. A bare E3 byte before "o" is not valid UTF-8, so Parse
    // would already fail if the letter were passed through unconverted.
    const auto extract = convergence::RunCli(env, "extract --format json --script '" + accented + "'");
    EXPECT_EQ(extract.Exit, 0) << extract.Err;
    const json e = Parse(extract);
    ExpectDescribed(e, "extract");
    bool createsC = false;
    for (const json& s : e["statements"])
        createsC = createsC || (s["kind"] == "table" && s["object"] == "C" &&
                                s["text"].get<std::string>().find("DEFAULT 'Jo\xC3\xA3o'") != std::string::npos);
    EXPECT_TRUE(createsC) << e.dump(1);
}

}  // namespace
