#include <algorithm>
#include <charconv>
#include <sstream>

#include "memory_budget.h"

namespace chenglan {
namespace {

// A figure of a control file ("max" and empty count as none); 0 for none.
uint64_t Figure(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::string& t = *text;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end == t.data()) return 0;
  // v1 writes "no limit" as the largest page-aligned 63-bit number.
  return value >= (uint64_t{1} << 60) ? 0 : value;
}

// The folders of a control group from itself up to the hierarchy's root: a limit set
// on any of them holds for the process.
std::vector<std::string> FoldersUp(const std::string& root, std::string group) {
  std::vector<std::string> folders;
  while (!group.empty() && group != "/") {
    folders.push_back(root + group);
    group.erase(group.find_last_of('/'));
  }
  folders.push_back(root);
  return folders;
}

// The least room left under the limits of the folders: limit less use.
uint64_t LeastRoom(const std::vector<std::string>& folders, const ReadSmallFile& read,
                   const char* limitFile, const char* usageFile) {
  uint64_t room = 0;
  for (const std::string& folder : folders) {
    const uint64_t limit = Figure(read(folder + "/" + limitFile));
    if (limit == 0) continue;
    const uint64_t used = Figure(read(folder + "/" + usageFile));
    const uint64_t left = limit > used ? limit - used : 1;
    room = room == 0 ? left : std::min(room, left);
  }
  return room;
}

}  // namespace

uint64_t ControlGroupRoom(const ReadSmallFile& read) {
  const std::optional<std::string> groups = read("/proc/self/cgroup");
  if (!groups) return 0;
  std::istringstream lines(*groups);
  uint64_t room = 0;
  auto take = [&room](uint64_t left) {
    if (left != 0) room = room == 0 ? left : std::min(room, left);
  };
  // "0::/path" for the unified hierarchy (v2); "N:memory:/path" (the memory
  // controller among others, comma-separated) for v1.
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string group = line.substr(second + 1);
    if (!group.empty() && group.back() == '\n') group.pop_back();
    if (controllers.empty() && line.compare(0, first, "0") == 0) {
      take(LeastRoom(FoldersUp("/sys/fs/cgroup", group), read, "memory.max", "memory.current"));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      // Inside a container the group's path may be the host's, while the
      // container sees its own group at the mount's root: both are read.
      take(LeastRoom(FoldersUp("/sys/fs/cgroup/memory", group), read, "memory.limit_in_bytes",
                     "memory.usage_in_bytes"));
    }
  }
  return room;
}

}  // namespace chenglan
