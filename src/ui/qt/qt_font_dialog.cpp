#include "qt_font_dialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QRegularExpression>
#include <algorithm>

#include "dialog_runner.h"
#include "dialog_structures.h"
#include "window_thread.h"

namespace chenglan::qt {
namespace {

// Not in the shared declarations: only the font dialog reports them.
constexpr DWORD CF_FIXEDPITCHONLY = 0x4000;
constexpr DWORD CF_SCALABLEONLY = 0x20000;
constexpr WORD BOLD_FONTTYPE = 0x100;
constexpr WORD ITALIC_FONTTYPE = 0x200;
constexpr WORD SCREEN_FONTTYPE = 0x2000;

// Qt names a family that several foundries make "Family [Foundry]"; a face name
// is the family alone.
QString FaceOf(const QFont& font) {
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
  return font.family().remove(foundry);
}

double PointsOf(const QFont& font, int pixelsPerInch) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  return font.pixelSize() * 72.0 / pixelsPerInch;
}

QFont StartingFont(const CHOOSEFONTA& dialog, int pixelsPerInch) {
  QFont font = QApplication::font();
  if ((dialog.Flags & CF_INITTOLOGFONTSTRUCT) == 0) return font;
  const FontDescription start = ReadLogFont(*dialog.lpLogFont, pixelsPerInch);
  if (!start.face.empty()) font.setFamily(QString::fromUtf8(start.face));
  if (start.tenthsOfPoint > 0) font.setPointSizeF(start.tenthsOfPoint / 10.0);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(start.weight, 1, 1000)));
  font.setItalic(start.italic);
  font.setUnderline(start.underline);
  font.setStrikeOut(start.strikeOut);
  return font;
}

// QFontDialog with the system dialog's checks on the font that the user gives.
class FontChooser final : public QFontDialog {
 public:
  FontChooser(const QFont& font, QWidget* owner, const CHOOSEFONTA& dialog, int pixelsPerInch)
      : QFontDialog(font, owner),
        flags_(dialog.Flags),
        smallest_(dialog.nSizeMin),
        largest_(dialog.nSizeMax),
        pixelsPerInch_(pixelsPerInch) {}

  void accept() override {
    const QFont font = currentFont();
    const double points = PointsOf(font, pixelsPerInch_);
    if ((flags_ & CF_LIMITSIZE) && (points < smallest_ || points > largest_)) {
      Warn(this, QStringLiteral("字号必须介于 %1 和 %2 磅之间。").arg(smallest_).arg(largest_));
      return;
    }
    if ((flags_ & CF_FORCEFONTEXIST) &&
        !QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive)) {
      Warn(this, QStringLiteral("没有该名称的字体。\n请从字体列表中选择一种字体。"));
      return;
    }
    QFontDialog::accept();
  }

 private:
  const DWORD flags_;
  const int smallest_;
  const int largest_;
  const int pixelsPerInch_;
};

BOOL ShowFontDialog(CHOOSEFONTA& dialog) {
  const int pixelsPerInch = ScreenPixelsPerInchY();
  FontChooser chooser(StartingFont(dialog, pixelsPerInch), OwnerWidget(dialog.hwndOwner), dialog,
                      pixelsPerInch);
  chooser.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.Flags & CF_FIXEDPITCHONLY) chooser.setOption(QFontDialog::MonospacedFonts);
  if (dialog.Flags & CF_SCALABLEONLY) chooser.setOption(QFontDialog::ScalableFonts);

  if (RunDialog(chooser) == 0) return 0;

  const QFont chosen = chooser.selectedFont();
  LOGFONTA& font = *dialog.lpLogFont;
  FontDescription result = ReadLogFont(font, pixelsPerInch);
  result.face = FaceOf(chosen).toUtf8().toStdString();
  result.tenthsOfPoint = qRound(PointsOf(chosen, pixelsPerInch) * 10);
  result.weight = chosen.weight();
  result.italic = chosen.italic();
  // Without CF_EFFECTS the dialog offers no effects and leaves them as they were.
  if (dialog.Flags & CF_EFFECTS) {
    result.underline = chosen.underline();
    result.strikeOut = chosen.strikeOut();
  }
  WriteLogFont(result, pixelsPerInch, font);
  dialog.iPointSize = result.tenthsOfPoint;
  dialog.nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (result.italic ? ITALIC_FONTTYPE : 0) |
                                       (result.weight >= FW_BOLD ? BOLD_FONTTYPE : 0) |
                                       (result.weight == FW_NORMAL ? REGULAR_FONTTYPE : 0));
  return 1;
}

}  // namespace

BOOL QtChooseFont(LPCHOOSEFONTA dialog) {
  if (dialog == nullptr || dialog->lpLogFont == nullptr || !HaveWidgets()) return 0;
  return RunOnWindowThread([dialog] { return ShowFontDialog(*dialog); });
}

}  // namespace chenglan::qt
