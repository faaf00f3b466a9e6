#include "platform/util/Memory.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QObject>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace memory {

namespace {

// The heap grows by at least this much at a time: a list's reading lands in
// one piece, advised before it is read into.
constexpr std::size_t kHeapGrowth = 64u << 20;

// The heap up to here is advised (0: the heap is left as it is).
std::uintptr_t g_advisedEnd = 0;

QByteArray systemFile(const char *path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

std::uintptr_t pageSize() { return std::uintptr_t(sysconf(_SC_PAGESIZE)); }

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }  // no system call

}  // namespace

void keepFreedMemory() {
    // Up to this much freed at the top of the heap stays there.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Blocks below the largest threshold the C library takes come from the
    // heap too, so that what they free is kept with the rest (a list's row
    // storage of a few megabytes would otherwise be mapped and unmapped).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

std::size_t largePageSize() {
    const QByteArray offered = systemFile("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!offered.contains("[always]") && !offered.contains("[madvise]"))
        return 0;
    bool ok = false;
    const qulonglong size = systemFile("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size").toULongLong(&ok);
    return ok ? std::size_t(size) : 0;
}

void backHeapWithLargePages() {
    if (g_advisedEnd || largePageSize() == 0)
        return;
    // What the heap holds so far (the libraries' own start) stays as it is.
    const std::uintptr_t from = heapEnd();
    // Growing in large pieces is what lets large pages back it: the system
    // puts one only where a whole, aligned large page lies inside the heap.
    mallopt(M_TOP_PAD, int(kHeapGrowth));
    // The first such piece now, so that it is advised before anything is
    // read into it: a block larger than the heap's free top makes the heap
    // grow by the block and the pad, and freed, it is the top again.
    const std::size_t top = mallinfo2().keepcost;
    if (top < kHeapGrowth) {
        void *volatile block = std::malloc(top + pageSize());  // volatile: the compiler may not leave it out
        std::free(block);
    }
    g_advisedEnd = from;
    adviseHeapGrowth();
}

void adviseHeapGrowth() {
    if (!g_advisedEnd)
        return;
    const std::uintptr_t end = heapEnd();
    if (end <= g_advisedEnd)
        return;
    const std::uintptr_t from = g_advisedEnd & ~(pageSize() - 1);
    if (madvise(reinterpret_cast<void *>(from), end - from, MADV_HUGEPAGE) == 0)
        g_advisedEnd = end;
}

void adviseHeapGrowthWhenIdle() {
    if (!g_advisedEnd)
        return;
    if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance())
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, &adviseHeapGrowth);
}

}  // namespace memory
