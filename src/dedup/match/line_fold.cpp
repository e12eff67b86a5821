#include "match/line_fold.h"

#include <cstdint>
#include <cstring>

namespace chenglan {
namespace {

using Byte = unsigned char;

inline Byte At(std::string_view s, size_t i) { return static_cast<Byte>(s[i]); }

inline char LowerAscii(char c) {
  return static_cast<unsigned>(c - 'A') < 26u ? static_cast<char>(c | 0x20) : c;
}

constexpr uint64_t kEach(uint8_t byte) { return 0x0101010101010101ull * byte; }

// Eight bytes at a time: a byte is an upper-case letter when it is below 0x80
// and its low seven bits are at least 'A' and at most 'Z'; no sum carries
// into the next byte, since each is of seven bits plus less than 0x80.
inline uint64_t UpperLetters(uint64_t w) {
  const uint64_t low = w & kEach(0x7F);
  const uint64_t atLeastA = low + kEach(0x80 - 'A');
  const uint64_t pastZ = low + kEach(0x7F - 'Z');
  return (atLeastA & ~pastZ) & ~w & kEach(0x80);  // 0x80 in each capital's byte
}

inline uint64_t LowerWord(uint64_t w) { return w | UpperLetters(w) >> 2; }

inline void LowerInPlace(std::string& key) {
  char* p = key.data();
  const size_t size = key.size();
  uint64_t w = 0;
  if (size < 8) {
    std::memcpy(&w, p, size);
    w = LowerWord(w);
    std::memcpy(p, &w, size);
    return;
  }
  for (size_t i = 0; i + 8 <= size; i += 8) {
    std::memcpy(&w, p + i, 8);
    w = LowerWord(w);
    std::memcpy(p + i, &w, 8);
  }
  // The last eight bytes again: lowering twice changes nothing.
  std::memcpy(&w, p + size - 8, 8);
  w = LowerWord(w);
  std::memcpy(p + size - 8, &w, 8);
}

// Whether a word holds a byte of value.
inline bool HasByte(uint64_t w, uint8_t value) {
  const uint64_t x = w ^ kEach(value);
  return ((x - kEach(0x01)) & ~x & kEach(0x80)) != 0;
}

// UTF-8. ASCII bytes never stand inside a character, and the lead bytes of the
// blanks and of the full-width forms are never continuation bytes, so these
// sequences are characters wherever they stand, in valid text or not. The
// sortable form of UTF-16 holds them in the same bytes (a surrogate unit is
// ED A0..BF xx, which none of them begins with).
inline bool Utf8Ideographic(std::string_view s, size_t i) {  // U+3000: E3 80 80
  return i + 2 < s.size() && At(s, i) == 0xE3 && At(s, i + 1) == 0x80 && At(s, i + 2) == 0x80;
}

// The bytes of the blank that begins at i (0 when none).
size_t Utf8BlankAt(std::string_view s, size_t i) {
  const Byte c = At(s, i);
  if (c == ' ' || c == '\t') return 1;
  if (c == 0xC2 && i + 1 < s.size() && At(s, i + 1) == 0xA0) return 2;  // U+00A0
  return Utf8Ideographic(s, i) ? 3 : 0;
}

// The bytes of the blank that ends at end (0 when none).
size_t Utf8BlankBefore(std::string_view s, size_t end) {
  const Byte c = At(s, end - 1);
  if (c == ' ' || c == '\t') return 1;
  if (c == 0xA0 && end >= 2 && At(s, end - 2) == 0xC2) return 2;
  return end >= 3 && Utf8Ideographic(s, end - 3) ? 3 : 0;
}

std::string_view Utf8Trimmed(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    const size_t blank = Utf8BlankAt(s, begin);
    if (blank == 0) break;
    begin += blank;
  }
  size_t end = s.size();
  while (end > begin) {
    const size_t blank = Utf8BlankBefore(s, end);
    if (blank == 0) break;
    end -= blank;
  }
  return s.substr(begin, end - begin);
}

// U+FF01-U+FF5E (EF BC 81..BF, EF BD 80..9E) as U+0021-U+007E, U+3000 as a
// space, in place.
void Utf8FoldWidth(std::string& key) {
  const size_t size = key.size();
  const char* data = key.data();
  // Nothing to fold unless an EF or E3 byte is there: most lines end here.
  size_t first = 0;
  for (; first + 8 <= size; first += 8) {
    uint64_t w;
    std::memcpy(&w, data + first, 8);
    if (HasByte(w, 0xEF) || HasByte(w, 0xE3)) break;
  }
  while (first < size && static_cast<Byte>(data[first]) != 0xEF &&
         static_cast<Byte>(data[first]) != 0xE3) {
    ++first;
  }
  if (first == size) return;
  std::string_view in(key);
  size_t out = first;
  size_t i = first;
  while (i < size) {
    const Byte c = At(in, i);
    if (c == 0xEF && i + 2 < size) {
      const Byte b1 = At(in, i + 1), b2 = At(in, i + 2);
      if (b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {
        key[out++] = static_cast<char>(b2 - 0x60);  // FF01..FF3F -> 21..5F
        i += 3;
        continue;
      }
      if (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {
        key[out++] = static_cast<char>(b2 - 0x20);  // FF40..FF5E -> 60..7E
        i += 3;
        continue;
      }
    } else if (Utf8Ideographic(in, i)) {
      key[out++] = ' ';
      i += 3;
      continue;
    }
    key[out++] = static_cast<char>(c);
    ++i;
  }
  key.resize(out);
}

void FoldUtf8(std::string_view line, const FoldRule& rule, std::string& key) {
  key.assign(rule.trim ? Utf8Trimmed(line) : line);
  if (rule.foldWidth) Utf8FoldWidth(key);
  if (rule.ignoreCase) LowerInPlace(key);
}

// GBK. A lead byte 0x81-0xFE takes the next byte with it, whatever it is: the
// second byte of a character may be an ASCII letter or a backslash, and is
// never folded nor cut from its first.
inline bool GbkLead(Byte c) { return c >= 0x81 && c != 0xFF; }

// The ASCII byte a GBK full-width character stands for (0 when none). Row A3
// holds U+FF01-U+FF5D but for A3A4, which is U+FFE5 (yen); U+FF04 and U+FF5E
// stand in row A1; A3FE is U+FFE3 (macron).
inline char GbkFullWidth(Byte lead, Byte trail) {
  if (lead == 0xA3) {
    if (trail >= 0xA1 && trail <= 0xFD && trail != 0xA4) return static_cast<char>(trail - 0x80);
    return 0;
  }
  if (lead == 0xA1) {
    if (trail == 0xE7) return '$';
    if (trail == 0xAB) return '~';
    if (trail == 0xA1) return ' ';  // U+3000
  }
  return 0;
}

// Case alone, in place. An ASCII byte is the second byte of a character when
// an odd number of lead bytes stands right before it: the first of them
// begins a character (the byte before it ends one, whether it is a character
// of one byte or the second byte of two), and they pair up from there. So a
// line is looked at eight bytes at a time, and only at a capital does the
// walk look back.
void LowerGbkInPlace(std::string& key) {
  char* p = key.data();
  const size_t size = key.size();
  auto second = [&](size_t at) {
    size_t from = at;
    while (from > 0 && GbkLead(static_cast<Byte>(p[from - 1]))) --from;
    return (at - from) % 2 == 1;
  };
  auto lower = [&](size_t at) {
    if (static_cast<unsigned>(p[at] - 'A') < 26u && !second(at)) p[at] |= 0x20;
  };
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (UpperLetters(w) == 0) continue;
    if ((w & kEach(0x80)) == 0) {
      // ASCII alone: only its first byte can be the second of a character.
      const char first = p[i];
      w = LowerWord(w);
      std::memcpy(p + i, &w, 8);
      if (first != p[i] && second(i)) p[i] = first;
      continue;
    }
    for (size_t at = i; at < i + 8; ++at) lower(at);
  }
  for (; i < size; ++i) lower(i);
}

// The line without the blanks at its ends. From the start, whole characters
// are stepped over; from the end, a space or a tab is a blank when an even
// number of lead bytes stands before it, and A1 A1 when it ends an even
// number of them (see LowerGbkInPlace).
std::string_view GbkTrimmed(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    if (s[begin] == ' ' || s[begin] == '\t') {
      ++begin;
    } else if (begin + 1 < s.size() && At(s, begin) == 0xA1 && At(s, begin + 1) == 0xA1) {
      begin += 2;
    } else {
      break;
    }
  }
  auto leadsBefore = [&](size_t end) {
    size_t from = end;
    while (from > begin && GbkLead(At(s, from - 1))) --from;
    return end - from;
  };
  size_t end = s.size();
  while (end > begin) {
    const Byte c = At(s, end - 1);
    if ((c == ' ' || c == '\t') && leadsBefore(end - 1) % 2 == 0) {
      --end;
    } else if (c == 0xA1 && end - begin >= 2 && At(s, end - 2) == 0xA1 &&
               leadsBefore(end) % 2 == 0) {
      end -= 2;
    } else {
      break;
    }
  }
  return s.substr(begin, end - begin);
}

void FoldGbk(std::string_view line, const FoldRule& rule, std::string& key) {
  if (!rule.foldWidth) {
    key.assign(rule.trim ? GbkTrimmed(line) : line);
    if (rule.ignoreCase) LowerGbkInPlace(key);
    return;
  }
  // Folded in place: a key is never longer than its line, and is written
  // behind where it is read.
  key.assign(line);
  char* p = key.data();
  const size_t size = key.size();
  size_t i = 0;
  if (rule.trim) {
    while (i < size) {
      if (p[i] == ' ' || p[i] == '\t') {
        ++i;
      } else if (i + 1 < size && static_cast<Byte>(p[i]) == 0xA1 &&
                 static_cast<Byte>(p[i + 1]) == 0xA1) {
        i += 2;
      } else {
        break;
      }
    }
  }
  size_t out = 0;
  size_t kept = 0;  // the key's bytes up to its last character that is no blank
  while (i < size) {
    const Byte c = static_cast<Byte>(p[i]);
    if (c < 0x80) {
      p[out++] = rule.ignoreCase ? LowerAscii(static_cast<char>(c)) : static_cast<char>(c);
      ++i;
      if (c != ' ' && c != '\t') kept = out;
      continue;
    }
    if (!GbkLead(c) || i + 1 == size) {
      p[out++] = static_cast<char>(c);
      ++i;
      kept = out;
      continue;
    }
    const Byte trail = static_cast<Byte>(p[i + 1]);
    i += 2;
    if (rule.foldWidth && (c == 0xA1 || c == 0xA3)) {
      const char ascii = GbkFullWidth(c, trail);
      if (ascii != 0) {
        p[out++] = rule.ignoreCase ? LowerAscii(ascii) : ascii;
        if (ascii != ' ') kept = out;
        continue;
      }
    }
    p[out++] = static_cast<char>(c);
    p[out++] = static_cast<char>(trail);
    if (c != 0xA1 || trail != 0xA1) kept = out;
  }
  key.resize(rule.trim ? kept : out);
}

// Bytes: every byte is a character of its own; only ASCII letters fold, and
// only spaces and tabs are blanks.
void FoldBytes(std::string_view line, const FoldRule& rule, std::string& key) {
  if (rule.trim) {
    const size_t begin = line.find_first_not_of(" \t");
    line = begin == std::string_view::npos
               ? std::string_view()
               : line.substr(begin, line.find_last_not_of(" \t") + 1 - begin);
  }
  key.assign(line);
  if (rule.ignoreCase) LowerInPlace(key);
}

// Bytes that may be GBK: blanks and width as bytes (a space or a tab is never
// the second byte of a GBK character, and nothing is wide), case as in GBK,
// so that no two characters are merged. A lead byte that takes no second
// byte as GBK does (0x40-0xFE but 0x7F) is followed by one that is never a
// letter nor a lead, so pairing it regardless marks the same letters.
void FoldMaybeGbk(std::string_view line, const FoldRule& rule, std::string& key) {
  FoldRule bytes = rule;
  bytes.ignoreCase = false;
  FoldBytes(line, bytes, key);
  if (rule.ignoreCase) LowerGbkInPlace(key);
}

}  // namespace

bool ValidUtf8Prefix(std::string_view s) {
  const size_t size = s.size();
  size_t i = 0;
  while (i < size) {
    const Byte c = At(s, i);
    if (c < 0x80) {
      // ASCII runs eight bytes at a time: a whole list may be looked at.
      ++i;
      for (uint64_t w; i + 8 <= size; i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        if ((w & kEach(0x80)) != 0) break;
      }
      continue;
    }
    size_t length;
    Byte low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if (i + k == size) return true;  // cut by the sample's end
      const Byte b = At(s, i + k);
      if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

size_t CutCharacterAtEnd(std::string_view s) {
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const Byte c = At(s, s.size() - back);
    if (c < 0x80) return 0;
    if (c < 0xC0) continue;  // a continuation byte: its lead is further back
    const size_t length = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
    return back < length ? back : 0;
  }
  return 0;
}

void FoldLine(std::string_view line, const FoldRule& rule, std::string& key) {
  if (!rule.Folds()) {
    key.assign(line);
    return;
  }
  switch (rule.encoding) {
    case FoldEncoding::Utf8:
      FoldUtf8(line, rule, key);
      return;
    case FoldEncoding::Gbk:
      FoldGbk(line, rule, key);
      return;
    case FoldEncoding::Bytes:
      FoldBytes(line, rule, key);
      return;
    case FoldEncoding::MaybeGbk:
      FoldMaybeGbk(line, rule, key);
      return;
  }
}

FoldEncoding FoldEncodingFor(ListEncoding named, TextEncoding marked, std::string_view sample,
                             bool ansiIsGbk) {
  switch (named) {
    case ListEncoding::Utf8:
    case ListEncoding::Utf16Le:
    case ListEncoding::Utf16Be:
      return FoldEncoding::Utf8;
    case ListEncoding::Gbk:
      return FoldEncoding::Gbk;
    case ListEncoding::Bytes:
      return FoldEncoding::Bytes;
    case ListEncoding::Auto:
      break;
  }
  if (marked != TextEncoding::Bytes) return FoldEncoding::Utf8;
  if (ValidUtf8Prefix(sample)) return FoldEncoding::Utf8;
  return NotUtf8Fold(ansiIsGbk);
}

}  // namespace chenglan
