// The open and save dialogs over Qt, driven as a user would: the real
// QFileDialog is found on the screen, a name is given, the dialog accepted or
// rejected, and the structure is checked afterwards.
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

#include "dialog_platform.h"
#include "file_dialog.h"
#include "qt_test_support.h"
#include "temp_dir.h"

namespace chenglan::qt {
namespace {

using namespace std::string_literals;
using chenglan::testing::DialogDriver;
using chenglan::testing::SpinUntil;
using chenglan::testing::TempDir;

const DialogPlatform& Dialogs() { return SystemDialogPlatform(); }

// The name field of Qt's file dialog: what the user types, once the dialog has
// listed its directory (typed names then select their entries in the list, and
// those are what the dialog reports).
void TypeName(QFileDialog& dialog, const QString& text) {
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  SpinUntil([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 5000);
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  field->setText(text);
}

// Enter in the name field, as a user confirms a name.
void Confirm(QFileDialog& dialog) {
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Return);
}

void Answer(QMessageBox& box, QMessageBox::StandardButton button) { box.button(button)->click(); }

class FileDialogsTest : public ::testing::Test {
 protected:
  FileDialogsTest() : file(255, '\0') {
    chenglan::testing::WriteFile(dir.Path("a.txt"), "a");
    chenglan::testing::WriteFile(dir.Path("b.log"), "b");
    directory = dir.Dir().string();
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = directory.c_str();
    dialog.Flags = OFN_EXPLORER;
  }

  // What lpstrFile holds, up to its first NUL.
  std::string Chosen() const { return file.substr(0, file.find('\0')); }

  TempDir dir;
  std::string directory;
  std::string filter = "文本\0*.txt\0全部\0*.*\0\0"s;
  std::string file;
  OPENFILENAMEA dialog{};
};

TEST_F(FileDialogsTest, OpenShowsTitleDirectoryAndFiltersAndReturnsTheChosenPath) {
  dialog.lpstrTitle = "选一个文件";
  dialog.Flags |= OFN_FILEMUSTEXIST;
  QString title, shownDirectory;
  QStringList filters;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    title = shown.windowTitle();
    shownDirectory = shown.directory().absolutePath();
    filters = shown.nameFilters();
    mode = shown.acceptMode();
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 1);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(title, QString::fromUtf8("选一个文件"));
  EXPECT_EQ(shownDirectory, QString::fromStdString(directory));
  // "*.*" is every name, with a dot or without.
  EXPECT_EQ(filters, QStringList({QString::fromUtf8("文本 (*.txt)"), QString::fromUtf8("全部 (*)")}));
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(Chosen(), directory + "/a.txt");
  EXPECT_EQ(dialog.nFileOffset, directory.size() + 1);
  EXPECT_EQ(dialog.nFileExtension, directory.size() + 3);
  EXPECT_EQ(dialog.nFilterIndex, 1u);
}

TEST_F(FileDialogsTest, TheJobsCallFromAWorkerShowsADialogThatBlocksNoWindow) {
  QWidget window;
  window.show();
  std::string chosen = "not yet";
  std::atomic<bool> done{false};
  QStringList filters;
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
    chosen = FileDialog(Dialogs()).OpenFile({}, "打开要去重的文件", {}, "*.*", directory, {}, true, true);
    done = true;
  });
  const bool finished = SpinUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(chosen, directory + "/b.log");
  EXPECT_EQ(filters, QStringList({QStringLiteral("*.* (*)")}));
  EXPECT_FALSE(owned) << "the worker has no active window to own it";
  EXPECT_EQ(modality, Qt::NonModal);
  EXPECT_EQ(title, QString::fromUtf8("打开要去重的文件"));
}

TEST_F(FileDialogsTest, AnOwnerOnTheWindowThreadOwnsTheDialogAndOnlyItIsBlocked) {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  dialog.hwndOwner = Dialogs().GetActiveWindow();
  ASSERT_EQ(dialog.hwndOwner, reinterpret_cast<HWND>(&owner));
  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    parent = shown.parentWidget();
    modality = shown.windowModality();
    shown.reject();
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 0);
  EXPECT_EQ(parent, &owner);
  EXPECT_EQ(modality, Qt::WindowModal);

  // Off the window thread there is no active window.
  HWND elsewhere = reinterpret_cast<HWND>(1);
  std::thread([&] { elsewhere = Dialogs().GetActiveWindow(); }).join();
  EXPECT_EQ(elsewhere, nullptr);
}

TEST_F(FileDialogsTest, RejectedDialogGivesZeroAndLeavesTheBuffer) {
  file.replace(0, 5, "a.txt");
  QStringList offered;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    offered = shown.selectedFiles();
    shown.reject();
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 0);
  EXPECT_EQ(offered, QStringList({QString::fromStdString(directory + "/a.txt")}))
      << "the initial name is offered";
  EXPECT_EQ(file, "a.txt" + std::string(250, '\0'));
}

TEST_F(FileDialogsTest, AMissingFileIsRefusedWhenItMustExist) {
  dialog.Flags |= OFN_FILEMUSTEXIST;
  QString warning;
  DialogDriver driver;
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("missing.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        warning = box.text();
        Answer(box, QMessageBox::Ok);
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) { stillOpen.reject(); });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 0);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(warning.contains(QStringLiteral("missing.txt"))) << warning.toStdString();
  EXPECT_EQ(Chosen(), "");
}

TEST_F(FileDialogsTest, CreatePromptAsksAndReturnsTheNameWithoutCreatingTheFile) {
  dialog.Flags |= OFN_CREATEPROMPT | OFN_FILEMUSTEXIST;  // the job's flags
  QStringList questions;
  DialogDriver driver;
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("new.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        questions << box.text();
        Answer(box, QMessageBox::No);  // the dialog stays
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) { Confirm(stillOpen); })
      .Then<QMessageBox>([&](QMessageBox& box) {
        questions << box.text();
        Answer(box, QMessageBox::Yes);
      });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 1);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(questions.size(), 2);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("new.txt")));
  EXPECT_EQ(Chosen(), directory + "/new.txt");
  EXPECT_FALSE(chenglan::testing::Exists(dir.Path("new.txt")));
}

TEST_F(FileDialogsTest, AMissingDirectoryIsRefusedWhenThePathMustExist) {
  dialog.Flags |= OFN_PATHMUSTEXIST;
  int warnings = 0;
  DialogDriver driver;
  driver
      .Then<QFileDialog>([](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("nowhere/x.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        ++warnings;
        Answer(box, QMessageBox::Ok);
      })
      .Then<QFileDialog>([](QFileDialog& stillOpen) {
        // Without the check a name in an existing directory goes through.
        TypeName(stillOpen, QStringLiteral("other.txt"));
        Confirm(stillOpen);
      });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 1);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Chosen(), directory + "/other.txt");
}

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingOnlyWhenTold) {
  dialog.Flags |= OFN_OVERWRITEPROMPT;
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
        Answer(box, QMessageBox::Yes);
      });
  EXPECT_EQ(Dialogs().GetSaveFileNameA(&dialog), 1);
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  EXPECT_TRUE(question.contains(QStringLiteral("a.txt")));
  EXPECT_EQ(Chosen(), directory + "/a.txt");
  EXPECT_EQ(chenglan::testing::ReadFile(dir.Path("a.txt")), "a") << "the dialog writes nothing";

  // Without OFN_OVERWRITEPROMPT nobody asks.
  dialog.Flags = OFN_EXPLORER;
  std::fill(file.begin(), file.end(), '\0');
  bool asked = false;
  DialogDriver silent;
  silent
      .Then<QFileDialog>([&](QFileDialog& shown) {
        TypeName(shown, QStringLiteral("a.txt"));
        Confirm(shown);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        asked = true;
        Answer(box, QMessageBox::Yes);
      });
  EXPECT_EQ(Dialogs().GetSaveFileNameA(&dialog), 1);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Chosen(), directory + "/a.txt");
}

TEST_F(FileDialogsTest, TheDefaultExtensionIsAddedToANameWithoutOne) {
  dialog.lpstrDefExt = "txt";
  DialogDriver driver;
  driver.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("report"));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().GetSaveFileNameA(&dialog), 1);
  EXPECT_EQ(Chosen(), directory + "/report.txt");
}

TEST_F(FileDialogsTest, SeveralFilesComeAsTheDirectoryAndTheNames) {
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR;
  dialog.nFilterIndex = 2;  // 全部: both files are listed
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  QString shownFilter;
  DialogDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog& shown) {
    fileMode = shown.fileMode();
    shownFilter = shown.selectedNameFilter();
    TypeName(shown, QStringLiteral("\"b.log\" \"a.txt\""));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 1);
  EXPECT_EQ(fileMode, QFileDialog::ExistingFiles);
  EXPECT_EQ(shownFilter, QString::fromUtf8("全部"));
  EXPECT_EQ(dialog.nFilterIndex, 2u);
  const std::string expected = directory + "\0b.log\0a.txt\0\0"s;
  EXPECT_EQ(file.substr(0, expected.size()), expected);
  EXPECT_EQ(dialog.nFileOffset, directory.size() + 1);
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
    EXPECT_EQ(FileDialog(Dialogs()).OpenFiles({}, "几个文件", {}, directory), c.expected);
  }
}

TEST_F(FileDialogsTest, APathLongerThanTheBufferGivesZero) {
  dialog.nMaxFile = static_cast<DWORD>(directory.size() + 6);  // one byte short of "/a.txt" and NUL
  DialogDriver driver;
  driver.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 0);
  EXPECT_EQ(file, std::string(255, '\0'));

  // One byte more and it fits.
  dialog.nMaxFile += 1;
  DialogDriver again;
  again.Then<QFileDialog>([](QFileDialog& shown) {
    TypeName(shown, QStringLiteral("a.txt"));
    Confirm(shown);
  });
  EXPECT_EQ(Dialogs().GetOpenFileNameA(&dialog), 1);
  EXPECT_EQ(Chosen(), directory + "/a.txt");
}

}  // namespace
}  // namespace chenglan::qt
