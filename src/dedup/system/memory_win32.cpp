#include <windows.h>

#include <algorithm>

#include "memory_budget.h"

namespace chenglan {
namespace {

// The free regions of this process's address space, walked with VirtualQuery
// from the lowest address the system hands out to the highest: DLLs, heaps and
// input methods cut a 32-bit process's space into pieces, and one block needs
// one region.
std::vector<uint64_t> FreeRegions() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const auto lowest = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
  const auto highest = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
  const uintptr_t granularity = system.dwAllocationGranularity ? system.dwAllocationGranularity : 1;
  std::vector<uint64_t> regions;
  for (uintptr_t at = lowest; at < highest;) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region)) == 0) break;
    const auto base = reinterpret_cast<uintptr_t>(region.BaseAddress);
    // The last region may reach past what a block may use.
    const uintptr_t end = std::min<uintptr_t>(base + region.RegionSize, highest + 1);
    if (end <= at) break;
    if (region.State == MEM_FREE) {
      // A block can only begin on the allocation granularity.
      const uintptr_t start = (base + granularity - 1) / granularity * granularity;
      if (end > start) regions.push_back(end - start);
    }
    at = end;
  }
  return regions;
}

}  // namespace

// ullAvailVirtual is what limits the 32-bit program: at most 2 to 4 GB in all,
// whatever the machine has; its largest free region limits each block.
MemoryReadings ReadMachineMemory() {
  MemoryReadings r;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status)) {
    r.availablePhysical = status.ullAvailPhys;
    r.availableVirtual = status.ullAvailVirtual;
  }
  r.freeRegions = FreeRegions();
  return r;
}

}  // namespace chenglan
