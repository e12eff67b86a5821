#include <windows.h>

#include "system/path_parts.h"

namespace chenglan {
namespace {

bool IsDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

PathParts SplitPath(std::string_view path) {
  PathParts parts =
      SplitPathBy(path, "\\/", [](unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; });
  if (IsDrive(path) && parts.folder.size() <= 2) {
    // "C:name" lies in the drive's current folder, "C:\name" in its root.
    const size_t drive = parts.folder.empty() ? 2 : 3;
    return {std::string(path.substr(0, drive)), std::string(path.substr(drive))};
  }
  return parts;
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A folder that ends in a separator cuts to an empty name: a last byte of
  // 0x5C may be the second half of a double-byte character instead.
  const bool joined = path.empty() || SplitPath(path).name.empty();
  if (!joined) path += '\\';
  path += name;
  return path;
}

}  // namespace chenglan
