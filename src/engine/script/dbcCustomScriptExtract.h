// The extractor that fills a structure from schema script files.
#pragma once

#include <memory>
#include <string>

#include "engine/model/dbcClasses.h"
#include "engine/script/dbcParser.h"

namespace dbc {

class TCustomScriptExtract : public TCustomExtract {
public:
    TCustomScriptExtract();
    ~TCustomScriptExtract() override;
    std::string ClassName() const override { return "TCustomScriptExtract"; }

    TLoadScriptEvent OnLoadScript;
    TStringList FileNames;
    TStringList LoadedLines;

    const std::string& ScriptFileName() const { return scriptFileName_; }
    void SetScriptFileName(const std::string& value);
    TCustomParser* Parser() const { return parser_.get(); }

    // New virtual operations.
    virtual std::unique_ptr<TCustomParser> CreateParser();
    virtual void PrepareParser() {}

    void SetDBStructure(TCustomDBStructure* value) override;
    void SetOnErrorMessage(TErrorMessageEvent e) override;
    TMsgManager& GetMessages() override;
    // The extractor's own failures (no file, a file that cannot be read) join
    // the parser's messages, the list callers read.
    void DoErrorMessage(const std::string& text) override;
    // An error at a position of a script file (its text could not be read).
    void ReportAt(const std::string& fileName, int32_t line, int32_t column, const std::string& text);
    bool ExtractDatabase() override;

protected:
    std::unique_ptr<TCustomParser> parser_;

private:
    std::string scriptFileName_;
};

}  // namespace dbc
