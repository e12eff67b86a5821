// The free regions of the address space as this process walks them: holes of
// known sizes, made between blocks this test places, show as regions of their
// own, each whole, not merged with others nor cut up.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "memory_budget.h"

namespace chenglan {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

char* ReserveAt(char* at, uint64_t bytes) {
  return static_cast<char*>(
      VirtualAlloc(at, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS));
}

// A 1 GiB stretch of addresses, made into three reserved blocks of 64 MiB with
// free holes of 256 MiB and 576 MiB between them.
class Holes {
 public:
  Holes() {
    char* stretch = ReserveAt(nullptr, 1024 * MiB);
    if (stretch == nullptr) return;
    VirtualFree(stretch, 0, MEM_RELEASE);
    for (uint64_t offset : {uint64_t{0}, 320 * MiB, 960 * MiB}) {
      char* block = ReserveAt(stretch + offset, 64 * MiB);
      if (block != nullptr) blocks_.push_back(block);
    }
  }
  ~Holes() {
    for (char* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
  }
  Holes(const Holes&) = delete;
  Holes& operator=(const Holes&) = delete;
  bool Made() const { return blocks_.size() == 3; }

 private:
  std::vector<char*> blocks_;
};

int Count(const std::vector<uint64_t>& regions, uint64_t size) {
  return static_cast<int>(std::count(regions.begin(), regions.end(), size));
}

uint64_t Sum(const std::vector<uint64_t>& regions) {
  uint64_t sum = 0;
  for (uint64_t region : regions) sum += region;
  return sum;
}

TEST(AddressSpace, HolesBetweenBlocksAreFreeRegionsOfTheirOwn) {
  const MemoryReadings before = ReadMachineMemory();
  ASSERT_FALSE(before.freeRegions.empty());
  {
    Holes holes;
    ASSERT_TRUE(holes.Made()) << "the blocks could not be placed";
    const MemoryReadings cut = ReadMachineMemory();
    EXPECT_EQ(Count(cut.freeRegions, 256 * MiB), Count(before.freeRegions, 256 * MiB) + 1);
    EXPECT_EQ(Count(cut.freeRegions, 576 * MiB), Count(before.freeRegions, 576 * MiB) + 1);
    // The three blocks are taken, not free.
    EXPECT_EQ(Count(cut.freeRegions, 64 * MiB), Count(before.freeRegions, 64 * MiB));
    EXPECT_GE(Sum(before.freeRegions), Sum(cut.freeRegions) + 3 * 64 * MiB);
  }
  // Each region is at most what one block can have: a block of the
  // second-largest's size (the largest may be beyond what the host lets Wine
  // place at once) finds room.
  std::vector<uint64_t> regions = ReadMachineMemory().freeRegions;
  std::sort(regions.rbegin(), regions.rend());
  const uint64_t size = std::min<uint64_t>(regions.size() > 1 ? regions[1] : regions[0], 1u << 30);
  char* block = ReserveAt(nullptr, size);
  EXPECT_NE(block, nullptr);
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace chenglan
