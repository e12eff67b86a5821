// The key of a line under loose matching: folded by the list's characters, so
// that the second byte of a GBK character is never folded or cut from its
// first, whatever ASCII byte it is; each blank trimmed at each end in each
// encoding; full-width forms as their ASCII forms; and the encoding a list is
// walked in, as guessed from its mark and bytes.
#include "match/line_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

// Short names for the four fold encodings, so that each case fits on a line. kMaybeGbk is the one
// guessed when a list is not UTF-8 and the ANSI code page is not GBK, as the guessing test below
// shows.
constexpr FoldEncoding kUtf8 = FoldEncoding::Utf8;
constexpr FoldEncoding kGbk = FoldEncoding::Gbk;
constexpr FoldEncoding kBytes = FoldEncoding::Bytes;
constexpr FoldEncoding kMaybeGbk = FoldEncoding::MaybeGbk;

// Rules by letters: c ignore case, t trim, w fold width.
FoldRule Rule(FoldEncoding encoding, std::string_view rules) {
  // The rule starts default-constructed, and each flag is set by whether its letter appears
  // anywhere in rules. Order and repeats do not matter, and other letters are ignored: "ctw" sets
  // all three flags, while "" leaves only the encoding set.
  FoldRule rule;
  rule.encoding = encoding;
  rule.ignoreCase = rules.find('c') != std::string_view::npos;
  rule.trim = rules.find('t') != std::string_view::npos;
  rule.foldWidth = rules.find('w') != std::string_view::npos;
  return rule;
}

// The key is seeded with text, so every case also checks that FoldLine replaces the whole output
// rather than appending to it. For example, an empty line must come back as an empty key, not as
// this seed.
std::string Key(std::string_view line, const FoldRule& rule) {
  std::string key = "left over from the line before";
  FoldLine(line, rule, key);
  return key;
}

// The sortable form of UTF-16 code units, as a UTF-16 list's lines are folded.
std::string Form(std::u16string_view units) {
  std::string le;
  for (const char16_t u : units) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
  }
  // The buffer is sized by MaxFormSize for the byte count and then cut to the length Decode
  // returns, so the string holds exactly the form. As the UTF-16 cases expect, the form keeps
  // every unit, surrogates included, as its own three-byte sequence: D835 DC00 gives ED A0 B5 ED
  // B0 80.
  std::string form(Utf16Decoder::MaxFormSize(le.size()), '\0');
  Utf16Decoder decoder(false);
  form.resize(decoder.Decode(le.data(), le.size(), form.data()));
  return form;
}

// One row of a table. what names the row in failure messages, rules holds the letters given to
// Rule, and key is the expected fold of line.
struct Case {
  const char* what;
  FoldEncoding encoding;
  const char* rules;
  std::string line;
  std::string key;
};

// EXPECT_EQ lets every row run even after one fails. The message carries the row's name and its
// rule letters, since the same line often appears under several rules.
void ExpectKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Key(c.line, Rule(c.encoding, c.rules)), c.key) << c.what << " [" << c.rules << "]";
  }
}

// In GBK, a byte from 0x81 to 0xFE always pairs with the next byte, whatever that byte is. So an
// ASCII letter, backslash, space or tab after a lead is a second byte: it is neither folded by
// case nor trimmed. 0x80 and 0xFF stand alone, and a lead at the very end of a line stays as it
// is.
TEST(LineFold, GbkFoldsOnlyWholeCharacters) {
  // A1 A1 counts as a blank only where it starts on a character boundary. In x 81 A1 A1 A1, the
  // pair 81 A1 is one character and the final A1 A1 is trimmed, leaving x 81 A1. In x A1 A1 A1,
  // the first A1 A1 is a character and the lone A1 left over is no blank, so nothing is trimmed.
  ExpectKeys({
      // 乗 = 81 5C, 癨 = B0 5C, 許 = D4 53, 丂 = 81 40, 丄 = 81 41 (trail 'A')
      {"trail backslash between letters", kGbk, "ctw",
       "A\x81\x5C"
       "B",
       "a\x81\x5C"
       "b"},
      {"trail backslash at the end", kGbk, "ctw", "Q\xB0\x5C", "q\xB0\x5C"},
      {"trail S next to S", kGbk, "c", "S\xD4\x53S", "s\xD4\x53s"},
      {"trail A, a letter in ASCII", kGbk, "c", "\x81\x41Z\x81\x41", "\x81\x41z\x81\x41"},
      {"trail z", kGbk, "ctw", "\xB0\x7A", "\xB0\x7A"},
      {"a lead takes a space with it", kGbk, "t", "x\x81 ", "x\x81 "},
      {"a lead takes a tab with it", kGbk, "t", "x\x81\t", "x\x81\t"},
      {"a space after two leads is a blank", kGbk, "t", "x\xB0\xA1 ", "x\xB0\xA1"},
      {"a space after three leads is none", kGbk, "t", "\xB0\xA1\x81 ", "\xB0\xA1\x81 "},
      {"A1 A1 after a lead is none", kGbk, "t", "x\x81\xA1\xA1", "x\x81\xA1\xA1"},
      {"A1 A1 after a character ending A1", kGbk, "t", "x\x81\xA1\xA1\xA1", "x\x81\xA1"},
      {"the same, width folded", kGbk, "tw", "x\x81\xA1\xA1\xA1", "x\x81\xA1"},
      {"a lone A1 after A1 A1", kGbk, "t", "x\xA1\xA1\xA1", "x\xA1\xA1\xA1"},
      {"blanks all round a character", kGbk, "ct", "\xA1\xA1 \xB0\xA1\t\xA1\xA1 ", "\xB0\xA1"},
      {"a lone lead at the end stays", kGbk, "ctw", "A\x81", "a\x81"},
      {"eight ASCII bytes after a lead", kGbk, "c",
       "abcdefg\xB0"
       "ABCDEFGH",
       "abcdefg\xB0"
       "Abcdefgh"},
      {"eight ASCII bytes after a character", kGbk, "c",
       "abcdef\xB0\xA1"
       "ABCDEFGH",
       "abcdef\xB0\xA1"
       "abcdefgh"},
      {"0x80 and 0xFF are characters of one byte", kGbk, "c",
       "\x80"
       "A\xFF"
       "B",
       "\x80"
       "a\xFF"
       "b"},
      // A3 C1 is Ａ, but here A3 is the trail of B0 A3 (埃) and C1 leads C1 A2.
      {"full-width bytes across two characters", kGbk, "cw", "\xB0\xA3\xC1\xA2",
       "\xB0\xA3\xC1\xA2"},
      // A1 A1 is U+3000, but here the first A1 is the trail of B0 A1 (啊).
      {"ideographic space bytes across two characters", kGbk, "tw", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {"ideographic space after a character ending A1", kGbk, "t", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
  });
}

// Width folding maps EF BC 81 through EF BD 9E to '!' through '~', and the ideographic space to a
// space, wherever they fall in the line. Bytes just outside that range stay. In GBK, row A3 maps
// except for A3 A4 and A3 FE, and A1 E7, A1 AB and A1 A1 map too. Bytes and MaybeGbk have no width
// forms. Width comes before case, so "cw" turns full-width A into 'a', while "c" alone leaves it.
TEST(LineFold, FullWidthFormsAsAscii) {
  // As the first case expects, these fold to 'A', 'b' and '1'.
  const std::string fullA = "\xEF\xBC\xA1", fullb = "\xEF\xBD\x82", full1 = "\xEF\xBC\x91";
  ExpectKeys({
      {"UTF-8 letters and digit", kUtf8, "w", fullA + fullb + full1, "Ab1"},
      {"UTF-8 then case", kUtf8, "cw", fullA + fullb + full1, "ab1"},
      {"UTF-8 case alone leaves them", kUtf8, "c", fullA + "B", fullA + "b"},
      {"UTF-8 first of the range", kUtf8, "w", "\xEF\xBC\x81", "!"},
      {"UTF-8 last of the first row", kUtf8, "w", "\xEF\xBC\xBF", "_"},
      {"UTF-8 first of the second row", kUtf8, "w", "\xEF\xBD\x80", "`"},
      {"UTF-8 last of the range", kUtf8, "w", "\xEF\xBD\x9E", "~"},
      {"UTF-8 just before the range", kUtf8, "w", "\xEF\xBC\x80", "\xEF\xBC\x80"},
      {"UTF-8 just after the range", kUtf8, "w", "\xEF\xBD\x9F", "\xEF\xBD\x9F"},
      {"UTF-8 half-width katakana", kUtf8, "w", "\xEF\xBD\xA1", "\xEF\xBD\xA1"},
      {"UTF-8 ideographic space inside", kUtf8, "w",
       "a\xE3\x80\x80"
       "b",
       "a b"},
      {"UTF-8 ideographic space past eight bytes", kUtf8, "w", "abcdefghij\xE3\x80\x80klmnop",
       "abcdefghij klmnop"},
      {"UTF-8 full-width past sixteen bytes", kUtf8, "w", "abcdefghijklmnopq" + fullA,
       "abcdefghijklmnopqA"},
      {"UTF-8 other E3 characters", kUtf8, "w", "\xE3\x80\x81\xE3\x81\x80",
       "\xE3\x80\x81\xE3\x81\x80"},
      {"UTF-8 no-break space is no width form", kUtf8, "w",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"UTF-16 letters and space", kUtf8, "cw", Form(u"\uFF21\u3000\uFF42"), "a b"},
      {"UTF-16 around a surrogate pair", kUtf8, "cw", Form(u"\uFF21\xD835\xDC00Z"),
       "a\xED\xA0\xB5\xED\xB0\x80z"},
      {"UTF-16 lone surrogates", kUtf8, "ctw", Form(u"\xDC00Q\xD800"), "\xED\xB0\x80q\xED\xA0\x80"},
      {"GBK letters and digit", kGbk, "w", "\xA3\xC1\xA3\xE2\xA3\xB1", "Ab1"},
      {"GBK then case", kGbk, "cw", "\xA3\xC1\xA3\xE2", "ab"},
      {"GBK case alone leaves them", kGbk, "c", "\xA3\xC1", "\xA3\xC1"},
      {"GBK first and last of row A3", kGbk, "w", "\xA3\xA1\xA3\xFD", "!}"},
      {"GBK yen and macron are no ASCII", kGbk, "w", "\xA3\xA4\xA3\xFE", "\xA3\xA4\xA3\xFE"},
      {"GBK dollar and tilde of row A1", kGbk, "w", "\xA1\xE7\xA1\xAB", "$~"},
      {"GBK ideographic space inside", kGbk, "w",
       "a\xA1\xA1"
       "b",
       "a b"},
      {"bytes have no width forms", kBytes, "cw", fullA + "\xA3\xC1", fullA + "\xA3\xC1"},
      {"bytes that may be GBK have none either", kMaybeGbk, "cw", fullA + "\xA3\xC1" + "\xA1\xA1",
       fullA + "\xA3\xC1" + "\xA1\xA1"},
  });
}

// Trimming removes blanks from both ends in any mix and never touches the inside. UTF-8 trims
// space, tab, U+3000 and U+00A0, but not \r, \v, \f, a cut sequence or a lone A0. GBK trims space,
// tab and A1 A1. Bytes trims space and tab only. MaybeGbk also trims only space and tab, but it
// takes them even right after a lead: " B0 A1 81 " gives B0 A1 81, whereas GBK keeps such a space.
TEST(LineFold, TrimsEachBlankAtEachEnd) {
  // The ideographic space in UTF-8, the no-break space in UTF-8, and the ideographic space in GBK.
  const std::string ideo = "\xE3\x80\x80", nbsp = "\xC2\xA0", gbkIdeo = "\xA1\xA1";
  ExpectKeys({
      {"UTF-8 space", kUtf8, "t", " a b ", "a b"},
      {"UTF-8 tab", kUtf8, "t", "\ta\tb\t", "a\tb"},
      {"UTF-8 ideographic space", kUtf8, "t", ideo + "a" + ideo + "b" + ideo, "a" + ideo + "b"},
      {"UTF-8 no-break space", kUtf8, "t", nbsp + "a" + nbsp + "b" + nbsp, "a" + nbsp + "b"},
      {"UTF-8 all of them at both ends", kUtf8, "t",
       nbsp + " \t" + ideo + "x" + ideo + "\t " + nbsp, "x"},
      {"UTF-8 only blanks", kUtf8, "t", " " + ideo + nbsp + "\t", ""},
      {"UTF-8 a cut ideographic space stays", kUtf8, "t", "x\xE3\x80", "x\xE3\x80"},
      {"UTF-8 a lone A0 stays", kUtf8, "t", "\xA0x\xA0", "\xA0x\xA0"},
      {"UTF-8 other blanks stay", kUtf8, "t", "\r\vx\f\r", "\r\vx\f\r"},
      {"UTF-8 trimmed, then case and width", kUtf8, "ctw", ideo + "\xEF\xBC\xA1 B" + nbsp, "a b"},
      {"UTF-16 each blank", kUtf8, "t", Form(u"\u3000\u00A0 \tx\t \u00A0\u3000"), "x"},
      {"UTF-16 a unit ending A0 is no blank", kUtf8, "t", Form(u"\u01A0x\u04A0"),
       "\xC6\xA0x\xD2\xA0"},
      {"GBK space and tab", kGbk, "t", " \tx\t ", "x"},
      {"GBK ideographic space", kGbk, "t", gbkIdeo + "x" + gbkIdeo + "y" + gbkIdeo,
       "x" + gbkIdeo + "y"},
      {"GBK only blanks", kGbk, "t", gbkIdeo + " " + gbkIdeo, ""},
      {"GBK no-break space bytes are no blank", kGbk, "t", nbsp + "x", nbsp + "x"},
      {"GBK trimmed, then width", kGbk, "tw", gbkIdeo + "x" + gbkIdeo + "y" + gbkIdeo, "x y"},
      {"bytes space and tab", kBytes, "t", " \tx \t", "x"},
      {"bytes only blanks", kBytes, "t", " \t ", ""},
      {"bytes ideographic space is no blank", kBytes, "t", ideo + "x" + gbkIdeo,
       ideo + "x" + gbkIdeo},
      {"bytes no-break space is no blank", kBytes, "t", "x" + nbsp, "x" + nbsp},
      {"may be GBK: space and tab", kMaybeGbk, "t", " \tx\x81 \t", "x\x81"},
      {"may be GBK: a space after a lead is no second byte", kMaybeGbk, "ct", " \xB0\xA1\x81 ",
       "\xB0\xA1\x81"},
      {"may be GBK: its ideographic space is no blank", kMaybeGbk, "t", gbkIdeo + "x" + gbkIdeo,
       gbkIdeo + "x" + gbkIdeo},
  });
}

// Case folding turns only A–Z into a–z. Accented and Greek letters, bytes above 0x7F and the ASCII
// neighbours @ [ ` { stay as they are. Rows of eight, nine, eleven and seventeen bytes put
// capitals at the start, middle and last byte of lines of those lengths.
TEST(LineFold, CaseAndWhatItLeavesAlone) {
  // For MaybeGbk, whether a letter stays depends on the parity of the run of leads before it. 81
  // 81 Q folds to q, but 81 81 81 Q keeps its Q. In ABCDEFG 81 QRSTUVWX, only the Q after the lone
  // lead stays a capital. Under Bytes, every letter folds, so 81 41 becomes 81 61.
  ExpectKeys({
      {"UTF-8 ASCII letters", kUtf8, "c", "Hello, WORLD@[`{", "hello, world@[`{"},
      {"UTF-8 other letters stay", kUtf8, "c", "\xC3\x84\xCE\x91", "\xC3\x84\xCE\x91"},
      {"bytes ASCII letters only", kBytes, "c", "AbC\xC1\xDA", "abc\xC1\xDA"},
      {"eight bytes", kBytes, "c", "ABCD\xC1\xDAYZ", "abcd\xC1\xDAyz"},
      {"nine bytes, a capital last", kUtf8, "c", "@AZ[`az{Q", "@az[`az{q"},
      {"eleven bytes, capitals last", kUtf8, "c", "abcdefgHIJK", "abcdefghijk"},
      {"seventeen bytes", kBytes, "c", "\xC1\xDA\x80\xFFMNOPQRSTUVW\x9A\xBAZ",
       "\xC1\xDA\x80\xFFmnopqrstuvw\x9A\xBAz"},
      {"GBK", kGbk, "c", "ABC\xD6\xD0", "abc\xD6\xD0"},
      // Bytes that may be GBK: a letter after an odd run of leads may be a
      // second byte; after a byte that takes none (0x80, 0xFF, ASCII) or an
      // even run, it is a letter. 81 30 is no character, but 0x30 is no
      // letter, so whether it pairs changes nothing.
      {"may be GBK: 81 41 and 81 61 stay apart", kMaybeGbk, "c", "\x81\x41\x81\x61",
       "\x81\x41\x81\x61"},
      {"may be GBK: letters around characters", kMaybeGbk, "c", "AB\x81\x41Z\xD4\x53S",
       "ab\x81\x41z\xD4\x53s"},
      {"may be GBK: after two and three leads", kMaybeGbk, "c", "\x81\x81Q\x81\x81\x81Q",
       "\x81\x81q\x81\x81\x81Q"},
      {"may be GBK: after bytes that lead nothing", kMaybeGbk, "c", "\x80Q\xFFQ\x81\x30Q",
       "\x80q\xFFq\x81\x30q"},
      {"may be GBK: eight ASCII bytes after a lead", kMaybeGbk, "c", "ABCDEFG\x81QRSTUVWX",
       "abcdefg\x81Qrstuvwx"},
      {"named bytes: every letter", kBytes, "c", "\x81\x41\x81\x61", "\x81\x61\x81\x61"},
      {"empty line", kUtf8, "ctw", "", ""},
      {"nothing folds: the line", kUtf8, "", " A\xEF\xBC\xA1 ", " A\xEF\xBC\xA1 "},
      {"nothing folds in GBK either", kGbk, "",
       "\xA1\xA1"
       "A\xA3\xC1",
       "\xA1\xA1"
       "A\xA3\xC1"},
  });
}

// A UTF-8 lead without its continuation bytes passes through unchanged, and reading resumes at the
// next byte. A letter, full-width form or blank after it is therefore still found: F0 90 EF BC A1
// under "w" gives F0 90 'A', and a cut EF BC at the end stays.
TEST(LineFold, InvalidUtf8PassesByteByByte) {
  ExpectKeys({
      {"a lead before a letter", kUtf8, "c",
       "\xC3"
       "A",
       "\xC3"
       "a"},
      {"a cut full-width form before a letter", kUtf8, "cw",
       "\xEF\xBC"
       "A",
       "\xEF\xBC"
       "a"},
      {"a cut form at the end", kUtf8, "w", "x\xEF\xBC", "x\xEF\xBC"},
      {"stray continuation bytes", kUtf8, "ctw", "\x81\xBC\xA1", "\x81\xBC\xA1"},
      {"bytes never in UTF-8", kUtf8, "c",
       "\xFF\xFE"
       "AB\xC0\x80",
       "\xFF\xFE"
       "ab\xC0\x80"},
      {"a broken lead before a full-width form", kUtf8, "w", "\xF0\x90\xEF\xBC\xA1",
       "\xF0\x90"
       "A"},
      {"a broken lead before a blank", kUtf8, "t", "\xE4\xB8\xE3\x80\x80", "\xE4\xB8"},
      {"GBK bytes read as UTF-8", kUtf8, "cw",
       "\xD6\xD0\xCE\xC4"
       "A",
       "\xD6\xD0\xCE\xC4"
       "a"},
  });
}

// Every GBK character whose second byte is an ASCII letter or a backslash, between
// ASCII letters, after one and two other characters, and in words of eight
// bytes, under case alone, case and trim, and every rule: the letters fold,
// the character never does.
TEST(LineFold, NoGbkCharacterEndingInAnAsciiByteIsTouched) {
  // Because both bytes of this character are in the lead range, a scanner that lost its place
  // after it would take the next character's lead as a second byte. It would then treat that
  // character's ASCII second byte as a letter of its own and fold it.
  const std::string other = "\xB0\xA1";  // 啊, whose bytes are both leads
  // One key is reused across every call, so each FoldLine must overwrite what the previous call
  // left.
  std::string key;
  // In GBK, and in bytes that may be GBK.
  for (const FoldEncoding encoding : {kGbk, kMaybeGbk}) {
    // caseAlone must keep the outer spaces. trimmed and all must both drop them, and all must
    // change nothing more, since the line holds no width form.
    const FoldRule caseAlone = Rule(encoding, "c"), trimmed = Rule(encoding, "ct"),
                   all = Rule(encoding, "ctw");
    // Leads from 0x81 to 0xFE and second bytes from 0x40 to 0x7E cover every GBK character ending
    // in an ASCII byte. Only the 53 letters and backslash are kept, which gives 126 × 53 = 6678
    // characters per encoding.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0x7E; ++trail) {
        const bool letter = (trail >= 'A' && trail <= 'Z') || (trail >= 'a' && trail <= 'z');
        if (!letter && trail != '\\') continue;
        const std::string ch = {static_cast<char>(lead), static_cast<char>(trail)};
        // Each test character sits between letters, after one other character, before eight
        // capitals, and after two others. Spaces at both ends let trimming be checked on the same
        // line.
        const std::string line =
            " X" + ch + "Y" + other + ch + "ABCDEFGH" + other + other + ch + "Z ";
        const std::string folded =
            "x" + ch + "y" + other + ch + "abcdefgh" + other + other + ch + "z";
        FoldLine(line, caseAlone, key);
        // ASSERT stops at the first failing character instead of printing thousands of failures,
        // and the lead and second byte in hex name that character.
        ASSERT_EQ(key, " " + folded + " ") << std::hex << lead << " " << trail;
        FoldLine(line, trimmed, key);
        ASSERT_EQ(key, folded) << std::hex << lead << " " << trail;
        FoldLine(line, all, key);
        ASSERT_EQ(key, folded) << std::hex << lead << " " << trail;
      }
    }
  }
}

// A named encoding wins over the mark and the bytes. Named UTF-8 or UTF-16 gives kUtf8, while Gbk
// and Bytes give their own encodings. Under Auto, a UTF-8 or UTF-16 mark gives kUtf8. Without a
// mark, an empty sample, ASCII or valid UTF-8 gives kUtf8, and so does one cut only at its very
// end. Anything else gives kGbk when ansiIsGbk is set, or kMaybeGbk when it is not.
TEST(LineFold, EncodingGuessedByNameMarkAndBytes) {
  struct Guess {
    const char* what;
    ListEncoding named;
    TextEncoding marked;
    std::string sample;
    bool ansiIsGbk;
    FoldEncoding expected;
  };
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
  // Overlong forms, surrogates, values past U+10FFFF, F5, and a bad byte inside a sequence all
  // count as not UTF-8. So does a cut followed by more bytes. The rows after sixteen, eleven and a
  // hundred ASCII bytes check that the whole sample is read, not only its start.
  const Guess guesses[] = {
      {"named UTF-16 LE", ListEncoding::Utf16Le, TextEncoding::Bytes, gbk, true, kUtf8},
      {"named UTF-16 BE", ListEncoding::Utf16Be, TextEncoding::Bytes, gbk, true, kUtf8},
      {"named UTF-8 over GBK bytes", ListEncoding::Utf8, TextEncoding::Bytes, gbk, true, kUtf8},
      {"named GBK over a mark", ListEncoding::Gbk, TextEncoding::Utf8Marked, utf8, false, kGbk},
      {"named GBK over UTF-8 bytes", ListEncoding::Gbk, TextEncoding::Bytes, utf8, false, kGbk},
      {"named bytes", ListEncoding::Bytes, TextEncoding::Bytes, utf8, true, kBytes},
      {"UTF-8 mark over GBK bytes", ListEncoding::Auto, TextEncoding::Utf8Marked, gbk, true, kUtf8},
      {"UTF-16 LE mark", ListEncoding::Auto, TextEncoding::Utf16Le, gbk, true, kUtf8},
      {"UTF-16 BE mark", ListEncoding::Auto, TextEncoding::Utf16Be, gbk, false, kUtf8},
      {"ASCII", ListEncoding::Auto, TextEncoding::Bytes, "plain\r\nlist", true, kUtf8},
      {"empty", ListEncoding::Auto, TextEncoding::Bytes, "", true, kUtf8},
      {"UTF-8", ListEncoding::Auto, TextEncoding::Bytes, utf8, true, kUtf8},
      {"every length of sequence", ListEncoding::Auto, TextEncoding::Bytes,
       "a\xC2\xA0\xEF\xBC\xA1\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true, kUtf8},
      {"UTF-8 cut at the sample's end", ListEncoding::Auto, TextEncoding::Bytes, utf8 + "\xE4\xB8",
       true, kUtf8},
      {"four bytes cut after one", ListEncoding::Auto, TextEncoding::Bytes, "a\xF0", true, kUtf8},
      {"GBK under GBK", ListEncoding::Auto, TextEncoding::Bytes, gbk, true, kGbk},
      {"GBK elsewhere", ListEncoding::Auto, TextEncoding::Bytes, gbk, false, kMaybeGbk},
      {"GBK elsewhere, named bytes", ListEncoding::Bytes, TextEncoding::Bytes, gbk, false, kBytes},
      {"GBK after sixteen ASCII bytes", ListEncoding::Auto, TextEncoding::Bytes,
       "0123456789abcdef" + gbk, true, kGbk},
      {"GBK after eleven ASCII bytes", ListEncoding::Auto, TextEncoding::Bytes,
       "0123456789a" + gbk + "0123456789abcdef", true, kGbk},
      {"GBK at the end of a long ASCII list", ListEncoding::Auto, TextEncoding::Bytes,
       std::string(100, 'k') + "\xB0\x5C", true, kGbk},
      {"UTF-8 then GBK", ListEncoding::Auto, TextEncoding::Bytes, utf8 + gbk, true, kGbk},
      {"a cut sequence before more", ListEncoding::Auto, TextEncoding::Bytes, "\xE4\xB8x", true,
       kGbk},
      {"an overlong NUL", ListEncoding::Auto, TextEncoding::Bytes, "\xC0\x80", true, kGbk},
      {"an overlong three bytes", ListEncoding::Auto, TextEncoding::Bytes, "\xE0\x9F\xBF", true,
       kGbk},
      {"a surrogate", ListEncoding::Auto, TextEncoding::Bytes, "\xED\xA0\x80", true, kGbk},
      {"past U+10FFFF", ListEncoding::Auto, TextEncoding::Bytes, "\xF4\x90\x80\x80", true, kGbk},
      {"F5", ListEncoding::Auto, TextEncoding::Bytes, "\xF5\x80\x80\x80", false, kMaybeGbk},
      {"a bad second byte, cut", ListEncoding::Auto, TextEncoding::Bytes, "\xF0\x80", true, kGbk},
      {"a bad third byte", ListEncoding::Auto, TextEncoding::Bytes,
       "\xE4\xB8"
       "A",
       true, kGbk},
  };
  // The row's name tells which guess failed.
  for (const Guess& g : guesses) {
    EXPECT_EQ(FoldEncodingFor(g.named, g.marked, g.sample, g.ansiIsGbk), g.expected) << g.what;
  }
}

// A list read in blocks is looked at block by block: a character cut by a
// block's end is carried to the next, and only such a cut is forgiven.
TEST(LineFold, Utf8LookedAtInBlocks) {
  // One block as read. valid is whether ValidUtf8Prefix accepts it, and cut is how many bytes
  // CutCharacterAtEnd reports as an unfinished character to carry into the next block. For a E4
  // B8, the lead E4 needs two continuation bytes and has one, so the cut is 2.
  struct Row {
    std::string bytes;
    bool valid;
    size_t cut;
  };
  const Row rows[] = {
      {"", true, 0},
      {"abc", true, 0},
      {"a\xE4\xB8\xAD", true, 0},     // 中 whole
      {"a\xE4\xB8", true, 2},         // 中 cut after two bytes
      {"a\xE4", true, 1},             // after its lead
      {"a\xC2", true, 1},             // a two-byte character cut
      {"\xF0\x9F\x98", true, 3},      // a four-byte one cut after three
      {"\xF0\x9F\x98\x80", true, 0},  // and whole
      {"a\xB8", false, 0},            // a continuation byte alone
      {"\x81\x41", false, 0},         // GBK
      {"\xE4\x41", false, 0},         // a lead before ASCII
  };
  for (const Row& row : rows) {
    // The trace prints the block's bytes in escaped form, which names a failing row without a name
    // field.
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(ValidUtf8Prefix(row.bytes), row.valid);
    // The cut is asked only of blocks that passed, since a carried character is the one flaw a
    // block may end with.
    if (row.valid) {
      EXPECT_EQ(CutCharacterAtEnd(row.bytes), row.cut);
    }
  }
}

}  // namespace
}  // namespace chenglan
