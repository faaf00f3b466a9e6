#pragma once
#include "admin/MendingWindows.h"

#include <QStringList>
#include <vector>

namespace db {
class Db;
}

// tessaly-admin check: the stored rows whose values the declared kinds now
// refuse, by table and record, with the window that mends each.
namespace admin {

struct TableFindings {
    QString table;
    const MendingWindow *mending;  // null for a table the registry lacks
    std::vector<db::RefusedValue> values;
    qsizetype rows() const;        // distinct rows among the values
};

// Every table with declared kinds, in the registry's order (a table it
// lacks last); only those with a refused value. Reads, writes nothing.
std::vector<TableFindings> findRefusedRows(const db::Db &d);

// The report's lines: each table's heading with its window, then one line
// per refused value naming its record, column and refusal.
QStringList listedFindings(const std::vector<TableFindings> &found);

// The same in short: one line per table with its count and window.
QStringList countedFindings(const std::vector<TableFindings> &found);

// The number of rows listed, over every table.
qsizetype rowsFound(const std::vector<TableFindings> &found);

}  // namespace admin
