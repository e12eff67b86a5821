#include "runs/piece_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "engine/line_scan.h"

namespace chenglan {

PieceReader::PieceReader(InputFile& input, std::string_view head, LineEnd end, uint64_t limit,
                         size_t perLine, size_t chunk, size_t padding)
    : input_(input),
      head_(head),
      end_(end),
      limit_(std::max<uint64_t>(limit, 1)),
      perLine_(perLine),
      chunk_(std::max<size_t>(chunk, 1)) {
  // A piece's bytes never reach the limit by themselves; one more chunk is
  // what a read may bring past it, and the head comes before the first.
  const uint64_t capacity = limit_ + chunk_ + head_.size();
  if (capacity > std::numeric_limits<size_t>::max() - padding) throw std::bad_alloc();
  capacity_ = static_cast<size_t>(capacity);
  slotBytes_ = capacity_ + padding;
}

bool PieceReader::Fill(PieceSlot& slot) {
  const size_t want = std::min(chunk_, capacity_ - slot.filled);
  const int64_t got = input_.Read(slot.block.Data() + slot.filled, want);
  if (got < 0) return false;
  if (got == 0) atEnd_ = true;
  slot.filled += static_cast<size_t>(got);
  read_ += static_cast<uint64_t>(got);
  if (onRead) onRead(read_);
  return true;
}

PieceReader::Result PieceReader::Next(PieceSlot& slot, const PieceSlot* previous) {
  char* data = slot.block.Data();
  slot.filled = 0;
  if (previous != nullptr && previous->filled > previous->size) {
    slot.filled = previous->filled - previous->size;
    std::memmove(data, previous->block.Data() + previous->size, slot.filled);
  } else if (previous == nullptr) {
    std::memcpy(data, head_.data(), head_.size());
    slot.filled = head_.size();
    first_ = first_ && head_.empty();
  }
  slot.size = 0;
  slot.lines = 0;
  size_t lineStart = 0;  // where the first line not yet counted begins
  size_t searched = 0;   // no line end lies wholly in [lineStart, searched)
  uint64_t cost = 0;
  auto cutAt = [&](size_t end) {
    slot.size = end;
    return Result::Piece;
  };
  for (;;) {
    for (;;) {
      const size_t from = std::max(lineStart, searched == 0 ? 0 : searched - 1);
      const size_t cut = FindLineEnd(data, from, slot.filled, end_);
      if (cut == slot.filled) {
        searched = slot.filled;
        break;
      }
      if (!firstEnd_) firstEnd_ = LineEndAt(data, cut);
      const size_t next = AfterLineEnd(data, cut);
      const uint64_t c = (next - lineStart) + perLine_;
      if (slot.lines > 0 && cost + c > limit_) return cutAt(lineStart);
      cost += c;
      ++slot.lines;
      lineStart = next;
      searched = next;
    }
    if (atEnd_) {
      if (lineStart < slot.filled || (slot.lines == 0 && first_)) {
        // The last line, without a line end after it; an empty input is one empty line.
        const uint64_t c = (slot.filled - lineStart) + perLine_;
        if (slot.lines > 0 && cost + c > limit_) return cutAt(lineStart);
        ++slot.lines;
      }
      first_ = false;
      if (slot.lines == 0) return Result::End;
      return cutAt(slot.filled);
    }
    if (cost >= limit_) return cutAt(lineStart);
    if (slot.filled == capacity_) {
      if (slot.lines > 0) return cutAt(lineStart);
      first_ = false;
      return Result::LongLine;
    }
    if (!Fill(slot)) return Result::Failed;
    first_ = first_ && !(slot.filled > 0);
  }
}

bool PieceReader::StreamLongLine(PieceSlot& slot,
                                 const std::function<void(std::string_view)>& emit) {
  char* data = slot.block.Data();
  bool cut = false;  // a NUL ended the text; the bytes up to the CR LF are skipped
  for (;;) {
    const size_t cr = FindLineEnd(data, 0, slot.filled, end_);
    // The last byte stays back while it may be the CR of a CR LF split by the read.
    const size_t end =
        cr != slot.filled ? cr : (atEnd_ || slot.filled == 0 ? slot.filled : slot.filled - 1);
    if (!cut) {
      const void* nul = std::memchr(data, '\0', end);
      const size_t textEnd = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : end;
      if (textEnd > 0) emit({data, textEnd});
      cut = nul != nullptr;
    }
    if (cr != slot.filled) {
      if (!firstEnd_) firstEnd_ = LineEndAt(data, cr);
      slot.size = AfterLineEnd(data, cr);
      return true;
    }
    if (atEnd_) {
      slot.size = slot.filled;
      return true;
    }
    std::memmove(data, data + end, slot.filled - end);
    slot.filled -= end;
    if (!Fill(slot)) return false;
  }
}

}  // namespace chenglan
