#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace chenglan::qt {

bool InstallQtTranslations(QTranslator& translator, const QLocale& locale) {
  // qtbase_zh_CN.qm and the like, where the distribution put Qt's translations.
  if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace chenglan::qt
