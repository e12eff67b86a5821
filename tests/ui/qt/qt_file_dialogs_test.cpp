// The file dialogs of the Qt backend, driven as a user would: the real
// QFileDialog is found on the screen, a name is given, the dialog accepted or
// rejected, and the answer is checked afterwards.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "dialog_bytes.h"
#include "file_dialog.h"
#include "qt_file_dialogs.h"
#include "qt_test_support.h"
#include "temp_dir.h"

namespace chenglan::qt {
namespace {

using namespace std::string_literals;
using chenglan::testing::DialogDriver;
using chenglan::testing::SpinUntil;
using chenglan::testing::TempDir;

using Answer = std::optional<std::vector<std::string>>;

// Every test here goes through the real Qt backend, not a fake one.
const DialogBackend& Dialogs() { return SystemDialogBackend(); }

// Wraps a path list in the optional that AskForFiles returns, so a chosen answer compares against
// it directly.
Answer Paths(std::vector<std::string> paths) { return paths; }

// The name field of Qt's file dialog: what the user types, once the dialog has
// listed its directory (typed names then select their entries in the list, and
// those are what the dialog reports).
void TypeName(QFileDialog& dialog, const QString& text) {
  // The dialog's own list and name field are found by their object names. ASSERT_NE in a helper
  // returns only from the helper, so the caller's expectations fail instead.
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  // The wait ends once the list shows at least one row or when the bound runs out; the fixture's
  // two files give it rows.
  SpinUntil([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 5000);
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  field->setText(text);
}

// Enter in the name field, as a user confirms a name.
void Confirm(QFileDialog& dialog) {
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  // The dialog then checks the typed name and either closes or shows a message box, which the
  // driver's next step handles.
  QTest::keyClick(field, Qt::Key_Return);
}

// Clicks the given standard button of a message box; the box must have that button.
void Press(QMessageBox& box, QMessageBox::StandardButton button) { box.button(button)->click(); }

class FileDialogsTest : public ::testing::Test {
 protected:
  FileDialogsTest() {
    chenglan::testing::WriteFile(dir.Path("a.txt"), "a");
    chenglan::testing::WriteFile(dir.Path("b.log"), "b");
    directory = dir.Dir().string();
    // The filter text puts "|" between names and patterns: here two pairs, text files and
    // everything.
    request.filter = FilterPairs("文本|*.txt|全部|*.*");
    request.initialDir = directory;
  }

  TempDir dir;
  std::string directory;
  FileRequest request;
};

TEST_F(FileDialogsTest, OpenShowsTitleDirectoryAndFiltersAndReturnsTheChosenPath) {
  request.title = "选一个文件";
  request.options.fileMustExist = true;
  QString title, shownDirectory;
  QStringList filters;
  // Starts at the opposite mode, so the check below shows that the dialog really set AcceptOpen.
  QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
  DialogDriver driver;
  // The driver runs each queued step once a dialog of that type is shown. This step reads what the
  // dialog shows, then types and confirms a name.
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    title = shown.windowTitle();
    shownDirectory = shown.directory().absolutePath();
    filters = shown.nameFilters();
    mode = shown.acceptMode();
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  // AskForFiles returns only when the dialog closes, giving the full path of the one file chosen.
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/a.txt"}));
  // Done is true only when every queued step has run.
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(title, QString::fromUtf8("选一个文件"));
  EXPECT_EQ(shownDirectory, QString::fromStdString(directory));
  // "*.*" is every name, with a dot or without.
  EXPECT_EQ(filters,
            QStringList({QString::fromUtf8("文本 (*.txt)"), QString::fromUtf8("全部 (*)")}));
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
}

TEST_F(FileDialogsTest, TheJobsCallFromAWorkerShowsADialogThatBlocksNoWindow) {
  QWidget window;
  window.show();
  std::string chosen = "not yet";
  std::atomic<bool> done{false};
  QStringList filters;
  // The initial values are the opposite of those expected, so each check shows a real assignment.
  bool owned = true;
  Qt::WindowModality modality = Qt::ApplicationModal;
  QString title;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    filters = shown.nameFilters();
    owned = shown.parentWidget() != nullptr;
    modality = shown.windowModality();
    title = shown.windowTitle();
    TypeName(shown, QStringLiteral("b.log"));
    Confirm(shown);
  });
  std::thread worker([&] {
    // The job's call, made from a worker thread; its result is the chosen path as one string.
    chosen = FileDialog(Dialogs()).OpenFile({}, "打开要去重的文件", {}, "*.*", directory, {}, true,
                                            true);
    done = true;
  });
  // Spinning before join lets the test thread keep handling events while the worker is blocked in
  // its call.
  const bool finished = SpinUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(chosen, directory + "/b.log");
  // The single pattern "*.*" is its own name and shows as "*.* (*)".
  EXPECT_EQ(filters, QStringList({QStringLiteral("*.* (*)")}));
  EXPECT_FALSE(owned) << "the worker has no active window to own it";
  // With no owner and no modality, the open window stays usable while the job's dialog is up.
  EXPECT_EQ(modality, Qt::NonModal);
  EXPECT_EQ(title, QString::fromUtf8("打开要去重的文件"));
}

TEST_F(FileDialogsTest, AnOwnerOnTheWindowThreadOwnsTheDialogAndOnlyItIsBlocked) {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  // The owner must be the active window before the call, so that the backend picks it as the
  // parent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    parent = shown.parentWidget();
    modality = shown.windowModality();
    shown.reject();
  });
  EXPECT_EQ(Dialogs().AskForFiles(request), std::nullopt);
  EXPECT_EQ(parent, &owner);
  // Window-modal blocks only the owner, not the whole application.
  EXPECT_EQ(modality, Qt::WindowModal);
}

TEST_F(FileDialogsTest, RejectedDialogGivesNothingAndOffersTheInitialName) {
  request.fileName = "a.txt";
  QStringList offered;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    // A shown dialog's selectedFiles already holds the initial name joined to the initial
    // directory.
    offered = shown.selectedFiles();
    shown.reject();
  });
  // A rejected dialog returns nullopt, not an empty list.
  EXPECT_EQ(Dialogs().AskForFiles(request), std::nullopt);
  EXPECT_EQ(offered, QStringList({QString::fromStdString(directory + "/a.txt")}))
      << "the initial name is offered";
}

TEST_F(FileDialogsTest, AMissingFileIsRefusedWhenItMustExist) {
  request.options.fileMustExist = true;
  QString warning;
  DialogDriver driver;
  // The steps run in order: the name is refused with a warning, the warning is dismissed, and the
  // dialog, still open, is rejected.
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("missing.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        warning = box.text();
        Press(box, QMessageBox::Ok);
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) { stillOpen.reject(); });
  EXPECT_EQ(Dialogs().AskForFiles(request), std::nullopt);
  EXPECT_TRUE(driver.Done());
  // The warning names the missing file.
  EXPECT_TRUE(warning.contains(QStringLiteral("missing.txt"))) << warning.toStdString();
}

TEST_F(FileDialogsTest, CreatePromptAsksAndReturnsTheNameWithoutCreatingTheFile) {
  // Both options are set, as the job sets them, so a missing name gets a question instead of the
  // refusal shown in the test above.
  request.options.createPrompt = request.options.fileMustExist = true;  // the job's options
  QStringList questions;
  DialogDriver driver;
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("new.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        questions << box.text();
        // No returns to the dialog with the name still typed, so Confirm alone asks again.
        Press(box, QMessageBox::No);  // the dialog stays
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) { Confirm(stillOpen); })
      .Then<QMessageBox>([&](QMessageBox& box) {
        questions << box.text();
        Press(box, QMessageBox::Yes);
      });
  // Yes accepts the new name, and the dialog returns it.
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/new.txt"}));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(questions.size(), 2);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("new.txt")));
  // The dialog only returns the name; it creates no file.
  EXPECT_FALSE(chenglan::testing::Exists(dir.Path("new.txt")));
}

TEST_F(FileDialogsTest, AMissingDirectoryIsRefusedWhenThePathMustExist) {
  request.options.pathMustExist = true;
  int warnings = 0;
  DialogDriver driver;
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        // A name in a subdirectory that does not exist.
        TypeName(shown, QStringLiteral("nowhere/x.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        ++warnings;
        Press(box, QMessageBox::Ok);
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) {
        // Without the check a name in an existing directory goes through.
        TypeName(stillOpen, QStringLiteral("other.txt"));
        Confirm(stillOpen);
      });
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/other.txt"}));
  // Exactly one warning, for the missing directory. other.txt does not exist either, yet it
  // passes, since fileMustExist is off.
  EXPECT_EQ(warnings, 1);
}

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingOnlyWhenTold) {
  request.kind = FileDialogKind::kSave;
  // Save mode with the prompt on: a.txt exists, so choosing it brings up the question.
  request.options.overwritePrompt = true;
  QString question;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  DialogDriver asking;
  asking
      .Then<QFileDialog>([&](QFileDialog& shown) {
        mode = shown.acceptMode();
        TypeName(shown, QStringLiteral("a.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        Press(box, QMessageBox::Yes);
      });
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/a.txt"}));
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  EXPECT_TRUE(question.contains(QStringLiteral("a.txt")));
  EXPECT_EQ(chenglan::testing::ReadFile(dir.Path("a.txt")), "a") << "the dialog writes nothing";

  // Without overwritePrompt nobody asks.
  request.options.overwritePrompt = false;
  bool asked = false;
  DialogDriver silent;
  // The message box step here should never run; it stays queued, and Done is not checked.
  silent
      .Then<QFileDialog>([&](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("a.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        asked = true;
        Press(box, QMessageBox::Yes);
      });
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/a.txt"}));
  EXPECT_FALSE(asked);
}

TEST_F(FileDialogsTest, TheDefaultExtensionIsAddedToANameWithoutOne) {
  request.kind = FileDialogKind::kSave;
  // A save name typed without a dot gets the default extension appended after a dot.
  request.defaultExt = "txt";
  DialogDriver driver;
  driver.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("report"));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/report.txt"}));
}

TEST_F(FileDialogsTest, SeveralFilesComeAsTheirPathsInTheUsersOrder) {
  request.kind = FileDialogKind::kOpenSeveral;
  // The "全部" pair comes first, so the dialog opens on the filter that lists both files.
  request.filter = FilterPairs("全部|*.*|文本|*.txt");  // both files are listed
  // kMaxSelectionBytes bounds the joined answer; the two paths fit within it.
  request.maxAnswerBytes = kMaxSelectionBytes;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  QString shownFilter;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    fileMode = shown.fileMode();
    shownFilter = shown.selectedNameFilter();
    // Several names in quotes, separated by a space, the form Qt's name field takes for a multiple
    // selection.
    TypeName(shown, QStringLiteral("\"b.log\" \"a.txt\""));
    Confirm(shown);
  });
  // The typed order, b.log first, is kept, not sorted.
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/b.log", directory + "/a.txt"}));
  // kOpenSeveral shows the dialog in ExistingFiles mode.
  EXPECT_EQ(fileMode, QFileDialog::ExistingFiles);
  EXPECT_EQ(shownFilter, QString::fromUtf8("全部"));
}

TEST_F(FileDialogsTest, OpenFilesThroughFileDialogJoinsThePathsOrGivesTheOneChosen) {
  const struct {
    QString typed;
    std::string expected;
  } cases[] = {
      {QStringLiteral("\"a.txt\" \"b.log\""), directory + "/a.txt\r\n" + directory + "/b.log"},
      {QStringLiteral("b.log"), directory + "/b.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    DialogDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog& shown) {
      TypeName(shown, c.typed);
      Confirm(shown);
    });
    // OpenFiles joins several paths with CR LF and gives a single path as it is.
    EXPECT_EQ(FileDialog(Dialogs()).OpenFiles({}, "几个文件", {}, directory), c.expected);
  }
}

TEST_F(FileDialogsTest, APathLongerThanTheRequestAllowsGivesNothing) {
  // "/a.txt" is 6 bytes, so the full path needs directory.size() + 6. For a 6-byte directory
  // "/tmp/x", the limit is 11 against a path of 12.
  request.maxAnswerBytes = directory.size() + 5;  // one byte short of "/a.txt"
  DialogDriver driver;
  driver.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  // A path that is too long gives nullopt, not a shortened path.
  EXPECT_EQ(Dialogs().AskForFiles(request), std::nullopt);

  // One byte more and it fits.
  request.maxAnswerBytes += 1;
  DialogDriver again;
  again.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  // A limit equal to the path's byte length is enough, so no terminating NUL is counted.
  EXPECT_EQ(Dialogs().AskForFiles(request), Paths({directory + "/a.txt"}));
}

// FilterPairs reads the "|" form, and NameFilters turns each pair into "name (patterns)", with ";"
// lists trimmed and joined by spaces and the pattern "*.*" shown as "*".
TEST(NameFiltersTest, PairsUpToTheFirstEmptyItemAsQtShowsThem) {
  struct Case {
    const char* what;
    std::string filter;
    QStringList shown;
  };
  // An empty name or an empty pattern ends the list where it stands, so "|*.txt|All|*.*" shows
  // nothing at all.
  const Case cases[] = {
      {"the job's filter: a pattern alone", "*.*", {QStringLiteral("*.* (*)")}},
      {"two pairs",
       "文本|*.txt|全部|*.*",
       {QString::fromUtf8("文本 (*.txt)"), QString::fromUtf8("全部 (*)")}},
      {"a pattern list with blanks",
       "Logs|*.log; *.txt ;*.1",
       {QStringLiteral("Logs (*.log *.txt *.1)")}},
      {"a name without patterns after a pair",
       "A|*.a|*.b",
       {QStringLiteral("A (*.a)"), QStringLiteral("*.b (*.b)")}},
      {"an empty pattern ends the list", "*.*||B|*.b", {QStringLiteral("*.* (*)")}},
      {"an empty name ends the list", "|*.txt|All|*.*", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NameFilters(FilterPairs(c.filter)), c.shown);
  }
}

}  // namespace
}  // namespace chenglan::qt
