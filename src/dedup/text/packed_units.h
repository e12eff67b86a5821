// A second sortable form of UTF-16 code units, for lines that only go to
// sorted runs and back to UTF-16: each unit in one to three bytes, the common
// ideographs (U+4E00 to U+9FFF) in two, as GBK writes them, so that runs and
// their merge hold no more bytes than a GBK list's. Like the UTF-8-shaped form
// it keeps the order of code units under byte comparison (a unit's bytes grow
// with it, and its first byte tells how many follow), turns a 0x0000 unit
// into a NUL byte and CR and LF units into CR and LF bytes, and holds those
// three bytes nowhere else.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace chenglan {
namespace packed {

// The bytes after the first: 253 digits, none of them NUL, LF or CR.
inline constexpr unsigned kDigits = 253;

constexpr unsigned char DigitByte(unsigned d) {
  return static_cast<unsigned char>(d + 1 + (d >= 9 ? 1 : 0) + (d >= 11 ? 1 : 0));
}

constexpr unsigned ByteDigit(unsigned char b) {
  return unsigned{b} - 1 - (b > 0x0A ? 1 : 0) - (b > 0x0D ? 1 : 0);
}

// Ranges of units and the first bytes they take.
inline constexpr unsigned kTwoLowFrom = 0x80;  // to 0x7FF: 0x80..0x87 and a digit
inline constexpr unsigned char kTwoLowLead = 0x80;
inline constexpr unsigned kThreeLowFrom = 0x800;  // to 0x4DFF: 0x88 and two digits
inline constexpr unsigned char kThreeLowLead = 0x88;
inline constexpr unsigned kIdeographsFrom = 0x4E00;  // to 0x9FFF: 0x89..0xDB and a digit
inline constexpr unsigned char kIdeographLead = 0x89;
inline constexpr unsigned kThreeHighFrom = 0xA000;  // to 0xFFFF: 0xDC and two digits
inline constexpr unsigned char kThreeHighLead = 0xDC;

// Writes the unit's bytes to out; how many.
inline size_t PutUnit(unsigned unit, char* out) {
  auto two = [out](unsigned lead, unsigned v) {
    out[0] = static_cast<char>(lead + v / kDigits);
    out[1] = static_cast<char>(DigitByte(v % kDigits));
    return size_t{2};
  };
  auto three = [out](unsigned char lead, unsigned v) {
    out[0] = static_cast<char>(lead);
    out[1] = static_cast<char>(DigitByte(v / kDigits));
    out[2] = static_cast<char>(DigitByte(v % kDigits));
    return size_t{3};
  };
  if (unit < kTwoLowFrom) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit >= kIdeographsFrom && unit < kThreeHighFrom)
    return two(kIdeographLead, unit - kIdeographsFrom);
  if (unit < kThreeLowFrom) return two(kTwoLowLead, unit - kTwoLowFrom);
  if (unit < kIdeographsFrom) return three(kThreeLowLead, unit - kThreeLowFrom);
  return three(kThreeHighLead, unit - kThreeHighFrom);
}

// The bytes of a unit that begins with lead (a byte no unit begins with
// stands alone).
inline size_t UnitLength(unsigned char lead) {
  if (lead < kTwoLowLead || lead > kThreeHighLead) return 1;
  return lead == kThreeLowLead || lead == kThreeHighLead ? 3 : 2;
}

// The unit whose length bytes begin at q.
inline unsigned UnitOf(const unsigned char* q, size_t length) {
  if (length == 1) return q[0];
  if (length == 2) {
    return q[0] < kThreeLowLead
               ? kTwoLowFrom + (q[0] - kTwoLowLead) * kDigits + ByteDigit(q[1])
               : kIdeographsFrom + (q[0] - kIdeographLead) * kDigits + ByteDigit(q[1]);
  }
  const unsigned v = ByteDigit(q[1]) * kDigits + ByteDigit(q[2]);
  return (q[0] == kThreeLowLead ? kThreeLowFrom : kThreeHighFrom) + v;
}

}  // namespace packed
}  // namespace chenglan
