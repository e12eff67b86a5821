#include "executable_folder.h"

#include <windows.h>

#include "system/path_parts.h"

namespace chenglan::win32 {

std::string ExecutableFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A full buffer may mean a cut name: try again with a larger one.
    if (length < path.size() || path.size() >= 32768) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string folder = SplitPath(path).folder;
  if (folder.size() == 3 && folder[1] == ':') folder.pop_back();  // "C:\" as "C:"
  return folder;
}

}  // namespace chenglan::win32
