/*
 * Cuts a path at its last separator, skipping each byte that follows a lead byte.
 */
#include "system/path_parts.h"

namespace chenglan {

PathParts SplitPathBy(std::string_view path, std::string_view separators,
                      const std::function<bool(unsigned char)>& isLeadByte) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (separators.find(path[i]) != std::string_view::npos) {
      last = i;
    } else if (isLeadByte && isLeadByte(byte)) {
      // Skipping the trail byte keeps a 0x5C trail from counting as a separator.
      ++i;  // its second byte, whatever it is
    }
  }
  if (last == std::string_view::npos) return {"", std::string(path)};
  // A cut at index 0 keeps the root, so "/a" gives folder "/" and name "a".
  return {std::string(path.substr(0, last == 0 ? 1 : last)), std::string(path.substr(last + 1))};
}

}  // namespace chenglan
