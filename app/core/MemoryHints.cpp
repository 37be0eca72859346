#include "MemoryHints.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Small enough to come from the heap, not from a mapping of its own.
constexpr std::size_t kBlock = std::size_t{64} << 10;
// More than the heap keeps free at its top: when this many blocks have not
// made it grow, it does not grow this way.
constexpr std::size_t kMaxBlocks = 1024;
// The most the heap is grown by at once.
constexpr std::size_t kMaxPrepared = std::size_t{1} << 30;
// What the heap keeps at its top otherwise (the C library's default).
constexpr int kDefaultTopPad = 128 * 1024;

}  // namespace

void AdviseLargePages(void* p, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void PrepareSmallAllocations(std::size_t bytes) {
  if (bytes < 2 * kLargePage) return;
  // The heap grows by `bytes` at once when it next grows. Blocks are taken
  // until it has: the new memory is advised while nothing but a block's
  // bookkeeping lies in it, and the blocks go back to the top of the heap,
  // which keeps that much there, for the small allocations to come.
  mallopt(M_TOP_PAD, static_cast<int>(std::min(bytes, kMaxPrepared)));
  const auto end = [] { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); };
  const std::uintptr_t before = end();
  std::uintptr_t after = before;
  std::vector<void*> blocks;
  while (after == before && blocks.size() < kMaxBlocks) {
    void* block = std::malloc(kBlock);
    if (!block) break;
    blocks.push_back(block);
    after = end();
  }
  if (after > before) AdviseLargePages(reinterpret_cast<void*>(before), after - before);
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
  mallopt(M_TOP_PAD, kDefaultTopPad);
}
