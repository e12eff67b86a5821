// The job frame on Qt: a click runs a job on a worker of its own, which reaches
// the window only through the hand-over to the window thread.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_dialog_backend.h"
#include "job_endings.h"
#include "qt_job_window.h"
#include "qt_test_support.h"
#include "temp_dir.h"

namespace chenglan::qt {
namespace {

using chenglan::testing::FakeDialogBackend;
using chenglan::testing::Gate;
using chenglan::testing::SpinUntil;
using chenglan::testing::TempDir;

// Records what the mode queries answered, and on which thread.
class RecordingJobWindow : public QtJobWindow {
 public:
  using QtJobWindow::QtJobWindow;
  // Each override asks the base class, records the answer and the calling thread, and passes the
  // answer on unchanged, so tests see which queries the job made and in what order.
  bool IsMode1RadioChecked() override { return Note("mode 1", QtJobWindow::IsMode1RadioChecked()); }
  bool IsMode2RadioChecked() override { return Note("mode 2", QtJobWindow::IsMode2RadioChecked()); }

  struct Answer {
    std::string query;
    bool checked;
    std::thread::id thread;
  };
  // Returns a copy taken under the lock, since the job may still be appending from its worker.
  std::vector<Answer> Answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  // Locks because the job calls the queries from its worker while the test thread may read
  // Answers.
  bool Note(const char* query, bool checked) {
    std::lock_guard lock(mutex_);
    answers_.push_back({query, checked, std::this_thread::get_id()});
    return checked;
  }
  std::mutex mutex_;
  std::vector<Answer> answers_;
};

class JobWindowTest : public ::testing::Test {
 protected:
  // The close callback only counts closes. The input has four lines separated by CR LF, with "b"
  // twice and no line end after the last.
  JobWindowTest() : window([this] { ++closes; }) {
    input = dir.Path("list.txt");
    chenglan::testing::WriteFile(input, "b\r\na\r\nb\r\nc");
    // The fake dialog answers every file request with the one input path.
    dialogs.files = {{input}};
    // The dialog waits at the gate, as a user would, before it answers.
    dialogs.onFileRequest = [this](const FileRequest&) {
      dialogThread = std::this_thread::get_id();
      gate.Pass();
    };
    settings.dialogs = &dialogs;
    settings.dialogStartFolder = dir.Dir().string();
    // Each progress message is appended; the integer argument is ignored.
    settings.run.progress = [this](std::string_view message, int32_t) {
      progress.emplace_back(message);
    };
    window.ShowCentred();
  }

  ~JobWindowTest() override {
    // A job still held would outlive the window it reports to.
    gate.Open();
    // The open button comes back on only when a job ends, so this waits for a job released from
    // the gate to finish.
    SpinUntil([this] { return window.OpenButton()->isEnabled(); });
  }

  RecordingJobWindow& Jobs() {
    // Each call replaces any earlier RecordingJobWindow, built over the fixture's window and
    // settings.
    ownedJobs = std::make_unique<RecordingJobWindow>(window, settings);
    return *ownedJobs;
  }

  bool JobEnded() {
    return SpinUntil([this] { return window.OpenButton()->isEnabled(); });
  }

  TempDir dir;
  std::string input;
  FakeDialogBackend dialogs;
  Gate gate;
  std::thread::id dialogThread;
  std::vector<std::string> progress;  // written by the job, read after it ended
  JobSettings settings;
  int closes = 0;
  MainWindow window;
  // After the window; the destructor lets a held job end before either goes.
  std::unique_ptr<RecordingJobWindow> ownedJobs;
};

TEST_F(JobWindowTest, ClickRunsTheJobOnAWorkerWithTheButtonDisabledUntilItEnds) {
  RecordingJobWindow& jobs = Jobs();
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  // The button goes off on the click itself, on the window thread, before the worker reaches the
  // dialog.
  EXPECT_FALSE(window.OpenButton()->isEnabled()) << "disabled before the worker runs";
  ASSERT_TRUE(SpinUntil([this] { return gate.Reached(); }));
  EXPECT_NE(dialogThread, std::this_thread::get_id()) << "the dialog is asked for on the worker";
  EXPECT_FALSE(window.OpenButton()->isEnabled());

  // A click on the disabled button starts nothing.
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  // Opening the gate lets the dialog answer; had the second click started a job, fileRequests
  // below would hold two entries.
  gate.Open();
  ASSERT_TRUE(JobEnded());

  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  const FileRequest& asked = dialogs.fileRequests[0];
  EXPECT_EQ(asked.kind, FileDialogKind::kOpen);
  EXPECT_FALSE(asked.preview);
  EXPECT_TRUE(asked.options.createPrompt);
  EXPECT_TRUE(asked.options.fileMustExist);
  EXPECT_FALSE(asked.options.pathMustExist);
  EXPECT_FALSE(asked.options.noChangeDir);
  EXPECT_EQ(asked.title, "打开要去重的文件");
  EXPECT_EQ(asked.initialDir, settings.dialogStartFolder);
  // The three distinct lines come out in the order c, b, a, each closed by CR LF, including the
  // last, which had none in the input.
  EXPECT_EQ(chenglan::testing::ReadFile(OutputPathFor(input)), "c\r\nb\r\na\r\n");
  EXPECT_EQ(chenglan::testing::ReadFile(input), "b\r\na\r\nb\r\nc") << "the input is only read";
  ASSERT_EQ(progress.size(), 6u);
  EXPECT_EQ(progress.front(), "目录" + input);

  const auto answers = jobs.Answers();
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers[0].query, "mode 1");
  EXPECT_TRUE(answers[0].checked);
  // The mode is read on the worker after the dialog has returned, not on the window thread.
  EXPECT_NE(answers[0].thread, std::this_thread::get_id());
}

TEST_F(JobWindowTest, ModeTwoCheckedWhileTheDialogIsOpenIsTheModeOfTheRun) {
  RecordingJobWindow& jobs = Jobs();
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(SpinUntil([this] { return gate.Reached(); }));
  // The window is still the user's while the dialog is open.
  QTest::mouseClick(window.Mode2Radio(), Qt::LeftButton);
  EXPECT_TRUE(window.Mode2Radio()->isChecked());
  gate.Open();
  ASSERT_TRUE(JobEnded());

  const auto answers = jobs.Answers();
  // These two answers, in this order, show that the job reads the radios when the dialog returns,
  // not at the click, and asks about mode 2 only after mode 1 answered no.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].query, "mode 1");
  EXPECT_FALSE(answers[0].checked);
  EXPECT_EQ(answers[1].query, "mode 2");
  EXPECT_TRUE(answers[1].checked);
  // For this input mode 2 writes the same lines as mode 1.
  EXPECT_EQ(chenglan::testing::ReadFile(OutputPathFor(input)), "c\r\nb\r\na\r\n");
}

// The lines of a job that ends, and of each failure, byte for byte.
TEST_F(JobWindowTest, ProgressLinesOfEachEndingByteForByte) {
  settings.run.memoryBudget = 1000;
  settings.run.pieceBlocks = chenglan::testing::NoRoom;
  Jobs();
  // The gate is opened once for the whole loop, so no dialog inside it waits.
  gate.Open();
  for (const auto& ending : chenglan::testing::MakeJobEndings(dir)) {
    SCOPED_TRACE(ending.name);
    progress.clear();
    dialogs.files = {{ending.path}};
    QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
    ASSERT_TRUE(JobEnded());
    // The dialog answers with each ending's path in turn, and the progress collected from that one
    // job must equal its messages exactly.
    EXPECT_EQ(progress, ending.messages);
  }
}

TEST_F(JobWindowTest, CancelledDialogRunsNothingAndEnablesTheButtonAgain) {
  // No files means the dialog was cancelled.
  dialogs.files = std::nullopt;
  RecordingJobWindow& jobs = Jobs();
  gate.Open();
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(JobEnded());
  EXPECT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_FALSE(chenglan::testing::Exists(OutputPathFor(input)));
  EXPECT_TRUE(progress.empty());
  // No radio was read, so a cancelled dialog ends the job before the mode matters.
  EXPECT_TRUE(jobs.Answers().empty());

  // And the next click starts the next job.
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(JobEnded());
  EXPECT_EQ(dialogs.fileRequests.size(), 2u);
}

TEST_F(JobWindowTest, WindowClosesWhileTheJobsDialogIsOpen) {
  Jobs();
  QTest::mouseClick(window.OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(SpinUntil([this] { return gate.Reached(); }));
  // The job is still held at the gate when Escape closes the window; the fixture's destructor
  // releases it afterwards.
  QTest::keyClick(window.NoteBox(), Qt::Key_Escape);
  EXPECT_EQ(closes, 1) << "closing does not wait for the job";
  EXPECT_FALSE(window.isVisible());
}

TEST_F(JobWindowTest, HandOverAnswersWithTheStateOfTheMomentFromAnyThread) {
  QtJobWindow& jobs = Jobs();
  // On the window thread the answer comes directly.
  EXPECT_TRUE(jobs.IsMode1RadioChecked());
  EXPECT_FALSE(jobs.IsMode2RadioChecked());

  Gate between;
  bool before1 = false, after1 = true, after2 = false;
  std::atomic<bool> done{false};
  // The worker reads mode 1 both before and after the test clicks mode 2 at the pause, so each
  // answer must reflect the radios at the moment of the query, not a state read earlier.
  std::thread worker([&] {
    before1 = jobs.IsMode1RadioChecked();
    between.Pass();
    after1 = jobs.IsMode1RadioChecked();
    after2 = jobs.IsMode2RadioChecked();
    jobs.SetOpenButtonEnabled(false);
    done = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return between.Reached(); }));
  window.Mode2Radio()->click();
  between.Open();
  // The wait comes before join, so the test thread, which owns the window, keeps running while the
  // worker's queries and its SetOpenButtonEnabled call are handed over to it.
  const bool finished = SpinUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(before1);
  EXPECT_FALSE(after1);
  EXPECT_TRUE(after2);
  EXPECT_FALSE(window.OpenButton()->isEnabled());
  // On the window thread the call takes effect at once.
  jobs.SetOpenButtonEnabled(true);
  EXPECT_TRUE(window.OpenButton()->isEnabled());
}

}  // namespace
}  // namespace chenglan::qt
