#include "text/utf16_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "system/aligned_stack.h"
#include "text/packed_units.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define CHENGLAN_UNIT_VECTORS 1
#include <immintrin.h>
#endif

namespace chenglan {

#ifdef CHENGLAN_UNIT_VECTORS
namespace {

// Four units, each widened to the three bytes of its longest form, gathered
// into their forms: which bytes to keep, by the units' lengths (bit k: unit k
// is 0x80 or more; bit 4 + k: 0x800 or more), and how many they are.
struct DecodeShuffle {
  alignas(16) unsigned char bytes[16];
  unsigned char length;
};

constexpr std::array<DecodeShuffle, 256> MakeDecodeShuffles() {
  std::array<DecodeShuffle, 256> table{};
  for (unsigned index = 0; index < 256; ++index) {
    DecodeShuffle& entry = table[index];
    unsigned at = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned length = 1 + (index >> k & 1) + (index >> (4 + k) & 1);
      for (unsigned b = 0; b < length; ++b)
        entry.bytes[at++] = static_cast<unsigned char>(4 * k + b);
    }
    entry.length = static_cast<unsigned char>(at);
    for (; at < 16; ++at) entry.bytes[at] = 0x80;  // a zero byte
  }
  return table;
}

constexpr std::array<DecodeShuffle, 256> kDecodeShuffles = MakeDecodeShuffles();

// The characters that begin and end within nine bytes of form (bit b: byte b
// begins a character), each gathered into a 16-bit lane: its last byte low,
// the one before high (lastMid), and the first of three bytes (high).
struct EncodeShuffle {
  alignas(16) unsigned char lastMid[16];
  alignas(16) unsigned char high[16];
  unsigned char units;
  unsigned char consumed;
};

constexpr std::array<EncodeShuffle, 512> MakeEncodeShuffles() {
  std::array<EncodeShuffle, 512> table{};
  for (unsigned index = 0; index < 512; ++index) {
    EncodeShuffle& entry = table[index];
    for (unsigned b = 0; b < 16; ++b) entry.lastMid[b] = entry.high[b] = 0x80;
    unsigned starts[9] = {}, count = 0;
    for (unsigned b = 0; b < 9; ++b) {
      if (index >> b & 1) starts[count++] = b;
    }
    if (count == 0 || starts[0] != 0) continue;
    unsigned units = 0;
    for (unsigned k = 0; k + 1 < count; ++k) {
      const unsigned begin = starts[k], length = starts[k + 1] - begin;
      if (length > 3) break;
      entry.lastMid[2 * units] = static_cast<unsigned char>(begin + length - 1);
      if (length >= 2)
        entry.lastMid[2 * units + 1] = static_cast<unsigned char>(begin + length - 2);
      if (length == 3) entry.high[2 * units] = static_cast<unsigned char>(begin);
      ++units;
      entry.consumed = static_cast<unsigned char>(starts[k + 1]);
    }
    entry.units = static_cast<unsigned char>(units);
  }
  return table;
}

constexpr std::array<EncodeShuffle, 512> kEncodeShuffles = MakeEncodeShuffles();

bool HasVectors() { return __builtin_cpu_supports("ssse3"); }

// Big-endian units as little-endian ones, and back.
__attribute__((target("ssse3"))) inline __m128i SwapUnits(__m128i v) {
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Four units in 32-bit lanes into their forms at to: how many bytes. Stores
// sixteen bytes.
__attribute__((target("ssse3"))) inline size_t PutForms(__m128i u, char* to) {
  const __m128i m80 = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7F));
  const __m128i m800 = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7FF));
  const __m128i low6 = _mm_and_si128(u, _mm_set1_epi32(0x3F));
  const __m128i high = _mm_srli_epi32(u, 6);
  // 110xxxxx 10xxxxxx, and 1110xxxx 10xxxxxx 10xxxxxx, first byte lowest.
  const __m128i two =
      _mm_or_si128(_mm_set1_epi32(0x80C0), _mm_or_si128(high, _mm_slli_epi32(low6, 8)));
  const __m128i three =
      _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x8080E0), _mm_srli_epi32(u, 12)),
                   _mm_or_si128(_mm_slli_epi32(_mm_and_si128(high, _mm_set1_epi32(0x3F)), 8),
                                _mm_slli_epi32(low6, 16)));
  __m128i w = _mm_or_si128(_mm_andnot_si128(m80, u), _mm_and_si128(m80, two));
  w = _mm_or_si128(_mm_andnot_si128(m800, w), _mm_and_si128(m800, three));
  const unsigned index = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(m80))) |
                         static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(m800))) << 4;
  const DecodeShuffle& entry = kDecodeShuffles[index];
  const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(entry.bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(w, order));
  return entry.length;
}

__attribute__((target("ssse3"))) BlockSpan DecodeVectors(const unsigned char* p, size_t n,
                                                         bool bigEndian, char* out) {
  const __m128i zero = _mm_setzero_si128();
  char* to = out;
  size_t i = 0;
  // A half block stores sixteen bytes, of which its form is four to twelve:
  // with sixteen units after its start, their form covers the store.
  while (n - i >= 40) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (bigEndian) v = SwapUnits(v);
    to += PutForms(_mm_unpacklo_epi16(v, zero), to);
    to += PutForms(_mm_unpackhi_epi16(v, zero), to);
    i += 16;
  }
  return {i, static_cast<size_t>(to - out)};
}

// Eight units below 0x80 or ideographs, each widened to two bytes (its byte,
// or its lead and digit), gathered into their packed form: by the lanes that
// hold ideographs (bit k: unit k), which bytes to keep and how many.
constexpr std::array<DecodeShuffle, 256> MakePackShuffles() {
  std::array<DecodeShuffle, 256> table{};
  for (unsigned index = 0; index < 256; ++index) {
    DecodeShuffle& entry = table[index];
    unsigned at = 0;
    for (unsigned k = 0; k < 8; ++k) {
      entry.bytes[at++] = static_cast<unsigned char>(2 * k);
      if (index >> k & 1) entry.bytes[at++] = static_cast<unsigned char>(2 * k + 1);
    }
    entry.length = static_cast<unsigned char>(at);
    for (; at < 16; ++at) entry.bytes[at] = 0x80;
  }
  return table;
}

constexpr std::array<DecodeShuffle, 256> kPackShuffles = MakePackShuffles();

__attribute__((target("ssse3"))) BlockSpan PackVectors(const unsigned char* p, size_t n,
                                                       bool bigEndian, char* out) {
  const __m128i zero = _mm_setzero_si128();
  char* to = out;
  size_t i = 0;
  while (n - i >= 16) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (bigEndian) u = SwapUnits(u);
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(-0x80)), zero);
    const __m128i v = _mm_sub_epi16(u, _mm_set1_epi16(packed::kIdeographsFrom));
    constexpr int kLastIdeograph = packed::kThreeHighFrom - packed::kIdeographsFrom - 1;
    const __m128i ideograph =
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(kLastIdeograph)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(ascii, ideograph)) != 0xFFFF) break;
    // v / 253 as (v * 33157) >> 23, exact below 0x5200; the digit skips NUL, LF and CR.
    const __m128i lead = _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(-32379)), 7);
    const __m128i digit = _mm_sub_epi16(v, _mm_mullo_epi16(lead, _mm_set1_epi16(packed::kDigits)));
    const __m128i digitByte =
        _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(digit, _mm_set1_epi16(1)),
                                    _mm_cmpgt_epi16(digit, _mm_set1_epi16(8))),
                      _mm_cmpgt_epi16(digit, _mm_set1_epi16(10)));
    const __m128i pair = _mm_or_si128(_mm_add_epi16(lead, _mm_set1_epi16(packed::kIdeographLead)),
                                      _mm_slli_epi16(digitByte, 8));
    const __m128i w = _mm_or_si128(_mm_and_si128(ascii, u), _mm_andnot_si128(ascii, pair));
    const unsigned index = static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_packs_epi16(_mm_andnot_si128(ascii, ideograph), zero))) &
                           0xFF;
    const DecodeShuffle& entry = kPackShuffles[index];
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(entry.bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(w, order));
    to += entry.length;
    i += 16;
  }
  return {i, static_cast<size_t>(to - out)};
}

// Eight units make 24 bytes of form, less one for each unit below 0x800 and
// one more for each below 0x80: the lanes count those down (each by at most
// two a block), and are summed before they can overflow.
__attribute__((target("ssse3"))) BlockSpan CountVectors(const unsigned char* p, size_t n,
                                                        bool bigEndian) {
  // A unit's bits above 0x7F and above 0x7FF, where a lane holds its bytes.
  const __m128i above7F = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
  const __m128i above7FF = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x00F8 : 0xF800));
  const __m128i zero = _mm_setzero_si128();
  uint64_t size = 0;
  size_t i = 0;
  while (n - i >= 16) {
    __m128i shorter = zero;  // per lane, minus the bytes its units lack of three
    size_t blocks = std::min<size_t>((n - i) / 16, 8192);
    size += uint64_t{24} * blocks;
    for (; blocks > 0; --blocks, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      shorter = _mm_add_epi16(shorter, _mm_cmpeq_epi16(_mm_and_si128(v, above7F), zero));
      shorter = _mm_add_epi16(shorter, _mm_cmpeq_epi16(_mm_and_si128(v, above7FF), zero));
    }
    int32_t sums[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(shorter, _mm_set1_epi16(1)));
    size -= static_cast<uint64_t>(-(int64_t{sums[0]} + sums[1] + sums[2] + sums[3]));
  }
  return {i, static_cast<size_t>(size)};
}

// Bit b of each: byte b of the 64 at p is a continuation (10xxxxxx), the
// first of two or three bytes (0xC0 or more), of three (0xE0 or more).
struct FormBits {
  uint64_t continuation = 0, two = 0, three = 0;
};

__attribute__((target("ssse3"))) inline uint64_t MaskOf(__m128i m, unsigned k) {
  return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))} << (16 * k);
}

__attribute__((target("ssse3"))) FormBits BitsOf(const unsigned char* p) {
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i x80 = _mm_set1_epi8(static_cast<char>(0x80));
  FormBits bits;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    bits.continuation |= MaskOf(_mm_cmpeq_epi8(_mm_and_si128(v, c0), x80), k);
    bits.two |= MaskOf(_mm_cmpeq_epi8(_mm_max_epu8(v, c0), v), k);
    bits.three |= MaskOf(_mm_cmpeq_epi8(_mm_max_epu8(v, e0), v), k);
  }
  return bits;
}

__attribute__((target("ssse3"))) BlockSpan EncodeVectors(const unsigned char* p, size_t n,
                                                         bool bigEndian, char* out) {
  const __m128i low7 = _mm_set1_epi16(0x7F), middle6 = _mm_set1_epi16(0x0FC0);
  char* to = out;
  size_t i = 0;
  // Blocks of 64 bytes, of which characters that begin in the first 48 are
  // taken, nine bytes at a time; the bits of the 56 bytes looked at tell where
  // characters begin, once checked to be those the lead bytes say.
  constexpr uint64_t kLookedAt = (uint64_t{1} << 56) - 1;
  while (n - i >= 64) {
    const size_t base = i;
    const FormBits bits = BitsOf(p + base);
    if (((bits.continuation ^ (bits.two << 1 | bits.three << 2)) & kLookedAt) != 0) break;
    const uint64_t starts = ~bits.continuation;
    while (i - base < 48) {
      const EncodeShuffle& entry = kEncodeShuffles[starts >> (i - base) & 0x1FF];
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i lastMid =
          _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(entry.lastMid)));
      const __m128i high =
          _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(entry.high)));
      // 16-bit lanes: high << 12 keeps its low four bits; a continuation's
      // top bit is cleared by 0x7F as an ASCII byte keeps its seven.
      __m128i units = _mm_or_si128(_mm_slli_epi16(high, 12),
                                   _mm_or_si128(_mm_and_si128(_mm_srli_epi16(lastMid, 2), middle6),
                                                _mm_and_si128(lastMid, low7)));
      if (bigEndian) units = SwapUnits(units);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), units);
      to += 2 * entry.units;
      i += entry.consumed;
    }
  }
  return {i, static_cast<size_t>(to - out)};
}

}  // namespace

CHENGLAN_ALIGNS_STACK BlockSpan DecodeUnitBlocks(const char* bytes, size_t n, bool bigEndian,
                                                 char* out) {
  if (!HasVectors()) return {};
  return DecodeVectors(reinterpret_cast<const unsigned char*>(bytes), n, bigEndian, out);
}

CHENGLAN_ALIGNS_STACK BlockSpan PackUnitBlocks(const char* bytes, size_t n, bool bigEndian,
                                               char* out) {
  if (!HasVectors()) return {};
  return PackVectors(reinterpret_cast<const unsigned char*>(bytes), n, bigEndian, out);
}

CHENGLAN_ALIGNS_STACK BlockSpan CountFormBlocks(const char* bytes, size_t n, bool bigEndian) {
  if (!HasVectors()) return {};
  return CountVectors(reinterpret_cast<const unsigned char*>(bytes), n, bigEndian);
}

CHENGLAN_ALIGNS_STACK BlockSpan EncodeFormBlocks(const char* form, size_t n, bool bigEndian,
                                                 char* out) {
  if (!HasVectors()) return {};
  return EncodeVectors(reinterpret_cast<const unsigned char*>(form), n, bigEndian, out);
}

#else

BlockSpan DecodeUnitBlocks(const char*, size_t, bool, char*) { return {}; }
BlockSpan PackUnitBlocks(const char*, size_t, bool, char*) { return {}; }
BlockSpan CountFormBlocks(const char*, size_t, bool) { return {}; }
BlockSpan EncodeFormBlocks(const char*, size_t, bool, char*) { return {}; }

#endif

}  // namespace chenglan
