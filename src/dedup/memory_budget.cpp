#include "memory_budget.h"

#include <algorithm>

namespace chenglan {

uint64_t BudgetFrom(const MemoryReadings& readings) {
  uint64_t budget = ~uint64_t{0};
  uint64_t physical = readings.availablePhysical;
  if (readings.availableInGroup != 0)
    physical =
        physical == 0 ? readings.availableInGroup : std::min(physical, readings.availableInGroup);
  if (physical != 0) budget = std::min(budget, physical / 4 * 3);
  if (readings.availableVirtual != 0) {
    const uint64_t room = readings.availableVirtual > kMemoryOverhead
                              ? readings.availableVirtual - kMemoryOverhead
                              : 0;
    budget = std::min(budget, room / 2);
  }
  // Nothing known: a gigabyte, which every machine that runs this program has.
  if (budget == ~uint64_t{0}) budget = uint64_t{1} << 30;
  return std::max(budget, kSmallestBudget);
}

}  // namespace chenglan
