#pragma once
namespace reimbursement {
// Registers the windows of reimbursement by name.
void registerReimbursementWindows();
}  // namespace reimbursement
