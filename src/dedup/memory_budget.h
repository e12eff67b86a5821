// How much memory a run may use. The machine is read once at the start of a
// run; the rule that turns the readings into a budget is plain arithmetic, so
// that it can be checked with the figures of any machine.
#pragma once
#include <cstdint>

namespace chenglan {

// What the machine has free for this process; 0 where a reading is missing.
struct MemoryReadings {
  uint64_t availablePhysical = 0;  // MemAvailable, or ullAvailPhys
  uint64_t availableVirtual = 0;   // what the address space (or RLIMIT_AS) still allows
};

// The room every run needs beyond its budget: threads, small buffers, the
// program itself.
inline constexpr uint64_t kMemoryOverhead = uint64_t{64} << 20;
// No budget is set below this: a run in pieces of a few kilobytes would crawl.
inline constexpr uint64_t kSmallestBudget = uint64_t{32} << 20;

// Three quarters of the free physical memory, leaving the rest to the system;
// half of the free address space, since a 32-bit process's is cut into pieces
// and the run's blocks must each be contiguous.
uint64_t BudgetFrom(const MemoryReadings& readings);

// The readings of this machine and process, now.
MemoryReadings ReadMachineMemory();

}  // namespace chenglan
