// The external side of a run: a k-way merge of sorted runs on disk (Knuth, The
// Art of Computer Programming, vol. 3, 5.4.1, "Multiway merging"). Each run is
// read through a SortedRunCursor, one buffer at a time, and the cursors sit in a
// binary heap whose top holds the largest line, compared by key first and by
// text on a tie (Before, SiftDown). A line equal to the one last passed on comes
// from another run and is dropped there, so the merge gives distinct lines. The
// pieces become runs in dedup_in_pieces.cpp, sorted by the engine (sorted_lines.cpp).
#include "runs/sorted_runs.h"

#include <algorithm>
#include <cstring>

#include "engine/line_key.h"

namespace chenglan {

SortedRunWriter::SortedRunWriter(ScratchFile& file, size_t blockSize)
    : file_(file),
      blockSize_(blockSize),
      writer_(std::make_unique<BlockWriter>(
          [this](std::string_view bytes) {
            if (!file_.Append(bytes)) return false;
            written_ += bytes.size();
            return true;
          },
          std::string_view("\0", 1), blockSize_)) {}

bool SortedRunWriter::End(std::vector<SortedRunExtent>& runs) {
  // Everything handed over is written once the writer is idle again.
  const bool ok = writer_->Finish();
  if (ok) runs.push_back({begin_, written_});
  return ok;
}

bool SortedRunWriter::AppendPart(std::string_view part) {
  if (!file_.Append(part)) return false;
  written_ += part.size();
  return true;
}

bool SortedRunWriter::EndLongLine(std::vector<SortedRunExtent>& runs) {
  if (!AppendPart(std::string_view("\0", 1))) return false;
  runs.push_back({begin_, written_});
  return true;
}

namespace {

// The bytes of a long line kept in memory for its comparisons: lines that
// differ in them never send the merge to the disk.
constexpr size_t kLongLineHead = 4096;
// The blocks in which long lines are compared and passed on.
constexpr size_t kLongLineBlock = size_t{64} << 10;

}  // namespace

SortedRunCursor::SortedRunCursor(ScratchFile& file, SortedRunExtent extent, size_t bufferSize)
    : file_(file),
      extent_(extent),
      pos_(extent.begin),
      buffer_(new char[std::max<size_t>(bufferSize, 16)]),
      capacity_(std::max<size_t>(bufferSize, 16)),
      line_{{}, 0, extent.begin},
      before_(extent.begin),
      released_(extent.begin) {}

void SortedRunCursor::ReleaseConsumed() {
  if (before_ <= released_) return;
  file_.Release(released_, before_ - released_);
  released_ = before_;
}

bool SortedRunCursor::Next() {
  before_ = line_.at;
  for (;;) {
    const void* nul = std::memchr(buffer_.get() + next_, '\0', filled_ - next_);
    if (nul != nullptr) {
      const char* begin = buffer_.get() + next_;
      const size_t size = static_cast<size_t>(static_cast<const char*>(nul) - begin);
      line_ = {{begin, size}, size, pos_ - filled_ + next_};
      key_ = KeyOfBytes(begin, size);
      next_ += size + 1;
      return true;
    }
    if (pos_ == extent_.end) {
      if (next_ != filled_) throw ScratchFailure("a sorted run ends inside a line");
      ReleaseConsumed();
      line_ = {};
      return false;
    }
    // The part of a line at the buffer's end moves to its start; a line that
    // fills the whole buffer is longer than any the buffer holds.
    ReleaseConsumed();
    const size_t partial = filled_ - next_;
    if (partial == capacity_) {
      SkipLongLine();
      return true;
    }
    std::memmove(buffer_.get(), buffer_.get() + next_, partial);
    next_ = 0;
    filled_ = partial;
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(capacity_ - filled_, extent_.end - pos_));
    const int64_t got = file_.ReadAt(pos_, buffer_.get() + filled_, want);
    if (got <= 0)
      throw ScratchFailure(got < 0 ? file_.Error() : "a scratch file is shorter than its runs");
    pos_ += static_cast<uint64_t>(got);
    filled_ += static_cast<size_t>(got);
  }
}

void SortedRunCursor::SkipLongLine() {
  const uint64_t at = pos_ - capacity_;
  head_.assign(buffer_.get(), std::min(capacity_, kLongLineHead));
  key_ = KeyOfBytes(head_.data(), head_.size());
  uint64_t size = capacity_;
  for (;;) {
    if (pos_ == extent_.end) throw ScratchFailure("a sorted run ends inside a line");
    const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_, extent_.end - pos_));
    const int64_t got = file_.ReadAt(pos_, buffer_.get(), want);
    if (got <= 0)
      throw ScratchFailure(got < 0 ? file_.Error() : "a scratch file is shorter than its runs");
    pos_ += static_cast<uint64_t>(got);
    filled_ = static_cast<size_t>(got);
    const void* nul = std::memchr(buffer_.get(), '\0', filled_);
    if (nul != nullptr) {
      next_ = static_cast<size_t>(static_cast<const char*>(nul) - buffer_.get());
      line_ = {head_, size + next_, at};
      ++next_;
      return;
    }
    size += filled_;
    next_ = filled_;
  }
}

namespace {

// Reads n bytes of a line from its byte offset on, from its head while they
// lie there.
void ReadLineBytes(ScratchFile& file, const RunLine& line, uint64_t offset, char* into, size_t n) {
  while (n > 0) {
    if (offset < line.head.size()) {
      const size_t k = std::min<size_t>(n, line.head.size() - static_cast<size_t>(offset));
      std::memcpy(into, line.head.data() + offset, k);
      into += k, offset += k, n -= k;
      continue;
    }
    const int64_t got = file.ReadAt(line.at + offset, into, n);
    if (got <= 0)
      throw ScratchFailure(got < 0 ? file.Error() : "a scratch file is shorter than its runs");
    into += got, offset += static_cast<uint64_t>(got), n -= static_cast<size_t>(got);
  }
}

// Lines compared as unsigned bytes, the shorter first on a common start; a
// long line's bytes past its head come from the disk in blocks.
class LineOrder {
 public:
  explicit LineOrder(ScratchFile& file) : file_(file) {}

  int Compare(const RunLine& a, const RunLine& b) {
    // compare() compares as unsigned bytes, as lines are ordered.
    if (a.Whole() && b.Whole()) return a.head.compare(b.head);
    const size_t inHeads = std::min(a.head.size(), b.head.size());
    const int c = a.head.substr(0, inHeads).compare(b.head.substr(0, inHeads));
    if (c != 0) return c;
    const uint64_t common = std::min(a.size, b.size);
    if (!blocks_) blocks_.reset(new char[2 * kLongLineBlock]);
    for (uint64_t offset = inHeads; offset < common;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kLongLineBlock, common - offset));
      ReadLineBytes(file_, a, offset, blocks_.get(), n);
      ReadLineBytes(file_, b, offset, blocks_.get() + kLongLineBlock, n);
      const int d = std::memcmp(blocks_.get(), blocks_.get() + kLongLineBlock, n);
      if (d != 0) return d;
      offset += n;
    }
    return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
  }

  // Passes the line to out, in blocks when it is not held whole.
  void PassOn(const RunLine& line, const MergeOut& out) {
    if (line.Whole()) return out(line.head, true);
    if (!blocks_) blocks_.reset(new char[2 * kLongLineBlock]);
    for (uint64_t offset = 0; offset < line.size;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kLongLineBlock, line.size - offset));
      ReadLineBytes(file_, line, offset, blocks_.get(), n);
      offset += n;
      out({blocks_.get(), n}, offset == line.size);
    }
  }

 private:
  ScratchFile& file_;
  std::unique_ptr<char[]> blocks_;
};

// Whether the line of a comes before the line of b: the larger first.
bool Before(LineOrder& order, const SortedRunCursor* a, const SortedRunCursor* b) {
  if (a->Key() != b->Key()) return a->Key() > b->Key();
  return order.Compare(a->Line(), b->Line()) > 0;
}

// Restores the heap below position i (the first line at the top).
void SiftDown(LineOrder& order, std::vector<SortedRunCursor*>& heap, size_t i) {
  const size_t n = heap.size();
  SortedRunCursor* x = heap[i];
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && Before(order, heap[child + 1], heap[child])) ++child;
    if (!Before(order, heap[child], x)) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = x;
}

}  // namespace

uint64_t MergeSortedRuns(ScratchFile& file, const std::vector<SortedRunExtent>& runs,
                         size_t bufferSize, const MergeOut& out,
                         const std::function<void(uint64_t, uint64_t)>& progress) {
  std::vector<std::unique_ptr<SortedRunCursor>> cursors;
  std::vector<SortedRunCursor*> heap;
  LineOrder order(file);
  uint64_t total = 0;
  for (const SortedRunExtent& run : runs) {
    total += run.Size();
    cursors.push_back(std::make_unique<SortedRunCursor>(file, run, bufferSize));
    if (cursors.back()->Next()) heap.push_back(cursors.back().get());
  }
  for (size_t i = heap.size() / 2; i-- > 0;) SiftDown(order, heap, i);

  // The line last passed on; equal lines of other runs follow it at once. Of
  // a long one only the head is kept: the rest stays where it lies on disk.
  std::string lastHead;
  RunLine last;
  uint64_t lastKey = 0;
  uint64_t passed = 0;
  constexpr uint64_t kReportEvery = uint64_t{1} << 20;
  while (!heap.empty()) {
    SortedRunCursor* top = heap.front();
    const RunLine& line = top->Line();
    if (passed == 0 || top->Key() != lastKey || line.size != last.size ||
        order.Compare(line, last) != 0) {
      if (out) order.PassOn(line, out);
      lastHead.assign(line.head);
      last = {lastHead, line.size, line.at};
      lastKey = top->Key();
      if (++passed % kReportEvery == 0 && progress) {
        uint64_t done = 0;
        for (const auto& c : cursors) done += c->Consumed();
        progress(done, total);
      }
    }
    if (!top->Next()) {
      heap.front() = heap.back();
      heap.pop_back();
      if (heap.empty()) break;
    }
    SiftDown(order, heap, 0);
  }
  for (const auto& c : cursors) c->ReleaseAll();
  if (progress) progress(total, total);
  return passed;
}

}  // namespace chenglan
