// OpenFiles against a recorder: the structure, the message handling around the
// dialog and the paths it hands back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dialog_bytes.h"
#include "dialog_recorder.h"
#include "file_dialog.h"
#include "file_dialog_test_layout.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using testing::DialogRecorder;
using testing::ExpectOpenFileName;
using Calls = std::vector<std::string>;
using Flag = std::optional<bool>;

// The separator comes from kPathSeparator on this build, so every expected joined path is built
// from kSep and never from a literal backslash.
const std::string kSep(1, kPathSeparator);

// A left-out filter and an empty one both reach the dialog as "\0\0" and never as null, while the
// separators of "Text|*.txt|" become NULs ending in one closing pair.
TEST(OpenFiles, EveryMember) {
  struct Case {
    const char* what;
    std::optional<std::string> title, filter, initialDir;
    std::string expectedFilter;
  } cases[] = {
      {"all given", "选几个"s, "Text|*.txt|"s, "D:\\起点"s, "Text\0*.txt\0\0"s},
      {"all left out", {}, {}, {}, "\0\0"s},
      {"all empty", ""s, ""s, ""s, "\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogRecorder recorder;
    // The first argument, preview, is left out, and with the recorder's default answer OpenFiles
    // must return an empty string.
    EXPECT_EQ(FileDialog(recorder.Backend()).OpenFiles({}, c.title, c.filter, c.initialDir), "");

    // Messages are pumped once before the owner is looked up, and the owner handed over is what
    // GetActiveWindow returned, checked below as recorder.activeWindow.
    EXPECT_EQ(recorder.calls, (Calls{"PumpMessages", "GetActiveWindow", "GetOpenFileNameA"}));
    // An empty title or initial directory is passed as null, so "all empty" expects the same
    // members as "all left out".
    ASSERT_EQ(recorder.fileDialogs.size(), 1u);
    // No initial name, no file title, no default extension; OFN_EXPLORER,
    // OFN_ALLOWMULTISELECT and OFN_NOCHANGEDIR whatever the arguments.
    ExpectOpenFileName(
        recorder.fileDialogs[0],
        {.function = "GetOpenFileNameA",
         .filter = c.expectedFilter,
         .file = std::string(4096, '\0'),
         .fileTitle = std::nullopt,
         .nMaxFileTitle = 4096,
         .initialDir = c.initialDir && !c.initialDir->empty() ? c.initialDir : std::nullopt,
         .title = c.title && !c.title->empty() ? c.title : std::nullopt,
         .defExt = std::nullopt,
         .flags = 0x80208},
        recorder.activeWindow);
  }
}

// value_or(false) makes a left-out preview behave like false; only an explicit true picks the
// preview function.
TEST(OpenFiles, PreviewChoosesTheDialogFunction) {
  for (const Flag preview : {Flag{}, Flag{false}, Flag{true}}) {
    DialogRecorder recorder;
    FileDialog(recorder.Backend()).OpenFiles(preview);
    const char* expected = preview.value_or(false) ? "GetOpenFileNamePreview" : "GetOpenFileNameA";
    EXPECT_EQ(recorder.calls, (Calls{"PumpMessages", "GetActiveWindow", expected}));
  }
}

TEST(OpenFiles, ResultAndMessagesHandledAfterEachPath) {
  struct Case {
    const char* what;
    BOOL result;
    std::string buffer;  // what the dialog leaves in the file buffer
    std::string expected;
    // One pump per path built from a multi-name list; a single full path, a cancel or an empty
    // buffer adds none.
    int pumpsAfterDialog;
  } cases[] = {
      {"one file: its full path", 1, "D:\\dir\\a.txt", "D:\\dir\\a.txt", 0},
      {"two files A and B in D", 1, "D:\\dir\0A\0B\0"s,
       "D:\\dir" + kSep + "A\r\nD:\\dir" + kSep + "B", 2},
      {"D ends in the separator", 1, "D:" + kSep + "\0A\0B\0"s,
       "D:" + kSep + "A\r\nD:" + kSep + "B", 2},
      {"three names in the dialog's order", 1, "D\0c\0a\0b\0"s,
       "D" + kSep + "c\r\nD" + kSep + "a\r\nD" + kSep + "b", 3},
      {"cancel although the buffer holds a list", 0, "D\0A\0B\0"s, "", 0},
      {"confirmed with nothing in the buffer", 1, "", "", 0},
  };
  // In "D\0c\0a\0b\0" the first name is the directory and c, a, b follow in the dialog's order,
  // unsorted, each joined to D with kSep, giving three pumps. A directory already ending in kSep
  // gets no second one.
  for (const auto& c : cases) {
    DialogRecorder recorder;
    recorder.fileAnswer = {c.result, c.buffer};
    EXPECT_EQ(FileDialog(recorder.Backend()).OpenFiles(), c.expected) << c.what;

    Calls expectedCalls{"PumpMessages", "GetActiveWindow", "GetOpenFileNameA"};
    // Appends pumpsAfterDialog copies of "PumpMessages" after the three calls every case makes.
    expectedCalls.insert(expectedCalls.end(), c.pumpsAfterDialog, "PumpMessages");
    EXPECT_EQ(recorder.calls, expectedCalls) << c.what;
    EXPECT_TRUE(recorder.faults.empty()) << c.what;
  }
}

TEST(OpenFiles, FullBufferOfNamesStaysInside) {
  // A list that fills the 4096 bytes up to its closing pair of NULs.
  std::string list = "D\0"s;
  int names = 0;
  // Each name is "n" plus seven digits plus NUL, 9 bytes. From the 2 bytes of "D\0" the loop adds
  // 454 names and stops at 4088 bytes, since 4088 + 9 is not below 4094.
  while (list.size() + 9 < 4094) {
    list += "n" + std::to_string(1000000 + names++) + '\0';
  }
  // Six 'x' bytes take the list to 4094, so the 455th name has no NUL of its own and ends at the
  // closing pair.
  list.append(4094 - list.size(), 'x');  // one last name up to the closing NULs
  ++names;
  list += "\0\0"s;
  ASSERT_EQ(list.size(), 4096u);

  DialogRecorder recorder;
  recorder.fileAnswer = {1, list};
  const std::string result = FileDialog(recorder.Backend()).OpenFiles();
  EXPECT_TRUE(recorder.faults.empty());
  // 12 bytes: "D", the separator, "n1000000" and "\r\n".
  EXPECT_EQ(result.substr(0, 12), "D" + kSep + "n1000000\r\n");
  // The last name is read up to the closing NULs, and faults stays empty, so nothing past the 4096
  // bytes was touched.
  EXPECT_EQ(result.back(), 'x');  // the last name runs up to the closing NULs
  const std::size_t pumps =
      std::count(recorder.calls.begin(), recorder.calls.end(), "PumpMessages");
  // One pump before the dialog plus one per name: 1 + 455 = 456.
  EXPECT_EQ(pumps, 1u + static_cast<std::size_t>(names));
}

}  // namespace
}  // namespace chenglan
