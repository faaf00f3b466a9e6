#include "support/LockedSpan.h"

namespace test {

LockedSpan::LockedSpan(const QString &table, const QString &numberColumn) : table_(table), numberColumn_(numberColumn) {
    db::setStatementObserver([this](const QString &sql, const QVariantList &values) {
        const QString text = sql.simplified();
        // The next number is read first: the table's lock is held from
        // there (or from the call that takes it and writes the number, or
        // from asking the commit to write it: then by the server alone).
        if (!inSpan_ && ((text.startsWith(QStringLiteral("SELECT MAX(")) && text.contains(QStringLiteral(" FROM ") + table_)) ||
                         (text.startsWith(QStringLiteral("SELECT fu_写入编号(")) && values.contains(table_)) ||
                         (text.startsWith(QStringLiteral("SELECT set_config(")) && values.contains(atCommit()))))
            inSpan_ = true;
        if (!inSpan_)
            return;
        if (text == QLatin1String("COMMIT") || text == QLatin1String("ROLLBACK")) {
            inSpan_ = false;
            return;
        }
        statements_ << text;
    });
}

LockedSpan::~LockedSpan() { db::setStatementObserver({}); }

QStringList LockedSpan::reads() const {
    const QString taken = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table_, numberColumn_);
    const QString severalTaken = QStringLiteral("SELECT %2 FROM %1 WHERE %2 IN (").arg(table_, numberColumn_);
    QStringList out;
    for (const QString &s : statements_) {
        const bool numbersOwn = s.startsWith(QStringLiteral("SELECT MAX(")) || s == taken || s.startsWith(severalTaken) ||
                                s.startsWith(QStringLiteral("SELECT fu_写入编号(")) ||
                                s.startsWith(QStringLiteral("SELECT set_config("));
        if (s.startsWith(QStringLiteral("SELECT")) && !numbersOwn)
            out << s;
    }
    return out;
}

}  // namespace test
