// Hints to the system for the memory of a large input. A file of a million
// vectors is read into a few hundred MB that are touched once, in order;
// mapped in 2 MB pages instead of 4 KB ones they cost a 512th of the page
// faults, which in a virtual machine take as long as the reading itself.
#pragma once

#include <cstddef>

// Asks for the 2 MB pages that lie whole inside [p, p + bytes) to be mapped
// as such when they are first touched. Only a hint: where the system cannot,
// nothing changes.
void AdviseLargePages(void* p, std::size_t bytes);

// The next `bytes` of small allocations (the limbs of GMP's numbers among
// them) come from memory advised so: the heap grows by that much at once
// and is advised before anything is put there.
void PrepareSmallAllocations(std::size_t bytes);
