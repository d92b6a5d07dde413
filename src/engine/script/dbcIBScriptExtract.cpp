#include "dbcIBScriptExtract.h"

#include "dbcIbExParser.h"

namespace dbc {

TIBScriptExtract::TIBScriptExtract() { DatabaseType = dbInterBase; }

TIbExParser* TIBScriptExtract::IbParser() const { return dynamic_cast<TIbExParser*>(parser_.get()); }

std::unique_ptr<TCustomParser> TIBScriptExtract::CreateParser() {
    auto p = std::make_unique<TIbExParser>();
    if (DBStructure()) p->Objs = DBStructure()->Objs;
    return p;
}

void TIBScriptExtract::PrepareParser() {
    auto* p = IbParser();
    if (p && DBStructure() && DBStructure()->Objs) p->ServerOptions.Assign(DBStructure()->Objs->IBServerOptions);
}

}  // namespace dbc
