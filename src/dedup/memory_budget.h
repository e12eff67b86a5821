// How much memory a run may use. The machine is read once at the start of a
// run; the rule that turns the readings into a budget is plain arithmetic, so
// that it can be checked with the figures of any machine.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chenglan {

// What the machine has free for this process; 0 where a reading is missing.
struct MemoryReadings {
  uint64_t availablePhysical = 0;  // MemAvailable, or ullAvailPhys
  uint64_t availableVirtual = 0;   // what the address space (or RLIMIT_AS) still allows
  uint64_t availableInGroup = 0;   // a control group's memory limit less its use (Linux)
};

// The room every run needs beyond its budget: threads, small buffers, the
// program itself.
inline constexpr uint64_t kMemoryOverhead = uint64_t{64} << 20;
// No budget is set below this: a run in pieces of a few kilobytes would crawl.
inline constexpr uint64_t kSmallestBudget = uint64_t{32} << 20;

// Three quarters of the free physical memory (or of the room the control
// group leaves, when that is less), leaving the rest to the system;
// half of the free address space, since a 32-bit process's is cut into pieces
// and the run's blocks must each be contiguous.
uint64_t BudgetFrom(const MemoryReadings& readings);

// The readings of this machine and process, now.
MemoryReadings ReadMachineMemory();

// The text of a small file (those of /proc and /sys), or nothing when it
// cannot be read.
using ReadSmallFile = std::function<std::optional<std::string>(const std::string& path)>;

// The memory a process's control groups still leave it, through read: for
// each group of /proc/self/cgroup with a memory limit (v2 memory.max less
// memory.current, v1 memory.limit_in_bytes less memory.usage_in_bytes), on the
// group and on each group above it, the least; 0 when no limit is set.
uint64_t GroupRoom(const ReadSmallFile& read);

}  // namespace chenglan
