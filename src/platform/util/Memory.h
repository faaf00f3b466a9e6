#pragma once

namespace memory {

// Keeps the memory the program frees for its next allocations instead of
// giving it back to the system at once. A list of twenty thousand contracts
// read again allocates tens of megabytes; given back after each reading and
// asked for again, every page of it was cleared and mapped anew by the
// system, which took as long as the reading itself. Called once, at start.
void keepFreedMemory();

}  // namespace memory
