#include "text/text_encoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>

#include "text/packed_units.h"
#include "text/utf16_blocks.h"

namespace chenglan {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

inline unsigned UnitAt(const unsigned char* p, bool bigEndian) {
  return bigEndian ? (unsigned{p[0]} << 8 | p[1]) : (unsigned{p[1]} << 8 | p[0]);
}

inline size_t PutForm(unsigned unit, char* out) {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | unit >> 6);
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | unit >> 12);
  out[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

// The bytes of a form that begins with lead.
inline size_t FormLength(unsigned char lead) { return lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : 3); }

inline unsigned UnitOfForm(const unsigned char* q, size_t length) {
  if (length == 1) return q[0];
  if (length == 2) return (unsigned{q[0]} & 0x1F) << 6 | (q[1] & 0x3F);
  return (unsigned{q[0]} & 0x0F) << 12 | (unsigned{q[1]} & 0x3F) << 6 | (q[2] & 0x3F);
}

// Writes this long are encoded on two threads.
constexpr size_t kTwoThreadsFrom = size_t{64} << 10;

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Runs first here and second on a thread beside it, or after it when no
// thread can be had.
template <class First, class Second>
void TwoAtOnce(const First& first, const Second& second) {
  std::thread beside;
  try {
    beside = std::thread(second);
  } catch (const std::system_error&) {
  }
  first();
  if (beside.joinable()) {
    beside.join();
  } else {
    second();
  }
}

// A file that UTF-16 units are written to, encoded from each write's form,
// its second half beside the first when the write is long.
class HalvesFile : public ReplacementFile {
 public:
  bool Ready() override { return file_->Ready(); }
  bool Commit() override { return file_->Commit(); }
  std::string Error() const override { return file_->Error(); }

 protected:
  HalvesFile(std::unique_ptr<ReplacementFile> file, bool bigEndian, Utf16Encoder encoder)
      : file_(std::move(file)), bigEndian_(bigEndian), encoder_(encoder) {}
  std::unique_ptr<ReplacementFile> file_;
  bool bigEndian_;
  Utf16Encoder encoder_;
  std::string units_;
  std::string second_;  // the units of a write's second half
};

class Utf16File final : public HalvesFile {
 public:
  Utf16File(std::unique_ptr<ReplacementFile> file, bool bigEndian)
      : HalvesFile(std::move(file), bigEndian, Utf16Encoder(bigEndian)) {}
  bool Write(std::string_view bytes) override {
    units_.clear();
    const size_t n = bytes.size();
    if (n < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2) {
      encoder_.Encode(bytes, units_);
      return file_->Write(units_);
    }
    // Two cores: the second half, from where a character begins, is encoded
    // beside the first. A character cut by the write's end waits in this
    // file's encoder for the next write, as it would on one thread.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t split = n / 2;
    while (split < n && IsContinuation(p[split])) ++split;
    size_t last = n;
    while (last > split && IsContinuation(p[last - 1])) --last;
    const size_t tailEnd = last > split && last - 1 + FormLength(p[last - 1]) > n ? last - 1 : n;
    second_.clear();
    Utf16Encoder other(bigEndian_);
    TwoAtOnce([&] { encoder_.Encode(bytes.substr(0, split), units_); },
              [&] { other.Encode(bytes.substr(split, tailEnd - split), second_); });
    units_ += second_;
    encoder_.Encode(bytes.substr(tailEnd), units_);
    return file_->Write(units_);
  }
};

// The same for the packed form, whose characters cannot be told from the
// middle: a write's second half begins after a line feed, which no other
// unit's bytes hold, and whatever the write's end cuts waits in the encoder
// of that half, which the next write goes on with.
class PackedUtf16File final : public HalvesFile {
 public:
  PackedUtf16File(std::unique_ptr<ReplacementFile> file, bool bigEndian)
      : HalvesFile(std::move(file), bigEndian, Utf16Encoder(bigEndian, false, UnitForm::Packed)) {}
  bool Write(std::string_view bytes) override {
    units_.clear();
    const size_t n = bytes.size();
    const void* lf = n < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2
                         ? nullptr
                         : std::memchr(bytes.data() + n / 2, '\n', n - n / 2);
    if (lf == nullptr) {
      encoder_.Encode(bytes, units_);
      return file_->Write(units_);
    }
    const size_t split = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    second_.clear();
    Utf16Encoder other(bigEndian_, false, UnitForm::Packed);
    TwoAtOnce([&] { encoder_.Encode(bytes.substr(0, split), units_); },
              [&] { other.Encode(bytes.substr(split), second_); });
    encoder_ = other;
    units_ += second_;
    return file_->Write(units_);
  }
};

}  // namespace

TextEncoding DetectEncoding(std::string_view head, uint64_t size) {
  if (head.starts_with(kUtf8Mark)) return TextEncoding::Utf8Marked;
  const bool even = size % 2 == 0;
  if (head.starts_with(kUtf16LeMark) && even) return TextEncoding::Utf16Le;
  if (head.starts_with(kUtf16BeMark) && even) return TextEncoding::Utf16Be;
  return TextEncoding::Bytes;
}

bool IsOddUtf16(std::string_view head, uint64_t size) {
  return size % 2 == 1 && (head.starts_with(kUtf16LeMark) || head.starts_with(kUtf16BeMark));
}

std::string_view MarkOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Marked:
      return kUtf8Mark;
    case TextEncoding::Utf16Le:
      return kUtf16LeMark;
    case TextEncoding::Utf16Be:
      return kUtf16BeMark;
    case TextEncoding::Utf16LeBare:
    case TextEncoding::Utf16BeBare:
    case TextEncoding::Bytes:
      break;
  }
  return {};
}

uint64_t Utf16Decoder::FormSize(const char* bytes, size_t n, bool bigEndian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  uint64_t size = 0;
  size_t i = 0;
  // In slices whose form a size_t holds on every system.
  constexpr size_t kSlice = size_t{1} << 28;
  while (n - i >= 16) {
    const size_t slice = std::min(n - i, kSlice);
    const BlockSpan span = CountFormBlocks(bytes + i, slice, bigEndian);
    i += span.read;
    size += span.written;
    if (span.read < slice) break;  // no vectors, or a few units left
  }
  for (; i + 1 < n; i += 2) {
    const unsigned unit = UnitAt(p + i, bigEndian);
    size += unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3);
  }
  return size;
}

uint64_t Utf16Decoder::DecodedSize(const char* bytes, size_t n) const {
  if (!carrying_ || n == 0) return FormSize(bytes, n, bigEndian_);
  const unsigned char pair[2] = {carried_, static_cast<unsigned char>(bytes[0])};
  char form[3];
  return PutForm(UnitAt(pair, bigEndian_), form) + FormSize(bytes + 1, n - 1, bigEndian_);
}

size_t Utf16Decoder::DecodePacked(const unsigned char* p, size_t n, char* out) {
  size_t i = 0;
  char* to = out;
  if (carrying_ && n > 0) {
    const unsigned char pair[2] = {carried_, p[0]};
    to += packed::PutUnit(UnitAt(pair, bigEndian_), to);
    carrying_ = false;
    i = 1;
  }
  const unsigned high = bigEndian_ ? 0 : 1;
  // Blocks of eight units while they are below 0x80 or ideographs, eight
  // units one at a time where they are not.
  auto oneByOne = [&](size_t end) {
    for (; i + 1 < end; i += 2)
      to += packed::PutUnit(unsigned{p[i + high]} << 8 | p[i + 1 - high], to);
  };
  if (blocks_) {
    while (n - i >= 16) {
      const BlockSpan span =
          PackUnitBlocks(reinterpret_cast<const char*>(p) + i, n - i, bigEndian_, to);
      i += span.read;
      to += span.written;
      if (n - i < 16) break;
      oneByOne(i + 16);
    }
  }
  oneByOne(n);
  if (i < n) {
    carried_ = p[i];
    carrying_ = true;
  }
  return static_cast<size_t>(to - out);
}

size_t Utf16Decoder::Decode(const char* bytes, size_t n, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  if (packed_) return DecodePacked(p, n, out);
  size_t written = 0, i = 0;
  if (carrying_ && n > 0) {
    const unsigned char pair[2] = {carried_, p[0]};
    written += PutForm(UnitAt(pair, bigEndian_), out);
    carrying_ = false;
    i = 1;
  }
  char* to = out + written;
  if (blocks_) {
    const BlockSpan span = DecodeUnitBlocks(bytes + i, n - i, bigEndian_, to);
    i += span.read;
    to += span.written;
  }
  if (bigEndian_) {
    for (; i + 1 < n; i += 2) to += PutForm(UnitAt(p + i, true), to);
  } else {
    for (; i + 1 < n; i += 2) to += PutForm(UnitAt(p + i, false), to);
  }
  written = static_cast<size_t>(to - out);
  if (i < n) {
    carried_ = p[i];
    carrying_ = true;
  }
  return written;
}

void Utf16Encoder::Encode(std::string_view form, std::string& out) {
  // Written through a pointer into room made beforehand: at most two bytes per byte.
  const size_t start = out.size();
  out.resize(start + (pendingSize_ + form.size()) * 2);
  char* to = out.data() + start;
  const int high = bigEndian_ ? 0 : 1;
  auto put = [&](unsigned unit) {
    to[high] = static_cast<char>(unit >> 8);
    to[1 - high] = static_cast<char>(unit & 0xFF);
    to += 2;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(form.data());
  const size_t n = form.size();
  size_t i = 0;
  if (packed_) {
    if (pendingSize_ > 0) {
      while (i < n && pendingSize_ < packed::UnitLength(pending_[0]))
        pending_[pendingSize_++] = p[i++];
      if (pendingSize_ == packed::UnitLength(pending_[0])) {
        put(packed::UnitOf(pending_, pendingSize_));
        pendingSize_ = 0;
      }
    }
    while (i < n) {
      if (p[i] < 0x80) {
        put(p[i++]);
        continue;
      }
      const size_t length = packed::UnitLength(p[i]);
      if (n - i < length) {
        while (i < n) pending_[pendingSize_++] = p[i++];
        break;
      }
      put(packed::UnitOf(p + i, length));
      i += length;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return;
  }
  if (pendingSize_ > 0) {
    while (i < n && pendingSize_ < FormLength(pending_[0])) pending_[pendingSize_++] = p[i++];
    if (pendingSize_ == FormLength(pending_[0])) {
      put(UnitOfForm(pending_, pendingSize_));
      pendingSize_ = 0;
    }
  }
  if (blocks_ && pendingSize_ == 0) {
    const BlockSpan span = EncodeFormBlocks(form.data() + i, n - i, bigEndian_, to);
    i += span.read;
    to += span.written;
  }
  while (i < n) {
    if (p[i] < 0x80) {
      put(p[i++]);
      continue;
    }
    const size_t length = FormLength(p[i]);
    if (n - i < length) {
      while (i < n) pending_[pendingSize_++] = p[i++];
      break;
    }
    put(UnitOfForm(p + i, length));
    i += length;
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

std::unique_ptr<ReplacementFile> Utf16Output(std::unique_ptr<ReplacementFile> file, bool bigEndian,
                                             UnitForm form) {
  if (form == UnitForm::Packed)
    return std::make_unique<PackedUtf16File>(std::move(file), bigEndian);
  return std::make_unique<Utf16File>(std::move(file), bigEndian);
}

}  // namespace chenglan
