// The job frame with a fake window and a recorder in the dialog table: what a
// job asks the dialog, whether it runs, when it reads the radio buttons and
// when it enables the button again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_recorder.h"
#include "job_frame.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

namespace msg = messages;

// A window whose radio buttons can change at any moment, and a log of every
// event of the job in the order it happened.
class FakeWindow final : public JobWindow {
 public:
  // Only a reference to events is kept, so the log must outlive the window. The fixture declares
  // events before window, so it is built first.
  explicit FakeWindow(std::vector<std::string>& events) : events_(events) {}
  bool mode1 = true;
  bool mode2 = false;

  // Logs each change, so tests see exactly when and how often the job gives the button back.
  void SetOpenButtonEnabled(bool enabled) override {
    events_.push_back(enabled ? "enable" : "disable");
  }
  // Each query is logged with the answer it gave, showing when the job reads the radio buttons and
  // in what order.
  bool IsMode1RadioChecked() override {
    events_.push_back(std::string("mode1?") + (mode1 ? "1" : "0"));
    return mode1;
  }
  bool IsMode2RadioChecked() override {
    events_.push_back(std::string("mode2?") + (mode2 ? "1" : "0"));
    return mode2;
  }

 private:
  std::vector<std::string>& events_;
};

class DedupJobTest : public ::testing::Test {
 protected:
  DedupJobTest() : window(events) {
    table = recorder.Table();
    // The dialog shows in the log, and can act while it is open.
    table.GetOpenFileNameA = [this, record = table.GetOpenFileNameA](LPOPENFILENAMEA dialog) {
      events.push_back("dialog");
      if (whileDialogIsOpen) whileDialogIsOpen();
      return record(dialog);
    };
    settings.dialogs = &backend;
    settings.dialogStartFolder = dir.Path("program");
    // Each progress line is logged as "line <message> <colour>", the form Line() rebuilds, and
    // onLine may react to a given message.
    settings.run.progress = [this](std::string_view message, int32_t colour) {
      events.push_back("line " + std::string(message) + " " + std::to_string(colour));
      if (onLine) onLine(message);
    };
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // rfind at position 0 tests whether the entry starts with "line ".
    for (const auto& e : events)
      if (e.rfind("line ", 0) == 0) lines.push_back(e);
    return lines;
  }
  std::string Line(const std::string& message, int colour = msg::kColourProgress) const {
    return "line " + message + " " + std::to_string(colour);
  }
  // Returns the log from the first entry equal to event onward, or an empty list if it never
  // occurred.
  std::vector<std::string> Since(const std::string& event) const {
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] == event)
        return {events.begin() + static_cast<std::ptrdiff_t>(i), events.end()};
    return {};
  }

  testing::TempDir dir;
  testing::DialogRecorder recorder;
  Win32DialogTable table;
  Win32DialogBackend backend{table};
  std::vector<std::string> events;
  FakeWindow window;
  JobSettings settings;
  std::function<void()> whileDialogIsOpen;
  std::function<void(std::string_view)> onLine;
};

// DedupJob asks with createPrompt and fileMustExist set, 0x83000, and with
// settings.dialogStartFolder as the initial directory.
TEST_F(DedupJobTest, AsksForTheFileWithTheJobsArguments) {
  recorder.fileAnswer = {0, ""};
  DedupJob(window, settings);

  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"GetActiveWindow", "lstrcpyA", "GetOpenFileNameA"}));
  ASSERT_EQ(recorder.fileDialogs.size(), 1u);
  const auto& dialog = recorder.fileDialogs[0];
  EXPECT_EQ(dialog.function, "GetOpenFileNameA");
  EXPECT_EQ(dialog.members.Flags, 0x83000u);
  EXPECT_EQ(dialog.title, std::optional<std::string>("打开要去重的文件"));
  // The length 5 is needed; a bare literal would stop at its first NUL.
  EXPECT_EQ(dialog.filter, std::optional<std::string>(std::string("*.*\0\0", 5)));
  EXPECT_EQ(dialog.initialDir, std::optional<std::string>(dir.Path("program")));
  EXPECT_EQ(dialog.defExt, std::nullopt);
  EXPECT_EQ(dialog.file, std::optional<std::string>(std::string(255, '\0')));
  EXPECT_EQ(dialog.members.hwndOwner, recorder.activeWindow);
}

// events is cleared for each case, but the fixture is shared. A failed dialog with a name left in
// the buffer and a confirmed empty path behave like a cancel: no line, no mode query, one enable.
TEST_F(DedupJobTest, NoFileChosenMeansNoRunAndTheButtonComesBackOnce) {
  struct Case {
    const char* name;
    testing::FileAnswer answer;
  } cases[] = {
      {"cancelled", {0, ""}},
      {"failed with a name left in the buffer", {0, "C:\\list.txt"}},
      {"empty path chosen", {1, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    recorder.fileAnswer = c.answer;
    DedupJob(window, settings);
    EXPECT_EQ(events, (std::vector<std::string>{"dialog", "enable"}))
        << "no progress line, no mode query";
  }
}

TEST_F(DedupJobTest, AChosenFileIsDedupedAndTheButtonComesBackAfterTheLastLine) {
  const std::string input = dir.Path("list.txt");
  testing::WriteFile(input, "b\r\na\r\nb\r\nc");
  recorder.fileAnswer = {1, input};
  DedupJob(window, settings);

  // The radio buttons are read only after the deleted line, and the button is enabled after the
  // finished line. With mode 1, "b, a, b, c" yields one duplicate and the output "c, b, a", each
  // line ending in CRLF.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "dialog", Line(msg::kDirectory + input), Line(msg::kSorted),
                        Line(std::string(msg::kToDeletePrefix) + "1" + msg::kToDeleteSuffix),
                        Line(msg::kDeleted), "mode1?1", Line(msg::kFilePath + input),
                        Line(msg::kFinished), "enable"}));
  EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "c\r\nb\r\na\r\n");
}

// Switching to mode 2 during the dialog or at the sorted line both show up in the queries, since
// the buttons are read only after the deleted line. The output stays "y, x" either way.
TEST_F(DedupJobTest, TheRadioButtonsAreReadWhenTheRunNeedsThemNotAtTheClick) {
  const std::string input = dir.Path("list.txt");
  testing::WriteFile(input, "x\r\nx\r\ny");
  recorder.fileAnswer = {1, input};
  struct Case {
    const char* name;
    bool switchDuringDialog;
    bool switchBeforeOutput;
    std::vector<std::string> queries;
  } cases[] = {
      {"unchanged", false, false, {"mode1?1"}},
      {"mode 2 chosen while the dialog is open", true, false, {"mode1?0", "mode2?1"}},
      {"mode 2 chosen while the run sorts", false, true, {"mode1?0", "mode2?1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    window.mode1 = true;
    window.mode2 = false;
    // The comma operator sets both buttons in one statement.
    const auto chooseMode2 = [this] { window.mode1 = false, window.mode2 = true; };
    // An empty function makes the dialog wrapper skip its hook.
    whileDialogIsOpen = c.switchDuringDialog ? std::function<void()>(chooseMode2) : nullptr;
    onLine = [&](std::string_view message) {
      if (c.switchBeforeOutput && message == msg::kSorted) chooseMode2();
    };
    DedupJob(window, settings);

    std::vector<std::string> expected = {Line(msg::kDeleted)};
    expected.insert(expected.end(), c.queries.begin(), c.queries.end());
    expected.insert(expected.end(), {Line(msg::kFilePath + input), Line(msg::kFinished), "enable"});
    EXPECT_EQ(Since(Line(msg::kDeleted)), expected);
    EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "y\r\nx\r\n") << "the same either way";
  }
}

// A missing input gives its read-failure line in the failure colour, with no mode query and no
// output file, and the button still comes back once, last.
TEST_F(DedupJobTest, AFailedRunStillGivesTheButtonBackOnceAfterItsLastLine) {
  const std::string missing = dir.Path("missing.txt");
  recorder.fileAnswer = {1, missing};
  DedupJob(window, settings);
  EXPECT_EQ(events, (std::vector<std::string>{"dialog", Line(msg::kDirectory + missing),
                                              Line(msg::kReadFailed + missing, msg::kColourFailure),
                                              "enable"}));
  EXPECT_FALSE(testing::Exists(missing + msg::kOutputSuffix));
}

// The four combinations each query both buttons, eight in all, so the count shows every answer
// came from the window and none was cached.
TEST(ModeQueries, AnswerOneExactlyWhenTheirRadioButtonIsChecked) {
  std::vector<std::string> events;
  FakeWindow window(events);
  for (bool mode1 : {false, true}) {
    for (bool mode2 : {false, true}) {
      window.mode1 = mode1;
      window.mode2 = mode2;
      EXPECT_EQ(IsMode1Checked(window), mode1 ? 1 : 0);
      EXPECT_EQ(IsMode2Checked(window), mode2 ? 1 : 0);
    }
  }
  EXPECT_EQ(events.size(), 8u) << "every query asks the window";
}

}  // namespace
}  // namespace chenglan
