#pragma once
#include <QStringList>
#include <QTextStream>

namespace admin {

// Runs one subcommand of tessaly-admin ("init", "upgrade", "demo",
// "settings", "workstation-role", "hand-overs", "check") with its arguments; reads a password from `in` when asked to,
// says what it did on `out`, what went wrong on `err`, and returns the
// process exit code.
int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream &in);

QString usage();

}  // namespace admin
