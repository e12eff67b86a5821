/*
 * Only '/' separates here, with no lead bytes to skip, and joining adds '/' unless the folder is
 * empty or already ends in one.
 */
#include "system/path_parts.h"

namespace chenglan {

PathParts SplitPath(std::string_view path) { return SplitPathBy(path, "/", {}); }

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace chenglan
