// The output on its way to its replacement file (or sorted runs on their way
// to scratch space), in large blocks, so that it is never held whole in
// memory. While the walk fills one block, a thread of the writer's own writes
// the one before. A block starts small and grows to the full size before it is
// first handed over, so that a short output costs neither the large blocks nor
// the thread.
#pragma once
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/line_key.h"
#include "engine/line_scan.h"
#include "engine/parallel.h"
#include "system/file_system.h"

namespace chenglan {

// The most bytes PutNumber puts: 20 digits and the separator.
inline constexpr size_t kMostNumberBytes = 21;

// Puts the text that ends at its first NUL, then end, at `at` when they fit
// in room bytes, eight bytes at a time without a search for the NUL first: the
// kKeyBytes - 1 bytes after the NUL must be readable (an engine's content has
// them), and are read, never written. The bytes put, or 0 when they do not
// fit (bytes within room may then have been written).
inline size_t PutLineAt(char* at, size_t room, const char* text, std::string_view end) {
  for (size_t n = 0; n + kKeyBytes + 2 <= room; n += kKeyBytes) {
    const size_t nul = FirstNul(text + n);
    std::memcpy(at + n, text + n, kKeyBytes);
    if (nul < kKeyBytes) {
      char* e = at + n + nul;
      e[0] = end[0];
      if (end.size() == 2) e[1] = end[1];
      return n + nul + end.size();
    }
  }
  return 0;
}

// Puts the decimal digits of value and separator at `at` when room holds
// kMostNumberBytes; the bytes put, or 0.
inline size_t PutNumber(char* at, size_t room, uint64_t value, char separator) {
  if (room < kMostNumberBytes) return 0;
  char* end = std::to_chars(at, at + kMostNumberBytes - 1, value).ptr;
  *end++ = separator;
  return static_cast<size_t>(end - at);
}

// A line for BlockWriter::AppendLinesAt: its text, ended at its first NUL as
// PutLineAt reads it, and the number written before it when asked.
struct LineAt {
  uint64_t number;
  const char* text;
};

class BlockWriter {
 public:
  // Every line appended ends with end.
  explicit BlockWriter(ReplacementFile& file, LineEnd end = LineEnd::CrLf,
                       size_t blockSize = size_t{4} << 20);
  // Blocks go to write, which returns false when they could not be written;
  // every line ends with terminator (one or two bytes that outlive the writer).
  BlockWriter(std::function<bool(std::string_view)> write, std::string_view terminator,
              size_t blockSize = size_t{4} << 20);
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Appends the text and the line end. After a failed write nothing more is written.
  void AppendLine(std::string_view text) {
    if (text.size() + end_.size() <= capacity_ - used_) {
      char* at = filling_ + used_;
      std::char_traits<char>::copy(at, text.data(), text.size());
      at += text.size();
      at[0] = end_[0];
      if (end_.size() == 2) at[1] = end_[1];
      used_ += text.size() + end_.size();
    } else {
      AppendLong(text, end_);
    }
  }
  // Appends the text that ends at its first NUL, and the line end, as
  // PutLineAt reads it.
  void AppendLineAt(const char* text) {
    const size_t put = PutLineAt(filling_ + used_, capacity_ - used_, text, end_);
    if (put != 0) {
      used_ += put;
      return;
    }
    // Near the block's end, or a long line: as any other line.
    AppendLine({text, std::strlen(text)});
  }
  // Appends the decimal digits of value and separator, as part of a line.
  void AppendNumber(uint64_t value, char separator) {
    const size_t put = PutNumber(filling_ + used_, capacity_ - used_, value, separator);
    if (put != 0) {
      used_ += put;
      return;
    }
    char digits[kMostNumberBytes];
    AppendPart({digits, PutNumber(digits, kMostNumberBytes, value, separator)});
  }
  // Appends the lines line(i) for i in [0, count) in order, each a LineAt
  // (its number and a tab before it when numbered), formatted on `threads`
  // threads at once: each thread puts a stretch of the lines into a block of
  // its own, fetching their texts ahead, and the blocks follow each other
  // into the output. What does not fit its thread's block is appended after
  // it here. done(n) after each round, n the lines appended so far.
  template <class Line, class Done>
  void AppendLinesAt(uint64_t count, bool numbered, unsigned threads, Line&& line, Done&& done);
  // Appends part of a line's text, which a later AppendLine ends: for lines
  // that are never held whole.
  void AppendPart(std::string_view part) {
    if (part.size() <= capacity_ - used_) {
      std::char_traits<char>::copy(filling_ + used_, part.data(), part.size());
      used_ += part.size();
    } else {
      AppendLong(part, {});
    }
  }
  // Writes what is still held and waits for it; false when any write failed.
  // What a write threw on the writing thread is thrown here, or by a later
  // AppendLine.
  bool Finish();

 private:
  // text, then end, when they do not fit the block being filled.
  void AppendLong(std::string_view text, std::string_view end);
  // Gives the filled block to the writing thread and takes the other one.
  void HandOver();
  // Until the writing thread has nothing in hand; throws what it caught.
  void WaitIdle(std::unique_lock<std::mutex>& lock);
  // Blocks of at least `bytes` (at most the full size), what is being filled kept.
  void Grow(size_t bytes);
  void WriteLoop();

  std::function<bool(std::string_view)> write_;
  std::string_view end_;
  size_t capacity_;  // of each of the two blocks, up to fullCapacity_
  size_t fullCapacity_;
  std::unique_ptr<char[]> blocks_;
  char* filling_;
  size_t used_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  const char* handed_ = nullptr;  // the block being written, if any
  size_t handedSize_ = 0;
  bool ok_ = true;
  std::exception_ptr thrown_;
  bool stopping_ = false;
  bool writerTried_ = false;  // the thread starts at the first hand-over
  std::thread writer_;  // not joinable when no thread could be had: writes are then made in place
};

template <class Line, class Done>
void BlockWriter::AppendLinesAt(uint64_t count, bool numbered, unsigned threads, Line&& line,
                                Done&& done) {
  constexpr uint64_t kAhead = 16;  // texts fetched ahead: each is a cache miss
  constexpr uint64_t kMostEach = uint64_t{1} << 20;
  threads = std::max(threads, 1u);
  struct Stretch {
    uint64_t from = 0, to = 0, next = 0;  // next: the first line not put
    size_t used = 0;
  };
  std::vector<Stretch> stretches(threads);
  // Many lines fill full blocks: rounds as large as they were made for.
  Grow(count > fullCapacity_ / 64 ? fullCapacity_ : static_cast<size_t>(count) * 64);
  std::unique_ptr<char[]> spaces(new char[threads * capacity_]);
  // The lines a thread takes in a round: as many as fill half its block at
  // 32 bytes a line (or a share of them all, when fewer), fewer after a round
  // whose lines did not fit.
  uint64_t each =
      std::max<uint64_t>(std::min<uint64_t>(capacity_ / 64, (count + threads - 1) / threads), 1);
  for (uint64_t at = 0; at < count;) {
    unsigned busy = 0;  // the threads with lines in this round: no thread is started for none
    for (unsigned t = 0; t < threads; ++t) {
      stretches[t].from = std::min(count, at + each * t);
      stretches[t].to = std::min(count, at + each * (t + 1));
      if (stretches[t].from < stretches[t].to) busy = t + 1;
    }
    ParallelFor(busy, [&](size_t t) {
      Stretch& s = stretches[t];
      char* const space = spaces.get() + t * capacity_;
      for (uint64_t i = s.from; i < std::min(s.to, s.from + kAhead); ++i) {
        __builtin_prefetch(line(i).text);
      }
      size_t used = 0;
      uint64_t i = s.from;
      for (; i < s.to; ++i) {
        if (i + kAhead < s.to) __builtin_prefetch(line(i + kAhead).text);
        const LineAt l = line(i);
        const size_t number =
            numbered ? PutNumber(space + used, capacity_ - used, l.number, '\t') : 0;
        if (numbered && number == 0) break;
        const size_t text =
            PutLineAt(space + used + number, capacity_ - used - number, l.text, end_);
        if (text == 0) break;
        used += number + text;
      }
      s.next = i;
      s.used = used;
    });
    bool fell = false;
    size_t most = 0;
    for (unsigned t = 0; t < busy; ++t) {
      const Stretch& s = stretches[t];
      AppendPart({spaces.get() + t * capacity_, s.used});
      for (uint64_t i = s.next; i < s.to; ++i) {
        const LineAt l = line(i);
        if (numbered) AppendNumber(l.number, '\t');
        AppendLineAt(l.text);
      }
      fell = fell || s.next < s.to;
      most = std::max(most, s.used);
    }
    at = stretches[busy - 1].to;
    done(at);
    if (fell) {
      each = std::max<uint64_t>(each / 2, 1);
    } else if (most < capacity_ / 2) {
      each = std::min(each * 2, kMostEach);
    }
  }
}

}  // namespace chenglan
