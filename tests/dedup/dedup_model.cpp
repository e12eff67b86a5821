#include "dedup_model.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "system_gbk.h"

namespace chenglan::testing {
namespace {

// The bare forms: UTF-16 named without a mark, written back without one.
enum class Encoding { Bytes, Utf8Marked, Utf16Le, Utf16Be, Utf16LeBare, Utf16BeBare };
// MaybeGbk: bytes where GBK is not the code page, compared as bytes, whose
// GBK characters case leaves whole.
enum class Fold { Utf8, Gbk, Bytes, MaybeGbk };

bool Is16(Encoding e) { return e != Encoding::Bytes && e != Encoding::Utf8Marked; }
bool Big(Encoding e) { return e == Encoding::Utf16Be || e == Encoding::Utf16BeBare; }

std::string Mark(Encoding e) {
  switch (e) {
    case Encoding::Utf8Marked:
      return "\xEF\xBB\xBF";
    case Encoding::Utf16Le:
      return "\xFF\xFE";
    case Encoding::Utf16Be:
      return "\xFE\xFF";
    case Encoding::Utf16LeBare:
    case Encoding::Utf16BeBare:
    case Encoding::Bytes:
      break;
  }
  return "";
}

// UTF-16 lines are held as each code unit's UTF-8 form (one to three bytes),
// whose byte order is that of the units; back into units on the way out.
std::string UnitsToForm(std::string_view bytes, bool bigEndian) {
  std::string form;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned u = bigEndian ? a << 8 | b : b << 8 | a;
    if (u < 0x80) {
      form += static_cast<char>(u);
    } else if (u < 0x800) {
      form += static_cast<char>(0xC0 | u >> 6);
      form += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      form += static_cast<char>(0xE0 | u >> 12);
      form += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      form += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return form;
}

std::string FormToUnits(std::string_view form, bool bigEndian) {
  std::string bytes;
  for (size_t i = 0; i < form.size();) {
    const unsigned c = static_cast<unsigned char>(form[i]);
    unsigned u;
    if (c < 0x80) {
      u = c;
      i += 1;
    } else if (c < 0xE0) {
      u = (c & 0x1F) << 6 | (static_cast<unsigned char>(form[i + 1]) & 0x3F);
      i += 2;
    } else {
      u = (c & 0x0F) << 12 | (static_cast<unsigned char>(form[i + 1]) & 0x3F) << 6 |
          (static_cast<unsigned char>(form[i + 2]) & 0x3F);
      i += 3;
    }
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// The code point of a whole, valid UTF-8 sequence at i and its length; none
// when the bytes there are no such sequence (then cut is set when they begin
// one that the end of s cuts short). The second byte's range rules out
// overlong forms, surrogates and code points past U+10FFFF.
std::optional<std::pair<char32_t, size_t>> Utf8At(std::string_view s, size_t i, bool& cut) {
  cut = false;
  const unsigned c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return std::pair<char32_t, size_t>{c, 1};
  size_t length = 0;
  char32_t cp = 0;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, cp = c & 0x0F;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, cp = c & 0x07;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      cut = true;
      return std::nullopt;
    }
    const unsigned b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::nullopt;
    cp = cp << 6 | (b & 0x3F);
  }
  return std::pair<char32_t, size_t>{cp, length};
}

// Valid UTF-8, a sequence cut by the end allowed.
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    bool cut = false;
    const auto at = Utf8At(s, i, cut);
    if (!at) return cut;
    i += at->second;
  }
  return true;
}

// One character of a line: its bytes, and what it stands for when that
// matters to matching (the ASCII range, the blanks, the full-width forms).
struct Character {
  std::string_view bytes;
  std::optional<char32_t> cp;
};

// GBK's characters that stand for one that matching knows.
std::optional<char32_t> GbkCodePoint(unsigned lead, unsigned trail) {
  if (lead == 0xA1 && trail == 0xA1) return U'\u3000';
  if (lead == 0xA1 && trail == 0xE7) return U'\uFF04';
  if (lead == 0xA1 && trail == 0xAB) return U'\uFF5E';
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFD && trail != 0xA4) {
    return static_cast<char32_t>(0xFF01 + trail - 0xA1);
  }
  return std::nullopt;
}

std::vector<Character> Characters(std::string_view line, Fold fold) {
  std::vector<Character> chars;
  for (size_t i = 0; i < line.size();) {
    const unsigned c = static_cast<unsigned char>(line[i]);
    size_t length = 1;
    std::optional<char32_t> cp;
    if (c < 0x80) {
      cp = c;
    } else if (fold == Fold::Utf8) {
      bool cut = false;
      if (const auto at = Utf8At(line, i, cut)) cp = at->first, length = at->second;
    } else if (fold == Fold::Gbk && c >= 0x81 && c <= 0xFE && i + 1 < line.size()) {
      length = 2;
      cp = GbkCodePoint(c, static_cast<unsigned char>(line[i + 1]));
    } else if (fold == Fold::MaybeGbk && c >= 0x81 && c <= 0xFE && i + 1 < line.size()) {
      // A pair GBK could make stands for no character matching knows.
      const unsigned trail = static_cast<unsigned char>(line[i + 1]);
      if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) length = 2;
    }
    chars.push_back({line.substr(i, length), cp});
    i += length;
  }
  return chars;
}

bool Blank(const Character& c) {
  return c.cp && (*c.cp == U' ' || *c.cp == U'\t' || *c.cp == U'\u3000' || *c.cp == U'\u00A0');
}

std::string KeyOf(std::string_view line, Fold fold, const LineMatching& m) {
  std::vector<Character> chars = Characters(line, fold);
  if (m.trim) {
    while (!chars.empty() && Blank(chars.back())) chars.pop_back();
    while (!chars.empty() && Blank(chars.front())) chars.erase(chars.begin());
  }
  std::string key;
  for (const Character& c : chars) {
    std::optional<char32_t> ascii;
    if (c.cp && *c.cp < 0x80) ascii = *c.cp;
    if (m.foldWidth && c.cp && *c.cp >= 0xFF01 && *c.cp <= 0xFF5E) ascii = *c.cp - 0xFEE0;
    if (m.foldWidth && c.cp == U'\u3000') ascii = U' ';
    if (m.ignoreCase && ascii && *ascii >= U'A' && *ascii <= U'Z') *ascii += U'a' - U'A';
    if (ascii) {
      key += static_cast<char>(*ascii);
    } else {
      key += c.bytes;
    }
  }
  return key;
}

struct Decoded {
  Encoding encoding = Encoding::Bytes;
  std::string text;  // after the mark; UTF-16 as its form
  Fold fold = Fold::Bytes;
};

// False for a list that cannot be read as UTF-16 (an odd number of bytes).
// The name is the inputs'; an other list is read by its mark, else as
// UTF-16 of the named order when its bytes hold a NUL, else as UTF-8 when
// it is, else as GBK when GBK is named or is the code page; all as bytes
// when bytes are named.
bool Decode(const std::string& bytes, ListEncoding named, bool ansiIsGbk, Decoded& d,
            bool other = false) {
  const bool le = bytes.starts_with("\xFF\xFE"), be = bytes.starts_with("\xFE\xFF");
  if (other) {
    const bool marked = le || be || bytes.starts_with("\xEF\xBB\xBF");
    if (named == ListEncoding::Gbk) ansiIsGbk = true;
    if (named == ListEncoding::Utf8 || named == ListEncoding::Gbk ||
        ((named == ListEncoding::Utf16Le || named == ListEncoding::Utf16Be) &&
         (marked || bytes.find('\0') == std::string::npos))) {
      named = ListEncoding::Auto;
    }
  }
  const bool named16 = named == ListEncoding::Utf16Le || named == ListEncoding::Utf16Be;
  std::string_view rest = bytes;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    d.encoding = Encoding::Utf8Marked;
    rest.remove_prefix(3);
  } else if (le || be) {
    if (bytes.size() % 2 != 0) return false;
    d.encoding = le ? Encoding::Utf16Le : Encoding::Utf16Be;
    rest.remove_prefix(2);
  } else if (named16) {
    if (bytes.size() % 2 != 0) return false;
    d.encoding = named == ListEncoding::Utf16Be ? Encoding::Utf16BeBare : Encoding::Utf16LeBare;
  }
  d.text = Is16(d.encoding) ? UnitsToForm(rest, Big(d.encoding)) : std::string(rest);
  switch (named) {
    case ListEncoding::Utf8:
    case ListEncoding::Utf16Le:
    case ListEncoding::Utf16Be:
      d.fold = Fold::Utf8;
      break;
    case ListEncoding::Gbk:
      d.fold = Fold::Gbk;
      break;
    case ListEncoding::Bytes:
      d.fold = Fold::Bytes;
      break;
    case ListEncoding::Auto:
      d.fold = d.encoding != Encoding::Bytes || ValidUtf8(d.text) ? Fold::Utf8
               : ansiIsGbk                                        ? Fold::Gbk
                                                                  : Fold::MaybeGbk;
      break;
  }
  return true;
}

// A list's lines: cut at every line end of the rule (a CR before the LF
// belonging to it under Auto); a last line end makes no empty line after it;
// each line cut at its first NUL.
std::vector<std::string> LinesOf(std::string_view text, LineEndRule rule, size_t& longest) {
  std::vector<std::string> lines;
  const std::string_view end = rule == LineEndRule::CrLf ? "\r\n" : "\n";
  size_t p = 0;
  while (p < text.size()) {
    const size_t q = text.find(end, p);
    std::string line(text.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q != std::string_view::npos && rule == LineEndRule::Auto && line.ends_with('\r')) {
      line.pop_back();
    }
    longest = std::max(longest, line.size());
    lines.push_back(line.substr(0, line.find('\0')));
    if (q == std::string_view::npos) break;
    p = q + end.size();
  }
  return lines;
}

// What ends written lines: the rule's, or under Auto the first line end of
// the lists, LF when they have none.
std::string WrittenEnd(const std::vector<Decoded>& lists, LineEndRule rule) {
  if (rule == LineEndRule::CrLf) return "\r\n";
  if (rule == LineEndRule::Lf) return "\n";
  for (const Decoded& d : lists) {
    const size_t lf = d.text.find('\n');
    if (lf != std::string::npos) return lf > 0 && d.text[lf - 1] == '\r' ? "\r\n" : "\n";
  }
  return "\n";
}

struct Group {
  size_t first = 0, last = 0;  // line numbers of the first and last copies
  uint64_t copies = 0;
  std::string key;
};

// Characters as code points; a byte that makes none as 0x110000 + the byte,
// so that it never equals a character.
using Characters32 = std::vector<char32_t>;
constexpr char32_t kByte = 0x110000;

// Every GBK character as Windows reads it: the system's reading, and where
// glibc refuses a code, Windows' private-use character for it (the
// user-defined areas AAA1-AFFE, F8A1-FEFE, A140-A7A0 from U+E000 in turn,
// then the other codes without a character, each in code order).
const std::map<std::string, char32_t>& GbkCharacters() {
  static const std::unique_ptr<const std::map<std::string, char32_t>> characters = [] {
    auto made = std::make_unique<std::map<std::string, char32_t>>();
    std::vector<std::pair<int, std::string>> refused;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
        if (const char32_t c = SystemGbkCharacter(code)) {
          (*made)[code] = c;
          continue;
        }
        const int area = lead >= 0xAA && lead <= 0xAF && trail >= 0xA1   ? 0
                         : lead >= 0xF8 && trail >= 0xA1                 ? 1
                         : lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0 ? 2
                                                                         : 3;
        refused.emplace_back(area, code);
      }
    }
    std::sort(refused.begin(), refused.end());
    char32_t next = 0xE000;
    for (const auto& [area, code] : refused) (*made)[code] = next++;
    (*made)["\x80"] = SystemGbkCharacter("\x80");
    return std::unique_ptr<const std::map<std::string, char32_t>>(std::move(made));
  }();
  return *characters;
}

Characters32 GbkCharactersOf(std::string_view key) {
  Characters32 out;
  const auto& characters = GbkCharacters();
  for (size_t i = 0; i < key.size();) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    for (const size_t length : {size_t{1}, size_t{2}}) {
      const auto it = characters.find(std::string(key.substr(i, length)));
      if (i + length <= key.size() && it != characters.end()) {
        out.push_back(it->second);
        i += length;
        break;
      }
      if (length == 2) out.push_back(kByte + static_cast<unsigned char>(key[i++]));
    }
  }
  return out;
}

Characters32 Utf8CharactersOf(std::string_view key) {
  Characters32 out;
  for (size_t i = 0; i < key.size();) {
    bool cut = false;
    if (const auto at = Utf8At(key, i, cut)) {
      out.push_back(at->first);
      i += at->second;
    } else {
      out.push_back(kByte + static_cast<unsigned char>(key[i++]));
    }
  }
  return out;
}

// A key as UTF-8: from the form of UTF-16 (fromForm) its code units, a
// surrogate pair as the character it stands for; else as it is.
std::string AsUtf8(const std::string& key, bool fromForm) {
  if (!fromForm) return key;
  const std::string units = FormToUnits(key, true);
  std::string out;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    char32_t c =
        static_cast<unsigned char>(units[i]) << 8 | static_cast<unsigned char>(units[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < units.size()) {
      const char32_t low =
          static_cast<unsigned char>(units[i + 2]) << 8 | static_cast<unsigned char>(units[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c < 0x10000) {
      out += UnitsToForm(std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}, true);
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The characters of a key folded in fold: GBK's as the system reads them,
// the others' (UTF-8, UTF-16's form, bytes) as UTF-8, whose bytes that make
// no character stand for themselves, so that those keys compare byte for byte.
Characters32 CharactersOf(const std::string& key, Fold fold, bool inForm) {
  if (fold == Fold::Gbk) return GbkCharactersOf(AsUtf8(key, inForm));
  return Utf8CharactersOf(AsUtf8(key, inForm));
}

// The keys of an other list, as characters; false when it cannot be read.
bool KeysOfOther(const std::string& bytes, LineEndRule rule, const LineMatching& m, bool ansiIsGbk,
                 std::set<Characters32>& keys) {
  Decoded d;
  if (!Decode(bytes, m.encoding, ansiIsGbk, d, true)) return false;
  size_t longest = 0;
  for (const std::string& line : LinesOf(d.text, rule, longest)) {
    const std::string key = KeyOf(line, d.fold, m);
    if (m.skipEmpty && key.empty()) continue;
    keys.insert(CharactersOf(key, d.fold, Is16(d.encoding)));
  }
  return true;
}

}  // namespace

ModelResult ModelRun(const std::vector<std::string>& inputs, LineEndRule rule,
                     const DedupChoices& choices, bool ansiIsGbk,
                     const std::vector<std::string>& others) {
  ModelResult result;
  std::vector<std::set<Characters32>> otherKeys(others.size());
  for (size_t l = 0; l < others.size(); ++l) {
    if (!KeysOfOther(others[l], rule, choices.matching, ansiIsGbk, otherKeys[l])) {
      result.readFailed = true;
      return result;
    }
  }
  // Each list decoded; the output's encoding is that of the first list with
  // lines, or else of the first mark; UTF-16 and bytes do not join.
  std::vector<Decoded> lists;
  std::optional<Encoding> withLines, marked;
  for (const std::string& bytes : inputs) {
    Decoded d;
    if (!Decode(bytes, choices.matching.encoding, ansiIsGbk, d)) {
      result.readFailed = true;
      return result;
    }
    if (!d.text.empty()) {
      if (withLines && Is16(*withLines) != Is16(d.encoding)) {
        result.readFailed = true;
        return result;
      }
      if (!withLines) withLines = d.encoding;
    } else if (!bytes.empty() && !marked) {
      marked = d.encoding;
    }
    lists.push_back(std::move(d));
  }
  const Encoding encoding = withLines ? *withLines : marked ? *marked : Encoding::Bytes;

  // The lines of all lists, one list after the other, each with the fold of
  // its list. No lines at all make one empty line.
  std::vector<std::string> lines;
  std::vector<Fold> folds;
  for (const Decoded& d : lists) {
    for (std::string& line : LinesOf(d.text, rule, result.longestLine)) {
      lines.push_back(std::move(line));
      folds.push_back(d.fold);
    }
  }
  if (lines.empty()) {
    lines.emplace_back();
    folds.push_back(Fold::Bytes);
  }

  // Groups of equal keys, numbered as they are met.
  std::map<std::string, size_t> numbers;
  std::vector<Group> groups;
  std::vector<std::optional<size_t>> groupOf(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string key = KeyOf(lines[i], folds[i], choices.matching);
    if (choices.matching.skipEmpty && key.empty()) {
      ++result.stats.emptyDropped;
      continue;
    }
    const auto [it, fresh] = numbers.emplace(key, groups.size());
    if (fresh) groups.push_back({i, i, 0, key});
    Group& g = groups[it->second];
    g.last = i;
    ++g.copies;
    groupOf[i] = it->second;
  }

  // The written copy of each group, the groups that pass, in their order.
  const bool last = choices.order == OutputOrder::Last;
  auto writtenLine = [&](const Group& g) -> const std::string& {
    return lines[last ? g.last : g.first];
  };
  // A group is held when none of the except lists and every intersect list
  // holds its characters, read in the encoding of its written copy's list.
  result.stats.lists.assign(others.size(), 0);
  std::vector<bool> held(groups.size(), true);
  for (size_t g = 0; g < groups.size(); ++g) {
    const size_t copy = last ? groups[g].last : groups[g].first;
    const Characters32 characters = CharactersOf(groups[g].key, folds[copy], Is16(encoding));
    for (size_t l = 0; l < others.size(); ++l) {
      const bool holds = otherKeys[l].count(characters) > 0;
      result.stats.lists[l] += holds;
      if (holds != choices.lists[l].intersect) held[g] = false;
    }
  }
  std::vector<size_t> written;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (!held[g]) continue;
    const uint64_t copies = groups[g].copies;
    if (choices.filter == GroupFilter::Repeated && copies < 2) continue;
    if (choices.filter == GroupFilter::Unique && copies != 1) continue;
    written.push_back(g);
  }
  auto byBytes = [&](size_t a, size_t b) {
    return writtenLine(groups[a]) > writtenLine(groups[b]);
  };
  // Groups of the same written bytes (lists folded apart) in the order of
  // their first copies, that of their numbers.
  switch (choices.order) {
    case OutputOrder::Sorted:
      std::stable_sort(written.begin(), written.end(), byBytes);
      break;
    case OutputOrder::First:
      break;  // groups are numbered in the order of their first copies
    case OutputOrder::Last:
      std::sort(written.begin(), written.end(),
                [&](size_t a, size_t b) { return groups[a].last < groups[b].last; });
      break;
    case OutputOrder::Count:
      std::stable_sort(written.begin(), written.end(), [&](size_t a, size_t b) {
        if (groups[a].copies != groups[b].copies) return groups[a].copies > groups[b].copies;
        return byBytes(a, b);
      });
      break;
  }

  // The files, in the list's encoding, behind its mark.
  const std::string end = WrittenEnd(lists, rule);
  std::string output, removed;
  std::vector<bool> isWritten(lines.size(), false);
  for (const size_t g : written) {
    const Group& group = groups[g];
    if (choices.counts) output += std::to_string(group.copies) + "\t";
    output += writtenLine(group) + end;
    isWritten[last ? group.last : group.first] = true;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!isWritten[i]) removed += lines[i] + end;
  }
  auto encode = [&](const std::string& form) {
    return Mark(encoding) + (Is16(encoding) ? FormToUnits(form, Big(encoding)) : form);
  };
  result.output = encode(output);
  result.removed = encode(removed);

  result.lines = lines.size();
  result.duplicates = lines.size() - written.size();
  DedupStats& stats = result.stats;
  stats.read = lines.size();
  stats.distinct = groups.size();
  stats.written = written.size();
  stats.removed = lines.size() - written.size();
  for (const Group& g : groups) {
    if (g.copies > stats.largestGroup) {
      stats.largestGroup = g.copies;
      stats.largestLine = lines[g.first];
    }
  }
  return result;
}

}  // namespace chenglan::testing
