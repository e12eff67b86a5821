/*
 * Holds the texts' plumbing: lookup through a Translate or the compiled-in Chinese table, and "%s"
 * filling, both as plain bytes and as a Said whose parts record whose bytes they are.
 */
#include "cli_texts.h"

#include <cstring>

namespace chenglan::cli {
namespace {

struct Pair {
  const char* english;
  const char* chinese;
};

// Made from the catalogue at build time.
constexpr Pair kChinese[] = {
#include "cli_catalogue_zh.inc"
};

}  // namespace

std::string TextOf(const Translate& translate, const char* english) {
  return translate ? translate(english) : std::string(english);
}

// A "%s" left after the values run out stays literal, and extra values are dropped: Filled("%s of
// %s", {"3"}) gives "3 of %s".
std::string Filled(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  auto value = values.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && value != values.end()) {
      filled += *value++;
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

std::string Said::Bytes() const {
  std::string bytes;
  for (const Part& part : parts) bytes += part.bytes;
  return bytes;
}

// Empty parts are dropped and neighbours of one side merge, so parts alternate sides and Bytes is
// unchanged.
Said& Said::operator+=(const Said& more) {
  for (const Part& part : more.parts) {
    if (part.bytes.empty()) continue;
    if (!parts.empty() && parts.back().theirs == part.theirs) {
      parts.back().bytes += part.bytes;
    } else {
      parts.push_back(part);
    }
  }
  return *this;
}

Said Ours(std::string_view bytes) { return Said{{{std::string(bytes), false}}}; }

Said Theirs(std::string_view bytes) { return Said{{{std::string(bytes), true}}}; }

Said operator+(Said said, const Said& more) { return said += more; }

// Text between "%s" goes in as ours, and each value keeps its own parts: "a %s b" with Theirs("x")
// gives ours "a ", theirs "x", ours " b".
Said FilledSaid(std::string_view text, std::initializer_list<Said> values) {
  Said filled;
  auto value = values.begin();
  size_t from = 0;
  for (size_t i = 0; i + 1 < text.size() && value != values.end(); ++i) {
    if (text[i] != '%' || text[i + 1] != 's') continue;
    filled += Ours(text.substr(from, i - from));
    filled += *value++;
    from = ++i + 1;
  }
  return filled += Ours(text.substr(from));
}

const char* ChineseOf(const char* english) {
  for (const Pair& pair : kChinese) {
    if (std::strcmp(pair.english, english) == 0) return pair.chinese;
  }
  return english;
}

void ForEachChinese(const std::function<void(const char*, const char*)>& visit) {
  for (const Pair& pair : kChinese) visit(pair.english, pair.chinese);
}

bool IsChineseLanguage(uint16_t languageId) {
  constexpr uint16_t kPrimaryChinese = 0x04;  // LANG_CHINESE, the low ten bits
  // The primary language is the low ten bits: 0x0804 and 0x0404 both give 0x004.
  return (languageId & 0x3ff) == kPrimaryChinese;
}

Translate TranslateForLanguage(uint16_t languageId) {
  if (!IsChineseLanguage(languageId)) return {};
  return [](const char* english) { return std::string(ChineseOf(english)); };
}

}  // namespace chenglan::cli
