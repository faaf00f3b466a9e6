#pragma once
#include <cstddef>

namespace memory {

// Keeps the memory the program frees for its next allocations instead of
// giving it back to the system at once. A list of twenty thousand contracts
// read again allocates tens of megabytes; given back after each reading and
// asked for again, every page of it was cleared and mapped anew by the
// system, which took as long as the reading itself. Called once, at start.
void keepFreedMemory();

// The size of the system's large pages when it hands them to a process that
// asks for them for its memory (transparent huge pages, "always" or
// "madvise"); 0 when it does not.
std::size_t largePageSize();

// Backs the heap with the system's large pages, from inside the process: the
// heap grows in pieces of many large pages (the C library's top pad), and
// the system is advised to back it with large pages (MADV_HUGEPAGE) now and,
// through adviseHeapGrowth, as it grows. A window's first reading of twenty
// thousand contracts touches some 25 MB the process never used: in pages of
// 4 KiB that is thousands of faults, each cleared and mapped by the system,
// which took longer than the reading itself; in large pages it is a few.
// Nothing when the system offers no large pages. Called once, at start,
// while the process has one thread; keepFreedMemory first.
void backHeapWithLargePages();

// Advises the part of the heap grown since the last advice. Cheap when the
// heap has not grown (no system call).
void adviseHeapGrowth();

// Calls adviseHeapGrowth whenever the event loop of the calling thread is
// about to wait, so that a piece the heap grew by while one list was read is
// advised before the next list is read into it. Once the application object
// exists.
void adviseHeapGrowthWhenIdle();

}  // namespace memory
