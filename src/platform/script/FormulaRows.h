#pragma once
#include "platform/script/Formula.h"
#include "platform/util/Money.h"

#include <QString>
#include <optional>
#include <vector>

// A list of rows (a budget system's rows, the lines of a plan) computed for
// every column: formula rows from the rows their formula names, extraction
// rows as a share of the row they name, every other row as its own figure.
// A row that cannot be computed in a column gets an error there; the other
// rows and columns are computed all the same.
namespace script {

// The text a cell shows instead of a value it could not compute; the cell's
// error describes why.
inline const QString kFormulaErrorMark = QStringLiteral("#错误");

struct ListRow {
    QString formula;     // "" for none
    QString extraction;  // "" for none, else one reference ("R12E")
    // The percentage of the named row an extraction row takes (提取比例).
    Rational share = 100;
};

struct CellResult {
    Money value;                        // rounded to the cent; zero on error
    std::optional<FormulaError> error;  // set when the value could not be computed
    bool ok() const { return !error; }
    // The cell's text: the value as "0.00", or kFormulaErrorMark.
    QString text() const;
};

// Every row of `rows` for columns 0..columns-1, as result[row][column] with
// rows in the order given: row n of a formula is rows[n - 1].
// - A row with a formula takes its value (a row with both a formula and an
//   extraction reference is computed by its formula: a caller that wants the
//   share instead passes the row with its formula empty).
// - A row with only an extraction reference takes the named row's value times
//   share / 100.
// - Any other row is its figure, figures[row][column] (missing entries are 0),
//   handed back unchanged.
// Values flow between rows exactly (fractions); only each cell's final value
// is rounded, halves away from zero. Errors: a text that does not parse, a
// reference to no row (also R0E), a division by an exact zero, a loop of
// formula or extraction references (every row on it, and every row reading
// it), a value beyond range or a fraction beyond kMaxOperandBits; a row
// reading a row in error is in error in that column. Loops are found once
// for the whole list, in time linear in its rows and references.
std::vector<std::vector<CellResult>> evaluateRows(const std::vector<ListRow> &rows,
                                                  const std::vector<std::vector<Money>> &figures, int columns);

// A line of a plan, which formulas and extraction references name by its
// number (序) rather than by its position.
struct NumberedLine {
    int seq = 0;                // 0 or less: the line carries no number
    ListRow row;
    std::vector<Money> figures; // by column, as evaluateRows takes them
};

// What a reference to a number that no line carries reads. By default it is
// a reference to no line: the reading line fails in every column.
struct NumberRules {
    // "RE" and "R0E" (also written "R00E") read 0.
    bool zeroReadsZero = false;
    // A number below the highest carried that no line carries (a gap) reads
    // 0. A number above the highest is a reference to no line all the same.
    bool gapReadsZero = false;
    // An extraction line is worked out at the cents it shows: the share of
    // the named line's value as that line shows it, rounded to the cent, and
    // every line reading it reads that. Otherwise its exact value flows on.
    bool extractionsAtCents = false;
};

// Numbers above this are given no place, so that one stray number cannot
// blow up the work: four per line and a thousand besides.
int highestPlacedNumber(std::size_t lines);

// Every line of `lines` for columns 0..columns-1, result[line][column] in
// the order given, with "R n E" naming the line whose number is n (the
// first in the order given where two carry it). A line that carries no
// number, one above highestPlacedNumber, or one an earlier line already
// carries is computed all the same, but no reference reaches it. All lines
// are computed together, once per column, as evaluateRows does.
std::vector<std::vector<CellResult>> evaluateNumberedLines(std::vector<NumberedLine> lines, int columns,
                                                           NumberRules rules = {});

}  // namespace script
