#pragma once
namespace reimbursement {
// Registers the windows of reimbursement entry, approval and payment by name.
void registerReimbursementWindows();
}  // namespace reimbursement
