#pragma once

namespace reimbursement {

// Declares which reimbursement tables refer to finance subjects, fund
// categories and funds (masterdata/TableReferences.h); called once at
// start-up.
void registerReimbursementReferences();

}  // namespace reimbursement
