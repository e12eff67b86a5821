#include "memory_budget.h"

#include <algorithm>

namespace chenglan {
namespace {

constexpr uint64_t kUnknown = ~uint64_t{0};

uint64_t Less(uint64_t room, uint64_t overhead) { return room > overhead ? room - overhead : 0; }

// The most the address space can give a run; kUnknown when nothing is known
// about it.
uint64_t AddressSpaceLimit(const MemoryReadings& readings) {
  uint64_t limit = kUnknown;
  if (readings.availableVirtual != 0)
    limit = std::min(limit, Less(readings.availableVirtual, kMemoryOverhead) / 2);
  if (!readings.freeRegions.empty()) {
    const uint64_t largest =
        *std::max_element(readings.freeRegions.begin(), readings.freeRegions.end());
    limit = std::min(limit, Less(largest, kMemoryOverhead));
  }
  return limit;
}

}  // namespace

uint64_t RunBudget(uint64_t asked, const MemoryReadings& readings) {
  const uint64_t limit = AddressSpaceLimit(readings);
  if (asked != 0) return std::min(asked, std::max(limit, kSmallestBudget));
  uint64_t budget = limit;
  uint64_t physical = readings.availablePhysical;
  if (readings.availableInGroup != 0)
    physical =
        physical == 0 ? readings.availableInGroup : std::min(physical, readings.availableInGroup);
  if (physical != 0) budget = std::min(budget, physical / 4 * 3);
  // Nothing known: a gigabyte, which every machine that runs this program has.
  if (budget == kUnknown) budget = uint64_t{1} << 30;
  return std::max(budget, kSmallestBudget);
}

}  // namespace chenglan
