// tessaly-admin's commands run in the test's own process, as an
// administrator runs them at the command line: for the test programs that
// link the admin tool's library.
#pragma once
#include "admin/AdminCommands.h"
#include "platform/db/Db.h"

#include <QStringList>
#include <QTextStream>

namespace test {

struct AdminResult {
    int rc;
    QString out;
    QString err;
};

// Runs one command; `input` stands for what the administrator types.
inline AdminResult runAdmin(const QStringList &args, QString input = QString()) {
    QString out, err;
    QTextStream o(&out), e(&err), i(&input);
    const int rc = admin::run(args, o, e, i);
    o.flush();
    e.flush();
    return {rc, out, err};
}

// The arguments that name a database.
inline QStringList adminTarget(const db::ConnectionSettings &c) {
    if (c.isSqlite())
        return {QStringLiteral("--sqlite"), c.database};
    return {QStringLiteral("--pg"), c.server, QStringLiteral("--db"), c.database, QStringLiteral("--user"), c.user};
}

}  // namespace test
