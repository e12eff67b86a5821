#include "engine/block_writer.h"

#include <system_error>

namespace chenglan {

BlockWriter::BlockWriter(ReplacementFile& file, LineEnd end, size_t blockSize)
    : BlockWriter([&file](std::string_view bytes) { return file.Write(bytes); }, LineEndBytes(end),
                  blockSize) {}

BlockWriter::BlockWriter(std::function<bool(std::string_view)> write, std::string_view terminator,
                         size_t blockSize)
    : write_(std::move(write)),
      end_(terminator),
      capacity_(blockSize < 2 ? 2 : blockSize),
      blocks_(new char[2 * capacity_]),
      filling_(blocks_.get()) {
  try {
    writer_ = std::thread([this] { WriteLoop(); });
  } catch (const std::system_error&) {
    // No thread to be had: the walk's own thread then writes too.
  }
}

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
    if (handed_ == nullptr) return;
    const std::string_view bytes(handed_, handedSize_);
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

void BlockWriter::HandOver() {
  if (used_ == 0) return;
  const size_t size = used_;
  used_ = 0;
  if (!writer_.joinable()) {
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
  HandOver();
  if (text.size() + end.size() <= capacity_) {
    std::char_traits<char>::copy(filling_, text.data(), text.size());
    std::char_traits<char>::copy(filling_ + text.size(), end.data(), end.size());
    used_ = text.size() + end.size();
    return;
  }
  // Longer than a block: straight through, once the writing thread is idle.
  std::unique_lock<std::mutex> lock(mutex_);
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
