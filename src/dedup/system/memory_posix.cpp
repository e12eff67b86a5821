#include <sys/resource.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "memory_budget.h"

namespace chenglan {
namespace {

// A "Name:   123 kB" line of a /proc file, in bytes; 0 when it is not there.
uint64_t ProcKilobytes(const char* file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size(), name) != 0) continue;
    try {
      return std::stoull(line.substr(name.size())) * 1024;
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

}  // namespace

MemoryReadings ReadMachineMemory() {
  MemoryReadings r;
  r.availablePhysical = ProcKilobytes("/proc/meminfo", "MemAvailable:");
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t used = ProcKilobytes("/proc/self/status", "VmSize:");
    const auto cap = static_cast<uint64_t>(limit.rlim_cur);
    r.availableVirtual = cap > used ? cap - used : 1;
  }
  // In a container the machine's free memory is not the process's.
  r.availableInGroup = ControlGroupRoom(ReadText);
  return r;
}

}  // namespace chenglan
