// The font dialog of the Qt backend, over the real QFontDialog.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "file_dialog.h"
#include "qt_test_support.h"

namespace chenglan::qt {
namespace {

using chenglan::testing::DialogDriver;
using chenglan::testing::SpinUntil;

// Every test here asks the backend returned by SystemDialogBackend, so a real QFontDialog opens
// and a DialogDriver answers it from inside its modal loop.
const DialogBackend& Dialogs() { return SystemDialogBackend(); }

// A family with a bold italic style, so that every choice can be seen through.
QString StyledFamily() {
  // The preferred families are returned without checking their styles. Otherwise the first family
  // listing a "Bold Italic" style is used. An empty result makes SetUp skip the test.
  const QStringList families = QFontDatabase::families();
  for (const QString& preferred :
       {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}) {
    if (families.contains(preferred)) return preferred;
  }
  for (const QString& family : families) {
    if (QFontDatabase::styles(family).contains(QStringLiteral("Bold Italic"))) return family;
  }
  return {};
}

// Calls accept() directly, as the OK button would. In the limits test this call brings up a
// warning instead of closing the dialog.
void Press(QDialog& dialog) { dialog.accept(); }

class FontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    family = StyledFamily();
    if (family.isEmpty()) GTEST_SKIP() << "no font with a bold italic style";
    // Each field differs from a plain font, so the first test can see every one of them reach the
    // dialog.
    request = {.faceName = family.toStdString(),
               .pointSize = 12,
               .color = 0x00123456,
               .bold = true,
               .italic = true,
               .strikeOut = false,
               .underline = true};
  }

  QString family;
  FontRequest request;
};

TEST_F(FontDialogTest, StartsFromTheRequestAndAnswersWhatItShowedOnAccept) {
  QFont shown;
  DialogDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog& dialog) {
    // The font is read before pressing, so the test can compare what the dialog showed with what
    // came back.
    shown = dialog.currentFont();
    Press(dialog);
  });
  // This call blocks while the dialog is open. The driver's timer fires inside the dialog's own
  // event loop and runs the step.
  const std::optional<FontChoice> choice = Dialogs().AskForFont(request);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(shown.family(), family);
  EXPECT_DOUBLE_EQ(shown.pointSizeF(), 12.0);
  // request.bold = true must show as QFont::Bold weight.
  EXPECT_EQ(shown.weight(), QFont::Bold);
  EXPECT_TRUE(shown.italic());
  EXPECT_TRUE(shown.underline());
  EXPECT_FALSE(shown.strikeOut());

  EXPECT_EQ(choice->faceName, family.toStdString());
  EXPECT_EQ(choice->pointSize, 12);
  EXPECT_TRUE(choice->bold);
  EXPECT_TRUE(choice->italic);
  EXPECT_TRUE(choice->underline);
  EXPECT_FALSE(choice->strikeOut);
  // The request sets no escapement, and the answer carries 0.
  EXPECT_EQ(choice->escapement, 0);
}

TEST_F(FontDialogTest, TheUsersChoiceIsTheAnswer) {
  DialogDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog& dialog) {
    // The family's upright style of normal weight, at 10 points, struck out.
    QString upright;
    // Keeps the last style that is not italic and whose weight is exactly QFont::Normal.
    for (const QString& style : QFontDatabase::styles(family)) {
      if (!QFontDatabase::italic(family, style) &&
          QFontDatabase::weight(family, style) == QFont::Normal) {
        upright = style;
      }
    }
    QFont chosen = QFontDatabase::font(family, upright, 10);
    chosen.setStrikeOut(true);
    // The dialog's font replaces the request's before the press, so every expected value below can
    // only come from the dialog.
    dialog.setCurrentFont(chosen);
    Press(dialog);
  });
  const std::optional<FontChoice> choice = Dialogs().AskForFont(request);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->pointSize, 10);
  EXPECT_FALSE(choice->bold);
  EXPECT_FALSE(choice->italic);
  // The request underlined, but the chosen font does not, so underline is read from the dialog's
  // font.
  EXPECT_FALSE(choice->underline);
  EXPECT_TRUE(choice->strikeOut);
}

TEST_F(FontDialogTest, ASizeOutsideTheLimitsIsRefusedAndRejectGivesNothing) {
  QString warning;
  DialogDriver driver;
  driver
      .Then<QFontDialog>([&](QFontDialog& dialog) {
        // 100 points is outside the limits; the warning below is expected to contain "72".
        QFont huge(family);
        huge.setPointSize(100);
        dialog.setCurrentFont(huge);
        Press(dialog);
      })
      .Then<QMessageBox>([&](QMessageBox& box) {
        warning = box.text();
        box.button(QMessageBox::Ok)->click();
      })
      .Then<QFontDialog>([](QFontDialog& stillOpen) { stillOpen.reject(); });
  EXPECT_EQ(Dialogs().AskForFont(request), std::nullopt);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(warning.contains(QStringLiteral("72"))) << warning.toStdString();
}

TEST_F(FontDialogTest, PickFontFromAWorkerGoesThroughTheWholeRoad) {
  FontChoice choice;
  std::atomic<bool> done{false};
  // Starts true, so a false value after the step shows that the dialog really had no parent.
  bool owned = true;
  DialogDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog& dialog) {
    owned = dialog.parentWidget() != nullptr;
    QFont chosen(family);
    chosen.setPointSize(14);
    chosen.setItalic(true);
    dialog.setCurrentFont(chosen);
    Press(dialog);
  });
  const std::string face = family.toStdString();
  std::thread worker([&] {
    // The worker asks for 9 points; the dialog's 14 is what must come back.
    choice = FileDialog(Dialogs()).PickFont(face, 9, 0, true, false, false, true);
    done = true;
  });
  // The dialog is served on this thread while the worker waits inside PickFont, so events must
  // keep flowing until the worker is done.
  const bool finished = SpinUntil([&] { return done.load(); });
  // Joined before any ASSERT can return, because destroying a joinable std::thread calls
  // std::terminate.
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(owned);
  EXPECT_EQ(choice.faceName, face);
  EXPECT_EQ(choice.pointSize, 14);
  EXPECT_TRUE(choice.italic);
  EXPECT_FALSE(choice.bold);
  EXPECT_FALSE(choice.underline);
  EXPECT_EQ(choice.escapement, 0);
}

TEST(FontBackendTest, ACancelledDialogGivesNothingAndPickFontItsDefaults) {
  DialogDriver cancel;
  cancel.Then<QFontDialog>([](QFontDialog& dialog) { dialog.reject(); });
  // A default request that is cancelled gives nullopt.
  EXPECT_EQ(Dialogs().AskForFont({}), std::nullopt);
  EXPECT_TRUE(cancel.Done());

  DialogDriver again;
  again.Then<QFontDialog>([](QFontDialog& dialog) { dialog.reject(); });
  // On cancel, PickFont ignores the "Arial", 20 request and returns its own defaults: the face
  // name checked below, 9 points, neither bold nor italic.
  const FontChoice defaults = FileDialog(Dialogs()).PickFont("Arial", 20, 0, true, true);
  EXPECT_TRUE(again.Done());
  EXPECT_EQ(defaults.faceName, "宋体");
  EXPECT_EQ(defaults.pointSize, 9);
  EXPECT_FALSE(defaults.bold);
  EXPECT_FALSE(defaults.italic);
}

}  // namespace
}  // namespace chenglan::qt
