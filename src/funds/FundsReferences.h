#pragma once

namespace funds {

// Declares which fund tables refer to finance subjects, fund categories and
// funds (masterdata/TableReferences.h); called once at start-up.
void registerFundsReferences();

}  // namespace funds
