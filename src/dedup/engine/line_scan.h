// Finding the lines of a content: it is cut at every line end, CR LF or LF as
// the run's rule says. Two line ends never overlap, so every line end in the
// content is a cut, and the content can be cut into pieces at line-end
// boundaries and scanned piece by piece. Every line end ends with an LF, and
// begins with a CR when it is two bytes long.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace chenglan {

// How the lines of a content end. Under Lf a CR before the LF stays in its
// line; under LfOrCrLf every LF ends a line and a CR right before it belongs to
// the line end. Lines are written with CrLf or Lf only.
enum class LineEnd : uint8_t { CrLf, Lf, LfOrCrLf };

// The rule a run is given: a line end, or Auto: cut as LfOrCrLf, written with
// the content's first line end (LF when it has none). One look at each byte,
// so that an input read once, in pieces, can be cut as it comes.
enum class LineEndRule : uint8_t { CrLf, Lf, Auto };

// Where a run cuts its lines, and what ends them in the output.
struct LineEnds {
  LineEnd cut = LineEnd::CrLf;
  LineEnd written = LineEnd::CrLf;
};

// The bytes a written line ends with (LfOrCrLf is never written; its
// shortest end is an LF).
constexpr std::string_view LineEndBytes(LineEnd end) {
  return end == LineEnd::CrLf ? "\r\n" : "\n";
}

// The bytes that end a last line without an end so that it stays as it is
// when more lines follow: CR LF under LfOrCrLf keeps a CR at its end in it.
constexpr std::string_view LineTerminator(LineEnd cut) {
  return cut == LineEnd::Lf ? "\n" : "\r\n";
}

// Whether a content's last line has its line end.
constexpr bool EndsWithLineEnd(std::string_view content, LineEnd cut) {
  return content.ends_with(cut == LineEnd::CrLf ? "\r\n" : "\n");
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
// before to. Under LfOrCrLf a CR at from - 1 is not looked at.
inline size_t FindLineEnd(const char* data, size_t from, size_t to, LineEnd end) {
  if (end == LineEnd::CrLf) return FindCrLf(data, from, to);
  if (from >= to) return to;
  const void* hit = std::memchr(data + from, '\n', to - from);
  if (hit == nullptr) return to;
  const size_t lf = static_cast<size_t>(static_cast<const char*>(hit) - data);
  return end == LineEnd::LfOrCrLf && lf > from && data[lf - 1] == '\r' ? lf - 1 : lf;
}

// Just after the line end that FindLineEnd found at cut, under every rule: a
// line end that begins with a CR is a CR LF.
inline size_t AfterLineEnd(const char* data, size_t cut) {
  return cut + (data[cut] == '\r' ? 2 : 1);
}
// The line end that FindLineEnd found at cut, as it would be written.
inline LineEnd LineEndAt(const char* data, size_t cut) {
  return data[cut] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

// Calls line(begin, stop) for every line that begins in [from, to): stop is where
// its line end begins, or to for the content's last line. from is 0 or just after
// a line end; to is the content's end or just after a line end. Empty content
// has one line; content ending with a line end has no empty line after it.
// line may overwrite the line end it is told of.
template <class Line>
void ForEachLineIn(const char* data, size_t from, size_t to, LineEnd end, Line&& line) {
  size_t p = from;
  for (;;) {
    const size_t cut = FindLineEnd(data, p, to, end);
    const size_t next = cut == to ? to : AfterLineEnd(data, cut);
    line(p, cut);
    if (cut == to) return;
    p = next;
    if (p >= to) return;
  }
}

// How many LF bytes the size bytes at data hold: eight bytes at a time, since
// a run counts a whole content's line ends before it decides on memory.
uint64_t CountLineFeeds(const char* data, size_t size);

// Boundaries 0 = b0 < b1 < ... < bk = size of at most parts pieces of about equal
// size, each inner boundary just after a line end.
std::vector<size_t> CutAtLineEnds(const char* data, size_t size, unsigned parts, LineEnd end);

// Where lines are cut under rule.
constexpr LineEnd CutUnder(LineEndRule rule) {
  return rule == LineEndRule::CrLf ? LineEnd::CrLf
                                   : (rule == LineEndRule::Lf ? LineEnd::Lf : LineEnd::LfOrCrLf);
}
// What ends the written lines under rule, given the input's first line end
// (none when it has no LF).
constexpr LineEnd WrittenUnder(LineEndRule rule, std::optional<LineEnd> first) {
  if (rule != LineEndRule::Auto) return CutUnder(rule);
  return first.value_or(LineEnd::Lf);
}

// The line ends of a run under rule on contents read one after the other.
LineEnds ResolveLineEnds(LineEndRule rule, const std::vector<std::string_view>& contents);

}  // namespace chenglan
