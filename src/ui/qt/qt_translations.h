// Qt's own texts (the file, save and font dialogs' buttons and labels) in the
// user's language, from the translations Qt installs beside itself.
#pragma once
#include <QLocale>
#include <QTranslator>

namespace chenglan::qt {

// Loads Qt's translation for `locale` into `translator` and installs it in the
// application; false, and nothing installed, where Qt has none for it.
bool InstallQtTranslations(QTranslator& translator, const QLocale& locale = QLocale());

}  // namespace chenglan::qt
