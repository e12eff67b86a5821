/*
 * Shows a QFileDialog for a FileRequest on the window thread and returns the chosen files as
 * absolute paths in local file-name bytes. NameFilters turns the request's filter pairs into Qt
 * name filters, with SplitPatterns and QtPattern shaping each pattern list. FileChooser overrides
 * accept() so that the request's options decide, file by file, whether the dialog may close,
 * warning or asking first. ShowFileDialog sets up the chooser, runs it through ExecDialog and
 * collects the answer. AskForFilesOverQt reads the caller's active window as owner before handing
 * ShowFileDialog to the window thread.
 */
#include "qt_file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <string_view>

#include "dialog_runner.h"
#include "window_thread.h"

namespace chenglan::qt {
namespace {

// Bytes are read as local file names, the reverse of the QFile::encodeName that ShowFileDialog
// uses on the answer.
QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Splits on ';', trims spaces and drops empty items: "*.txt; ;*.log;" gives "*.txt" and "*.log".
// With no ';' left, find returns npos, so end becomes the rest's size and remove_prefix takes
// exactly the rest.
std::vector<std::string> SplitPatterns(std::string_view list) {
  std::vector<std::string> patterns;
  while (!list.empty()) {
    const size_t end = std::min(list.find(';'), list.size());
    std::string_view pattern = list.substr(0, end);
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    if (!pattern.empty()) patterns.emplace_back(pattern);
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return patterns;
}

// Windows' "*.*" matches every name, with or without a dot.
QString QtPattern(const std::string& pattern) {
  return pattern == "*.*" ? QStringLiteral("*") : QString::fromUtf8(pattern);
}

// Name "Text" with {"*.txt", "*.*"} gives "Text (*.txt *)"; an empty list shows "*".
QString NameFilter(const std::string& name, const std::vector<std::string>& patterns) {
  QStringList shown;
  for (const std::string& pattern : patterns) shown << QtPattern(pattern);
  if (shown.isEmpty()) shown << QStringLiteral("*");
  return QString::fromUtf8(name) + QStringLiteral(" (") + shown.join(' ') + QStringLiteral(")");
}

// QFileDialog with the checks that the request's options ask for.
class FileChooser final : public QFileDialog {
 public:
  FileChooser(QWidget* owner, const FileOptions& options, bool save)
      : QFileDialog(owner), options_(options), save_(save) {}

  // An empty selection keeps the dialog open. QDialog::accept closes it directly, skipping
  // QFileDialog's own checks, and only once every file has passed Acceptable; the first refusal
  // keeps the dialog open.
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
  // Order matters: the directory check comes first, then a missing file, then the overwrite
  // prompt, which only an existing file in a save dialog can reach.
  bool Acceptable(const QFileInfo& file) {
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    // After these, the directory of a typed name has to exist.
    const bool pathChecked =
        options_.pathMustExist || options_.fileMustExist || options_.createPrompt;
    if (pathChecked && !file.absoluteDir().exists()) {
      Warn(this, name + QStringLiteral("\n路径不存在。\n请检查路径是否正确。"));
      return false;
    }
    // For a missing file, createPrompt outranks fileMustExist; with neither set, the name passes.
    if (!file.exists()) {
      // Asked, not done: the file is not created here.
      if (options_.createPrompt) {
        return AskYesNo(this, name + QStringLiteral("\n此文件不存在。\n要创建该文件吗？"));
      }
      if (options_.fileMustExist) {
        Warn(this, name + QStringLiteral("\n找不到文件。\n请检查文件名是否正确。"));
        return false;
      }
      return true;
    }
    if (save_ && options_.overwritePrompt) {
      return AskYesNo(this, name + QStringLiteral(" 已存在。\n要替换它吗？"));
    }
    return true;
  }

  const FileOptions options_;
  const bool save_;
};

std::optional<std::vector<std::string>> ShowFileDialog(const FileRequest& request, QWidget* owner) {
  const bool save = request.kind == FileDialogKind::kSave;
  const bool several = request.kind == FileDialogKind::kOpenSeveral;
  FileChooser chooser(owner, request.options, save);
  // Our own checks and prompts run in accept(), which the platform's native
  // dialogs would bypass.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  // Overwrite is asked only in Acceptable, and only when overwritePrompt is set.
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  // Only the names show in the filter box; the patterns in brackets still filter.
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The checks on names are ours; AnyFile lets every typed name through to them.
  chooser.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  if (!request.title.empty()) chooser.setWindowTitle(QString::fromUtf8(request.title));
  chooser.setDirectory(request.initialDir.empty() ? QDir::currentPath()
                                                  : PathText(request.initialDir));
  const QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) chooser.setNameFilters(filters);
  // A default extension and a starting name apply only to the single-file dialogs.
  if (!several) {
    if (!request.defaultExt.empty()) {
      chooser.setDefaultSuffix(QString::fromUtf8(request.defaultExt));
    }
    if (!request.fileName.empty()) chooser.selectFile(PathText(request.fileName));
  }

  // Zero: cancelled or not shown.
  if (ExecDialog(chooser) == 0) return std::nullopt;

  std::vector<std::string> paths;
  for (const QString& file : chooser.selectedFiles()) {
    paths.push_back(QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString());
    // One path longer than maxAnswerBytes makes the whole answer nullopt; a single-file dialog
    // keeps only the first path.
    if (paths.back().size() > request.maxAnswerBytes) return std::nullopt;
    if (!several) break;
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

}  // namespace

// Stops at the first pair with an empty name; a pair without a pattern uses its name as its
// patterns and ends the list. {"Text","*.txt"},{"*.*",none} gives "Text (*.txt)" and "*.* (*)".
QStringList NameFilters(const std::vector<FilterPair>& filter) {
  QStringList filters;
  for (const FilterPair& pair : filter) {
    if (pair.name.empty()) break;
    const bool last = !pair.pattern || pair.pattern->empty();
    filters << NameFilter(pair.name, SplitPatterns(last ? pair.name : *pair.pattern));
    if (last) break;
  }
  return filters;
}

std::optional<std::vector<std::string>> AskForFilesOverQt(const FileRequest& request) {
  // Without widgets there is no dialog. The owner is read on the calling thread, before the hop;
  // the request is captured by reference because the caller waits for the result.
  if (!HaveWidgets()) return std::nullopt;
  QWidget* owner = CallersActiveWindow();
  return CallOnWindowThread([&request, owner] { return ShowFileDialog(request, owner); });
}

}  // namespace chenglan::qt
