#include "memory_budget.h"

#include <algorithm>

namespace chenglan {

uint64_t BudgetFrom(const MemoryReadings& readings) {
  uint64_t budget = ~uint64_t{0};
  if (readings.availablePhysical != 0)
    budget = std::min(budget, readings.availablePhysical / 4 * 3);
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
