// Finding the lines of a content: it is cut at every line end, CR LF or LF as
// the run's rule says. Two line ends never overlap, so every line end in the
// content is a cut, and the content can be cut into pieces at line-end
// boundaries and scanned piece by piece.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace chenglan {

// How the lines of a content end. Under Lf a CR before the LF stays in its line.
enum class LineEnd : uint8_t { CrLf, Lf };

// The rule a run is given: a line end, or Auto: CrLf when the content holds a
// CR LF pair, else Lf when it holds an LF, else CrLf.
enum class LineEndRule : uint8_t { CrLf, Lf, Auto };

constexpr std::string_view LineEndBytes(LineEnd end) {
  return end == LineEnd::CrLf ? "\r\n" : "\n";
}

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

// Where the next line end at or after from begins, or to when there is none
// before to.
inline size_t FindLineEnd(const char* data, size_t from, size_t to, LineEnd end) {
  if (end == LineEnd::CrLf) return FindCrLf(data, from, to);
  if (from >= to) return to;
  const void* hit = std::memchr(data + from, '\n', to - from);
  return hit == nullptr ? to : static_cast<size_t>(static_cast<const char*>(hit) - data);
}

// Calls line(begin, stop) for every line that begins in [from, to): stop is where
// its line end begins, or to for the content's last line. from is 0 or just after
// a line end; to is the content's end or just after a line end. Empty content
// has one line; content ending with a line end has no empty line after it.
template <class Line>
void ForEachLineIn(const char* data, size_t from, size_t to, LineEnd end, Line&& line) {
  const size_t length = LineEndBytes(end).size();
  size_t p = from;
  for (;;) {
    const size_t cut = FindLineEnd(data, p, to, end);
    line(p, cut);
    if (cut == to) return;
    p = cut + length;
    if (p >= to) return;
  }
}

// Boundaries 0 = b0 < b1 < ... < bk = size of at most parts pieces of about equal
// size, each inner boundary just after a line end.
std::vector<size_t> CutAtLineEnds(const char* data, size_t size, unsigned parts, LineEnd end);

// The line end of contents cut under one rule (Auto looks at them all).
LineEnd ResolveLineEnd(LineEndRule rule, const std::vector<std::string_view>& contents);

}  // namespace chenglan
