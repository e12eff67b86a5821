// The output on its way to its replacement file (or sorted runs on their way
// to scratch space), in large blocks, so that it is never held whole in
// memory. While the walk fills one block, a thread of the writer's own writes
// the one before.
#pragma once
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

#include "engine/line_key.h"
#include "engine/line_scan.h"
#include "system/file_system.h"

namespace chenglan {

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
  // Appends the text that ends at its first NUL, and the line end, eight bytes
  // at a time without a search for the NUL first: the kKeyBytes - 1 bytes
  // after the NUL must be readable (an engine's content has them), and are
  // read, never written.
  void AppendLineAt(const char* text) {
    char* const begin = filling_ + used_;
    const size_t room = capacity_ - used_;
    // A word at a time while one fits with the line end after it.
    for (size_t n = 0; n + kKeyBytes + 2 <= room; n += kKeyBytes) {
      const size_t nul = FirstNul(text + n);
      std::memcpy(begin + n, text + n, kKeyBytes);
      if (nul < kKeyBytes) {
        char* end = begin + n + nul;
        end[0] = end_[0];
        if (end_.size() == 2) end[1] = end_[1];
        used_ += n + nul + end_.size();
        return;
      }
    }
    // Near the block's end, or a long line: as any other line.
    AppendLine({text, std::strlen(text)});
  }
  // Appends the decimal digits of value and separator, as part of a line.
  void AppendNumber(uint64_t value, char separator) {
    constexpr size_t kMost = 21;  // 20 digits and the separator
    char digits[kMost];
    const bool room = capacity_ - used_ >= kMost;
    char* const begin = room ? filling_ + used_ : digits;
    char* end = std::to_chars(begin, begin + kMost - 1, value).ptr;
    *end++ = separator;
    if (room) {
      used_ += static_cast<size_t>(end - begin);
    } else {
      AppendPart({digits, static_cast<size_t>(end - digits)});
    }
  }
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
  void WriteLoop();

  std::function<bool(std::string_view)> write_;
  std::string_view end_;
  size_t capacity_;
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
  std::thread writer_;  // not joinable when no thread could be had: writes are then made in place
};

}  // namespace chenglan
