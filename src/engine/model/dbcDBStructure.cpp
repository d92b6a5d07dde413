/*
 * Ties a schema to its object collection: objs_ owns it, Objs is a plain pointer to it that is
 * nulled once the collection is freed or abandoned.
 */
#include "engine/model/dbcDBStructure.h"

namespace dbc {

TDBStructure::TDBStructure() : objs_(std::make_unique<TObjs>()) {
    Objs = objs_.get();
    Objs->Structure = this;
}

TDBStructure::~TDBStructure() {
    objs_.reset();
    Objs = nullptr;
}

void TDBStructure::AbandonObjects() {
    (void)objs_.release();
    Objs = nullptr;
}

void TDBStructure::Clear() {
    if (Objs) Objs->Clear();
}

}  // namespace dbc
