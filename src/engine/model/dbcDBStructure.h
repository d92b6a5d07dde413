// One whole schema: a component owning its object collection.
#pragma once

#include <memory>

#include "dbcClasses.h"
#include "dbcCompObj.h"

namespace dbc {

class TDBStructure : public TCustomDBStructure {
public:
    TDBStructure();
    ~TDBStructure() override;
    std::string ClassName() const override { return "TDBStructure"; }

    void Clear() override;

private:
    std::unique_ptr<TObjs> objs_;
};

}  // namespace dbc
