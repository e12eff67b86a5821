// How much memory a run may use: what the user asked for, or none, and the
// machine's readings turned into a budget by RunBudget. The rule is plain
// arithmetic, so that it can be checked with the figures of any machine; the
// readings are taken where the budget is needed (ReadMachineMemory).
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
  // The sizes of the free regions of the address space, each contiguous, where
  // the system tells them (VirtualQuery); empty elsewhere.
  std::vector<uint64_t> freeRegions;
};

// The room every run needs beyond its budget: threads, small buffers, the
// program itself.
inline constexpr uint64_t kMemoryOverhead = uint64_t{64} << 20;
// No budget is set below this: a run in pieces of a few kilobytes would crawl.
inline constexpr uint64_t kSmallestBudget = uint64_t{32} << 20;

// The budget of a run under the readings. What the address space can give is
// half of what its free room holds besides the overhead (a 32-bit process's
// is cut into pieces), and no more than its largest free region holds
// besides the overhead (the run's blocks are each contiguous, and that region
// must hold both halves of a run in pieces if need be).
// - asked (0: none): lowered to what the address space can give, but not
//   below the smallest budget; a smaller one stays as asked.
// - none asked: three quarters of the free physical memory (or of the room
//   the control group leaves, when that is less), leaving the rest to the
//   system; no more than the address space can give; a gigabyte when nothing
//   is known; never below the smallest budget.
uint64_t RunBudget(uint64_t asked, const MemoryReadings& readings);

// The readings of this machine and process, now.
MemoryReadings ReadMachineMemory();

// The text of a small file (those of /proc and /sys), or nothing when it
// cannot be read.
using ReadSmallFile = std::function<std::optional<std::string>(const std::string& path)>;

// The memory a process's control groups still leave it, through read: for
// each control group of /proc/self/cgroup with a memory limit (v2 memory.max
// less memory.current, v1 memory.limit_in_bytes less memory.usage_in_bytes),
// on the control group and on each one above it, the least; 0 when no limit
// is set.
uint64_t ControlGroupRoom(const ReadSmallFile& read);

}  // namespace chenglan
