/*
 * Feeds bytes to a one-call writer, piece by piece, resuming after partial writes.
 */
#include "system/stream_pieces.h"

#include <algorithm>

namespace chenglan {

bool WriteInPieces(std::string_view bytes, size_t piece, const WriteOnce& write) {
  // A zero piece becomes 1, so each call asks for at least one byte.
  piece = std::max<size_t>(piece, 1);
  while (!bytes.empty()) {
    const int64_t took = write(bytes.data(), std::min(bytes.size(), piece));
    if (took <= 0) return false;
    bytes.remove_prefix(std::min(bytes.size(), static_cast<size_t>(took)));
  }
  return true;
}

}  // namespace chenglan
