// One whole schema: a component owning its object collection.
#pragma once

#include <memory>

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcCompObj.h"

namespace dbc {

class TDBStructure : public TCustomDBStructure {
public:
    TDBStructure();
    ~TDBStructure() override;
    std::string ClassName() const override { return "TDBStructure"; }

    void Clear() override;
    // Lets go of the objects without freeing them, for a process that ends
    // next: the system takes the memory back at once, where freeing a large
    // schema object by object takes a noticeable share of a run.
    void AbandonObjects();

private:
    std::unique_ptr<TObjs> objs_;
};

}  // namespace dbc
