// Coverage from what runs: once every test program of the suite has run
// (ctest orders this check after them), the guarded writes they opened and
// the write statements they met outside one are gathered from their reports.
// Every write statement of the program's code ran inside a guarded write, and
// every guarded write that ran is an entry of the table of writes (or a
// maintenance scope that NotWrites.inc says why is none), whatever its name
// and wherever it stands.
#include "WriteTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>
#include <iostream>

namespace writes {
namespace {

struct Gathered {
    int reports = 0;
    QSet<QString> opened;
    QStringList unguarded;
    QStringList unheld;
};

Gathered gather(const QString &folder) {
    Gathered g;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        ++g.reports;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith(QStringLiteral("opened ")))
                g.opened << line.mid(7);
            else if (line.startsWith(QStringLiteral("unguarded ")) && !g.unguarded.contains(line.mid(10)))
                g.unguarded << line.mid(10);
            else if (line.startsWith(QStringLiteral("unheld ")) && !g.unheld.contains(line.mid(7)))
                g.unheld << line.mid(7);
        }
    }
    return g;
}

TEST(SuiteCoverage, EveryWriteTheSuiteRanWasAGuardedWriteOfTheTable) {
    const QString folder = qEnvironmentVariable("TESSALY_WRITE_GATHER");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ctest after the whole suite (TESSALY_WRITE_GATHER names the reports)";
    const Gathered g = gather(folder);
    ASSERT_GT(g.reports, 0) << "no test program left a report in " << folder.toStdString();
    QSet<QString> listed;
    for (const Entry &e : table())
        listed << e.function;
    QStringList outside;
    for (const QString &name : g.opened)
        if (!listed.contains(name) && !notWrites().count(name))
            outside << name;
    outside.sort();
    std::cout << "guarded writes the suite opened: " << g.opened.size() << " (" << g.reports << " reports; "
              << table().size() << " entries in the table of writes)\n";
    EXPECT_TRUE(outside.isEmpty()) << outside.size()
                                   << " guarded writes ran that the table of writes does not list:\n  "
                                   << outside.join(QStringLiteral("\n  ")).toStdString();
    // The check checks itself: the battery runs every write of the table, so
    // a write of the table that no report names as opened by the program's
    // code means the program's code was taken for a test's (whose scopes
    // are not noted), and every list above was empty for nothing.
    QStringList neverOpened;
    for (const Entry &e : table())
        if (!g.opened.contains(e.function))
            neverOpened << e.function;
    EXPECT_TRUE(neverOpened.isEmpty()) << neverOpened.size()
                                       << " writes of the table were never opened as the program's guarded writes:\n  "
                                       << neverOpened.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(g.unguarded.isEmpty()) << g.unguarded.size()
                                       << " write statements of the program ran outside every guarded write:\n  "
                                       << g.unguarded.join(QStringLiteral("\n  ")).toStdString();
    // Each with its place: a write of rows it did not hold fails its own
    // test too, unless the run only lists them (TESSALY_HELD_GUARD=note).
    QStringList unheld = g.unheld;
    unheld.sort();
    EXPECT_TRUE(unheld.isEmpty()) << unheld.size() << " write statements of the program changed rows their write did not hold:\n  "
                                  << unheld.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace
}  // namespace writes
