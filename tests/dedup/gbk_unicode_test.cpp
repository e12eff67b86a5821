// GBK and Unicode both ways, as Windows code page 936 reads GBK: the table
// held against the system's own converter for every double-byte code (glibc's
// iconv on Linux, MultiByteToWideChar under Windows), so that a stale or
// corrupted table fails; bytes that make no character; and folding a line
// before or after it crosses gives the same key.
#include "text/gbk_unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/line_fold.h"

#include "system_gbk.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace chenglan {
namespace {

using namespace std::string_literals;

struct Code {
  unsigned char lead, trail;
};

// Every double-byte code of GBK: lead 0x81-0xFE, trail 0x40-0xFE but 0x7F.
std::vector<Code> EveryCode() {
  std::vector<Code> codes;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F)
        codes.push_back({static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)});
    }
  }
  return codes;
}

std::string Bytes(const Code& c) { return {static_cast<char>(c.lead), static_cast<char>(c.trail)}; }

#ifndef _WIN32
// Windows' private-use character of a code glibc refuses: the three
// user-defined areas from U+E000 in turn, then the other codes without a
// character in code order, each area counted in code order.
int UserArea(const Code& c) {
  if (c.lead >= 0xAA && c.lead <= 0xAF && c.trail >= 0xA1) return 0;
  if (c.lead >= 0xF8 && c.trail >= 0xA1) return 1;
  if (c.lead >= 0xA1 && c.lead <= 0xA7 && c.trail <= 0xA0) return 2;
  return 3;
}
#endif

TEST(GbkUnicode, EveryCodeAsTheSystemReadsIt) {
#ifndef _WIN32
  if (!testing::SystemReadsGbk()) GTEST_SKIP() << "iconv has no CP936";
  std::vector<char32_t> nextInArea = {0xE000, 0xE234, 0xE4C6, 0xE766};
#endif
  size_t mapped = 0;
  for (const Code& c : EveryCode()) {
    const std::string bytes = Bytes(c);
    char32_t expected = testing::SystemGbkCharacter(bytes);
#ifndef _WIN32
    if (expected == 0) expected = nextInArea[static_cast<size_t>(UserArea(c))]++;
#endif
    const char16_t got = GbkCharacter(c.lead, c.trail);
    ASSERT_EQ(got, expected) << std::hex << +c.lead << " " << +c.trail;
    mapped += got != 0;
  }
  EXPECT_EQ(mapped, 126u * 190u);  // every code has a character, as on Windows
#ifndef _WIN32
  // The areas ended where the next begins, the last at U+E864.
  EXPECT_EQ(nextInArea, (std::vector<char32_t>{0xE234, 0xE4C6, 0xE766, 0xE865}));
#endif
  EXPECT_EQ(testing::SystemGbkCharacter("\x80"), U'\u20AC');
  std::string utf8;
  GbkToUtf8("\x80", utf8);
  EXPECT_EQ(utf8, "\xE2\x82\xAC");
}

#ifdef _WIN32
// A code Windows gives a character but reads as none (U+F8F5 as 0xFF) is no
// code of it here: a list's line crosses to GBK only by codes read back.
TEST(GbkUnicode, EveryCharacterCodedAsWindowsCodesIt) {
  std::string mismatched;
  for (char32_t c = 1; c < 0x10000; ++c) {
    const wchar_t unit = static_cast<wchar_t>(c);
    char out[4] = {};
    BOOL defaulted = FALSE;
    const int n =
        WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &unit, 1, out, 4, nullptr, &defaulted);
    uint16_t expected = 0;
    if (n == 1 && !defaulted) expected = static_cast<unsigned char>(out[0]);
    if (n == 2 && !defaulted) {
      expected = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                       static_cast<unsigned char>(out[1]));
    }
    if (expected != 0 && testing::SystemGbkCharacter(std::string(out, static_cast<size_t>(n))) != c)
      expected = 0;
    if (c >= 0xD800 && c < 0xE000) expected = 0;  // a surrogate alone is no character
    if (GbkCode(c) != expected && mismatched.size() < 200) {
      mismatched += std::to_string(static_cast<unsigned>(c)) + ":" + std::to_string(GbkCode(c)) +
                    "/" + std::to_string(expected) + " ";
    }
  }
  EXPECT_EQ(mismatched, "");
}
#endif

TEST(GbkUnicode, EveryCodeBackAndForth) {
  for (const Code& c : EveryCode()) {
    const std::string bytes = Bytes(c);
    std::string utf8, back;
    GbkToUtf8(bytes, utf8);
    ASSERT_TRUE(Utf8ToGbk(utf8, back)) << std::hex << +c.lead << " " << +c.trail;
    ASSERT_EQ(back, bytes);
    ASSERT_EQ(GbkCode(GbkCharacter(c.lead, c.trail)), c.lead << 8 | c.trail);
  }
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(GbkCode(c), c);
}

// Characters both ways; bytes that make no character left as they are.
TEST(GbkUnicode, TextBothWaysAndBytesThatMakeNoCharacter) {
  struct Case {
    const char* what;
    std::string gbk, utf8;  // and back from UTF-8 the same bytes
  };
  const std::vector<Case> cases = {
      {"Chinese with ASCII", "ab\xD6\xD0\xCE\xC4 1", "ab\xE4\xB8\xAD\xE6\x96\x87 1"},
      {"full-width forms and the ideographic space", "\xA3\xC1\xA1\xA1\xA3\xA4\xA1\xE7",
       "\xEF\xBC\xA1\xE3\x80\x80\xEF\xBF\xA5\xEF\xBC\x84"},
      {"the euro as one byte",
       "\x80"
       "5",
       "\xE2\x82\xAC"
       "5"},
      {"a user-defined code", "\xAA\xA1", "\xEE\x80\x80"},
      {"an empty line", "", ""},
      {"a lead at the end", "a\xD6", "a\xD6"},
      {"a lead before a byte no trail is",
       "\xD6"
       "0\xD6\x7F",
       "\xD6"
       "0\xD6\x7F"},
      {"0xFF", "\xFF\xD6\xD0", "\xFF\xE4\xB8\xAD"},
      {"a lead before 0xFF", "\xD6\xFF", "\xD6\xFF"},
  };
  for (const Case& c : cases) {
    std::string out;
    GbkToUtf8(c.gbk, out);
    EXPECT_EQ(out, c.utf8) << c.what;
    ASSERT_TRUE(Utf8ToGbk(c.utf8, out)) << c.what;
    EXPECT_EQ(out, c.gbk) << c.what;
  }
  // Bytes that make no UTF-8 character stay themselves where GBK reads them
  // alone too; where GBK would read a character of them, no GBK line can be
  // the same, and the key matches nothing.
  const struct {
    std::string utf8;
    bool crosses;
  } raw[] = {
      {"\xFF"
       "a\xE4",
       true},
      {"\xE4 \xB8\x7F", true},
      {"\xE4\xB8", false},  // E4 B8 is a GBK character
      {"\x81"
       "A",
       false},                      // so is 81 41
      {"\x81\xE4\xB8\xAD", false},  // the lead would take the first byte of 中 (D6 D0)
      {"\x80", false},              // GBK's euro sign
      {"a\xBF\xFF", true},
  };
  for (const auto& r : raw) {
    std::string out;
    EXPECT_EQ(Utf8ToGbk(r.utf8, out), r.crosses) << ::testing::PrintToString(r.utf8);
    if (r.crosses) {
      EXPECT_EQ(out, r.utf8);
    }
  }
}

TEST(GbkUnicode, ACharacterWithoutACodeMatchesNothing) {
  for (const std::string& utf8 :
       {"\xF0\x9F\x98\x80"s, "a\xED\xA0\x80"s, "\xEA\xB0\x80"s, "\xC2\xA0"s}) {
    std::string out;
    EXPECT_FALSE(Utf8ToGbk(utf8, out)) << utf8;  // an emoji, a surrogate, Hangul, no-break space
  }
}

// A list's line is folded in its own encoding and then crosses to the inputs'
// characters; the key must be the one the inputs' lines get when folded in
// theirs.
TEST(GbkUnicode, FoldingBeforeOrAfterCrossingGivesOneKey) {
  std::vector<FoldRule> rules;
  for (int bits = 1; bits < 8; ++bits)
    rules.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  std::vector<std::string> gbk;
  for (const Code& c : EveryCode()) gbk.push_back(Bytes(c));
  for (unsigned c = 0x20; c < 0x81; ++c) gbk.emplace_back(1, static_cast<char>(c));
  for (const FoldRule& base : rules) {
    FoldRule inGbk = base, inUtf8 = base;
    inGbk.encoding = FoldEncoding::Gbk;
    inUtf8.encoding = FoldEncoding::Utf8;
    for (const std::string& code : gbk) {
      // At both ends, between blanks, and inside.
      const std::string line = code + "\xA1\xA1 " + code + "x" + code + "\t" + code;
      std::string utf8, folded, key, expected, back;
      GbkToUtf8(line, utf8);
      FoldLine(line, inGbk, folded);
      GbkToUtf8(folded, key);
      FoldLine(utf8, inUtf8, expected);
      ASSERT_EQ(key, expected) << std::hex << +static_cast<unsigned char>(code[0]);
      // And the other way, UTF-8 folded then crossing to GBK.
      FoldLine(utf8, inUtf8, folded);
      ASSERT_TRUE(Utf8ToGbk(folded, back));
      FoldLine(line, inGbk, expected);
      ASSERT_EQ(back, expected) << std::hex << +static_cast<unsigned char>(code[0]);
    }
  }
}

}  // namespace
}  // namespace chenglan
