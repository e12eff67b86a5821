// The byte work of the dialogs over Qt: the filter list they read, the file
// buffer they fill, the LOGFONTA they read and fill.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_recorder.h"
#include "dialog_structures.h"

namespace chenglan::qt {
namespace {

using namespace std::string_literals;

// Each case holds a raw double-NUL list, built with the s suffix so the embedded NULs survive, and
// the pairs expected from it. An item left without a partner is both the name and its only
// pattern, as the lone "*.*" and the trailing "*.b" show.
TEST(ReadFilterListTest, PairsOfNamesAndPatternListsClosedByAnEmptyString) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  };
  const Case cases[] = {
      {"the job's filter: a pattern alone", "*.*\0\0"s, {{"*.*", {"*.*"}}}},
      {"two pairs", "文本\0*.txt\0全部\0*.*\0\0"s, {{"文本", {"*.txt"}}, {"全部", {"*.*"}}}},
      {"a pattern list with blanks", "Logs\0*.log; *.txt ;*.1\0\0"s,
       {{"Logs", {"*.log", "*.txt", "*.1"}}}},
      {"a name without patterns after a pair", "A\0*.a\0*.b\0\0"s, {{"A", {"*.a"}}, {"*.b", {"*.b"}}}},
      {"an empty item ends the list", "*.*\0\0\0"s, {{"*.*", {"*.*"}}}},
      {"nothing", "\0\0"s, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // c_str() passes only a pointer, so ReadFilterList must find the end itself from the first
    // empty item, not from the string's size.
    const std::vector<FilterEntry> entries = ReadFilterList(c.list.c_str());
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, c.entries[i].first);
      EXPECT_EQ(entries[i].patterns, c.entries[i].second);
    }
  }
  // A null list reads as no entries rather than failing.
  EXPECT_TRUE(ReadFilterList(nullptr).empty());
}

// Gives each WriteChosenFiles test a zeroed byte area of the chosen size, with lpstrFile and
// nMaxFile pointing at it, so the written bytes can be checked afterwards; OFN_EXPLORER is the
// default flag set.
struct Buffer {
  explicit Buffer(DWORD size, DWORD flags = OFN_EXPLORER) : bytes(size, '\0') {
    dialog.lpstrFile = bytes.data();
    dialog.nMaxFile = size;
    dialog.Flags = flags;
  }
  std::string bytes;
  OPENFILENAMEA dialog{};
};

TEST(WriteChosenFilesTest, OnePathWithItsNameAndExtensionOffsets) {
  Buffer buffer(255);
  char title[16] = "untouched";
  buffer.dialog.lpstrFileTitle = title;
  buffer.dialog.nMaxFileTitle = sizeof(title);
  // "列表" is two characters of three UTF-8 bytes each, so the path is 8 + 6 + 4 = 18 bytes and,
  // with its NUL, fills the first 19.
  ASSERT_TRUE(WriteChosenFiles(buffer.dialog, {"/home/u/列表.txt"}));
  EXPECT_EQ(buffer.bytes.substr(0, 19), "/home/u/列表.txt\0"s);
  // nFileOffset and nFileExtension are byte offsets: the name starts after "/home/u/" at 8, and
  // the extension after the 6 bytes of "列表" and the dot, at 15.
  EXPECT_EQ(buffer.dialog.nFileOffset, 8);
  EXPECT_EQ(buffer.dialog.nFileExtension, 8 + 7);
  // The title buffer gets only the name part, replacing its earlier text.
  EXPECT_STREQ(title, "列表.txt");

  Buffer plain(255);
  ASSERT_TRUE(WriteChosenFiles(plain.dialog, {"/data/notes"}));
  // "/data/" is 6 bytes, so the name "notes" starts at 6.
  EXPECT_EQ(plain.dialog.nFileOffset, 6);
  EXPECT_EQ(plain.dialog.nFileExtension, 0) << "no dot, no extension";
}

TEST(WriteChosenFilesTest, SeveralFilesAreTheDirectoryAndTheNames) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::string expected;
  };
  // With OFN_ALLOWMULTISELECT the answer is the shared directory, then each path relative to it,
  // each closed by a NUL, with one more NUL at the end; a single file stays its full path. The
  // shared directory is found by whole components, so "/data/a" and "/dat/b" share only the root,
  // not "/dat".
  const Case cases[] = {
      {"one file: its path and two NULs", {"/d/a.txt"}, "/d/a.txt\0\0"s},
      {"two in one directory, in the order given", {"/d/b", "/d/a"}, "/d\0b\0a\0\0"s},
      {"in the root", {"/a", "/b"}, "/\0a\0b\0\0"s},
      {"in two directories: the one above both", {"/d/x/a", "/d/y/b"}, "/d\0x/a\0y/b\0\0"s},
      {"a directory that only starts alike", {"/data/a", "/dat/b"}, "/\0data/a\0dat/b\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buffer buffer(64, OFN_EXPLORER | OFN_ALLOWMULTISELECT);
    ASSERT_TRUE(WriteChosenFiles(buffer.dialog, c.paths));
    EXPECT_EQ(buffer.bytes.substr(0, c.expected.size()), c.expected);
    // Nothing past the expected bytes was written: the rest of the zeroed 64 bytes is still all
    // NUL.
    EXPECT_EQ(buffer.bytes.find_first_not_of('\0', c.expected.size()), std::string::npos);
  }
}

TEST(WriteChosenFilesTest, WhatDoesNotFitIsNotWrittenAndFails) {
  // "/d/a.txt" and its NUL are 9 bytes.
  Buffer exact(9);
  EXPECT_TRUE(WriteChosenFiles(exact.dialog, {"/d/a.txt"}));
  Buffer shorter(8);
  // Reassigning bytes may move its storage, so lpstrFile is pointed at it again; nMaxFile stays 8,
  // one short of the 9 bytes needed.
  shorter.bytes = "initial"s + '\0';
  shorter.dialog.lpstrFile = shorter.bytes.data();
  EXPECT_FALSE(WriteChosenFiles(shorter.dialog, {"/d/a.txt"}));
  // A failed write leaves the buffer exactly as it was, not partly filled.
  EXPECT_EQ(shorter.bytes, "initial\0"s);
  // Several files need one NUL more.
  Buffer several(9, OFN_EXPLORER | OFN_ALLOWMULTISELECT);
  // With multiselect one file takes "/d/a.txt" plus two NULs, 10 bytes, so 9 fails here where it
  // passed above.
  EXPECT_FALSE(WriteChosenFiles(several.dialog, {"/d/a.txt"}));
  Buffer none(255);
  // An empty list of paths fails even with room to spare.
  EXPECT_FALSE(WriteChosenFiles(none.dialog, {}));
}

// Copies at most LF_FACESIZE bytes and adds no NUL itself; the zero-initialised struct supplies
// one only when the face is shorter than the array.
LOGFONTA FontNamed(const std::string& face) {
  LOGFONTA font{};
  std::memcpy(font.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE));
  return font;
}

TEST(LogFontTest, ReadsFaceSizeAndStyleAtTheScreensResolution) {
  LOGFONTA font = FontNamed("宋体");
  font.lfHeight = -16;  // 12 points at 96 dots per inch
  font.lfWeight = FW_BOLD;
  font.lfItalic = 1;
  font.lfStrikeOut = 1;
  // The negative height is read as pixels at 96 dots per inch: 16 × 72 / 96 = 12 points, reported
  // as 120 tenths.
  const FontDescription read = ReadLogFont(font, 96);
  EXPECT_EQ(read.face, "宋体");
  EXPECT_EQ(read.tenthsOfPoint, 120);
  EXPECT_EQ(read.weight, FW_BOLD);
  EXPECT_TRUE(read.italic);
  EXPECT_FALSE(read.underline);
  EXPECT_TRUE(read.strikeOut);

  EXPECT_EQ(ReadLogFont(FontNamed("A"), 96).tenthsOfPoint, 0) << "height 0: no size given";
  EXPECT_EQ(ReadLogFont(FontNamed("A"), 96).weight, FW_NORMAL) << "weight 0: normal";
  // A face filling all 32 bytes with no NUL is read up to the end of the array.
  EXPECT_EQ(ReadLogFont(FontNamed(std::string(32, 'x')), 96).face, std::string(32, 'x'))
      << "a face name without NUL is all 32 bytes";
}

TEST(LogFontTest, WritesTheSizeAsPixelsAndCutsTheFaceAtACharacter) {
  // The 31 x's fill the face up to its last byte, so the test can see where WriteLogFont puts its
  // NUL.
  LOGFONTA font = FontNamed(std::string(31, 'x'));
  font.lfEscapement = 900;
  FontDescription description;
  // Eleven copies of a three-byte UTF-8 character make 33 bytes, more than the 31 the face array
  // holds before its NUL.
  description.face = std::string(11 * 3, '\0');
  for (int i = 0; i < 11; ++i) std::memcpy(&description.face[i * 3], "澄", 3);
  description.tenthsOfPoint = 105;
  description.weight = 600;
  description.underline = true;
  WriteLogFont(description, 120, font);
  // A 31-byte cut would end inside the eleventh character, so the write stops at 30 bytes, after
  // the last whole character.
  EXPECT_EQ(std::string(font.lfFaceName), std::string(description.face, 0, 30))
      << "ten whole characters, not half of the eleventh";
  EXPECT_EQ(font.lfFaceName[30], '\0');
  EXPECT_EQ(font.lfHeight, -18);  // 10.5 * 120 / 72 = 17.5, rounded away from zero
  EXPECT_EQ(font.lfWeight, 600);
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfEscapement, 900) << "members the dialog does not choose stay";
}

TEST(WindowsMulDivTest, RoundsHalfAwayFromZeroAndSaysMinusOneWhenItCannot) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // Each case is number, numerator, denominator, expected. 10 × 96 / 72 = 13.33 gives 13. 3 × 1 /
  // 2 = 1.5 gives 2, and -1.5 gives -2 whichever operand carries the sign. A zero denominator, or
  // INT_MAX × 2 / 1, gives -1. INT_MAX × 2 / 2 gives INT_MAX, so the product is held wider than
  // int before the division.
  const Case cases[] = {
      {9, 96, 72, 12},  {10, 96, 72, 13},     {3, 1, 2, 2},   {-3, 1, 2, -2},
      {3, -1, 2, -2},   {3, 1, -2, -2},       {-3, 1, -2, 2}, {1, 1, 3, 0},
      {2, 1, 3, 1},     {5, 7, 0, -1},        {INT_MAX, 2, 1, -1},
      {INT_MAX, 2, 2, INT_MAX}, {0, 5, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "*" + std::to_string(c.numerator) + "/" +
                 std::to_string(c.denominator));
    EXPECT_EQ(WindowsMulDiv(c.number, c.numerator, c.denominator), c.expected);
    // The recorder's version, written apart, agrees.
    EXPECT_EQ(chenglan::testing::WindowsMulDiv(c.number, c.numerator, c.denominator), c.expected);
  }
}

}  // namespace
}  // namespace chenglan::qt
