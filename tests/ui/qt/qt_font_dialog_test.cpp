// ChooseFontA over the real QFontDialog, and the table's other functions.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <thread>

#include "dialog_platform.h"
#include "file_dialog.h"
#include "qt_test_support.h"

namespace chenglan::qt {
namespace {

using chenglan::testing::DialogDriver;
using chenglan::testing::SpinUntil;

const DialogPlatform& Dialogs() { return SystemDialogPlatform(); }

int ScreenDpi() { return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()); }

// A family with a bold italic style, so that every choice can be seen through.
QString StyledFamily() {
  const QStringList families = QFontDatabase::families();
  for (const QString& preferred : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}) {
    if (families.contains(preferred)) return preferred;
  }
  for (const QString& family : families) {
    if (QFontDatabase::styles(family).contains(QStringLiteral("Bold Italic"))) return family;
  }
  return {};
}

void Press(QDialog& dialog) { dialog.accept(); }

class FontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    family = StyledFamily();
    if (family.isEmpty()) GTEST_SKIP() << "no font with a bold italic style";
    const QByteArray face = family.toUtf8();
    std::memcpy(font.lfFaceName, face.constData(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    font.lfHeight = -Dialogs().MulDiv(12, ScreenDpi(), 72);
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfStrikeOut = 0;
    font.lfCharSet = DEFAULT_CHARSET;
    choose.lStructSize = sizeof(CHOOSEFONTA);
    choose.lpLogFont = &font;
    choose.Flags = CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;
    choose.rgbColors = 0x00123456;
    choose.nFontType = REGULAR_FONTTYPE;
    choose.nSizeMin = 8;
    choose.nSizeMax = 72;
  }

  QString family;
  LOGFONTA font{};
  CHOOSEFONTA choose{};
};

TEST_F(FontDialogTest, StartsFromTheLogFontAndFillsItBackOnAccept) {
  QFont shown;
  DialogDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog& dialog) {
    shown = dialog.currentFont();
    Press(dialog);
  });
  EXPECT_EQ(Dialogs().ChooseFontA(&choose), 1);
  EXPECT_EQ(shown.family(), family);
  EXPECT_DOUBLE_EQ(shown.pointSizeF(), 12.0);
  EXPECT_EQ(shown.weight(), QFont::Bold);
  EXPECT_TRUE(shown.italic());
  EXPECT_TRUE(shown.underline());
  EXPECT_FALSE(shown.strikeOut());

  EXPECT_EQ(std::string(font.lfFaceName), family.toStdString());
  EXPECT_EQ(font.lfHeight, -Dialogs().MulDiv(12, ScreenDpi(), 72));
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(choose.iPointSize, 120);
  EXPECT_EQ(choose.rgbColors, 0x00123456u) << "the colour is not the dialog's to change";
}

TEST_F(FontDialogTest, TheUsersChoiceLandsInTheLogFontAndThePointSize) {
  DialogDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog& dialog) {
    // The family's upright style of normal weight, at 10 points, struck out.
    QString upright;
    for (const QString& style : QFontDatabase::styles(family)) {
      if (!QFontDatabase::italic(family, style) && QFontDatabase::weight(family, style) == QFont::Normal) {
        upright = style;
      }
    }
    QFont chosen = QFontDatabase::font(family, upright, 10);
    chosen.setStrikeOut(true);
    dialog.setCurrentFont(chosen);
    Press(dialog);
  });
  EXPECT_EQ(Dialogs().ChooseFontA(&choose), 1);
  EXPECT_EQ(choose.iPointSize, 100);
  EXPECT_EQ(font.lfHeight, -Dialogs().MulDiv(10, ScreenDpi(), 72));
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_EQ(font.lfStrikeOut, 1);
  EXPECT_EQ(choose.nFontType & REGULAR_FONTTYPE, REGULAR_FONTTYPE);
}

TEST_F(FontDialogTest, ASizeOutsideTheLimitsIsRefusedAndRejectLeavesEverything) {
  const LOGFONTA before = font;
  QString warning;
  DialogDriver driver;
  driver
      .Then<QFontDialog>([&](QFontDialog& dialog) {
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
  EXPECT_EQ(Dialogs().ChooseFontA(&choose), 0);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(warning.contains(QStringLiteral("72"))) << warning.toStdString();
  EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
  EXPECT_EQ(choose.iPointSize, 0);
}

TEST_F(FontDialogTest, PickFontFromAWorkerGoesThroughTheWholeRoad) {
  FontChoice choice;
  std::atomic<bool> done{false};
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
    choice = FileDialog(Dialogs()).PickFont(face, 9, 0, true, false, false, true);
    done = true;
  });
  const bool finished = SpinUntil([&] { return done.load(); });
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

TEST(DialogTableTest, ScreenResolutionFromAnyThread) {
  const HDC dc = Dialogs().GetDC(nullptr);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(Dialogs().GetDeviceCaps(dc, LOGPIXELSY), ScreenDpi());
  int fromWorker = 0;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    fromWorker = Dialogs().GetDeviceCaps(dc, LOGPIXELSY);
    done = true;
  });
  const bool finished = SpinUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(fromWorker, ScreenDpi());
  EXPECT_EQ(Dialogs().ReleaseDC(nullptr, dc), 1);
}

TEST(DialogTableTest, MemoryAndTextFunctions) {
  const HGLOBAL block = Dialogs().GlobalAlloc(GMEM_ZEROINIT, sizeof(LOGFONTA));
  ASSERT_NE(block, nullptr);
  const std::string zeros(sizeof(LOGFONTA), '\0');
  EXPECT_EQ(std::memcmp(block, zeros.data(), zeros.size()), 0);
  LOGFONTA font{};
  font.lfHeight = -16;
  (Dialogs().RtlMoveMemory)(block, &font, sizeof font);
  EXPECT_EQ(static_cast<LOGFONTA*>(block)->lfHeight, -16);
  EXPECT_EQ(Dialogs().GlobalFree(block), nullptr);

  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(Dialogs().lstrcpyA(buffer, "宋"), buffer);
  EXPECT_STREQ(buffer, "宋");
  EXPECT_EQ(Dialogs().lstrcpyA(buffer, nullptr), nullptr);
  EXPECT_EQ(Dialogs().MulDiv(9, 96, 72), 12);
}

TEST(DialogTableTest, PumpMessagesServesTheWindowThreadOnly) {
  std::atomic<bool> served{false};
  QTimer::singleShot(0, [&served] { served = true; });
  std::thread([] { Dialogs().PumpMessages(); }).join();
  EXPECT_FALSE(served) << "a worker has no events of its own to serve";
  Dialogs().PumpMessages();
  EXPECT_TRUE(served);
}

TEST(DialogTableTest, WithoutAPointerTheDialogsFailAsTheSystemsDo) {
  EXPECT_EQ(Dialogs().GetOpenFileNameA(nullptr), 0);
  EXPECT_EQ(Dialogs().ChooseFontA(nullptr), 0);
  CHOOSEFONTA noFont{};
  EXPECT_EQ(Dialogs().ChooseFontA(&noFont), 0);
}

}  // namespace
}  // namespace chenglan::qt
