// PickFont against a recorder: the LOGFONTA, the global block, the CHOOSEFONTA,
// the order of the calls and the record read back.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dialog_recorder.h"
#include "file_dialog.h"
#include "file_dialog_test_layout.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using testing::DialogRecorder;
using Calls = std::vector<std::string>;

// The order PickFont keeps when the dialog is cancelled: the face name is copied, the screen
// resolution is read and its DC released before MulDiv, the LOGFONTA is moved into a fresh block,
// and the owner is fetched. Then the dialog runs and the block is freed.
const Calls kCancelledCalls{"lstrcpyA",    "GetDC",       "GetDeviceCaps", "ReleaseDC",
                            "MulDiv",      "GlobalAlloc", "RtlMoveMemory", "GetActiveWindow",
                            "ChooseFontA", "GlobalFree"};
// A confirmed dialog adds a second RtlMoveMemory between ChooseFontA and GlobalFree, which reads
// the chosen font out of the block before it is freed.
const Calls kConfirmedCalls{"lstrcpyA",    "GetDC",         "GetDeviceCaps", "ReleaseDC",
                            "MulDiv",      "GlobalAlloc",   "RtlMoveMemory", "GetActiveWindow",
                            "ChooseFontA", "RtlMoveMemory", "GlobalFree"};

// The whole 32-byte lfFaceName is taken, bytes after the NUL included, so a stray byte past the
// name shows in a comparison.
std::string FaceBytes(const LOGFONTA& font) {
  return std::string(font.lfFaceName, sizeof(font.lfFaceName));
}

// Pads the name with NULs to the 32 bytes of lfFaceName; it expects a name of at most 32 bytes.
std::string FaceField(const std::string& name) {
  return name + std::string(32 - name.size(), '\0');
}

// What PickFont returns when no font is chosen: 9 points, 宋体 and no style or escapement.
void ExpectDefaults(const FontChoice& choice) {
  EXPECT_EQ(choice.escapement, 0);
  EXPECT_FALSE(choice.bold);
  EXPECT_FALSE(choice.italic);
  EXPECT_FALSE(choice.strikeOut);
  EXPECT_FALSE(choice.underline);
  EXPECT_EQ(choice.pointSize, 9);
  EXPECT_EQ(choice.faceName, "宋体");
}

TEST(PickFont, EveryArgumentGivenAndCancelled) {
  DialogRecorder recorder;
  recorder.logPixelsY = 96;
  // The result of 0 makes this a cancelled dialog. The recorder still writes the prepared LOGFONTA
  // and 240 into the structures, and the choice must ignore them.
  recorder.fontAnswer = {0, LOGFONTA{.lfHeight = -40, .lfWeight = 700}, 240};
  const FontChoice choice =
      FileDialog(recorder.Backend()).PickFont("Arial"s, 12, 0x00112233, true, true, true, true);
  ExpectDefaults(choice);  // whatever the arguments and the answer

  EXPECT_EQ(recorder.calls, kCancelledCalls);
  EXPECT_EQ(recorder.copiedTexts, Calls{"Arial"});
  EXPECT_EQ(recorder.getDcWindows, std::vector<HWND>{nullptr});  // the screen
  ASSERT_EQ(recorder.deviceCapsQueries.size(), 1u);
  EXPECT_EQ(recorder.deviceCapsQueries[0].first, recorder.screenDc);
  EXPECT_EQ(recorder.deviceCapsQueries[0].second, 90);  // LOGPIXELSY
  ASSERT_EQ(recorder.releasedDcs.size(), 1u);
  EXPECT_EQ(recorder.releasedDcs[0].window, nullptr);
  EXPECT_EQ(recorder.releasedDcs[0].dc, recorder.screenDc);
  ASSERT_EQ(recorder.mulDivs.size(), 1u);
  EXPECT_EQ(recorder.mulDivs[0].number, 12);
  EXPECT_EQ(recorder.mulDivs[0].numerator, 96);
  EXPECT_EQ(recorder.mulDivs[0].denominator, 72);

  // 60 bytes is one LOGFONTA. The first move fills the block with it before the dialog runs.
  ASSERT_EQ(recorder.allocations.size(), 1u);
  const HGLOBAL block = recorder.allocations[0].block;
  EXPECT_EQ(recorder.allocations[0].flags, 0x40u);  // GMEM_ZEROINIT alone
  EXPECT_EQ(recorder.allocations[0].bytes, 60u);
  ASSERT_EQ(recorder.moves.size(), 1u);
  EXPECT_EQ(recorder.moves[0].destination, block);
  EXPECT_EQ(recorder.moves[0].bytes, 60u);
  EXPECT_EQ(recorder.frees, std::vector<HGLOBAL>{block});
  EXPECT_EQ(recorder.LiveBlocks(), 0u);
  EXPECT_TRUE(recorder.faults.empty());

  ASSERT_EQ(recorder.fontDialogs.size(), 1u);
  const CHOOSEFONTA& m = recorder.fontDialogs[0].members;
  EXPECT_EQ(m.lStructSize, testing::kChooseFontSize);
  EXPECT_EQ(m.hwndOwner, recorder.activeWindow);
  EXPECT_EQ(m.hDC, nullptr);
  EXPECT_EQ(m.lpLogFont, block);  // the block is its own address
  EXPECT_EQ(m.iPointSize, 0);
  EXPECT_EQ(m.Flags, 0x12143u);
  EXPECT_EQ(m.rgbColors, 0x00112233u);
  EXPECT_EQ(m.lCustData, 0);
  EXPECT_EQ(m.lpfnHook, nullptr);
  EXPECT_EQ(m.lpTemplateName, nullptr);
  EXPECT_EQ(m.hInstance, nullptr);
  EXPECT_EQ(m.lpszStyle, nullptr);
  EXPECT_EQ(m.nFontType, 0x400);
  EXPECT_EQ(m.nSizeMin, 8);
  EXPECT_EQ(m.nSizeMax, 72);

  // The LOGFONTA as the dialog found it in the block.
  ASSERT_TRUE(recorder.fontDialogs[0].font.has_value());
  const LOGFONTA& f = *recorder.fontDialogs[0].font;
  // 12 * 96 / 72 is exactly 16, given as a negative height.
  EXPECT_EQ(f.lfHeight, -16);  // 12 points at 96 pixels per inch
  EXPECT_EQ(f.lfWidth, 0);
  EXPECT_EQ(f.lfEscapement, 0);
  EXPECT_EQ(f.lfOrientation, 0);
  EXPECT_EQ(f.lfWeight, 700);
  EXPECT_EQ(f.lfItalic, 1);
  EXPECT_EQ(f.lfUnderline, 1);
  EXPECT_EQ(f.lfStrikeOut, 1);
  EXPECT_EQ(f.lfCharSet, 1);
  EXPECT_EQ(f.lfOutPrecision, 0);
  EXPECT_EQ(f.lfClipPrecision, 0);
  EXPECT_EQ(f.lfQuality, 0);
  EXPECT_EQ(f.lfPitchAndFamily, 0);
  EXPECT_EQ(FaceBytes(f), FaceField("Arial"));
}

// Leaving the arguments out and passing empty ones must build the same LOGFONTA: point size 0
// gives height 0, not bold gives weight 400, and an empty face gives 32 NULs.
TEST(PickFont, LeftOutAndEmptyArgumentsAreTheSame) {
  for (const bool leftOut : {true, false}) {
    SCOPED_TRACE(leftOut ? "left out" : "given empty");
    DialogRecorder recorder;
    const FileDialog dialog(recorder.Backend());
    const FontChoice choice =
        leftOut ? dialog.PickFont() : dialog.PickFont(""s, 0, 0, false, false, false, false);
    ExpectDefaults(choice);
    EXPECT_EQ(recorder.calls, kCancelledCalls);
    EXPECT_EQ(recorder.copiedTexts, Calls{""});
    ASSERT_EQ(recorder.fontDialogs.size(), 1u);
    EXPECT_EQ(recorder.fontDialogs[0].members.rgbColors, 0u);
    const LOGFONTA& f = *recorder.fontDialogs[0].font;
    EXPECT_EQ(f.lfHeight, 0);  // a left-out point size
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfUnderline, 0);
    EXPECT_EQ(f.lfStrikeOut, 0);
    EXPECT_EQ(f.lfCharSet, 1);
    EXPECT_EQ(FaceBytes(f), std::string(32, '\0'));
    EXPECT_EQ(recorder.LiveBlocks(), 0u);
  }
}

// The height is the negated MulDiv(points, logPixelsY, 72). With 10 points at 96, 960 / 72 is 13
// remainder 24; 48 < 72, so -13. 9 points at 120 is 1080 / 72 = 15. A negative point size gives a
// positive height, and 0 stays 0.
TEST(PickFont, HeightFromPointsAndScreenResolution) {
  struct Case {
    int32_t pointSize;
    int logPixelsY;
    LONG height;
  } cases[] = {
      {12, 96, -16}, {9, 96, -12},    {10, 96, -13},  // 13.33 rounds down
      {11, 96, -15},                                  // 14.67 rounds up
      {9, 120, -15}, {72, 144, -144}, {-12, 96, 16}, {0, 96, 0},
  };
  for (const auto& c : cases) {
    DialogRecorder recorder;
    recorder.logPixelsY = c.logPixelsY;
    FileDialog(recorder.Backend()).PickFont({}, c.pointSize);
    ASSERT_EQ(recorder.fontDialogs.size(), 1u);
    EXPECT_EQ(recorder.fontDialogs[0].font->lfHeight, c.height)
        << c.pointSize << " points at " << c.logPixelsY;
  }
}

// Read-back rules: bold only at exactly 700, and each style only when its byte is exactly 1. The
// point size is the tenths divided by 10 and truncated toward zero, so 105 gives 10, 99 gives 9
// and -15 gives -1. Escapement is taken as given, and the face name runs up to its NUL.
TEST(PickFont, ConfirmedDialogIsReadBack) {
  struct Case {
    const char* what;
    LOGFONTA font;
    INT pointSizeTenths;
    FontChoice expected;
  } cases[] = {
      {"bold at exactly 700",
       {.lfEscapement = 900,
        .lfWeight = 700,
        .lfItalic = 1,
        .lfUnderline = 1,
        .lfStrikeOut = 1,
        .lfFaceName = "Courier New"},
       120,
       {900, true, true, true, true, 12, "Courier New"}},
      {"600 is not bold",
       {.lfWeight = 600, .lfFaceName = "A"},
       105,
       {0, false, false, false, false, 10, "A"}},
      {"800 is not bold",
       {.lfWeight = 800, .lfFaceName = "B"},
       99,
       {0, false, false, false, false, 9, "B"}},
      {"styles only when exactly 1",
       {.lfWeight = 400, .lfItalic = 2, .lfUnderline = 255, .lfStrikeOut = 0, .lfFaceName = "黑体"},
       80,
       {0, false, false, false, false, 8, "黑体"}},
      {"tenths cut toward zero",
       {.lfFaceName = "C"},
       -15,
       {0, false, false, false, false, -1, "C"}},
      {"empty face name", {}, 0, {0, false, false, false, false, 0, ""}},
  };
  for (const auto& c : cases) {
    DialogRecorder recorder;
    recorder.fontAnswer = {1, c.font, c.pointSizeTenths};
    const FontChoice choice = FileDialog(recorder.Backend()).PickFont("宋体"s, 9);
    EXPECT_EQ(choice.escapement, c.expected.escapement) << c.what;
    EXPECT_EQ(choice.bold, c.expected.bold) << c.what;
    EXPECT_EQ(choice.italic, c.expected.italic) << c.what;
    EXPECT_EQ(choice.strikeOut, c.expected.strikeOut) << c.what;
    EXPECT_EQ(choice.underline, c.expected.underline) << c.what;
    EXPECT_EQ(choice.pointSize, c.expected.pointSize) << c.what;
    EXPECT_EQ(choice.faceName, c.expected.faceName) << c.what;

    EXPECT_EQ(recorder.calls, kConfirmedCalls) << c.what;
    const HGLOBAL block = recorder.allocations.at(0).block;
    ASSERT_EQ(recorder.moves.size(), 2u);
    // The second move reads from the block after the dialog wrote its answer into it.
    EXPECT_EQ(recorder.moves[1].source, block) << c.what;  // read back from the block
    EXPECT_EQ(recorder.moves[1].bytes, 60u) << c.what;
    EXPECT_EQ(recorder.frees, std::vector<HGLOBAL>{block}) << c.what;
    EXPECT_EQ(recorder.LiveBlocks(), 0u) << c.what;
  }
}

// A face name with no NUL is read as all 32 bytes and no further.
TEST(PickFont, FaceNameThatFillsAll32Bytes) {
  LOGFONTA full{};
  std::memset(full.lfFaceName, 'F', sizeof(full.lfFaceName));  // no NUL in it
  DialogRecorder recorder;
  recorder.fontAnswer = {1, full, 100};
  const FontChoice choice = FileDialog(recorder.Backend()).PickFont();
  EXPECT_EQ(choice.faceName, std::string(32, 'F'));
}

// Every name of 31 bytes or more reaches lstrcpyA already cut to 31, leaving room for the NUL in
// the 32-byte field.
TEST(PickFont, LongFaceNameIsCutToFit) {
  for (const std::size_t length : {31u, 32u, 40u, 200u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'x');
    DialogRecorder recorder;
    FileDialog(recorder.Backend()).PickFont(name);
    EXPECT_EQ(recorder.copiedTexts, Calls{std::string(31, 'x')});
    ASSERT_EQ(recorder.fontDialogs.size(), 1u);
    // 31 bytes and the NUL: the copy stays inside lfFaceName.
    EXPECT_EQ(FaceBytes(*recorder.fontDialogs[0].font), std::string(31, 'x') + '\0');
  }
}

// When GlobalAlloc fails, PickFont stops there: no move, no dialog and no free. It returns the
// defaults, and no fault is logged.
TEST(PickFont, NoMemoryForTheBlockGivesTheDefaultsWithoutADialog) {
  DialogRecorder recorder;
  recorder.failAllocation = true;
  ExpectDefaults(FileDialog(recorder.Backend()).PickFont("Arial"s, 12, 0, true));
  EXPECT_EQ(recorder.calls,
            (Calls{"lstrcpyA", "GetDC", "GetDeviceCaps", "ReleaseDC", "MulDiv", "GlobalAlloc"}));
  EXPECT_TRUE(recorder.faults.empty());
}

// The recorder answers MulDiv as the system does; the heights above rest on it.
TEST(WindowsMulDiv, RoundsHalfAwayFromZeroAndSaysMinusOneWhenItCannot) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // Traces: 3 * 1 / 2 is 1 remainder 1, and 2 >= 2 gives 2. 1 / 3 is 0 remainder 1, and 2 < 3
  // keeps 0. 2 / 3 is 0 remainder 2, and 4 >= 3 gives 1. INT_MAX * 2 fits in 64 bits, so dividing
  // by 2 gives INT_MAX.
  const Case cases[] = {
      {9, 96, 72, 12},     {10, 96, 72, 13},         {3, 1, 2, 2}, {-3, 1, 2, -2}, {3, -1, 2, -2},
      {3, 1, -2, -2},      {-3, 1, -2, 2},           {1, 1, 3, 0}, {2, 1, 3, 1},   {5, 7, 0, -1},
      {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {0, 5, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::WindowsMulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
  }
}

}  // namespace
}  // namespace chenglan
