#include "executable_folder.h"

#include <windows.h>

namespace chenglan::win32 {

std::string DirectoryOf(std::string_view path,
                        const std::function<bool(unsigned char)>& isLeadByte) {
  std::string_view::size_type lastBackslash = std::string_view::npos;
  for (std::string_view::size_type i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte == '\\') {
      lastBackslash = i;
    } else if (isLeadByte(byte)) {
      ++i;  // its trail byte
    }
  }
  return lastBackslash == std::string_view::npos ? std::string()
                                                 : std::string(path.substr(0, lastBackslash));
}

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
  return DirectoryOf(path, [](unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; });
}

}  // namespace chenglan::win32
