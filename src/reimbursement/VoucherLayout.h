#pragma once
#include "platform/print/PrintSurface.h"
#include "reimbursement/VoucherData.h"

#include <QString>

// The accounting voucher on paper: one routine draws it for the preview and
// for the printer, in millimetres, 190 mm wide, in 宋体.
namespace reimbursement {

// Line rows of the voucher's grid. A form with more lines continues on
// further pages, each with the heading and the grid again; the total, its
// capitals and the footer stand on the last page.
inline constexpr int kVoucherLineRows = 6;
inline constexpr double kVoucherWidth = 190;
inline constexpr double kVoucherRowHeight = 6.2;

int voucherPageCount(const AccountingVoucher &v);

// Draws the voucher from the top of the surface's current page; a second
// page starts with NewPage. Ends neither the last page nor the document.
void drawVoucher(print::PrintSurface &s, const AccountingVoucher &v, const QString &organisation);

// One text in one box of a grid row whose top is `top`: left-aligned texts
// are set in 10.5 points, shrunk to 8 and then split into two lines at the
// average character width; right-aligned texts shrink to 8 and then 7 points
// and end 1 mm inside the box's right edge. Both are centred in the row.
void printInBox(print::PrintSurface &s, const QString &text, double top, double left, double width, bool alignRight);

// The approvers' entries as the lines of the footer, each line no wider
// than 135 mm (with four blanks of room) in the current font; every entry
// is followed by " |  ".
QStringList approvalLines(print::PrintSurface &s, const QStringList &entries);

}  // namespace reimbursement
