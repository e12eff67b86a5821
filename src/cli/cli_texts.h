// The companion's own texts (help, errors, meter) in the user's language. The
// English text is the key; src/cli/po/zh_CN.po holds its Chinese. Linux reads
// the compiled catalogue through gettext; the Windows build, which has no
// gettext, carries the same catalogue compiled in.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan::cli {

// The text to show for an English text; empty: the English itself.
using Translate = std::function<std::string(const char* english)>;

// translate's text for english, or english when translate is empty.
std::string TextOf(const Translate& translate, const char* english);

// text with each "%s" replaced by the next of values, in order.
std::string Filled(std::string_view text, std::initializer_list<std::string_view> values);

// A text of our words and the user's: names, arguments and the system's own
// words. On Windows ours are compiled as GBK while the user's come in the ANSI
// code page, so a console of another code page reads each part by its own.
struct Said {
  struct Part {
    std::string bytes;
    bool theirs = false;  // the user's or the system's, not ours
  };
  std::vector<Part> parts;

  std::string Bytes() const;
  Said& operator+=(const Said& more);
};
Said Ours(std::string_view bytes);
Said Theirs(std::string_view bytes);
Said operator+(Said said, const Said& more);

// text, our words, with each "%s" replaced by the next of values, in order.
Said FilledSaid(std::string_view text, std::initializer_list<Said> values);

// The compiled-in Chinese of english; english itself when the catalogue has none.
const char* ChineseOf(const char* english);

// Each pair of the compiled-in catalogue, for checks: the English, the Chinese.
void ForEachChinese(const std::function<void(const char*, const char*)>& visit);

// Whether a Windows user-interface language id (GetUserDefaultUILanguage)
// asks for Chinese: any Chinese, simplified or traditional, gets the Chinese.
bool IsChineseLanguage(uint16_t languageId);

// The compiled-in texts for a Windows user-interface language id: Chinese for
// any Chinese, else none (English).
Translate TranslateForLanguage(uint16_t languageId);

}  // namespace chenglan::cli
