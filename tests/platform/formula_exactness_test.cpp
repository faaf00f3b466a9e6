// The row evaluator against a reference worked out here, from random
// formulas whose exact value the test knows without parsing them: lists of
// figure, formula and extraction rows, every cell compared at the cents it
// shows (or its error), in both ways extraction rows are read.
#include "platform/script/FormulaRows.h"
#include "platform/script/RowReferences.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

namespace {

using boost::multiprecision::cpp_int;
// The reference's own exact numbers, whatever the evaluator uses inside.
using Rational = boost::multiprecision::cpp_rational;

// What a cell holds in the reference: an exact value, or none for an error.
using Exact = std::optional<Rational>;

constexpr int kColumns = 3;
const Rational kLimit = Rational(cpp_int(1000000000) * 1000000000 * 1000000000 * 1000);  // 1e30

bool tooLarge(const Rational &v) {
    const auto bits = [](const cpp_int &n) { return n == 0 ? 0u : unsigned(msb(abs(n))) + 1; };
    return abs(v) > kLimit || bits(numerator(v)) > script::kMaxOperandBits ||
           bits(denominator(v)) > script::kMaxOperandBits;
}

// How many values the reference met that lie exactly halfway between two
// cents.
int halfCents = 0;

// Cents of a value, halves away from zero, by quotient and remainder.
std::optional<qint64> centsOf(const Rational &v) {
    const cpp_int scaled = abs(numerator(v)) * 100, d = denominator(v);
    cpp_int cents = scaled / d;
    const cpp_int twice = (scaled % d) * 2;
    if (twice == d)
        ++halfCents;
    if (twice >= d)
        ++cents;
    if (cents > cpp_int(std::numeric_limits<qint64>::max() / 100))
        return std::nullopt;
    const qint64 c = cents.convert_to<qint64>();
    return v < 0 ? -c : c;
}

QString centsText(qint64 cents) {
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

// An expression as text and as a way to compute it from the rows' values.
struct Expr {
    QString text;
    std::function<Exact(const std::vector<Exact> &rows)> value;
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // A decimal constant with up to four decimals, written in one of the
    // forms the language allows ("12.5", ".5", "7.", "0.0021").
    Expr constant() {
        static const char *const divisorLike[] = {"0.06", "0.07", "3", "7", "0.03", "1.2", "0.0021", "0.21", "8"};
        QString text;
        if (chance(30)) {
            text = QString::fromLatin1(divisorLike[pick(0, 8)]);
        } else {
            const int decimals = pick(0, 4);
            qint64 units = pick(0, 99999);
            text = QString::number(units);
            if (decimals > 0) {
                text = text.rightJustified(decimals + 1, QLatin1Char('0'));
                text.insert(text.size() - decimals, QLatin1Char('.'));
                if (text.startsWith(QStringLiteral("0.")) && chance(30))
                    text.remove(0, 1);
            } else if (chance(10)) {
                text += QLatin1Char('.');
            }
        }
        const Rational v = exactOf(text);
        return {text, [v](const std::vector<Exact> &) { return Exact(v); }};
    }

    Expr reference(const std::vector<int> &readable) {
        const int row = readable[std::size_t(pick(0, int(readable.size()) - 1))];
        return {QStringLiteral("R%1E").arg(row), [row](const std::vector<Exact> &rows) { return rows[std::size_t(row - 1)]; }};
    }

    Expr expression(int depth, const std::vector<int> &readable) {
        if (depth == 0 || chance(25)) {
            Expr leaf = readable.empty() || chance(40) ? constant() : reference(readable);
            if (chance(15))
                return negated(std::move(leaf));
            return leaf;
        }
        Expr left = expression(depth - 1, readable), right = expression(depth - 1, readable);
        const int op = pick(0, 3);
        const QChar sign = QStringLiteral("+-*/")[op];
        auto wrap = [](const Expr &e) { return QLatin1Char('(') + e.text + QLatin1Char(')'); };
        const bool negateRight = chance(10);  // a sign may follow an operator: "(a)*-(b)"
        Expr out;
        out.text = wrap(left) + sign + (negateRight ? QStringLiteral("-") : QString()) + wrap(right);
        out.value = [l = left.value, r = right.value, op, negateRight](const std::vector<Exact> &rows) -> Exact {
            const Exact a = l(rows), b0 = r(rows);
            if (!a || !b0)
                return std::nullopt;
            const Rational b = negateRight ? -*b0 : *b0;
            Rational v;
            switch (op) {
            case 0: v = *a + b; break;
            case 1: v = *a - b; break;
            case 2: v = *a * b; break;
            default:
                if (b == 0)
                    return std::nullopt;
                v = *a / b;
            }
            if (tooLarge(v))
                return std::nullopt;
            return v;
        };
        return out;
    }

private:
    static Rational exactOf(const QString &text) {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        QString digits = text;
        int decimals = 0;
        if (point >= 0) {
            decimals = int(text.size() - point - 1);
            digits.remove(point, 1);
        }
        cpp_int scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        cpp_int whole = 0;  // digit by digit: the integer's own reader takes "0…" for octal
        for (QChar c : digits)
            whole = whole * 10 + (c.unicode() - '0');
        return Rational(whole, scale);
    }

    static Expr negated(Expr e) {
        e.text = QStringLiteral("-") + e.text;
        e.value = [v = e.value](const std::vector<Exact> &rows) -> Exact {
            const Exact x = v(rows);
            return x ? Exact(-*x) : std::nullopt;
        };
        return e;
    }

    std::mt19937 random_;
};

// One random list: its rows for the evaluator and, per column, the
// reference's cell texts.
struct RandomList {
    std::vector<script::ListRow> rows;
    std::vector<std::vector<Money>> figures;
    std::vector<std::vector<QString>> expected;  // by row, then column
};

RandomList randomList(Generator &g, bool extractionsAtCents) {
    const int n = g.pick(2, 10);
    // Rows are worked out in an order of their own, not their places, so
    // that formulas name rows above and below them.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    for (int i = n - 1; i > 0; --i)
        std::swap(order[std::size_t(i)], order[std::size_t(g.pick(0, i))]);

    RandomList list;
    list.rows.resize(std::size_t(n));
    list.figures.assign(std::size_t(n), std::vector<Money>(kColumns));
    struct Kind {
        std::function<Exact(const std::vector<Exact> &, int column)> value;
        bool extraction = false;
    };
    std::vector<Kind> kinds(static_cast<std::size_t>(n));
    std::vector<int> readable;
    for (int row : order) {
        script::ListRow &r = list.rows[std::size_t(row - 1)];
        Kind &k = kinds[std::size_t(row - 1)];
        const int what = readable.empty() ? 0 : g.pick(0, 99);
        if (what < 40) {
            for (Money &m : list.figures[std::size_t(row - 1)])
                m = Money::fromUnits(qint64(g.pick(-500000, 500000)) * 100);
            k.value = [&list, row](const std::vector<Exact> &, int c) {
                return Exact(Rational(list.figures[std::size_t(row - 1)][std::size_t(c)].units(), 10000));
            };
        } else if (what < 85) {
            Expr e = g.expression(g.pick(1, 3), readable);
            r.formula = e.text;
            k.value = [v = e.value](const std::vector<Exact> &rows, int) { return v(rows); };
        } else {
            const int source = readable[std::size_t(g.pick(0, int(readable.size()) - 1))];
            const int percentTenths = g.pick(0, 1500);
            r.extraction = QStringLiteral("R%1E").arg(source);
            r.share = *script::rationalOfDecimal(QStringLiteral("%1.%2").arg(percentTenths / 10).arg(percentTenths % 10));
            k.extraction = true;
            k.value = [source, share = Rational(percentTenths, 10), extractionsAtCents](const std::vector<Exact> &rows, int) -> Exact {
                Exact v = rows[std::size_t(source - 1)];
                if (!v)
                    return std::nullopt;
                if (extractionsAtCents) {
                    const auto cents = centsOf(*v);
                    if (!cents)
                        return std::nullopt;
                    v = Rational(*cents, 100);
                }
                return *v * share / 100;
            };
        }
        readable.push_back(row);
    }

    list.expected.assign(std::size_t(n), std::vector<QString>(kColumns));
    for (int c = 0; c < kColumns; ++c) {
        std::vector<Exact> values(static_cast<std::size_t>(n));
        for (int row : order) {
            Exact v = kinds[std::size_t(row - 1)].value(values, c);
            std::optional<qint64> cents = v ? centsOf(*v) : std::nullopt;
            if (!cents)
                v.reset();
            else if (kinds[std::size_t(row - 1)].extraction && extractionsAtCents)
                v = Rational(*cents, 100);
            values[std::size_t(row - 1)] = v;
            list.expected[std::size_t(row - 1)][std::size_t(c)] = cents ? centsText(*cents) : script::kFormulaErrorMark;
        }
    }
    return list;
}

std::vector<std::vector<script::CellResult>> evaluate(const RandomList &list, bool extractionsAtCents) {
    if (!extractionsAtCents)
        return script::evaluateRows(list.rows, list.figures, kColumns);
    std::vector<script::NumberedLine> lines;
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        lines.push_back({int(i) + 1, list.rows[i], list.figures[i]});
    return script::evaluateNumberedLines(std::move(lines), kColumns, {.extractionsAtCents = true});
}

TEST(FormulaExactness, RandomListsMatchTheReferenceToTheCent) {
    Generator g(20260531u);
    int cells = 0;
    halfCents = 0;
    QStringList mismatches;
    for (int i = 0; i < 5000; ++i) {
        const bool atCents = i % 2 == 1;
        const RandomList list = randomList(g, atCents);
        const auto out = evaluate(list, atCents);
        for (std::size_t r = 0; r < list.rows.size(); ++r)
            for (int c = 0; c < kColumns; ++c) {
                ++cells;
                const QString &want = list.expected[r][std::size_t(c)];
                const QString got = out[r][std::size_t(c)].text();
                if (got != want && mismatches.size() < 10)
                    mismatches << QStringLiteral("list %1 row %2 [%3|%4] column %5: %6, expected %7")
                                      .arg(i).arg(r + 1).arg(list.rows[r].formula, list.rows[r].extraction)
                                      .arg(c).arg(got, want);
            }
    }
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(cells, 30000);
    EXPECT_GT(halfCents, 100);  // the random formulas do reach exact half cents
}

// ---- chains as long as a full system ----------------------------------------

// Cents of n / d (d > 0), halves away from zero; none beyond what an amount
// holds.
std::optional<qint64> centsOfFraction(const cpp_int &n, const cpp_int &d) {
    const cpp_int scaled = abs(n) * 100;
    cpp_int cents = scaled / d;
    if ((scaled % d) * 2 >= d)
        ++cents;
    if (cents > cpp_int(std::numeric_limits<qint64>::max() / 100))
        return std::nullopt;
    return n < 0 ? -cents.convert_to<qint64>() : cents.convert_to<qint64>();
}

// A full system whose row 1 is `first` (a formula, or with an empty text
// the figure) and every later row `step` over the row before it ("%1").
std::vector<std::vector<script::CellResult>> chain(const QString &first, Money figure, const char *step) {
    std::vector<script::ListRow> rows(std::size_t(script::kMaxRowNumber));
    rows[0].formula = first;
    for (int k = 2; k <= script::kMaxRowNumber; ++k)
        rows[std::size_t(k) - 1].formula = QString::fromLatin1(step).arg(k - 1);
    return script::evaluateRows(rows, {{figure}}, 1);
}

// Row k of the chain against the reference's exact value of it, n / d, which
// `next` brings from row k - 1 to row k; every row, to the cent.
void expectChainMatches(const std::vector<std::vector<script::CellResult>> &out, cpp_int n, cpp_int d,
                        const std::function<void(cpp_int &n, cpp_int &d)> &next) {
    ASSERT_EQ(out.size(), std::size_t(script::kMaxRowNumber));
    int mismatches = 0;
    for (int k = 1; k <= script::kMaxRowNumber && mismatches < 5; ++k) {
        if (k > 1)
            next(n, d);
        const script::CellResult &cell = out[std::size_t(k) - 1][0];
        const std::optional<qint64> want = centsOfFraction(n, d);
        ASSERT_TRUE(want) << "the reference leaves the range at row " << k;
        if (cell.text() != centsText(*want)) {
            ++mismatches;
            ADD_FAILURE() << "row " << k << ": " << cell.text().toStdString() << ", expected "
                          << centsText(*want).toStdString()
                          << (cell.error ? " (" + cell.error->description.toStdString() + ")" : "");
        }
    }
}

// ×1.05 on every row of a full system, from 10^-680, so that the last row
// still holds an amount (about 1.9 × 10^14): every row to the cent.
TEST(FormulaChains, TimesOnePointOhFiveDownAFullSystem) {
    const QString tiny = QStringLiteral("0.") + QString(679, QLatin1Char('0')) + QStringLiteral("1");
    const auto out = chain(tiny, Money(), "R%1E*1.05");
    EXPECT_NE(out.back()[0].text(), QStringLiteral("0.00"));
    expectChainMatches(out, 1, pow(cpp_int(10), 680), [](cpp_int &n, cpp_int &d) {
        n *= 21;
        d *= 20;
    });
}

// ÷12 on every row: the fractions grow to 12^32766 below the line, and no
// row meets a limit.
TEST(FormulaChains, DividedByTwelveDownAFullSystem) {
    const Money figure = Money::fromUnits(98765432109876);
    const auto out = chain(QString(), figure, "R%1E/12");
    expectChainMatches(out, figure.units(), 10000, [](cpp_int &, cpp_int &d) { d *= 12; });
}

// ×1.0001 + R1E/3 on every row: x(k) = x1 (3P + 10000 (P - Q)) / (3Q), with
// P = 10001^(k-1) and Q = 10000^(k-1).
TEST(FormulaChains, TimesOnePointOhOhOhOnePlusAThirdOfRowOneDownAFullSystem) {
    const Money figure = Money::fromUnits(12345600);
    const auto out = chain(QString(), figure, "R%1E*1.0001+R1E/3");
    cpp_int p = 1, q = 1;
    expectChainMatches(out, figure.units(), 10000, [&](cpp_int &n, cpp_int &d) {
        p *= 10001;
        q *= 10000;
        n = figure.units() * (3 * p + 10000 * (p - q));
        d = 10000 * 3 * q;
    });
}

// ×1.05 from an ordinary amount leaves every amount's range on the way
// down: the first row beyond it is told by its number, the rows after it
// cannot read it, and every row before it is exact.
TEST(FormulaChains, AChainWhoseValuesLeaveTheRangeStopsAtTheFirstRowBeyondIt) {
    const auto out = chain(QString(), Money::fromInt(100), "R%1E*1.05");
    cpp_int n = 1000000, d = 10000;
    int k = 1;
    for (; centsOfFraction(n, d); ++k, n *= 21, d *= 20)
        ASSERT_EQ(out[std::size_t(k) - 1][0].text(), centsText(*centsOfFraction(n, d))) << k;
    ASSERT_FALSE(out[std::size_t(k) - 1][0].ok());
    EXPECT_EQ(out[std::size_t(k) - 1][0].error->description, QStringLiteral("R%1E的值增长超出了可以计算的范围").arg(k));
    EXPECT_EQ(out[std::size_t(k)][0].error->fault, script::FormulaFault::FaultyReference);
    EXPECT_FALSE(out.back()[0].ok());
}

// Random chains of 400 rows, each row applying a factor, a share, a sum or
// a difference to rows just above it, against the reference: no row meets
// a limit, and every cell is exact to the cent.
TEST(FormulaChains, RandomChainsOfFactorsSharesSumsAndDifferences) {
    constexpr int kRows = 400;
    std::mt19937 random(20260601u);
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // A factor near 1 with up to four decimals, as text and exactly.
    const auto factor = [&] {
        const int tenThousandths = pick(9000, 11000);
        return std::pair{QStringLiteral("%1.%2").arg(tenThousandths / 10000).arg(tenThousandths % 10000, 4, 10, QLatin1Char('0')),
                         Rational(tenThousandths, 10000)};
    };
    int cells = 0;
    for (int list = 0; list < 10; ++list) {
        std::vector<script::ListRow> rows(kRows);
        std::vector<Rational> exact(kRows);
        const int firstCents = pick(1, 99999999);
        exact[0] = Rational(firstCents, 100);
        const Money first = Money::fromUnits(qint64(firstCents) * 100);
        for (int k = 2; k <= kRows; ++k) {
            const int a = std::max(1, k - pick(1, 3)), b = std::max(1, k - pick(1, 3));
            const Rational &x = exact[std::size_t(a) - 1], &y = exact[std::size_t(b) - 1];
            script::ListRow &row = rows[std::size_t(k) - 1];
            Rational &v = exact[std::size_t(k) - 1];
            const auto [f, fv] = factor();
            switch (pick(0, 4)) {
            case 0: row.formula = QStringLiteral("R%1E*%2").arg(a).arg(f); v = x * fv; break;
            case 1: row.formula = QStringLiteral("R%1E/%2").arg(a).arg(f); v = x / fv; break;
            case 2: row.formula = QStringLiteral("(R%1E+R%2E)*%3/2").arg(a).arg(b).arg(f); v = (x + y) * fv / 2; break;
            case 3: row.formula = QStringLiteral("R%1E-R%2E/3+R1E/7").arg(a).arg(b); v = x - y / 3 + exact[0] / 7; break;
            default: {
                const int percentTenths = pick(500, 1500);
                row.extraction = QStringLiteral("R%1E").arg(a);
                row.share = *script::rationalOfDecimal(QStringLiteral("%1.%2").arg(percentTenths / 10).arg(percentTenths % 10));
                v = x * Rational(percentTenths, 1000);
            }
            }
        }
        const auto out = script::evaluateRows(rows, {{first}}, 1);
        for (int k = 1; k <= kRows; ++k, ++cells) {
            const std::optional<qint64> want = centsOf(exact[std::size_t(k) - 1]);
            ASSERT_TRUE(want) << "list " << list << " row " << k;
            ASSERT_EQ(out[std::size_t(k) - 1][0].text(), centsText(*want))
                << "list " << list << " row " << k << ": " << rows[std::size_t(k) - 1].formula.toStdString();
        }
    }
    EXPECT_EQ(cells, 10 * kRows);
}

}  // namespace
