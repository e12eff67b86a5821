// Qt's own dialog texts follow the user's language where Qt has a translation.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "qt_translations.h"

namespace chenglan::qt {
namespace {

// The text of the open-file dialog's accept button, as Qt draws its own dialog.
QString OpenButtonText() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if (buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr) return "<none>";
  return buttons->button(QDialogButtonBox::Open)->text();
}

TEST(QtTranslationsTest, DialogsSpeakTheLocalesLanguageWhereQtHasIt) {
  struct Case {
    const char* locale;
    bool installed;
    const char* openButtonHolds;
  };
  const Case cases[] = {
      {"zh_CN", true, "打开"},
      {"de_DE", true, "Öffnen"},
      {"sw_KE", false, "Open"},  // Qt has no Swahili: its English stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QTranslator translator;  // removed from the application when it goes
    EXPECT_EQ(InstallQtTranslations(translator, QLocale(QString::fromUtf8(c.locale))), c.installed);
    EXPECT_TRUE(OpenButtonText().contains(QString::fromUtf8(c.openButtonHolds)))
        << OpenButtonText().toStdString();
  }
  EXPECT_TRUE(OpenButtonText().contains(QStringLiteral("Open")));
}

}  // namespace
}  // namespace chenglan::qt
