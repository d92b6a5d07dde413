#include "engine/script/dbcIBScriptExtract.h"

#include "engine/model/dbcCompObj.h"
#include "engine/script/dbcIbExParser.h"
#include "engine/model/dbcNameMap.h"

#include <algorithm>

namespace dbc {

namespace {

// Bytes a character takes in a character set (its maximum).
int32_t BytesPerChar(const std::string& charSet) {
    if (charSet == "UTF8" || charSet == "GB18030") return 4;
    if (charSet == "UNICODE_FSS") return 3;
    static const char* const twoByte[] = {"SJIS_0208", "EUCJ_0208", "KSC_5601", "BIG_5", "GB_2312", "GBK", "CP943C"};
    for (const char* cs : twoByte)
        if (charSet == cs) return 2;
    return 1;
}

bool IsTextual(const TFldData& f) {
    return f.TypeCode == dtVarChar || f.TypeCode == dtChar || f.TypeCode == dtCString ||
           (f.TypeCode == dtBlob && f.SubType() == 1);
}

// The server's storage length (RDB$FIELD_LENGTH) of a type; 0 when the type
// takes it from elsewhere (a domain, a computed expression).
int32_t StoredLength(const TFldData& f, const std::string& charSet) {
    switch (f.TypeCode) {
        case dtVarChar:
        case dtChar:
        case dtCString: return f.CharLength * BytesPerChar(charSet);
        case dtSmallInt: return 2;
        case dtInteger: return 4;
        case dtBigInt: return 8;
        case dtFloat:
        case 8:  // REAL
            return 4;
        case dtDoublePrecision: return 8;
        case dtDate:
        case dtTime: return 4;
        case dtTimestamp: return 8;
        case dtBlob: return 8;
        case dtBoolean: return 1;
        case dtNumeric:
            if (f.Precision != 0 && f.Precision <= 4) return 2;
            return f.Precision > 18 ? 16 : f.Precision > 9 ? 8 : 4;
        case dtDecimal: return f.Precision > 18 ? 16 : f.Precision > 9 ? 8 : 4;
        case dtInt128: return 16;
        case dtDecFloat: return f.Precision == 16 ? 8 : 16;
        case dtTimeTz: return 8;
        case dtTimestampTz: return 12;
        default: return 0;
    }
}

// One type as the database stores it: lengths in bytes, and only what
// deviates from the defaults of the database and the character set.
void AsStored(TFldData& f, const TObjs& objs) {
    const std::string& dbCharSet = objs.IBServerOptions.DBCharSet();
    if (!f.Source.empty()) return;  // computed: typed by the server
    if (f.TypeCode == dtDomain) {
        if (TDmnData* d = objs.FindDomain(f.DomainName)) f.Length = d->Definition->Length;
        return;
    }
    f.Length = StoredLength(f, f.CharSet.empty() ? dbCharSet : f.CharSet);
    if (IsTextual(f)) {
        if (f.Collation() == f.CharSet) f.SetCollation("");
        if (f.CharSet == dbCharSet || (f.CharSet == "NONE" && dbCharSet.empty())) f.CharSet.clear();
    } else {
        f.SetCollation("");
    }
}

}  // namespace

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

bool TIBScriptExtract::ExtractDatabase() {
    const bool result = TCustomScriptExtract::ExtractDatabase();
    if (DBStructure() && DBStructure()->Objs) NormalizeAsStored(*DBStructure()->Objs);
    return result;
}

void TIBScriptExtract::NormalizeAsStored(TObjs& objs) {
    // Domains first: a column of a domain takes its stored length. Each
    // column on its own after that, so lists are walked in filing order.
    for (TDmnData* d : objs.Domains) AsStored(*d->Definition, objs);
    objs.Tables.ForEachFiled([&objs](TDbObj* t) {
        for (TFldData* f : static_cast<TTblData*>(t)->Fields) AsStored(*f, objs);
    });
    objs.Procedures.ForEachFiled([&objs](TDbObj* o) {
        auto* p = static_cast<TPrcData*>(o);
        for (TFldData* f : p->InputParams) AsStored(*f, objs);
        for (TFldData* f : p->OutputParams) AsStored(*f, objs);
    });
    objs.Functions.ForEachFiled([&objs](TDbObj* o) {
        auto* u = static_cast<TUdfData*>(o);
        for (TFldData* f : u->Params) AsStored(*f, objs);
        AsStored(*u->Returns, objs);
    });
    // REFERENCES without a column list means the primary key's columns; an
    // index named like its constraint is the server's default name.
    TNameMap<const TCtrData*> primaryKeys;
    for (TCtrData* c : objs.Constraints)
        if (c->ConstraintType == ctPrimaryKey) primaryKeys[c->TableName.str()] = c;
    objs.Constraints.ForEachFiled([&primaryKeys](TDbObj* o) {
        auto* c = static_cast<TCtrData*>(o);
        if (c->ConstraintType == ctForeignKey && c->RefColumns.empty()) {
            if (const TCtrData* const* pk = primaryKeys.Find(c->RefTable.str())) c->RefColumns = (*pk)->Columns;
        }
        if (!c->Name.empty() && c->IndexName() == c->Name) c->SetIndexName("");
    });
    objs.Constraints.Rekey([](TCtrData* c) { return c->GetKey(); });
    // Grants: merged ones are filed under their final text; columns in order.
    for (TGntData* g : objs.Grants) std::sort(g->FieldNames.begin(), g->FieldNames.end());
    objs.RebuildGrantKeys();
}

}  // namespace dbc
