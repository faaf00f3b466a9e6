#pragma once

namespace contracts {

// Declares which contract tables refer to finance subjects
// (masterdata/TableReferences.h); called once at start-up.
void registerContractReferences();

}  // namespace contracts
