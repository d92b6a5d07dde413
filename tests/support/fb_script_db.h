// A database created on the test server from a schema script with isql-fb
// (its CREATE DATABASE pointed at the test folder, its client-library line
// dropped), and the two readings of one schema: from the script, and from
// such a database.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/model/dbcDBStructure.h"
#include "engine/database/dbcIBDatabaseExtract.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "fb_extract_helpers.h"
#include "fb_test_env.h"

namespace fb_script_db {

inline std::string Shell(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

// The script text for isql: its CREATE DATABASE (with the default character
// set it names) made to create tcpName; one is added when it has none.
inline std::string ForIsql(std::string text, const std::string& tcpName) {
    static const std::regex clientLib(R"(SET\s+CLIENTLIB[^;]*;)", std::regex::icase);
    text = std::regex_replace(text, clientLib, "");
    static const std::regex create(R"(CREATE\s+DATABASE\s+'[^']*'([^;]*);)", std::regex::icase);
    static const std::regex charset(R"(DEFAULT\s+CHARACTER\s+SET\s+(\w+))", std::regex::icase);
    std::smatch m;
    if (std::regex_search(text, m, create)) {
        std::string rest = m[1].str(), cs;
        std::smatch c;
        if (std::regex_search(rest, c, charset)) cs = " DEFAULT CHARACTER SET " + c[1].str();
        return text.substr(0, static_cast<size_t>(m.position(0))) + "CREATE DATABASE '" + tcpName + "'" + cs + ";" +
               text.substr(static_cast<size_t>(m.position(0) + m.length(0)));
    }
    return "CREATE DATABASE '" + tcpName + "';\n" + text;
}

// A database on the test server made from a script; removed at the end.
class TScriptDb {
public:
    TScriptDb(const fb_test::TFbEnv& env, const std::string& stem, const std::string& scriptText)
        : Path(fb_test::UniqueDbPath(env, stem)), TcpName(fb_test::TcpName(env, Path)) {
        const std::string sql = Path + ".sql";
        {
            std::ofstream out(sql, std::ios::binary);
            out << ForIsql(scriptText, TcpName);
        }
        ::setenv("ISC_USER", env.User.c_str(), 1);
        ::setenv("ISC_PASSWORD", env.Password.c_str(), 1);
        int status = 0;
        Output = Shell("isql-fb -q -b -i '" + sql + "' 2>&1", status);
        ::unsetenv("ISC_PASSWORD");
        std::error_code ec;
        std::filesystem::remove(sql, ec);
        Created = status == 0;
    }
    ~TScriptDb() {
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
    TScriptDb(const TScriptDb&) = delete;
    TScriptDb& operator=(const TScriptDb&) = delete;

    std::string Path, TcpName, Output;
    bool Created = false;
};

// One schema read from script text (as one file named fileName).
struct TScriptReading {
    dbc::TDBStructure Structure;
    dbc::TIBScriptExtract Extract;
    std::vector<std::string> Errors;
    bool Result = false;

    TScriptReading(const std::string& fileName, const std::string& text,
                   dbc::TIBSQLServerVersionType version = dbc::st_FireBird_3x) {
        Extract.SetDBStructure(&Structure);
        Extract.SetOnErrorMessage([this](dbc::TObject*, const std::string& t) { Errors.push_back(t); });
        Extract.OnLoadScript = [text](dbc::TObject*, const std::string&, dbc::TStringList& lines, bool& loaded) {
            lines = dbc::SplitLines(text);
            loaded = true;
        };
        Extract.FileNames = {fileName};
        Structure.Objs->IBServerOptions.SQLServerVersion = version;
        Result = Extract.ExtractDatabase();
    }
    std::string AllErrors() {
        std::string r;
        for (auto& e : Errors) r += e + "\n";
        for (size_t i = 0; i < Extract.GetMessages().Count(); ++i) r += Extract.GetMessages()[i].Text + "\n";
        return r;
    }
    dbc::TObjs& Objs() { return *Structure.Objs; }
};

}  // namespace fb_script_db
