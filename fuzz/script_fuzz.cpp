// libFuzzer target over the script reader: the first byte picks the reader,
// the rest is the text. 0: the script extractor reads it as a schema script;
// 1..3: the body parser reads it as a procedure, trigger or view body over a
// small schema (as the database extractor does for bodies it reads).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcDBStructure.h"
#include "engine/script/dbcIBScriptExtract.h"
#include "engine/script/dbcIbExParser.h"

namespace {

const char* kSchema =
    "SET SQL DIALECT 3;\r\nCREATE GENERATOR G;\r\nCREATE EXCEPTION E 'e';\r\n"
    "CREATE DOMAIN D AS INTEGER;\r\n"
    "CREATE TABLE T (ID D NOT NULL PRIMARY KEY, X INTEGER, C VARCHAR(10));\r\n"
    "CREATE TABLE U (ID INTEGER, T_ID INTEGER REFERENCES T (ID));\r\n"
    "CREATE INDEX IX ON U (T_ID);\r\nCREATE VIEW V AS SELECT ID, X FROM T;\r\n"
    "CREATE PROCEDURE P (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END;\r\n";

bool ReadScript(dbc::TDBStructure& s, const std::string& text) {
    dbc::TIBScriptExtract e;
    e.SetDBStructure(&s);
    e.SetOnErrorMessage([](dbc::TObject*, const std::string&) {});
    e.OnLoadScript = [&](dbc::TObject*, const std::string&, dbc::TStringList& lines, bool& loaded) {
        lines = dbc::SplitLines(text);
        loaded = true;
    };
    e.SetScriptFileName("fuzz.sql");
    bool ok = e.ExtractDatabase();
    e.SetDBStructure(nullptr);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int mode = data[0] % 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 0) {
        dbc::TDBStructure structure;
        ReadScript(structure, text);
        // the creation script of whatever was read must be writable
        dbc::TStringList out;
        structure.Objs->WriteScript(out);
        return 0;
    }
    // The schema is read once; each body's references are detached again
    // when its object is freed, so runs do not accumulate state.
    static dbc::TDBStructure& structure = *[] {
        auto* s = new dbc::TDBStructure;
        ReadScript(*s, kSchema);
        return s;
    }();
    dbc::TIbExParser parser;
    parser.Objs = structure.Objs;
    parser.ShowProgress = false;
    parser.OnError = [](dbc::TObject*, const std::string&) {};
    parser.ServerOptions.SetSQLDialect(3);
    std::unique_ptr<dbc::TDbObj> obj;
    if (mode == 1) {
        obj = std::make_unique<dbc::TPrcData>(structure.Objs);
    } else if (mode == 2) {
        auto trg = std::make_unique<dbc::TTrgData>(structure.Objs);
        trg->SetRelationName("T");
        obj = std::move(trg);
    } else {
        obj = std::make_unique<dbc::TViwData>(structure.Objs);
    }
    obj->Name = "FUZZ";
    obj->Source = text;
    parser.ParseObjectBody(obj.get());
    return 0;
}
