/*
 * Lines collect in one of two equal blocks, and each filled block goes to a write callback, so the
 * output is never held whole. Blocks start at 64 KiB, or at the full size when that is smaller,
 * and AppendLong makes them four times larger each time until they reach the full size. The
 * writing thread starts at the first hand-over at full size and then writes one block while the
 * caller fills the other. When no thread can be started, HandOver writes in place. A write that
 * threw on the thread is rethrown at the caller's next wait.
 */
#include "engine/block_writer.h"

#include <system_error>

namespace chenglan {
namespace {

// The size a block starts at, and how much larger each growth makes it.
constexpr size_t kFirstBlock = size_t{64} << 10;
constexpr size_t kGrowth = 4;

}  // namespace

BlockWriter::BlockWriter(ReplacementFile& file, LineEnd end, size_t blockSize)
    : BlockWriter([&file](std::string_view bytes) { return file.Write(bytes); }, LineEndBytes(end),
                  blockSize) {}

// Both sizes are at least 2 bytes, so an empty line and its CR LF always fit an empty block. For
// example, the default 4 MiB gives capacity_ 64 KiB, which allocates 128 KiB for the pair.
BlockWriter::BlockWriter(std::function<bool(std::string_view)> write, std::string_view terminator,
                         size_t blockSize)
    : write_(std::move(write)),
      end_(terminator),
      capacity_(std::min(blockSize < 2 ? 2 : blockSize, kFirstBlock)),
      fullCapacity_(blockSize < 2 ? 2 : blockSize),
      blocks_(new char[2 * capacity_]),
      filling_(blocks_.get()) {}

BlockWriter::~BlockWriter() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
}

void BlockWriter::WriteLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handed_ != nullptr || stopping_; });
    // A block that was already handed over is written before a stop returns.
    if (handed_ == nullptr) return;
    const std::string_view bytes(handed_, handedSize_);
    // After a failed or throwing write, later blocks are dropped unwritten. Only this check and
    // the bookkeeping hold the lock; the write itself runs unlocked.
    const bool good = ok_ && !thrown_;
    lock.unlock();
    bool wrote = false;
    std::exception_ptr thrown;
    try {
      wrote = good && write_(bytes);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    ok_ = ok_ && wrote;
    if (thrown) thrown_ = thrown;
    handed_ = nullptr;
    changed_.notify_all();
  }
}

void BlockWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return handed_ == nullptr; });
  if (thrown_) {
    std::exception_ptr thrown = thrown_;
    thrown_ = nullptr;
    ok_ = false;
    lock.unlock();
    std::rethrow_exception(thrown);
  }
}

void BlockWriter::Grow(size_t bytes) {
  bytes = std::min(bytes, fullCapacity_);
  if (bytes <= capacity_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The handed block points into blocks_, which the move below frees, so the thread must be idle
    // first.
    WaitIdle(lock);
  }
  std::unique_ptr<char[]> grown(new char[2 * bytes]);
  std::char_traits<char>::copy(grown.get(), filling_, used_);
  blocks_ = std::move(grown);
  filling_ = blocks_.get();
  capacity_ = bytes;
}

void BlockWriter::HandOver() {
  if (used_ == 0) return;
  if (!writerTried_ && capacity_ == fullCapacity_) {
    writerTried_ = true;
    try {
      writer_ = std::thread([this] { WriteLoop(); });
    } catch (const std::system_error&) {
      // No thread to be had: the walk's own thread then writes too.
    }
  }
  const size_t size = used_;
  used_ = 0;
  if (!writer_.joinable()) {
    // With no thread, filling_ stays on the same block, which is already written when this
    // returns.
    if (ok_) ok_ = write_({filling_, size});
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    handed_ = filling_;
    handedSize_ = size;
  }
  changed_.notify_all();
  filling_ = filling_ == blocks_.get() ? blocks_.get() + capacity_ : blocks_.get();
}

void BlockWriter::AppendLong(std::string_view text, std::string_view end) {
  if (capacity_ < fullCapacity_) {
    // The blocks grow from 64 KiB to 256 KiB, then 1 MiB, then 4 MiB, or straight to the size this
    // text needs when that is larger.
    Grow(std::max(capacity_ * kGrowth, used_ + text.size() + end.size()));
    if (text.size() + end.size() <= capacity_ - used_) {
      std::char_traits<char>::copy(filling_ + used_, text.data(), text.size());
      std::char_traits<char>::copy(filling_ + used_ + text.size(), end.data(), end.size());
      used_ += text.size() + end.size();
      return;
    }
  }
  HandOver();
  if (text.size() + end.size() <= capacity_) {
    std::char_traits<char>::copy(filling_, text.data(), text.size());
    std::char_traits<char>::copy(filling_ + text.size(), end.data(), end.size());
    used_ = text.size() + end.size();
    return;
  }
  // Longer than a block: straight through, once the writing thread is idle.
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait keeps the order: the block handed over above reaches the output before this text
  // does.
  if (writer_.joinable()) WaitIdle(lock);
  if (ok_) ok_ = write_(text) && (end.empty() || write_(end));
}

bool BlockWriter::Finish() {
  HandOver();
  std::unique_lock<std::mutex> lock(mutex_);
  if (writer_.joinable()) WaitIdle(lock);
  return ok_;
}

}  // namespace chenglan
