// An input read in pieces that each fit a share of the memory budget, cut
// right after a line end, so that every line lies whole in one piece (or, longer
// than a piece, is passed on in parts). What was read past a piece's end is
// carried to the start of the next one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/line_scan.h"
#include "system/file_system.h"
#include "system/large_block.h"

namespace chenglan {

// Room for one piece. The bytes [size, filled) were read past the piece and
// belong to the next one.
struct PieceSlot {
  LargeBlock block;
  size_t size = 0;
  size_t filled = 0;
  uint64_t lines = 0;
};

class PieceReader {
 public:
  enum class Result {
    Piece,     // slot holds the next piece: whole lines, at most the cost
    LongLine,  // slot is full with the start of a line that has no end in it
    End,       // nothing is left
    Failed,    // the input could not be read (Error says why)
  };

  // A piece costs its bytes plus perLine for each of its lines, and is cut so
  // that its cost stays within limit (one line alone may cost more, if it fits
  // the slot). Reads are made chunk bytes at a time. Slots must be SlotBytes()
  // long, padding included.
  // head: bytes already read from the input, which the first piece begins with.
  PieceReader(InputFile& input, std::string_view head, LineEnd end, uint64_t limit, size_t perLine,
              size_t chunk, size_t padding);
  // Told the bytes read so far after every read, on the reading thread.
  std::function<void(uint64_t)> onRead;

  size_t SlotBytes() const { return slotBytes_; }
  // The next piece into slot, after the bytes that the previous slot (null for
  // the first piece) carries over. May run on a thread of its own, while the
  // previous slot's piece is sorted.
  Result Next(PieceSlot& slot, const PieceSlot* previous);
  // After LongLine: passes the text of that line (its bytes up to the first
  // NUL) to emit in parts, reading on up to the line end that ends it; what
  // follows stays in slot for the next piece. False when the input could not
  // be read.
  bool StreamLongLine(PieceSlot& slot, const std::function<void(std::string_view)>& emit);

  // Whether the input is read to its end and nothing is carried.
  bool Done(const PieceSlot& last) const { return atEnd_ && last.size == last.filled; }
  uint64_t BytesRead() const { return read_; }
  // The first line end found so far (CR LF or LF), or none yet.
  std::optional<LineEnd> FirstEnd() const { return firstEnd_; }
  std::string Error() const { return input_.Error(); }

 private:
  // Reads up to the slot's end; false on a failure. Sets atEnd_ when nothing came.
  bool Fill(PieceSlot& slot);

  InputFile& input_;
  std::string head_;
  LineEnd end_;
  std::optional<LineEnd> firstEnd_;
  uint64_t limit_;
  size_t perLine_;
  size_t chunk_;
  size_t capacity_;   // bytes of a slot that pieces use
  size_t slotBytes_;  // with the padding after them
  bool atEnd_ = false;
  bool first_ = true;
  uint64_t read_ = 0;
};

}  // namespace chenglan
