#pragma once
namespace reimbursement {
// Registers the windows of reimbursement entry and approval by name.
void registerReimbursementWindows();
}  // namespace reimbursement
