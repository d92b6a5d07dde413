/*
 * Loads script files into the database structure, one parser serving the whole run.
 * ExtractDatabase clears the structure, gets the text of each file from the OnLoadScript handler
 * or from disk and passes it to the parser. A file that fails makes the result false but does not
 * stop the next one, and FinishParse runs once at the end if nothing failed. The parser belongs to
 * the current structure, so SetDBStructure makes a new one.
 */
#include "engine/script/dbcCustomScriptExtract.h"

#include "engine/model/dbcTextFile.h"

#include <fstream>
#include <sys/stat.h>

namespace dbc {

TCustomScriptExtract::TCustomScriptExtract() = default;

// The parser goes first because it holds a pointer to the structure's object lists.
TCustomScriptExtract::~TCustomScriptExtract() {
    parser_.reset();
    SetDBStructure(nullptr);
}

void TCustomScriptExtract::SetScriptFileName(const std::string& value) {
    scriptFileName_ = value;
    FileNames.clear();
    // "a b.sql" "c.sql" names two files. The list form needs a quote at the front and a blank
    // somewhere; any other value is one name, with a quote at either end taken off.
    if (!value.empty() && value.front() == '"' && value.find(' ') != std::string::npos) {
        // Every part between double quotes names one file.
        size_t i = 0;
        while (i < value.size()) {
            size_t open = value.find('"', i);
            if (open == std::string::npos) break;
            size_t close = value.find('"', open + 1);
            if (close == std::string::npos) break;
            if (close > open + 1) FileNames.push_back(value.substr(open + 1, close - open - 1));
            i = close + 1;
        }
        return;
    }
    std::string name = value;
    if (!name.empty() && name.front() == '"') name.erase(0, 1);
    if (!name.empty() && name.back() == '"') name.pop_back();
    if (!name.empty()) FileNames.push_back(name);
}

std::unique_ptr<TCustomParser> TCustomScriptExtract::CreateParser() {
    if (!DBStructure()) return nullptr;
    auto p = std::make_unique<TCustomParser>();
    p->Objs = DBStructure()->Objs;
    return p;
}

void TCustomScriptExtract::SetDBStructure(TCustomDBStructure* value) {
    TCustomExtract::SetDBStructure(value);
    // The old parser points at the lists of the structure just replaced, so it is dropped even
    // when value is null. The new one needs the error handler again.
    parser_.reset();
    if (value) {
        parser_ = CreateParser();
        if (parser_) parser_->OnError = OnErrorMessage;
    }
}

void TCustomScriptExtract::SetOnErrorMessage(TErrorMessageEvent e) {
    TCustomExtract::SetOnErrorMessage(e);
    // The parser has a handler of its own, which would otherwise stay the old one.
    if (parser_) parser_->OnError = OnErrorMessage;
}

TMsgManager& TCustomScriptExtract::GetMessages() { return parser_ ? parser_->Messages : Messages; }

void TCustomScriptExtract::ReportAt(const std::string& fileName, int32_t line, int32_t column,
                                    const std::string& text) {
    // The handler gets the position inside the text, while the message list gets the bare text and
    // Diagnostics the position in separate fields.
    if (OnErrorMessage)
        OnErrorMessage(this, fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text);
    TMsgManager& messages = parser_ ? parser_->Messages : Messages;
    messages.AddMessage(text, mlError);
    Report(Diagnostics, {text, mlError, this, nullptr, fileName, line, column, !OnErrorMessage});
}

void TCustomScriptExtract::DoErrorMessage(const std::string& text) {
    TCustomExtract::DoErrorMessage(text);
    if (parser_) parser_->Messages.AddMessage(text, mlError);
}

namespace {

bool FileExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

bool TCustomScriptExtract::ExtractDatabase() {
    TCustomExtract::ExtractDatabase();
    if (!DBStructure()) {
        DoErrorMessage("DBStructure not assigned. (" + ClassName() + ") " + Name);
        return false;
    }
    bool result = true;
    DBStructure()->Clear();
    LoadedLines.clear();
    if (parser_) parser_->Messages.Clear();
    DBStructure()->Objs->SetDatabaseType(DatabaseType);
    PrepareParser();
    if (FileNames.empty()) {
        DoErrorMessage("ScriptFileName(s) is empty. (" + ClassName() + ") " + Name);
        return false;
    }
    for (const auto& fileName : FileNames) {
        bool loaded = false;
        // Emptied for each file, so a handler that appends lines does not repeat those of the file
        // before.
        LoadedLines.clear();
        // Read from the file, the text is handed over whole; a loader hands lines.
        std::string text;
        bool whole = false;
        if (OnLoadScript) {
            OnLoadScript(this, fileName, LoadedLines, loaded);
        } else {
            if (!FileExists(fileName)) {
                DoErrorMessage("File not found: " + fileName);
                result = false;
                continue;
            }
            std::string error;
            int32_t line = 0, column = 0;
            if (ReadScriptFile(fileName, text, error, &line, &column))
                loaded = whole = true;
            else if (line > 0)
                ReportAt(fileName, line, column, error);
            else
                DoErrorMessage(error);
        }
        if (loaded && parser_) {
            parser_->ScriptName = fileName;
            if (whole) {
                int32_t lines = 0;
                text = JoinedLineText(std::move(text), &lines);
                parser_->ParseText(std::move(text), lines, DBStructure()->Objs);
            } else {
                parser_->Parse(LoadedLines, DBStructure()->Objs);
            }
        } else {
            DoErrorMessage("Script not load: " + fileName);
            result = false;
        }
        // Once false, the result stays false for the files that follow, and FinishParse is left
        // out.
        result = result && !(parser_ && parser_->Messages.HasErrors());
        if (cancelled_) break;
    }
    LoadedLines.clear();
    if (result && parser_) parser_->FinishParse();
    return result;
}

}  // namespace dbc
