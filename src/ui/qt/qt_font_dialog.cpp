/*
 * Shows a QFontDialog for a FontRequest on the window thread and returns the choice as a
 * FontChoice. StartingFont builds the first font from the application's font and the request.
 * FontChooser's accept keeps the dialog open while the size is outside the request's limits or the
 * family is not installed. ShowFontDialog then reads the selected font back, dropping Qt's foundry
 * suffix and converting the size to whole points.
 */
#include "qt_font_dialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QRegularExpression>

#include "dialog_bytes.h"
#include "dialog_runner.h"
#include "window_thread.h"

namespace chenglan::qt {
namespace {

constexpr double kPointsPerInch = 72.0;

// Qt names a family that several foundries make "Family [Foundry]"; a face name
// is the family alone.
QString FaceOf(const QFont& font) {
  // "Serif [X]" gives "Serif"; only a bracketed part at the end is removed.
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
  return font.family().remove(foundry);
}

double PointsOf(const QFont& font) {
  // A font sized in pixels has no point size; 16 px on a 96 dpi screen gives 16 * 72 / 96 = 12
  // points.
  if (font.pointSizeF() > 0) return font.pointSizeF();
  return font.pixelSize() * kPointsPerInch / ScreenPixelsPerInchY();
}

QFont StartingFont(const FontRequest& request) {
  QFont font = QApplication::font();
  if (!request.faceName.empty()) font.setFamily(QString::fromUtf8(request.faceName));
  // A size of zero or less keeps the application font's size; the weight is always set, bold or
  // normal.
  if (request.pointSize > 0) font.setPointSize(request.pointSize);
  font.setWeight(request.bold ? QFont::Bold : QFont::Normal);
  font.setItalic(request.italic);
  font.setUnderline(request.underline);
  font.setStrikeOut(request.strikeOut);
  return font;
}

// QFontDialog that refuses sizes outside the request's limits and families that
// do not exist.
class FontChooser final : public QFontDialog {
 public:
  FontChooser(const FontRequest& request, QWidget* owner)
      : QFontDialog(StartingFont(request), owner),
        smallest_(request.smallestPointSize),
        largest_(request.largestPointSize) {}

  void accept() override {
    const QFont font = currentFont();
    const double points = PointsOf(font);
    // Fractional points against whole-point limits: 10.5 passes limits of 8 and 72.
    if (points < smallest_ || points > largest_) {
      Warn(this, QStringLiteral("字号必须介于 %1 和 %2 磅之间。").arg(smallest_).arg(largest_));
      return;
    }
    if (!QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive)) {
      Warn(this, QStringLiteral("没有该名称的字体。\n请从字体列表中选择一种字体。"));
      return;
    }
    QFontDialog::accept();
  }

 private:
  const int smallest_;
  const int largest_;
};

std::optional<FontChoice> ShowFontDialog(const FontRequest& request, QWidget* owner) {
  FontChooser chooser(request, owner);
  chooser.setOption(QFontDialog::DontUseNativeDialog);
  if (ExecDialog(chooser) == 0) return std::nullopt;

  const QFont chosen = chooser.selectedFont();
  FontChoice choice;
  choice.faceName = CutAtCharacter(FaceOf(chosen).toUtf8().toStdString(), kMaxFaceNameBytes);
  // Rounded to tenths of a point, then cut to whole points, as on Windows.
  choice.pointSize = qRound(PointsOf(chosen) * 10) / 10;
  // Only exactly Bold counts; a semibold or heavier weight gives false.
  choice.bold = chosen.weight() == QFont::Bold;
  choice.italic = chosen.italic();
  choice.underline = chosen.underline();
  choice.strikeOut = chosen.strikeOut();
  return choice;
}

}  // namespace

std::optional<FontChoice> AskForFontOverQt(const FontRequest& request) {
  if (!HaveWidgets()) return std::nullopt;
  QWidget* owner = CallersActiveWindow();
  return CallOnWindowThread([&request, owner] { return ShowFontDialog(request, owner); });
}

}  // namespace chenglan::qt
