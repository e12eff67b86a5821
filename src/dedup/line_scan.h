// Finding the lines of a content: it is cut at every CR LF. Two CR LF never
// overlap, so every CR LF in the content is a cut, and the content can be cut
// into pieces at CR LF boundaries and scanned piece by piece.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

namespace chenglan {

// Where the next CR LF at or after from begins (its CR), or to when there is none
// before to.
inline size_t FindCrLf(const char* data, size_t from, size_t to) {
  size_t q = from + 1;  // where an LF would be
  while (q < to) {
    const void* hit = std::memchr(data + q, '\n', to - q);
    if (hit == nullptr) break;
    q = static_cast<size_t>(static_cast<const char*>(hit) - data);
    if (data[q - 1] == '\r') return q - 1;
    ++q;
  }
  return to;
}

// Calls line(begin, end) for every line that begins in [from, to): end is where
// its CR LF begins, or to for the content's last line. from is 0 or just after a
// CR LF; to is the content's end or just after a CR LF. Empty content has one
// line; content ending with CR LF has no empty line after it.
template <class Line>
void ForEachLineIn(const char* data, size_t from, size_t to, Line&& line) {
  size_t p = from;
  for (;;) {
    const size_t cut = FindCrLf(data, p, to);
    line(p, cut);
    if (cut == to) return;
    p = cut + 2;
    if (p >= to) return;
  }
}

// Boundaries 0 = b0 < b1 < ... < bk = size of at most parts pieces of about equal
// size, each inner boundary just after a CR LF.
std::vector<size_t> CutAtCrLf(const char* data, size_t size, unsigned parts);

}  // namespace chenglan
