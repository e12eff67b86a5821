// chenglan-bench-generate KIND LINES OUTPUT: a deterministic test file with CR LF
// line ends. The same arguments give the same bytes on every machine: the numbers
// come from splitmix64, never from the standard library's distributions.
//
// Kinds:
//   keywords  5-30 bytes, mixed ASCII and GBK words, about half of the lines repeat
//   urls      URL-like lines, 46-105 bytes, sharing long prefixes, about a third repeat
//   distinct  keyword-like lines that are all different
//   equal     one line, LINES times
//   long      LINES / 10000 lines of 40-300 KB in groups that share a 64 KB prefix,
//             about half of them repeat
//   keywords-utf16  the keyword list as Notepad saves "Unicode": UTF-16 LE behind its
//             mark, CR LF in code units; each GBK character becomes an ideograph of
//             its own (U+4E00 on), so the lines repeat exactly as in keywords
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A small random source seeded from one number, for "the item with this id".
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0xD1B54A32D192ED03ull + 1) {}
  uint64_t Next() { return SplitMix(state); }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

void AppendGbkChar(std::string& s, Random& r) {
  s += static_cast<char>(0xB0 + r.Below(0xF7 - 0xB0 + 1));
  s += static_cast<char>(0xA1 + r.Below(0xFE - 0xA1 + 1));
}

// Words of the keyword lists: half GBK (1-4 characters), half ASCII (3-8 letters).
std::vector<std::string> Vocabulary() {
  std::vector<std::string> words;
  Random r(12345);
  for (int i = 0; i < 20000; ++i) {
    std::string w;
    if (r.Below(2) == 0) {
      for (uint32_t k = 1 + r.Below(4); k > 0; --k) AppendGbkChar(w, r);
    } else {
      for (uint32_t k = 3 + r.Below(6); k > 0; --k) w += kLetters[r.Below(26)];
    }
    words.push_back(std::move(w));
  }
  return words;
}

bool IsGbkLead(const std::string& s, size_t at) {
  // Words are whole GBK pairs or ASCII, so a high byte at an even distance
  // from the last ASCII byte before it starts a pair.
  size_t run = 0;
  while (run < at && static_cast<unsigned char>(s[at - 1 - run]) >= 0x80) ++run;
  return static_cast<unsigned char>(s[at]) >= 0x80 && run % 2 == 0;
}

// A keyword of 5 to 30 bytes: popular words more often than rare ones.
std::string Keyword(const std::vector<std::string>& words, uint64_t id) {
  Random r(id);
  const size_t length = 5 + r.Below(26);
  std::string k;
  while (k.size() < length) {
    if (!k.empty()) k += ' ';
    double u = r.Unit();
    k += words[static_cast<size_t>(u * u * u * static_cast<double>(words.size()))];
  }
  k.resize(length);
  // Never end on half a GBK character.
  if (IsGbkLead(k, length - 1)) k[length - 1] = kLetters[r.Below(26)];
  return k;
}

std::string Url(uint64_t id) {
  static const char* const kHosts[] = {"https://www.example-shop.com/",
                                       "https://img.cdn.example.net/", "http://blog.example.org/",
                                       "https://www.example-shop.com.cn/"};
  static const char* const kPaths[] = {"products/electronics/phones/",
                                       "products/electronics/laptops/",
                                       "products/home/kitchen/",
                                       "archive/2023/",
                                       "archive/2024/",
                                       "search?category=books&page="};
  Random r(id ^ 0x55AA55AA);
  std::string u = kHosts[r.Below(4)];
  u += kPaths[r.Below(6)];
  u += "item-" + std::to_string(id * 7919 % 100000007);
  if (r.Below(3) == 0) u += "?ref=newsletter&utm_source=mail";
  return u;
}

std::string LongLine(uint64_t id) {
  static const std::vector<std::string> kPrefixes = [] {
    std::vector<std::string> p;
    for (uint64_t g = 0; g < 4; ++g) {
      Random r(900 + g);
      std::string s;
      for (int i = 0; i < 65536; ++i) s += static_cast<char>(' ' + r.Below(95));
      p.push_back(std::move(s));
    }
    return p;
  }();
  Random r(id ^ 0xABCDEF);
  std::string s = kPrefixes[id % 4];
  for (uint32_t i = 40000 + r.Below(240000); i > 0; --i) s += static_cast<char>(' ' + r.Below(95));
  return s;
}

// The line in UTF-16 LE: ASCII as itself, a GBK character as one ideograph.
void AppendUtf16(std::string& out, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned unit = static_cast<unsigned char>(s[i]);
    if (unit >= 0x80 && i + 1 < s.size()) {
      unit = 0x4E00 + (unit - 0xB0) * 94 + (static_cast<unsigned char>(s[++i]) - 0xA1);
    }
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
}

class Output {
 public:
  Output(const char* path, bool utf16) : f_(std::fopen(path, "wb")), utf16_(utf16) {
    if (!f_) {
      std::perror(path);
      std::exit(1);
    }
    buf_.reserve(1 << 23);
    if (utf16_) buf_ += "\xFF\xFE";
  }
  void Line(const std::string& s) {
    if (utf16_) {
      AppendUtf16(buf_, s);
      buf_.append("\r\0\n\0", 4);
    } else {
      buf_ += s;
      buf_ += "\r\n";
    }
    if (buf_.size() >= (1 << 23)) Flush();
  }
  ~Output() {
    Flush();
    if (std::fclose(f_) != 0) std::exit(1);
  }

 private:
  void Flush() {
    if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) std::exit(1);
    buf_.clear();
  }
  std::FILE* f_;
  bool utf16_;
  std::string buf_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s keywords|keywords-utf16|urls|distinct|equal|long LINES OUTPUT\n",
                 argv[0]);
    return 2;
  }
  const bool utf16 = std::strcmp(argv[1], "keywords-utf16") == 0;
  const std::string kind = utf16 ? "keywords" : argv[1];
  const uint64_t lines = std::strtoull(argv[2], nullptr, 10);
  Random pick(lines * 31 + kind.size());
  Output out(argv[3], utf16);
  if (kind == "keywords") {
    const auto words = Vocabulary();
    // Ids drawn from a pool a little smaller than the count leave about half repeated.
    const uint64_t pool = lines * 10 / 14 + 1;
    for (uint64_t i = 0; i < lines; ++i) out.Line(Keyword(words, pick.Next() % pool));
  } else if (kind == "urls") {
    for (uint64_t i = 0; i < lines; ++i) out.Line(Url(pick.Next() % lines));
  } else if (kind == "distinct") {
    const auto words = Vocabulary();
    // No keyword holds '#', so the number after it keeps every line apart.
    for (uint64_t i = 0; i < lines; ++i) out.Line(Keyword(words, i) + "#" + std::to_string(i));
  } else if (kind == "equal") {
    const std::string line = "\xB3\xCE\xE1\xB0 the same line every time";
    for (uint64_t i = 0; i < lines; ++i) out.Line(line);
  } else if (kind == "long") {
    const uint64_t count = lines / 10000 + 1;
    const uint64_t pool = count * 10 / 14 + 1;
    for (uint64_t i = 0; i < count; ++i) out.Line(LongLine(pick.Next() % pool));
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
