#pragma once

namespace memory {

// Keeps the memory the program frees for its next allocations instead of
// giving it back to the system at once. A list of twenty thousand contracts
// read again allocates tens of megabytes; given back after each reading and
// asked for again, every page of it was cleared and mapped anew by the
// system, which took as long as the reading itself. Called once, at start.
void keepFreedMemory();

// Starts the program again, once, with the C library told to back its heap
// with the system's large pages, which it takes only from the environment
// at start. A window's first reading of twenty thousand contracts touches
// some 25 MB the process never used: in pages of 4 KiB that is thousands
// of faults, each cleared and mapped by the system, which took longer than
// the reading itself; in large pages it is a few. Returns when the program
// already runs so, or cannot be started again (then it runs as it is).
void restartWithLargePages(char **argv);

}  // namespace memory
