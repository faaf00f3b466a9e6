#pragma once

namespace plan {

// Declares which plan tables refer to finance subjects and fund categories
// (masterdata/TableReferences.h); called once at start-up.
void registerPlanReferences();

}  // namespace plan
