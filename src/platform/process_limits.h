// Process-wide resource limits and allocator settings a long-running server sets at start.
// Libraries never call these: each is the program's choice.
#pragma once

namespace platform {

// Raises the soft limit of open files to the hard limit, as Go's runtime does at start:
// the common soft limit of 1,024 lets a handful of idle clients starve everyone else.
void raiseOpenFileLimit();

// Has the C library's allocator give memory back soon after it is freed. By default each of
// its arenas (up to eight per CPU, taken by the threads of a burst of connections) keeps
// 128 KiB past its last use plus as much again, and small blocks freed into its fast lists
// never trigger that giving back at all: after a burst, megabytes held for good. The price:
// freeing a block above 64 KiB at an arena's top gives its pages back, to be faulted in
// again by the next, so a program that allocates and frees large blocks in a loop should
// not ask for it; small blocks still have each thread's own cache.
void returnFreedMemorySoon();

}  // namespace platform
