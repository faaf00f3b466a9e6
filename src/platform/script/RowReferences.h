#pragma once
#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

// Row references of the budget system rows: a formula names rows as "R",
// the row's number and "E" (R12E is row 12), an extraction reference is one
// such reference alone. When rows move, enter or leave, every reference is
// renumbered from the number a row carried when it was last numbered to its
// present position; a row that is gone counts as zero in a formula and ends
// an extraction. Only upper-case "R" and "E" belong to a reference.
namespace script {

// Row numbers are 16-bit: a budget system holds at most this many rows, and
// a reference is never longer than "R" + five digits + "E".
inline constexpr int kMaxRowNumber = 32767;

// The one reading of a row reference, shared by the parser, the expansion,
// the renumbering and the relation displays, so that they agree on what is
// a reference: "R", the row number in decimal digits without sign or
// leading zeros, "E".
struct RowReference {
    enum Kind {
        Numbered,     // "R12E"; also "R0E", which names no row
        Unnumbered,   // "RE": names no number
        Unclosed,     // "R" and digits without the closing "E"
        LeadingZero,  // "R01E"
    } kind = Unclosed;
    // Numbered: the number; -1 when it is too large to name any row.
    int row = 0;
    // Just past the closing "E"; for a faulty reference, just past the "R".
    int end = 0;
    bool isReference() const { return kind == Numbered || kind == Unnumbered; }
};

// The reference that starts at `at`, where `text` holds an upper-case "R".
RowReference readRowReference(QStringView text, int at);

// What is wrong with a faulty reference that starts at `at`, in the words
// the parser uses ("" for a reference).
QString faultOfReference(QStringView text, int at, const RowReference &ref);

// One row in its present place: its number as last numbered (empty for a
// row added or inserted since), its formula and its extraction reference.
struct NumberedRow {
    QString oldNumber;
    QString formula;
    QString extraction;
};

// Old number -> present position (1 upward) of the first row that carries
// it. Rows without a number are never a target.
using Renumbering = QHash<QString, int>;
Renumbering renumberingOf(const std::vector<NumberedRow> &rows);

// 新提取行: the reference to the row that carried the old number, under
// its present position; empty when no row carries it.
QString 新提取行(const QString &reference, const Renumbering &positions);

// 新公式: every reference of the formula renumbered; a reference to a row
// that is gone becomes "0", text that is no reference (and "RE", which names
// no number) stays as written.
QString 新公式(const QString &formula, const Renumbering &positions);

// 公式更新: the extraction references and formulas of all rows renumbered
// to the rows' present positions. The old numbers are left as they are;
// the caller numbers the rows afterwards.
void 公式更新(std::vector<NumberedRow> &rows);

// The row numbers a formula names, in the order written; "RE", R0E and
// faulty references are passed over.
std::vector<int> referencedRows(const QString &formula);

// The row an extraction reference names ("R12E" -> 12), or 0 when the text
// is no single reference to a row.
int extractionRow(const QString &reference);

// The rows a row's amount is computed from: what its formula names and the
// row it takes a share of. `links[i]` are the rows that row i + 1 reads.
using RowLinks = std::vector<std::vector<int>>;

// The longest text the formula can become when the rows of a list of
// `rows` rows are put in another order: every reference may come to name a
// row with as many digits as the last row's number. A list that grows to
// longer numbers is checked when its rows are numbered.
int longestRenumbering(QStringView formula, int rows);

// A loop through `row` along the links, as the row numbers walked from
// `row` back to it ({3, 5, 3}); empty when the row's amount can be computed.
// A row that names itself gives {row, row}. Links to rows outside 1..n are
// passed over.
std::vector<int> loopThrough(int row, const RowLinks &links);

}  // namespace script
