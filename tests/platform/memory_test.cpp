// The program's heap in the system's large pages: it starts itself again,
// once, with the C library told so, and a list's fresh memory then costs a
// fraction of the page faults.
#include "platform/util/Memory.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// The faults of touching 64 MB the process never used, as a list's first
// reading does.
long faultsOfFreshMemory() {
    constexpr size_t kSize = 64u << 20;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    char *block = static_cast<char *>(std::malloc(kSize));
    for (size_t i = 0; i < kSize; i += 4096) block[i] = char(i);
    getrusage(RUSAGE_SELF, &after);
    std::free(block);
    return after.ru_minflt - before.ru_minflt;
}

// Started as the program starts: restarts itself with the process's own
// arguments, then says what it runs with and what fresh memory cost it.
const bool registered = test::registerChildTask(s("large-pages"), [](const db::Db &, const QStringList &) {
    std::vector<QByteArray> args;
    for (const QString &a : QCoreApplication::arguments()) args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    memory::restartWithLargePages(argv.data());
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::fprintf(stderr, "%s\n%ld\n", tunables ? tunables : "", faultsOfFreshMemory());
    return 0;
});

struct Started {
    QString tunables;
    long faults = 0;
};

// The task in a process started with GLIBC_TUNABLES as given (unset when
// empty).
Started startedWith(const db::ConnectionSettings &database, const QByteArray &given) {
    const QByteArray kept = qgetenv("GLIBC_TUNABLES");
    const bool wasSet = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
    if (given.isEmpty())
        qunsetenv("GLIBC_TUNABLES");
    else
        qputenv("GLIBC_TUNABLES", given);
    const std::unique_ptr<QProcess> p = test::startChildTask(s("large-pages"), database, {});
    p->waitForFinished(60000);
    if (wasSet)
        qputenv("GLIBC_TUNABLES", kept);
    else
        qunsetenv("GLIBC_TUNABLES");
    const QStringList lines = QString::fromLocal8Bit(p->readAllStandardError()).split(QLatin1Char('\n'));
    EXPECT_EQ(p->exitCode(), 0) << lines.join(QLatin1Char('\n')).toStdString();
    // Only the task's own two lines, after whatever the process said first.
    const qsizetype n = lines.size();
    return n >= 3 ? Started{lines[n - 3], lines[n - 2].toLong()} : Started{};
}

bool largePagesOffered() {
    QFile f(s("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && !f.readAll().contains("[never]");
}

class Memory : public test::DbTest {};

TEST_F(Memory, TheProgramRunsWithItsHeapInLargePagesUnlessStartedOtherwise) {
    const Started plain = startedWith(database()->settings(), {});
    EXPECT_EQ(plain.tunables, s("glibc.malloc.hugetlb=1"));
    // Another tunable the user set is kept beside it.
    EXPECT_EQ(startedWith(database()->settings(), "glibc.malloc.check=0").tunables,
              s("glibc.malloc.check=0:glibc.malloc.hugetlb=1"));
    // Whoever started it with the tunable chose: it runs as it is.
    const Started smallPages = startedWith(database()->settings(), "glibc.malloc.hugetlb=0");
    EXPECT_EQ(smallPages.tunables, s("glibc.malloc.hugetlb=0"));

    // 64 MB in pages of 4 KiB is 16,384 faults; in large pages a few dozen.
    EXPECT_GE(smallPages.faults, 16000);
    if (!largePagesOffered())
        GTEST_SKIP() << "the system offers no large pages";
    EXPECT_LT(plain.faults, smallPages.faults / 4)
        << "faults in large pages " << plain.faults << ", in small " << smallPages.faults;
}

}  // namespace
