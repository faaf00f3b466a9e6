// tessaly-admin: creates a database, upgrades one an earlier build made,
// loads the demonstration data, writes the per-user connection settings and,
// with the superuser's password, the installation's security settings, gives
// the workstations a PostgreSQL role of their own, lists the hand-overs and
// the stored rows the declared kinds of value refuse.
#include "admin/AdminCommands.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    const int rc = admin::run(app.arguments().mid(1), out, err, in);
    out.flush();
    err.flush();
    return rc;
}
