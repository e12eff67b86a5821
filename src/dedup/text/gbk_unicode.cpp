#include "text/gbk_unicode.h"

#include <array>
#include <memory>

namespace chenglan {
namespace {

constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE, kFirstTrail = 0x40, kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;
constexpr char32_t kEuro = 0x20AC;

constexpr uint16_t kTable[] = {
#include "text/cp936_table.inc"
};
static_assert(std::size(kTable) == (kLastLead - kFirstLead + 1) * kTrails);

// Each UTF-16 unit's code, made once from the table.
const std::array<uint16_t, 0x10000>& Codes() {
  static const std::unique_ptr<const std::array<uint16_t, 0x10000>> codes = [] {
    auto made = std::make_unique<std::array<uint16_t, 0x10000>>();
    made->fill(0);
    for (unsigned c = 0; c < 0x80; ++c) (*made)[c] = static_cast<uint16_t>(c);
    for (unsigned i = 0; i < std::size(kTable); ++i) {
      if (kTable[i] == 0) continue;
      (*made)[kTable[i]] =
          static_cast<uint16_t>((kFirstLead + i / kTrails) << 8 | (kFirstTrail + i % kTrails));
    }
    (*made)[kEuro] = 0x80;
    return std::unique_ptr<const std::array<uint16_t, 0x10000>>(std::move(made));
  }();
  return *codes;
}

void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character of the UTF-8 bytes at p (n of them left) and its length; 0
// bytes when they make none. Surrogates' bytes count as characters.
size_t Utf8Character(const unsigned char* p, size_t n, char32_t& c) {
  const unsigned b = p[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (p[k] < (k == 1 ? low : 0x80) || p[k] > (k == 1 ? high : 0xBF)) return 0;
    c = c << 6 | (p[k] & 0x3F);
  }
  return length;
}

}  // namespace

char16_t GbkCharacter(unsigned char lead, unsigned char trail) {
  if (lead < kFirstLead || lead > kLastLead || trail < kFirstTrail || trail > kLastTrail) return 0;
  return static_cast<char16_t>(kTable[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)]);
}

uint16_t GbkCode(char32_t c) { return c < 0x10000 ? Codes()[c] : 0; }

void GbkToUtf8(std::string_view gbk, std::string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t n = gbk.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i++]));
    } else if (p[i] == 0x80) {
      PutUtf8(kEuro, out);
      ++i;
    } else if (const char16_t c = i + 1 < n ? GbkCharacter(p[i], p[i + 1]) : 0; c != 0) {
      PutUtf8(c, out);
      i += 2;
    } else {
      // A lead without a trail, 0xFF: itself. The byte after a lead that it
      // does not take is below 0x40, 0x7F or 0xFF, itself as well.
      out.push_back(static_cast<char>(p[i++]));
    }
  }
}

bool Utf8ToGbk(std::string_view utf8, std::string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // A byte that makes no character stays itself only where GBK reads it
  // alone too: never 0x80 (GBK's euro sign), nor a lead before a byte that
  // GBK would take as its trail. No GBK line reads as such a key.
  bool rawLead = false;
  auto put = [&](unsigned b) {
    if (rawLead && b >= 0x40 && b <= 0xFE && b != 0x7F) return false;
    rawLead = false;
    out.push_back(static_cast<char>(b));
    return true;
  };
  for (size_t i = 0; i < n;) {
    char32_t c = 0;
    const size_t length = Utf8Character(p + i, n - i, c);
    if (length == 0) {
      const unsigned b = p[i++];
      if (b == 0x80 || !put(b)) return false;
      rawLead = b >= 0x81 && b <= 0xFE;
      continue;
    }
    const uint16_t code = GbkCode(c);
    if (code == 0 && c != 0) return false;
    if (code > 0xFF && !put(code >> 8)) return false;
    if (!put(code & 0xFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace chenglan
