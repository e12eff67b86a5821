#include "text/utf16_input.h"

#include <algorithm>
#include <cstring>

namespace chenglan {
namespace {

constexpr size_t kPiece = size_t{4} << 20;

}  // namespace

Utf16Input::Utf16Input(InputFile& file, std::function<char*(uint64_t)> formMemory)
    : file_(file), formMemory_(std::move(formMemory)) {}

int64_t Utf16Input::Read(char* into, size_t n) {
  if (decided_ && !decoder_) return file_.Read(into, n);
  if (!piece_) piece_.reset(new char[kPiece]);
  const int64_t got = file_.Read(piece_.get(), std::min(n, kPiece));
  if (got <= 0) return got;
  const char* bytes = piece_.get();
  size_t count = static_cast<size_t>(got);
  if (!decided_) {
    decided_ = true;
    const uint64_t size = file_.Size();
    // The whole size decides (an odd one is no UTF-16); a file that does not
    // tell it is read as it is.
    encoding_ = size >= 2 ? DetectEncoding({bytes, count}, size) : TextEncoding::Bytes;
    if (!IsUtf16(encoding_)) {
      std::memcpy(into, bytes, count);
      return got;
    }
    form_ = formMemory_(Utf16Decoder::MaxFormSize(size - 2));
    decoder_ = std::make_unique<Utf16Decoder>(encoding_ == TextEncoding::Utf16Be);
    const size_t mark = std::min<size_t>(count, 2);
    bytes += mark;
    count -= mark;
  }
  formSize_ += decoder_->Decode(bytes, count, form_ + formSize_);
  return got;
}

}  // namespace chenglan
