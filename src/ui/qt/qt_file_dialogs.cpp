#include "qt_file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "dialog_runner.h"
#include "dialog_structures.h"
#include "window_thread.h"

namespace chenglan::qt {
namespace {

// Flags after which the directory of a typed name has to exist.
constexpr DWORD kPathChecks = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT;

QString PathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Windows' "*.*" matches every name, with or without a dot.
QString QtPattern(const std::string& pattern) {
  return pattern == "*.*" ? QStringLiteral("*") : QString::fromUtf8(pattern);
}

QStringList NameFilters(const std::vector<FilterEntry>& entries) {
  QStringList filters;
  for (const FilterEntry& entry : entries) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) patterns << QtPattern(pattern);
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << QString::fromUtf8(entry.name) + QStringLiteral(" (") + patterns.join(' ') +
                   QStringLiteral(")");
  }
  return filters;
}

// 1 for the first filter. With the patterns hidden, Qt may name the chosen
// filter by its name alone.
DWORD ChosenFilter(const QFileDialog& chooser, const QStringList& filters,
                   const std::vector<FilterEntry>& entries) {
  const QString chosen = chooser.selectedNameFilter();
  qsizetype index = filters.indexOf(chosen);
  for (size_t i = 0; index < 0 && i < entries.size(); ++i) {
    if (QString::fromUtf8(entries[i].name) == chosen) index = static_cast<qsizetype>(i);
  }
  return static_cast<DWORD>(index + 1);
}

// QFileDialog with the system dialog's checks on the names the user gives.
class FileChooser final : public QFileDialog {
 public:
  FileChooser(QWidget* owner, DWORD flags, bool save)
      : QFileDialog(owner), flags_(flags), save_(save) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return;
    for (const QString& file : files) {
      // A directory is opened, as the base dialog does.
      if (QFileInfo(file).isDir()) return QFileDialog::accept();
    }
    for (const QString& file : files) {
      if (!Acceptable(QFileInfo(file))) return;
    }
    QDialog::accept();
  }

 private:
  bool Acceptable(const QFileInfo& file) {
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    if ((flags_ & kPathChecks) != 0 && !file.absoluteDir().exists()) {
      Warn(this, name + QStringLiteral("\n路径不存在。\n请检查路径是否正确。"));
      return false;
    }
    if (!file.exists()) {
      // Asked, not done: the file is not created here.
      if (flags_ & OFN_CREATEPROMPT) {
        return AskYesNo(this, name + QStringLiteral("\n此文件不存在。\n要创建该文件吗？"));
      }
      if (flags_ & OFN_FILEMUSTEXIST) {
        Warn(this, name + QStringLiteral("\n找不到文件。\n请检查文件名是否正确。"));
        return false;
      }
      return true;
    }
    if (save_ && (flags_ & OFN_OVERWRITEPROMPT)) {
      return AskYesNo(this, name + QStringLiteral(" 已存在。\n要替换它吗？"));
    }
    return true;
  }

  const DWORD flags_;
  const bool save_;
};

BOOL ShowFileDialog(OPENFILENAMEA& dialog, bool save) {
  const DWORD flags = dialog.Flags;
  const bool several = (flags & OFN_ALLOWMULTISELECT) != 0;
  FileChooser chooser(OwnerWidget(dialog.hwndOwner), flags, save);
  // Our own checks and prompts run in accept(), which the platform's native
  // dialogs would bypass.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The checks on names are ours; AnyFile lets every typed name through to them.
  chooser.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  if (dialog.lpstrTitle != nullptr) chooser.setWindowTitle(QString::fromUtf8(dialog.lpstrTitle));
  chooser.setDirectory(dialog.lpstrInitialDir != nullptr ? PathText(dialog.lpstrInitialDir)
                                                         : QDir::currentPath());

  const std::vector<FilterEntry> entries = ReadFilterList(dialog.lpstrFilter);
  const QStringList filters = NameFilters(entries);
  if (!filters.isEmpty()) {
    chooser.setNameFilters(filters);
    if (dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= static_cast<DWORD>(filters.size())) {
      chooser.selectNameFilter(filters[static_cast<int>(dialog.nFilterIndex) - 1]);
    }
  }
  if (dialog.lpstrDefExt != nullptr) chooser.setDefaultSuffix(QString::fromUtf8(dialog.lpstrDefExt));
  const std::string initialName = InitialFileName(dialog);
  if (!initialName.empty()) chooser.selectFile(PathText(initialName));

  if (RunDialog(chooser) == 0) return 0;

  std::vector<std::string> paths;
  for (const QString& file : chooser.selectedFiles()) {
    paths.push_back(QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString());
  }
  if (!WriteChosenFiles(dialog, paths)) return 0;
  if (!filters.isEmpty()) dialog.nFilterIndex = ChosenFilter(chooser, filters, entries);
  return 1;
}

BOOL FileDialogOnWindowThread(LPOPENFILENAMEA dialog, bool save) {
  if (dialog == nullptr || !HaveWidgets()) return 0;
  return RunOnWindowThread([dialog, save] { return ShowFileDialog(*dialog, save); });
}

}  // namespace

BOOL QtGetOpenFileName(LPOPENFILENAMEA dialog) { return FileDialogOnWindowThread(dialog, false); }
BOOL QtGetSaveFileName(LPOPENFILENAMEA dialog) { return FileDialogOnWindowThread(dialog, true); }

}  // namespace chenglan::qt
