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

// Where the stretch goes: the start of a region VirtualQuery calls free that
// holds it. VirtualAlloc(nullptr) may choose addresses the walk does not call
// free: Wine keeps the upper part of a 32-bit process's space reserved for
// itself and hands it out from there.
char* FreeStart(uint64_t bytes) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const uintptr_t granularity = system.dwAllocationGranularity;
  auto at = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
  const auto highest = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
  while (at < highest) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region)) == 0) break;
    const auto base = reinterpret_cast<uintptr_t>(region.BaseAddress);
    const uintptr_t end = base + region.RegionSize;
    const uintptr_t start = (base + granularity - 1) / granularity * granularity;
    if (region.State == MEM_FREE && end > start && end - start >= bytes)
      return reinterpret_cast<char*>(start);
    if (end <= at) break;
    at = end;
  }
  return nullptr;
}

// A 512 MiB stretch of free addresses, made into three reserved blocks of
// 32 MiB with free holes of 128 MiB and 288 MiB between them.
class Holes {
 public:
  Holes() {
    char* stretch = FreeStart(512 * MiB);
    if (stretch == nullptr) return;
    for (uint64_t offset : {uint64_t{0}, 160 * MiB, 480 * MiB}) {
      char* block = ReserveAt(stretch + offset, 32 * MiB);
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
    EXPECT_EQ(Count(cut.freeRegions, 128 * MiB), Count(before.freeRegions, 128 * MiB) + 1);
    EXPECT_EQ(Count(cut.freeRegions, 288 * MiB), Count(before.freeRegions, 288 * MiB) + 1);
    // The three blocks are taken, not free.
    EXPECT_EQ(Count(cut.freeRegions, 32 * MiB), Count(before.freeRegions, 32 * MiB));
    EXPECT_GE(Sum(before.freeRegions), Sum(cut.freeRegions) + 3 * 32 * MiB);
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
