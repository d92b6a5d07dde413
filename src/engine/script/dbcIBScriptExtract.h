// The InterBase/Firebird script extractor: reads with the extended parser.
#pragma once

#include "engine/script/dbcCustomScriptExtract.h"
#include "engine/model/dbcDBStructure.h"

namespace dbc {

class TIbExParser;

class TIBScriptExtract : public TCustomScriptExtract {
public:
    TIBScriptExtract();
    std::string ClassName() const override { return "TIBScriptExtract"; }

    TIbExParser* IbParser() const;

    std::unique_ptr<TCustomParser> CreateParser() override;
    void PrepareParser() override;
    // Reads the scripts, then brings the structure to the form the database
    // stores (NormalizeAsStored), so that both readings of one schema agree.
    bool ExtractDatabase() override;

    // Lengths in bytes, character sets and collations only where they
    // deviate from the defaults, and, for Firebird 3, primary-key columns
    // NOT NULL.
    static void NormalizeAsStored(TObjs& objs);
};

}  // namespace dbc
