#pragma once
#include <QString>

namespace db {

// What differs between the two databases, in one place. Everything else is
// written in the SQL subset both share.
class Dialect {
public:
    enum class Kind { SQLite, PostgreSQL };

    explicit Dialect(Kind kind = Kind::SQLite) : kind_(kind) {}
    Kind kind() const { return kind_; }
    bool isPostgres() const { return kind_ == Kind::PostgreSQL; }

    // Text of a date column: "YYYY", "YYYYMM", "YYYYMMDD".
    QString yearText(const QString &column) const;
    QString yearMonthText(const QString &column) const;
    QString ymdText(const QString &column) const;
    // The current date-time of the server, to second precision, moved by
    // the clock shift (Db::shiftServerClock).
    QString now() const;
    void setClockShiftDays(int days) { clockShiftDays_ = days; }
    // The date part of a date-time expression, and the server's date today
    // (moved by the clock shift): comparable with each other on both
    // databases, whether a stored value carries a time of day or not.
    QString dateOf(const QString &expr) const;
    QString today() const { return dateOf(now()); }
    // A date column moved by a whole number of days given as a bound parameter.
    QString addDays(const QString &column, const QString &daysExpr) const;

    // DDL type tokens.
    QString identityType() const;
    QString blobType() const;
    QString moneyType() const { return QStringLiteral("NUMERIC(19,4)"); }
    QString dateTimeType() const;
    QString textType() const { return QStringLiteral("TEXT"); }

    // Replaces {ID}, {MONEY}, {DATETIME}, {BLOB}, {TEXT} in a DDL text.
    QString applyTokens(QString ddl) const;

private:
    Kind kind_;
    int clockShiftDays_ = 0;
};

}  // namespace db
