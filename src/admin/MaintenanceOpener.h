#pragma once
#include "platform/db/GuardedWrite.h"

#include <QStringList>
#include <QTextStream>

namespace db {
class Db;
}

namespace admin {

int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream &in);
namespace demo {
void fill(const db::Db &db, QTextStream &out);
}

// The admin tool's commands write while no window works on the database,
// as a fresh installation holds its rows: they alone of the tool open a
// maintenance scope, each named from the closed list. No other code opens
// one through here: the opener is the commands' own (defined beside them),
// and the program's libraries never include this header (the layering check
// refuses any include of the admin tool from an area).
class MaintenanceOpener {
    static db::MaintenanceScope open(db::Maintenance m, std::source_location where = std::source_location::current());
    friend int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream &in);
    friend void demo::fill(const db::Db &db, QTextStream &out);
};

}  // namespace admin
