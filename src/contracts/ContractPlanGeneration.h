#pragma once
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <vector>

// The five ways a contract's receipt or payment plan is generated in one
// step. Each is a pure function of what the generation panel holds; it gives
// the instalments (date and amount; the 余额 of a generated row is its
// amount) or the refusal the panel shows, never a half-written plan.
namespace contracts::plangen {

struct Instalment {
    QDate date;
    Money amount;
};

// How the panel shows a refusal: a plain box, or an information box titled
// with the program's name with the focus on the box named.
enum class Box { Plain, Information };
enum class Focus { None, Count, PerAmount, Times };

struct Result {
    std::vector<Instalment> rows;
    QString refusal;  // empty when the rows stand
    Box box = Box::Plain;
    Focus focus = Focus::None;
    bool ok() const { return refusal.isEmpty(); }
};

enum class Period { Month, Quarter, Year };
// The unit an equal instalment is rounded to: 元, 角, 分 (Combo1's entries).
enum class Unit { Yuan = 0, Jiao = 1, Fen = 2 };

inline const QString kBadPeriodDates = QStringLiteral("起始日期或终止日期非法，请输入正确的日期值");

// Equal amounts: `count` instalments of total / count rounded to `unit`
// (halves to even), the first row (or the last, with lastTakesDifference)
// taking the rest so that the rows add up to the total. A day of 1 to 28
// spaces them by whole months on that day; 0 or more than 28 by days over
// the period, its end day included. workFirst (先做后付) moves every date
// one interval later.
struct EqualAmounts {
    Money total;
    QString count;  // as typed
    Unit unit = Unit::Yuan;
    QString day;    // as typed
    QDate start, end;
    bool lastTakesDifference = false;
    bool workFirst = false;
};
Result equalAmounts(const EqualAmounts &in);

// Ratios with dates, "30[20090108]/40[20090408]/30[20091218]": one row per
// bracket, ratio percent of the total, the last row taking the difference.
Result byRatios(const Money &total, const QString &text);

// Ratios over the ticked performance nodes (their deadlines, in list order):
// "20/70/10" gives the first rows their percent, the last row the rest.
Result byNodes(const Money &total, const std::vector<QDate> &nodeDates, const QString &ratios);

// One equal instalment per period from the start while the date is not
// after the end (each date the previous one plus a period); the last row
// takes the rounding difference.
Result byPeriods(const Money &total, Period period, const QDate &start, const QDate &end);

// A long-term contract: `times` instalments of `amount` from `start`, one
// per period, whatever the contract amount.
Result longTerm(const QDate &start, const QString &times, const QString &amount, Period period);

// The amount with `decimals` decimals, halves to the even neighbour.
Money roundHalfEven(const Money &m, int decimals);

}  // namespace contracts::plangen
