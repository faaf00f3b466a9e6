/*
 * Turns formula text into a list of postfix steps and runs those steps on exact fractions.
 * compileFormula refuses overlong or overnested text, then a recursive descent parser writes the
 * steps, the constants and the rows named. One stack machine, runSteps, serves two jobs: real
 * evaluation, with row values supplied by a callback, and a search for constant zero divisors,
 * where parts with row references have no value. checkRowFormula combines compiling with that
 * search and adds the test for loops. The expansion at the end works on the text itself and does
 * not compile it. Failures travel as returned FormulaError values, and the first one ends the
 * work.
 */
#include "platform/script/Formula.h"

#include "platform/script/RowReferences.h"

#include <QHash>

namespace script {

namespace {

FormulaError error(FormulaFault fault, const QString &description) { return {fault, description}; }


// ASCII digits only, unlike QChar::isDigit, so full-width digits are not taken as part of a
// number.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Recursive descent over the text, writing the steps in postfix order.
class Parser {
public:
    // Keeps a reference to the text, which must outlive the parser. One parser serves one run(),
    // since the result is moved out and the position is not reset.
    explicit Parser(const QString &text) : text_(text) {}

    std::variant<CompiledFormula, FormulaError> run() {
        skipBlanks();
        if (atEnd())
            return error(FormulaFault::Syntax, QStringLiteral("公式为空"));
        if (!expression())
            return *failure_;
        // A complete expression has been read and its trailing blanks skipped, so anything left is
        // a fault. "2 3" stops at index 2 and is reported as character 3, counted from 1.
        if (!atEnd()) {
            if (peek() == QLatin1Char(')'))
                return fail(QStringLiteral("第%1个字符处多了右括号").arg(pos_ + 1)), *failure_;
            return fail(QStringLiteral("第%1个字符处缺少运算符").arg(pos_ + 1)), *failure_;
        }
        return std::move(out_);
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    // The null character at the end matches no operator or parenthesis, so the operator loops stop
    // there without a test of their own.
    QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_]))
            ++pos_;
    }
    // Returns false so that a caller can fail and return in one statement; the first failure is
    // the one kept.
    bool fail(const QString &description) {
        if (!failure_)
            failure_ = error(FormulaFault::Syntax, QStringLiteral("公式有误：") + description);
        return false;
    }
    void put(FormulaStep::Kind kind, int operand = 0) { out_.steps.push_back({kind, operand}); }

    bool expression() {
        if (!term())
            return false;
        for (skipBlanks(); peek() == QLatin1Char('+') || peek() == QLatin1Char('-'); skipBlanks()) {
            const bool add = peek() == QLatin1Char('+');
            ++pos_;
            if (!term())
                return false;
            // Written after its right operand, which gives postfix order and groups from the left:
            // "8-3-2" becomes 8 3 - 2 -, that is 3.
            put(add ? FormulaStep::Add : FormulaStep::Subtract);
        }
        return true;
    }

    bool term() {
        if (!factor())
            return false;
        // Products are gathered below expression(), so they bind tighter: "2+3*4" is written as 2
        // 3 4 * +.
        for (skipBlanks(); peek() == QLatin1Char('*') || peek() == QLatin1Char('/'); skipBlanks()) {
            const bool multiply = peek() == QLatin1Char('*');
            ++pos_;
            if (!factor())
                return false;
            put(multiply ? FormulaStep::Multiply : FormulaStep::Divide);
        }
        return true;
    }

    // Any number of signs, then a primary; the signs are counted, not
    // recursed into, so a long run of them costs no stack.
    bool factor() {
        bool negative = false;
        for (skipBlanks(); peek() == QLatin1Char('+') || peek() == QLatin1Char('-'); skipBlanks()) {
            // Pairs of minus signs cancel. In "5--3" expression() takes the first minus and this
            // loop the second, giving 5 - (-3) = 8.
            negative ^= peek() == QLatin1Char('-');
            ++pos_;
        }
        if (!primary())
            return false;
        if (negative)
            put(FormulaStep::Negate);
        return true;
    }

    bool primary() {
        skipBlanks();
        if (atEnd())
            return fail(QStringLiteral("运算符后缺少数字或行号"));
        const QChar c = peek();
        if (c == QLatin1Char('(')) {
            ++pos_;
            // The only recursion in the parser, one round per level of parentheses, which is why
            // compileFormula limits the nesting before parsing.
            if (!expression())
                return false;
            skipBlanks();
            if (peek() != QLatin1Char(')'))
                return fail(atEnd() ? QStringLiteral("缺少右括号") : QStringLiteral("第%1个字符处缺少右括号").arg(pos_ + 1));
            ++pos_;
            return true;
        }
        if (isDigit(c) || c == QLatin1Char('.'))
            return number();
        if (c == QLatin1Char('R'))
            return reference();
        if (c == QLatin1Char(')'))
            return fail(QStringLiteral("第%1个字符处缺少数字或行号").arg(pos_ + 1));
        return fail(QStringLiteral("第%1个字符“%2”不能识别").arg(pos_ + 1).arg(c));
    }

    bool number() {
        const int start = pos_;
        while (!atEnd() && (isDigit(peek()) || peek() == QLatin1Char('.')))
            ++pos_;
        const QString n = text_.mid(start, pos_ - start);
        std::optional<Rational> value = rationalOfDecimal(n);
        if (!value)
            return fail(QStringLiteral("数字“%1”不正确").arg(n));
        if (!withinOperandSize(*value)) {
            // Set directly, since fail() would label it a syntax error.
            failure_ = tooManyDigitsError();
            return false;
        }
        out_.constants.push_back(std::move(*value));
        put(FormulaStep::Number, int(out_.constants.size()) - 1);
        return true;
    }

    // "R", the row number without sign or leading zeros, "E"; "RE" counts 0.
    bool reference() {
        const RowReference ref = readRowReference(text_, pos_);
        if (!ref.isReference())
            return fail(faultOfReference(text_, pos_, ref));
        pos_ = ref.end;
        // Row 0, or a number too large for any list, names no row: kept as -1
        // so that the evaluation reports it as such.
        const int operand = ref.kind == RowReference::Unnumbered ? 0 : (ref.row > 0 ? ref.row : -1);
        put(FormulaStep::Reference, operand);
        // Keeps each row once, in order of first mention: "R3E+R3E" has two steps that read a row
        // but one entry here. The -1 of an impossible row is kept too, which lets checkRowFormula
        // report it.
        if (operand != 0 && std::find(out_.rows.begin(), out_.rows.end(), operand) == out_.rows.end())
            out_.rows.push_back(operand);
        return true;
    }

    const QString &text_;
    int pos_ = 0;
    CompiledFormula out_;
    std::optional<FormulaError> failure_;
};

// How deep the parentheses nest; the parser recurses once per level, so a
// text nested too deep is refused before it is parsed.
int nestingOf(const QString &text) {
    // A stray ")" can push the depth below zero, but the parser stops at that character, so what
    // follows needs no exact count.
    int depth = 0, deepest = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('('))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char(')'))
            --depth;
    }
    return deepest;
}

// A value that no amount could ever reach; beyond it the arithmetic stops
// with an overflow rather than carry on with digits that mean nothing. A
// fraction whose numerator or denominator outgrows kMaxOperandBits stops
// it too, before exact arithmetic grows without bound.
const mpz_class &limitOfValues() {
    static const mpz_class limit("1000000000000000000000000000000", 10);
    return limit;
}

std::optional<FormulaError> outOfRange(const Rational &v) {
    // Below 2^99 a value is surely below 10^30: the bit lengths tell most
    // values apart without the cross products of a comparison.
    if (v.numeratorBits() > v.denominatorBits() + 98 && v.magnitudeAbove(limitOfValues()))
        return overflowError();
    // A moderate value can still have an enormous numerator and denominator, which the first test
    // does not notice.
    if (!withinOperandSize(v))
        return tooManyDigitsError();
    return std::nullopt;
}

FormulaError divisionByZero() { return error(FormulaFault::DivisionByZero, QStringLiteral("除数为零")); }

// Runs the steps over a stack of values of type V; `apply` does one
// arithmetic step and `load` one operand.
template <class V, class Load, class Apply>
std::variant<V, FormulaError> runSteps(const CompiledFormula &f, Load load, Apply apply) {
    // The steps must come from a successful parse: postfix order then guarantees operands for
    // every operator and exactly one value at the end. There are never more values than steps, so
    // the reserve prevents reallocation.
    std::vector<V> stack;
    stack.reserve(f.steps.size());
    for (const FormulaStep &s : f.steps) {
        if (s.kind == FormulaStep::Number || s.kind == FormulaStep::Reference) {
            auto v = load(s);
            if (std::holds_alternative<FormulaError>(v))
                return std::get<FormulaError>(v);
            stack.push_back(std::move(std::get<V>(v)));
            continue;
        }
        if (s.kind == FormulaStep::Negate) {
            // Both arguments are the same stack element, so `apply` has to cope with left and
            // right being one object.
            if (auto e = apply(s.kind, stack.back(), stack.back()))
                return *e;
            continue;
        }
        // The top is the right operand and the one beneath it the left, which takes the result in
        // place: 8 3 - leaves 5.
        V right = std::move(stack.back());
        stack.pop_back();
        if (auto e = apply(s.kind, stack.back(), right))
            return *e;
    }
    return std::move(stack.back());
}

std::optional<FormulaError> applyRational(FormulaStep::Kind kind, Rational &left, const Rational &right) {
    switch (kind) {
    // A change of sign leaves the magnitude alone, so the range check is skipped.
    case FormulaStep::Negate: left = -left; return std::nullopt;
    case FormulaStep::Add: left += right; break;
    case FormulaStep::Subtract: left -= right; break;
    case FormulaStep::Multiply: left *= right; break;
    case FormulaStep::Divide:
        // Tested on the exact fraction before dividing, so 1/(0.1+0.2-0.3) counts as a division by
        // zero.
        if (right.isZero())
            return divisionByZero();
        left /= right;
        break;
    default: break;
    }
    return outOfRange(left);
}

}  // namespace

QString rowReferenceText(int row) { return QStringLiteral("R%1E").arg(row); }

FormulaError missingRowError(int row) {
    return {FormulaFault::MissingRow, row > 0 ? QStringLiteral("公式引用的行%1不存在").arg(rowReferenceText(row))
                                              : QStringLiteral("公式引用了不存在的行")};
}

FormulaError loopError(const std::vector<int> &loop) {
    // A long loop is named by its first rows and its last, so that a
    // message about it stays short.
    constexpr std::size_t kNamed = 8;
    QStringList names;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        // Up to 10 entries are listed in full. With 12, entries 0 to 6 are named, then the
        // ellipsis, then 10 and 11; the loop's own increment turns size - 3 into size - 2.
        if (loop.size() > kNamed + 2 && i == kNamed - 1) {
            names << QStringLiteral("…");
            i = loop.size() - 3;
            continue;
        }
        names << rowReferenceText(loop[i]);
    }
    QString text = QStringLiteral("公式循环引用：") + names.join(QStringLiteral("→"));
    if (loop.size() > kNamed + 2)
        text += QStringLiteral("（共%1行）").arg(loop.size() - 1);
    return {FormulaFault::Loop, text};
}

FormulaError overflowError() { return {FormulaFault::Overflow, QStringLiteral("计算结果超出了可以计算的范围")}; }

FormulaError tooManyDigitsError() {
    return {FormulaFault::TooManyDigits, QStringLiteral("计算中的数值增长超出了可以计算的范围")};
}

FormulaError grewBeyondComputing(FormulaFault fault, int row) {
    return {fault, row > 0 ? QStringLiteral("%1的值增长超出了可以计算的范围").arg(rowReferenceText(row))
                           : QStringLiteral("该行的值增长超出了可以计算的范围")};
}

std::variant<CompiledFormula, FormulaError> compileFormula(const QString &text) {
    if (text.size() > kFormulaMaxLength)
        return error(FormulaFault::TooLong, QStringLiteral("公式超过%1个字符").arg(kFormulaMaxLength));
    if (nestingOf(text) > kFormulaMaxNesting)
        return error(FormulaFault::TooDeep, QStringLiteral("公式的括号超过%1层").arg(kFormulaMaxNesting));
    return Parser(text).run();
}

namespace {
thread_local std::uint64_t g_stepsEvaluated = 0;
}  // namespace

std::uint64_t formulaStepsEvaluated() { return g_stepsEvaluated; }

std::variant<Rational, FormulaError> evaluateFormula(const CompiledFormula &formula, const RowValueOf &rowValue) {
    // Added up front, so a run that stops at an error still counts in full. The total is never
    // reset; the cost of some work is the difference of two readings.
    g_stepsEvaluated += formula.steps.size();
    return runSteps<Rational>(
        formula,
        [&](const FormulaStep &s) -> std::variant<Rational, FormulaError> {
            if (s.kind == FormulaStep::Number)
                return formula.constants[std::size_t(s.operand)];
            if (s.operand == 0)
                return Rational(0);
            // A row number of -1 reaches the callback as well, so it has to answer for rows that
            // do not exist.
            return rowValue(s.operand);
        },
        applyRational);
}

std::variant<Rational, FormulaError> evaluateConstant(const QString &text) {
    auto compiled = compileFormula(text);
    if (auto *e = std::get_if<FormulaError>(&compiled))
        return *e;
    // "R5E+2" gives 2, while "1/R5E" is a division by zero.
    return evaluateFormula(std::get<CompiledFormula>(compiled), [](int) { return Rational(0); });
}

std::optional<FormulaError> constantZeroDivisor(const CompiledFormula &formula) {
    // Values of the parts that hold no reference; a part that holds one has
    // no value here ("RE" is the constant 0).
    using Part = std::optional<Rational>;
    auto result = runSteps<Part>(
        formula,
        [&](const FormulaStep &s) -> std::variant<Part, FormulaError> {
            if (s.kind == FormulaStep::Number)
                return Part(formula.constants[std::size_t(s.operand)]);
            return s.operand == 0 ? Part(Rational(0)) : Part();
        },
        [](FormulaStep::Kind kind, Part &left, const Part &right) -> std::optional<FormulaError> {
            // The dividend does not matter: "R3E/(2-2)" is reported although R3E has no value
            // here.
            if (kind == FormulaStep::Divide && right && right->isZero())
                return divisionByZero();
            // An unknown operand makes the whole part unknown, even in "R3E*0", so "5/(R3E*0)"
            // passes.
            if (!left || (kind != FormulaStep::Negate && !right)) {
                left.reset();
                return std::nullopt;
            }
            // Overflow or too many digits in a constant part is returned from here too, not just a
            // zero divisor.
            return applyRational(kind, *left, right ? *right : *left);
        });
    if (auto *e = std::get_if<FormulaError>(&result))
        return *e;
    return std::nullopt;
}

std::optional<FormulaError> checkRowFormula(const QString &text, int ownRow, const std::vector<QString> &formulas,
                                            const std::vector<QString> &extractions) {
    auto compiled = compileFormula(text);
    if (auto *e = std::get_if<FormulaError>(&compiled))
        return *e;
    const CompiledFormula &f = std::get<CompiledFormula>(compiled);
    const int rowCount = int(formulas.size());
    for (int row : f.rows) {
        if (row == ownRow)
            return error(FormulaFault::SelfReference, QStringLiteral("公式不能引用本行（%1）").arg(rowReferenceText(row)));
        if (row < 1 || row > rowCount)
            return missingRowError(row);
    }
    if (auto e = constantZeroDivisor(f))
        return e;
    // The rows each row reads with the new formula in place: its formula's
    // references and the row it takes a share of.
    RowLinks links(formulas.size());
    for (int i = 0; i < rowCount; ++i) {
        // The stored formula of ownRow is passed over for the new one. If row 3 is to read R5E and
        // row 5 already reads R3E, the links 3→5 and 5→3 close a loop.
        links[std::size_t(i)] = i + 1 == ownRow ? f.rows : referencedRows(formulas[std::size_t(i)]);
        // `extractions` may be shorter than `formulas`; absent entries count as empty text.
        if (const int t = extractionRow(extractions.size() > std::size_t(i) ? extractions[std::size_t(i)] : QString()); t > 0)
            links[std::size_t(i)].push_back(t);
    }
    if (const std::vector<int> loop = loopThrough(ownRow, links); !loop.empty())
        return loopError(loop);
    return std::nullopt;
}

namespace {

// The expansion of every formula row reached, kept so that a row named many
// times is expanded once; rows being expanded are marked to find loops.
class Expander {
public:
    explicit Expander(const std::vector<QString> &formulas) : formulas_(formulas) {}

    // Appends to `out` the text with its references replaced. `from` marks the first character not
    // yet copied, and `path` holds the rows being expanded, outermost first. After an error both
    // `out` and `path` are left half done and are to be discarded.
    std::optional<FormulaError> expand(const QString &formula, QString &out, std::vector<int> &path) {
        qsizetype from = 0;
        for (qsizetype at = formula.indexOf(QLatin1Char('R')); at >= 0; at = formula.indexOf(QLatin1Char('R'), at)) {
            const RowReference ref = readRowReference(formula, int(at));
            if (!ref.isReference())
                return error(FormulaFault::Syntax, QStringLiteral("公式有误：") + faultOfReference(formula, int(at), ref));
            out += QStringView(formula).mid(from, at - from);
            const QStringView written = QStringView(formula).mid(at, ref.end - at);
            from = at = ref.end;
            if (ref.kind == RowReference::Unnumbered) {
                out += written;  // "RE" names no row: as written
            } else if (ref.row < 1 || std::size_t(ref.row) > formulas_.size()) {
                return missingRowError(ref.row);
            } else if (formulas_[std::size_t(ref.row) - 1].isEmpty()) {
                out += written;
            } else {
                auto inner = expansionOf(ref.row, path);
                if (auto *err = std::get_if<FormulaError>(&inner))
                    return *err;
                // The parentheses preserve the order of calculation: with row 1 as "2+3", "R1E*2"
                // becomes "(2+3)*2" = 10 instead of 8.
                out += QLatin1Char('(') + std::get<QString>(inner) + QLatin1Char(')');
            }
            // Checked after each reference because rows that name another row twice can double the
            // text at every level.
            if (out.size() > kFormulaMaxLength)
                return tooLong();
        }
        out += QStringView(formula).mid(from);
        if (out.size() > kFormulaMaxLength)
            return tooLong();
        return std::nullopt;
    }

private:
    static FormulaError tooLong() {
        return error(FormulaFault::TooLong, QStringLiteral("展开后的公式超过%1个字符").arg(kFormulaMaxLength));
    }

    std::variant<QString, FormulaError> expansionOf(int row, std::vector<int> &path) {
        if (auto it = done_.constFind(row); it != done_.constEnd())
            return *it;
        // With the path {4, 7, 9}, a new mention of row 7 yields the loop {7, 9, 7}; row 4 merely
        // leads into it.
        if (auto from = std::find(path.begin(), path.end(), row); from != path.end()) {
            std::vector<int> loop(from, path.end());
            loop.push_back(row);
            return loopError(loop);
        }
        // Every level of nesting adds at least its two parentheses.
        if (int(path.size()) * 2 > kFormulaMaxLength)
            return tooLong();
        path.push_back(row);
        QString text;
        if (auto e = expand(formulas_[std::size_t(row) - 1], text, path))
            return *e;
        // Taken off again, so that a second mention beside the first is not mistaken for a loop.
        path.pop_back();
        done_.insert(row, text);
        return text;
    }

    const std::vector<QString> &formulas_;
    QHash<int, QString> done_;
};

}  // namespace

// `formula` itself has no row number and is not on the path. If it is row 3's "R5E" and row 5 has
// "R3E", the loop shows up when row 5 comes round again, as {5, 3, 5}. The text is not compiled,
// so "2+" comes back unchanged.
std::variant<QString, FormulaError> 计算公式解析(const QString &formula, const std::vector<QString> &rowFormulas) {
    if (formula.size() > kFormulaMaxLength)
        return error(FormulaFault::TooLong, QStringLiteral("公式超过%1个字符").arg(kFormulaMaxLength));
    Expander expander(rowFormulas);
    std::vector<int> path;
    QString out;
    if (auto e = expander.expand(formula, out, path))
        return *e;
    return out;
}

}  // namespace script
