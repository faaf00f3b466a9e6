#pragma once
#include "platform/db/Db.h"

#include <QString>

namespace test {

// While alive, makes the database refuse every write of one kind (INSERT or
// UPDATE) to `table` for rows that meet `condition` (written over NEW or
// OLD, e.g. "OLD.ID = 3"), on SQLite and PostgreSQL alike. For testing what
// a failing statement in the middle of an operation leaves behind. On
// PostgreSQL the refusal carries `sqlState` when one is given ("53100", the
// server's disk full), as the server would fail.
class FailingWrite {
public:
    FailingWrite(const QString &table, const QString &event, const QString &condition,
                 const QString &sqlState = QString());
    ~FailingWrite();
    FailingWrite(const FailingWrite &) = delete;
    FailingWrite &operator=(const FailingWrite &) = delete;

private:
    QString table_;
};

}  // namespace test
