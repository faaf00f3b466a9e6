// The program's heap in the system's large pages, asked for from inside the
// process: a list's fresh memory then costs a fraction of the page faults,
// also in the pieces the heap grows by later.
#include "platform/util/Memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/ChildProcesses.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

long faultsSoFar() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

// Fresh memory as a list's reading takes it: many small blocks (of 128
// bytes in the heap), each written, kept in `blocks` from `at` on. The
// faults it cost.
long faultsOfSmallBlocks(std::size_t megabytes, std::vector<char *> &blocks, std::size_t &at) {
    constexpr std::size_t kBlock = 120;
    const long before = faultsSoFar();
    for (std::size_t n = (megabytes << 20) / 128; n > 0; --n) {
        char *b = static_cast<char *>(std::malloc(kBlock));
        b[0] = b[kBlock - 1] = 1;
        blocks[at++] = b;
    }
    return faultsSoFar() - before;
}

// A process that keeps its heap as the program does, with large pages
// ("large") or without: the faults of 32 MB taken first; then of 16 MB taken
// in a piece the heap grew by after them, once that piece was advised.
const bool registered = test::registerChildTask(s("fresh-memory"), [](const db::Db &, const QStringList &args) {
    memory::keepFreedMemory();
    std::vector<char *> blocks((96u << 20) / 128);  // written now: its pages are not counted
    std::size_t at = 0;
    if (args.value(0) == s("large"))
        memory::backHeapWithLargePages();
    const long first = faultsOfSmallBlocks(32, blocks, at);
    faultsOfSmallBlocks(48, blocks, at);  // beyond the first piece: the heap grows
    memory::adviseHeapGrowth();            // as the program's event loop does when it waits
    const long grown = faultsOfSmallBlocks(16, blocks, at);
    std::fprintf(stderr, "%ld %ld\n", first, grown);
    for (std::size_t i = 0; i < at; ++i)
        std::free(blocks[i]);
    return 0;
});

struct Faults {
    long first = -1, grown = -1;
};

Faults faultsIn(const db::ConnectionSettings &database, const char *pages) {
    const std::unique_ptr<QProcess> p = test::startChildTask(s("fresh-memory"), database, {s(pages)});
    p->waitForFinished(120000);
    const QStringList lines = QString::fromLocal8Bit(p->readAllStandardError()).trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(p->exitCode(), 0) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList last = lines.last().split(QLatin1Char(' '));  // after whatever the process said first
    return last.size() == 2 ? Faults{last[0].toLong(), last[1].toLong()} : Faults{};
}

class Memory : public test::DbTest {};

TEST_F(Memory, FreshHeapMemoryTakesAFractionOfThePageFaultsInLargePages) {
    const Faults small = faultsIn(database()->settings(), "small");
    // 32 MB in pages of 4 KiB is 8,192 faults, 16 MB 4,096; in large pages
    // of 2 MB a few dozen, and small pages where a large one could not lie
    // whole.
    EXPECT_GE(small.first, 8192 * 9 / 10);
    EXPECT_GE(small.grown, 4096 * 9 / 10);
    if (memory::largePageSize() == 0)
        GTEST_SKIP() << "the system offers no large pages";
    const Faults large = faultsIn(database()->settings(), "large");
    EXPECT_LT(large.first, small.first / 4) << "in large pages " << large.first << ", in small " << small.first;
    EXPECT_LT(large.grown, small.grown / 4) << "in large pages " << large.grown << ", in small " << small.grown;
}

}  // namespace
