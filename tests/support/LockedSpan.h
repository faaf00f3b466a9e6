#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

// What a numbered write asks of the database while it holds its table's
// numbers (from the first read of the next number to the commit), which
// every other workstation creating rows of that table waits for.
namespace test {

class LockedSpan {
public:
    // Watches the statements of this process for numbers of `table`, whose
    // number is in `numberColumn`.
    LockedSpan(const QString &table, const QString &numberColumn);
    ~LockedSpan();
    LockedSpan(const LockedSpan &) = delete;
    LockedSpan &operator=(const LockedSpan &) = delete;

    // The statements run under the lock, the commit left out.
    const QStringList &statements() const { return statements_; }
    // Those of them that only read, the number's own reads left out: the
    // reads and checks that should have run before the number was taken.
    QStringList reads() const;

private:
    // The setting that asks the commit to write the table's number.
    QString atCommit() const { return QStringLiteral("tessaly.编号于提交_") + table_.toLower(); }

    QString table_, numberColumn_;
    bool inSpan_ = false;
    QStringList statements_;
};

}  // namespace test
