// Helpers of the script-reading tests: read a script text into a structure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "engine/script/dbcIbExParser.h"

namespace scripttest {

// A structure read from one or more script texts through the script extractor.
struct Reader {
    // Declared before extract, which is given its address, so the structure is destroyed after the
    // extractor.
    dbc::TDBStructure structure;
    dbc::TIBScriptExtract extract;
    std::vector<std::string> errors;  // texts given to OnErrorMessage
    std::vector<std::string> log;
    // The scripts being read; a script's "file name" is its index here.
    std::vector<std::string> texts;
    bool result = false;

    // The handlers capture this, so a Reader must stay where it was built: a copy's handlers would
    // still fill the first one.
    explicit Reader(dbc::TIBSQLServerVersionType version = dbc::st_FireBird_2x) {
        extract.SetDBStructure(&structure);
        extract.SetOnErrorMessage([this](dbc::TObject*, const std::string& e) { errors.push_back(e); });
        extract.OnLogNextLine = [this](dbc::TObject*, const std::string& l) { log.push_back(l); };
        // Turns the name back into an index: "1" loads texts[1]. An index past the end leaves
        // loaded as it came, and std::stoi throws on a name that is no number.
        extract.OnLoadScript = [this](dbc::TObject*, const std::string& name, dbc::TStringList& lines, bool& loaded) {
            size_t i = static_cast<size_t>(std::stoi(name));
            if (i < texts.size()) {
                lines = dbc::SplitLines(texts[i]);
                loaded = true;
            }
        };
        structure.Objs->IBServerOptions.SQLServerVersion = version;
    }

    // Replaces texts, but errors and log keep growing over several calls.
    bool Read(const std::vector<std::string>& scripts) {
        texts = scripts;
        std::string names;
        // Two scripts give the list "0" "1" with the quotes included, while a single one is passed
        // as a bare 0.
        for (size_t i = 0; i < scripts.size(); ++i) names += "\"" + std::to_string(i) + "\" ";
        extract.SetScriptFileName(scripts.size() == 1 ? "0" : names);
        result = extract.ExtractDatabase();
        return result;
    }
    bool Read(const std::string& script) { return Read(std::vector<std::string>{script}); }

    dbc::TObjs& objs() { return *structure.Objs; }
    dbc::TMsgManager& messages() { return extract.GetMessages(); }
    // Passes over messages of other levels and returns an empty text if there is no error.
    std::string FirstError() {
        auto& m = messages();
        for (size_t i = 0; i < m.Count(); ++i)
            if (m[i].Level == dbc::mlError) return m[i].Text;
        return "";
    }
    bool Logged(const std::string& prefix) const {
        // rfind from position 0 can match at the start alone, so this is a prefix test.
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// One script text read for a server version, its errors as one text.
struct TextReader : Reader {
    std::string Errors;
    bool Result = false;
    TextReader(const std::string& text, dbc::TIBSQLServerVersionType version) : Reader(version) {
        Result = Read(text);
        for (const std::string& e : errors) Errors += e + "\n";
    }
    dbc::TObjs& O() { return objs(); }
};

// Whether obj holds a dependency on target (with that field name).
inline bool DependsOn(const dbc::TDbObj* obj, const dbc::TDbObj* target, const std::string& field = "") {
    // A null on either side counts as no dependency, so a failed lookup also gives false.
    if (!obj || !target) return false;
    return obj->Dependencies.Find(target, field) != nullptr;
}

}  // namespace scripttest
