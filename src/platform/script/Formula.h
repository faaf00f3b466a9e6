#pragma once
#include "platform/script/Rational.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The row formula language: numbers ("25", "0.5", ".5", "5."), "+", "-",
// "*", "/", any number of signs before a factor, parentheses, and row
// references "R" + row number + "E" (upper case only; "RE" names no row and
// counts 0). Blanks between tokens are skipped. Our own evaluator: stored
// text is never handed to a script engine. Values are exact fractions: a
// division by zero is a division by an exact zero.
namespace script {

// Texts longer than this, or nested deeper, are refused before parsing.
inline constexpr int kFormulaMaxLength = 4000;
inline constexpr int kFormulaMaxNesting = 100;

enum class FormulaFault {
    Syntax,          // the text does not parse
    TooLong,         // over kFormulaMaxLength characters
    TooDeep,         // parentheses nested deeper than kFormulaMaxNesting
    DivisionByZero,
    MissingRow,      // a reference to a row the list does not have
    SelfReference,   // a row's formula names the row itself
    Loop,            // formulas or extraction references lead back to a row
    FaultyReference, // a row named by the formula could not be computed
    Overflow,        // a value beyond what an amount can hold
    TooManyDigits,   // a fraction beyond kMaxOperandBits, which exact arithmetic cannot carry on with
};

struct FormulaError {
    FormulaFault fault = FormulaFault::Syntax;
    QString description;  // shown to the user as it stands
};

// Errors that the list evaluation and the save check share.
FormulaError missingRowError(int row);
FormulaError loopError(const std::vector<int> &loop);  // loop: rows walked, {3, 5, 3}
FormulaError overflowError();
FormulaError tooManyDigitsError();
// A row's value beyond range or beyond kMaxOperandBits (`fault`), told by
// the row (row 0: a row that no number names).
FormulaError grewBeyondComputing(FormulaFault fault, int row);
QString rowReferenceText(int row);                     // 12 -> "R12E"

// One step of a compiled formula, in postfix order.
struct FormulaStep {
    enum Kind : unsigned char { Number, Reference, Negate, Add, Subtract, Multiply, Divide } kind = Number;
    int operand = 0;  // Number: index into constants; Reference: the row number (0 for "RE")
};

// A formula parsed once, to be evaluated for many columns.
struct CompiledFormula {
    std::vector<FormulaStep> steps;
    std::vector<Rational> constants;
    // The rows named, in the order written (no repeats); "RE" is none.
    std::vector<int> rows;
};

// Parses a formula; the error describes where it fails.
std::variant<CompiledFormula, FormulaError> compileFormula(const QString &text);

// The value of a referenced row, or the error that row carries.
using RowValueOf = std::function<std::variant<Rational, FormulaError>(int row)>;

// Evaluates a compiled formula; references to row 0 ("RE") count 0 and are
// not looked up.
std::variant<Rational, FormulaError> evaluateFormula(const CompiledFormula &formula, const RowValueOf &rowValue);

// How many steps of compiled formulas evaluateFormula has run on this
// thread so far: a test counts with it the work a list of rows costs.
std::uint64_t formulaStepsEvaluated();

// Evaluates a text in which every reference counts 0 (for a quick value of a
// constant formula).
std::variant<Rational, FormulaError> evaluateConstant(const QString &text);

// A division whose divisor holds no reference and comes to zero (100/0,
// 5/(2-2)); none when every divisor depends on a row.
std::optional<FormulaError> constantZeroDivisor(const CompiledFormula &formula);

// The save check of a row's formula: it parses, every reference names a row
// of the list other than `ownRow`, no divisor is zero without a reference,
// and, with the formula in place, no row reaches itself through formulas and
// extraction references. `formulas[i]` and `extractions[i]` are row i + 1's
// as stored; the list has formulas.size() rows.
std::optional<FormulaError> checkRowFormula(const QString &text, int ownRow, const std::vector<QString> &formulas,
                                            const std::vector<QString> &extractions);

// 计算公式解析: the formula with every reference to a row that has a
// formula replaced, at any depth, by "(" + that row's expansion + ")", so that
// only rows without formula remain. `rowFormulas[n - 1]` is row n's formula
// ("" for none). A reference to no row, a faulty reference (as the parser
// reads it), a loop, or an expansion longer than kFormulaMaxLength is
// reported instead; "RE" and text that is no reference stay as written.
std::variant<QString, FormulaError> 计算公式解析(const QString &formula, const std::vector<QString> &rowFormulas);

}  // namespace script
