// A click on 按钮1: the job runs on a worker thread with the button disabled,
// reads the radio buttons through the window when the run needs them, and
// gives the button back when it ends.
#include <atomic>
#include <filesystem>

#include "job_endings.h"
#include "messages.h"
#include "temp_dir.h"
#include "win32_job_window.h"
#include "window_fixture.h"

#include <commctrl.h>

namespace chenglan {
namespace {

namespace msg = messages;
using WindowTest = testing::WindowTest;

// What the job's dialog saw while it was open.
struct DialogMoment {
  bool buttonEnabled = true;
  DWORD thread = 0;
  HWND realActiveWindow = reinterpret_cast<HWND>(1);
};

class JobClickTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    input = dir.Path("list.txt");
    testing::WriteFile(input, "b\r\na\r\nb\r\nc");
    table.GetOpenFileNameA = [this, record = table.GetOpenFileNameA](LPOPENFILENAMEA dialog) {
      moment.buttonEnabled = IsWindowEnabled(c.openButton) != FALSE;
      moment.thread = GetCurrentThreadId();
      moment.realActiveWindow = ::GetActiveWindow();
      if (whileDialogIsOpen) whileDialogIsOpen();
      return record(dialog);
    };
  }

  // Clicks 按钮1 and lets the window thread run until the job has given the button back.
  void ClickAndWait() {
    SendMessageA(c.openButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(
        testing::PumpUntil(c.window, [&] { return ButtonEnabled() && !recorder.calls.empty(); }));
  }

  std::vector<std::string> DirectoryListing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  testing::TempDir dir;
  std::string input;
  DialogMoment moment;
  std::function<void()> whileDialogIsOpen;
};

TEST_F(JobClickTest, AChosenFileIsDedupedOnAWorkerWhileTheButtonIsDisabled) {
  recorder.fileAnswer = {1, input};
  Open();
  ClickAndWait();

  EXPECT_FALSE(moment.buttonEnabled) << "disabled during the job";
  EXPECT_NE(moment.thread, GetCurrentThreadId()) << "the dialog runs off the window thread";
  EXPECT_EQ(moment.realActiveWindow, nullptr) << "that thread has no window to own the dialog";
  ASSERT_EQ(recorder.fileDialogs.size(), 1u);
  EXPECT_EQ(recorder.fileDialogs[0].members.Flags, 0x83000u);
  EXPECT_EQ(recorder.fileDialogs[0].initialDir, std::optional<std::string>("C:\\program"));
  EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "c\r\nb\r\na\r\n");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.back(), msg::kFinished);
}

TEST_F(JobClickTest, ModeTwoGivesTheSameOutput) {
  recorder.fileAnswer = {1, input};
  Open();
  SendMessageA(c.mode2Radio, BM_CLICK, 0, 0);
  ClickAndWait();
  EXPECT_FALSE(moment.buttonEnabled);
  EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "c\r\nb\r\na\r\n");
  EXPECT_EQ(Lines().size(), 6u);
}

// A list saved by Notepad as "Unicode" (UTF-16 LE with its mark): cut at CR LF
// in code units, sorted by them, written back in UTF-16 with the mark. An LF
// list is one line here: the Windows program keeps the CR LF rule.
TEST_F(JobClickTest, AUnicodeListIsDedupedInCodeUnitsAndLfListsKeepTheCrLfRule) {
  EXPECT_EQ(win32::SystemJobSettings().run.lineEnds, LineEndRule::CrLf)
      << "the program's own settings";
  auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  };
  struct Case {
    std::string input, output;
  } cases[] = {
      {utf16(u"苹果\r\nbanana\r\n苹果\r\napple\r\n"), utf16(u"苹果\r\nbanana\r\napple\r\n")},
      {"b\na\nb\n", "b\na\nb\n\r\n"},
  };
  recorder.fileAnswer = {1, input};
  Open();
  for (const auto& c : cases) {
    testing::WriteFile(input, c.input);
    recorder.calls.clear();
    ClickAndWait();
    EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), c.output);
  }
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], msg::kToDeletePrefix + std::string("1") + msg::kToDeleteSuffix);
}

// Sees the radio buttons' check queries that come from another thread.
struct QueryWatch {
  std::vector<std::pair<HWND, LRESULT>> answers;  // touched on the window thread only
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR self) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == BM_GETCHECK && (InSendMessageEx(nullptr) & ISMEX_SEND))
      reinterpret_cast<QueryWatch*>(self)->answers.emplace_back(window, result);
    return result;
  }
};

TEST_F(JobClickTest, ARadioButtonCheckedWhileTheDialogIsOpenIsTheOneTheRunReads) {
  recorder.fileAnswer = {1, input};
  whileDialogIsOpen = [this] { SendMessageA(c.mode2Radio, BM_CLICK, 0, 0); };
  Open();
  QueryWatch watch;
  for (HWND radio : {c.mode1Radio, c.mode2Radio})
    SetWindowSubclass(radio, &QueryWatch::Procedure, 1, reinterpret_cast<DWORD_PTR>(&watch));
  ClickAndWait();

  EXPECT_EQ(watch.answers, (std::vector<std::pair<HWND, LRESULT>>{{c.mode1Radio, BST_UNCHECKED},
                                                                  {c.mode2Radio, BST_CHECKED}}))
      << "read by the worker through the window, after the dialog";
  EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "c\r\nb\r\na\r\n");
  for (HWND radio : {c.mode1Radio, c.mode2Radio})
    RemoveWindowSubclass(radio, &QueryWatch::Procedure, 1);
}

TEST_F(JobClickTest, ACancelledDialogWritesNothingAndGivesTheButtonBack) {
  recorder.fileAnswer = {0, ""};
  Open();
  ClickAndWait();
  EXPECT_FALSE(moment.buttonEnabled);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"list.txt"});

  // The next job starts from nothing.
  recorder.calls.clear();
  recorder.fileAnswer = {1, input};
  ClickAndWait();
  EXPECT_EQ(testing::ReadFile(input + msg::kOutputSuffix), "c\r\nb\r\na\r\n");
}

// The lines of a job that ends, and of each failure, byte for byte.
TEST_F(JobClickTest, ProgressLinesOfEachEndingByteForByte) {
  settings.run.memoryBudget = 1000;
  settings.run.pieceBlocks = testing::NoRoom;
  Open();
  for (const auto& ending : testing::MakeJobEndings(dir)) {
    SCOPED_TRACE(ending.name);
    const size_t before = Lines().size();
    recorder.calls.clear();
    recorder.fileAnswer = {1, ending.path};
    ClickAndWait();
    const auto lines = Lines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
        ending.messages);
  }
}

TEST_F(WindowTest, TheJobWindowSetsTheButtonAndReadsTheRadioButtonsFromAnotherThread) {
  Open();
  win32::Win32JobWindow job(c);
  std::atomic<int> step{0};
  bool readMode1 = false, readMode2 = true;
  std::thread worker([&] {
    job.SetOpenButtonEnabled(false);
    readMode1 = job.IsMode1RadioChecked();
    readMode2 = job.IsMode2RadioChecked();
    step = 1;
  });
  ASSERT_TRUE(testing::PumpUntil(c.window, [&] { return step == 1; }));
  worker.join();
  EXPECT_FALSE(ButtonEnabled());
  EXPECT_TRUE(readMode1);
  EXPECT_FALSE(readMode2);
}

}  // namespace
}  // namespace chenglan
