#pragma once
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"

#include <QString>
#include <QStringList>
#include <vector>

// The voucher lines of a reimbursement form as the entry window checks them
// before a save: pure calculations over the texts of the line cells.
namespace reimbursement {

// A form takes at most this many lines at entry. Stored forms written by
// other programs may hold more; those lines are shown but never written.
constexpr int kEntryLines = 7;

// The three cells of one voucher line and the stored line it shows (0 for a
// line not saved yet).
struct VoucherCells {
    QString summary;
    QString subject;  // "code name"
    QString amount;   // as typed, or "#,##0.00" as loaded
    qint64 lineId = 0;
};

// One line to write: a stored line as the window read it (its image), or a
// new one (none).
struct LineEntry {
    std::optional<db::Image<LineRecord>> stored;
    QString summary;
    QString subjectCode;
    Money amount;
};

// The lines a save takes, in line order (lines[i] is the voucher's line
// i + 1: the window puts the stored lines' images in), or the reason it is
// refused.
struct ScannedVoucher {
    std::vector<LineEntry> lines;
    Money total;
    QString refusal;  // empty: the lines may be saved
};

// Takes the lines from the first down to the last that holds anything.
// Refused: a line with one or two of its cells empty, a wholly empty line
// before a filled one (a gap), a stored line whose cells were emptied (no
// line is ever deleted, so emptying it could not be saved), an amount that is
// no number or carries more than two decimals, and a voucher without any
// line.
ScannedVoucher scanVoucher(const std::vector<VoucherCells> &cells);

// The code of a "code name" item: its text before the first blank (the
// whole text when it has none).
QString codeOfItem(const QString &itemText);

// The form's summary: the line summaries joined by " ; ", a separator put
// before each summary once the joined text is not empty.
QString joinSummaries(const QStringList &summaries);

}  // namespace reimbursement
