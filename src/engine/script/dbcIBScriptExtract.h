// The InterBase/Firebird script extractor: reads with the extended parser.
#pragma once

#include "dbcCustomScriptExtract.h"

namespace dbc {

class TIbExParser;

class TIBScriptExtract : public TCustomScriptExtract {
public:
    TIBScriptExtract();
    std::string ClassName() const override { return "TIBScriptExtract"; }

    TIbExParser* IbParser() const;

    std::unique_ptr<TCustomParser> CreateParser() override;
    void PrepareParser() override;
};

}  // namespace dbc
