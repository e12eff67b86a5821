// Lists as Windows editors save them: UTF-16 in either byte order, or UTF-8,
// behind a byte-order mark. The mark belongs to no line. UTF-16 lines are
// sorted in a form of their own: each code unit written as the UTF-8 form of
// its value (one to three bytes). That form keeps the order of code units under
// byte comparison, turns a 0x0000 unit into a NUL byte and CR and LF units into
// CR and LF bytes, and holds those three bytes nowhere else, so the engine, the
// line-end rules and the NUL rule work on it unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "system/file_system.h"

namespace chenglan {

// Utf16LeBare and Utf16BeBare: UTF-16 without a mark (a list named UTF-16),
// whose output has none either.
enum class TextEncoding : uint8_t { Bytes, Utf8Marked, Utf16Le, Utf16Be, Utf16LeBare, Utf16BeBare };

// The encoding that a file's first bytes show, given its whole size. A UTF-16
// mark followed by an odd number of bytes is no UTF-16 text: Bytes.
TextEncoding DetectEncoding(std::string_view head, uint64_t size);

// Whether a file of size bytes that begins with head has a UTF-16 mark and an
// odd number of bytes: a list cut short, or no UTF-16 at all, which cannot be
// read as the one nor safely as the other (every NUL would end a line).
bool IsOddUtf16(std::string_view head, uint64_t size);

// The mark a file of the encoding begins with ("" for Bytes).
std::string_view MarkOf(TextEncoding encoding);

inline bool IsUtf16(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ||
         encoding == TextEncoding::Utf16LeBare || encoding == TextEncoding::Utf16BeBare;
}

inline bool IsBigEndian(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeBare;
}

// The sortable form that UTF-16 code units are written in: the UTF-8 shape
// above, which every stage reads, or the packed one of text/packed_units.h,
// for lines that only go to sorted runs and back to UTF-16.
enum class UnitForm : uint8_t { Utf8Shaped, Packed };

// UTF-16 bytes into the sortable form, in pieces of any size: a code unit cut
// between two pieces is carried over.
class Utf16Decoder {
 public:
  // blocks: many units at a time where the processor can (tests compare
  // without).
  explicit Utf16Decoder(bool bigEndian, bool blocks = true, UnitForm form = UnitForm::Utf8Shaped)
      : bigEndian_(bigEndian), blocks_(blocks), packed_(form == UnitForm::Packed) {}
  // The most bytes Decode can write for n input bytes.
  static constexpr uint64_t MaxFormSize(uint64_t n) { return (n / 2 + 1) * 3; }
  // The exact bytes of the (UTF-8-shaped) form of n bytes of whole code units.
  static uint64_t FormSize(const char* bytes, size_t n, bool bigEndian);
  // Writes the form of the code units that bytes complete to out, which has
  // room for MaxFormSize(n) bytes (the packed form may write one byte past
  // those it gives); how many bytes.
  size_t Decode(const char* bytes, size_t n, char* out);
  // How many bytes Decode(bytes, n, out) would write now (UTF-8-shaped).
  uint64_t DecodedSize(const char* bytes, size_t n) const;
  // Whether a byte waits for the other of its code unit.
  bool Carrying() const { return carrying_; }
  UnitForm Form() const { return packed_ ? UnitForm::Packed : UnitForm::Utf8Shaped; }
  void SetForm(UnitForm form) { packed_ = form == UnitForm::Packed; }

 private:
  size_t DecodePacked(const unsigned char* p, size_t n, char* out);

  bool bigEndian_;
  bool blocks_;
  bool packed_;
  bool carrying_ = false;
  unsigned char carried_ = 0;
};

// The sortable form back into UTF-16 bytes, in pieces of any size.
class Utf16Encoder {
 public:
  explicit Utf16Encoder(bool bigEndian, bool blocks = true, UnitForm form = UnitForm::Utf8Shaped)
      : bigEndian_(bigEndian), blocks_(blocks), packed_(form == UnitForm::Packed) {}
  // Appends the code units that form completes to out.
  void Encode(std::string_view form, std::string& out);

 private:
  bool bigEndian_;
  bool blocks_;
  bool packed_;
  unsigned char pending_[3] = {};
  size_t pendingSize_ = 0;
};

// A replacement file that is written in the sortable form and holds UTF-16.
std::unique_ptr<ReplacementFile> Utf16Output(std::unique_ptr<ReplacementFile> file, bool bigEndian,
                                             UnitForm form = UnitForm::Utf8Shaped);

}  // namespace chenglan
