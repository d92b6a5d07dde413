// Helpers of the database extraction tests: running an isql-style script
// through the connection layer, and one extraction run with its events
// recorded.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/dbcDBStructure.h"
#include "engine/database/dbcIBDatabaseExtract.h"
#include "fb_test_env.h"

namespace fb_extract {

// The statements of a script: each ends with the terminator at the end of a
// line; "SET TERM x y" lines change the terminator; comments are kept.
inline std::vector<std::string> SplitScript(const std::string& text) {
    std::vector<std::string> out;
    std::string term = ";";
    std::string cur;
    std::istringstream in(text);
    std::string line;
    auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return std::string();
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        std::string t = trim(line);
        std::string upper = t;
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper.rfind("SET TERM ", 0) == 0) {
            std::string rest = trim(t.substr(9));
            size_t sp = rest.find(' ');
            term = sp == std::string::npos ? rest : rest.substr(0, sp);
            continue;
        }
        if (cur.empty() && t.empty()) continue;
        cur += line + "\n";
        if (t.size() >= term.size() && t.compare(t.size() - term.size(), term.size(), term) == 0) {
            std::string stmt = trim(cur);
            stmt.erase(stmt.size() - term.size());
            stmt = trim(stmt);
            // A statement made only of a comment is no statement.
            if (!stmt.empty() && !(stmt.rfind("/*", 0) == 0 && stmt.find("*/") == stmt.size() - 2)) out.push_back(stmt);
            cur.clear();
        }
    }
    return out;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs every statement in a transaction of its own; the first failure is
// returned with its statement ("" when all ran).
inline std::string RunScript(fb_test::TFbConn& c, const std::vector<std::string>& statements) {
    for (const auto& s : statements) {
        try {
            c.Exec(s);
        } catch (const std::exception& e) {
            return std::string(e.what()) + "\nin: " + s;
        }
    }
    return "";
}

// One extraction run with everything it reports.
struct TRun {
    dbc::TDBStructure Structure;
    dbc::TIBDBExtract Extract;
    std::vector<std::string> Errors, Log;
    std::vector<std::pair<int, int>> Progress;
    bool Result = false;

    TRun() {
        Extract.Name = "IBDBExtractBanco";
        Extract.SetDBStructure(&Structure);
        Extract.SetOnErrorMessage([this](dbc::TObject*, const std::string& t) { Errors.push_back(t); });
        Extract.SetOnLogNextLine([this](dbc::TObject*, const std::string& t) { Log.push_back(t); });
        Extract.SetOnProgressUpdate([this](dbc::TObject*, int v, int m) { Progress.emplace_back(v, m); });
    }
    bool Run(dbc::TDBCCustomConnection& conn) {
        Extract.SetDBCConnection(&conn);
        Result = Extract.ExtractDatabase();
        return Result;
    }
    std::string AllErrors() const {
        std::string r;
        for (auto& e : Errors) r += e + "\n";
        return r;
    }
    dbc::TObjs& Objs() { return *Structure.Objs; }
};

}  // namespace fb_extract
