/*
 * Builds the requests for FileDialog's four operations and shapes the backend's answers. Each
 * positional overload turns its optionals into an options struct through TextOf and IsTrue and
 * forwards it, so all the work happens in the options forms. Those forms fill a FileRequest
 * through RequestFor or build a FontRequest, and call the backend that `backend_` points to. The
 * answer becomes the first path, CR LF-joined paths, or a default font.
 */
#include "file_dialog.h"

#include <string>
#include <vector>

#include "dialog_bytes.h"

namespace chenglan {
namespace {

// Together with kDefaultFaceName, the font PickFont returns when the backend gives no choice.
constexpr int32_t kDefaultPointSize = 9;
constexpr char kDefaultFaceName[] = "宋体";

// A parameter as the text the dialogs work with: its bytes before the first NUL,
// empty when it was left out. Being a copy, it belongs to the call.
std::string TextOf(const std::optional<std::string>& parameter) {
  return parameter ? BytesBeforeNul(*parameter) : std::string();
}

// A left-out boolean counts as false.
bool IsTrue(const std::optional<bool>& parameter) { return parameter.value_or(false); }

// What the three file dialogs share; the caller sets the rest.
FileRequest RequestFor(FileDialogKind kind, bool preview, const std::string& title,
                       const std::string& filter, const std::string& initialDir) {
  // Every text is cut at its first NUL. maxAnswerBytes keeps its default of kMaxPathBytes and
  // every option stays false until the caller sets it.
  FileRequest request;
  request.kind = kind;
  request.preview = preview;
  request.title = BytesBeforeNul(title);
  // An empty filter still yields one pair with an empty name and no pattern.
  request.filter = FilterPairs(BytesBeforeNul(filter));
  request.initialDir = BytesBeforeNul(initialDir);
  return request;
}

std::string OnePath(const std::optional<std::vector<std::string>>& paths) {
  // A cancel or failure (nullopt) and an empty list both give "". When there are several paths,
  // only the first is returned.
  return paths && !paths->empty() ? paths->front() : std::string();
}

}  // namespace

// The copy holds the same backend pointer; the backend itself is shared, not duplicated.
std::unique_ptr<FileDialog> FileDialog::Copy() const { return std::make_unique<FileDialog>(*this); }

std::string FileDialog::OpenFile(const OpenFileOptions& options) const {
  FileRequest request = RequestFor(FileDialogKind::kOpen, options.preview, options.title,
                                   options.filter, options.initialDir);
  // A longer name would not fit the dialog's buffer: it is cut rather than refused.
  request.fileName = BytesBeforeNul(options.fileName).substr(0, kMaxPathBytes);
  request.defaultExt = BytesBeforeNul(options.defaultExt);
  // overwritePrompt stays false, since the open dialog does not ask about overwriting.
  request.options = {.createPrompt = options.createPrompt,
                     .fileMustExist = options.fileMustExist,
                     .pathMustExist = options.pathMustExist,
                     .noChangeDir = options.noChangeDir};
  // The result is "" when the user cancels or the dialog fails.
  return OnePath(backend_->AskForFiles(request));
}

std::string FileDialog::OpenFile(
    std::optional<bool> preview, std::optional<std::string> title,
    std::optional<std::string> fileName, std::optional<std::string> filter,
    std::optional<std::string> initialDir, std::optional<std::string> defaultExt,
    std::optional<bool> createPrompt, std::optional<bool> fileMustExist,
    std::optional<bool> pathMustExist, std::optional<bool> noChangeDir) const {
  // Each left-out text becomes "" and each left-out boolean false, before forwarding to the
  // options form.
  return OpenFile(OpenFileOptions{.preview = IsTrue(preview),
                                  .title = TextOf(title),
                                  .fileName = TextOf(fileName),
                                  .filter = TextOf(filter),
                                  .initialDir = TextOf(initialDir),
                                  .defaultExt = TextOf(defaultExt),
                                  .createPrompt = IsTrue(createPrompt),
                                  .fileMustExist = IsTrue(fileMustExist),
                                  .pathMustExist = IsTrue(pathMustExist),
                                  .noChangeDir = IsTrue(noChangeDir)});
}

std::string FileDialog::SaveFile(const SaveFileOptions& options) const {
  FileRequest request = RequestFor(FileDialogKind::kSave, options.preview, options.title,
                                   options.filter, options.initialDir);
  // As in OpenFile, the initial name keeps at most its first kMaxPathBytes bytes.
  request.fileName = BytesBeforeNul(options.fileName).substr(0, kMaxPathBytes);
  request.defaultExt = BytesBeforeNul(options.defaultExt);
  // createPrompt and fileMustExist stay false, since they do not apply to saving.
  request.options = {.pathMustExist = options.pathMustExist,
                     .noChangeDir = options.noChangeDir,
                     .overwritePrompt = options.overwritePrompt};
  return OnePath(backend_->AskForFiles(request));
}

std::string FileDialog::SaveFile(std::optional<bool> preview, std::optional<std::string> title,
                                 std::optional<std::string> fileName,
                                 std::optional<std::string> filter,
                                 std::optional<std::string> initialDir,
                                 std::optional<std::string> defaultExt,
                                 std::optional<bool> overwritePrompt,
                                 std::optional<bool> pathMustExist,
                                 std::optional<bool> noChangeDir) const {
  return SaveFile(SaveFileOptions{.preview = IsTrue(preview),
                                  .title = TextOf(title),
                                  .fileName = TextOf(fileName),
                                  .filter = TextOf(filter),
                                  .initialDir = TextOf(initialDir),
                                  .defaultExt = TextOf(defaultExt),
                                  .overwritePrompt = IsTrue(overwritePrompt),
                                  .pathMustExist = IsTrue(pathMustExist),
                                  .noChangeDir = IsTrue(noChangeDir)});
}

std::string FileDialog::OpenFiles(const OpenFilesOptions& options) const {
  FileRequest request = RequestFor(FileDialogKind::kOpenSeveral, options.preview, options.title,
                                   options.filter, options.initialDir);
  // Set whatever the caller asks. This dialog takes no initial name and no default extension.
  request.options.noChangeDir = true;
  // The answer may hold many paths, so it gets the larger room of 4095 bytes.
  request.maxAnswerBytes = kMaxSelectionBytes;
  const std::optional<std::vector<std::string>> paths = backend_->AskForFiles(request);
  // A cancel gives "", and so does an empty list, through JoinPaths.
  return paths ? JoinPaths(*paths) : std::string();
}

std::string FileDialog::OpenFiles(std::optional<bool> preview, std::optional<std::string> title,
                                  std::optional<std::string> filter,
                                  std::optional<std::string> initialDir) const {
  return OpenFiles(OpenFilesOptions{.preview = IsTrue(preview),
                                    .title = TextOf(title),
                                    .filter = TextOf(filter),
                                    .initialDir = TextOf(initialDir)});
}

FontChoice FileDialog::PickFont(const PickFontOptions& options) const {
  // The face name keeps at most its first 31 bytes. The size range stays at 8 to 72 points from
  // FontRequest's defaults.
  const FontRequest request{
      .faceName = BytesBeforeNul(options.faceName).substr(0, kMaxFaceNameBytes),
      .pointSize = options.pointSize,
      .color = options.color,
      .bold = options.bold,
      .italic = options.italic,
      .strikeOut = options.strikeOut,
      .underline = options.underline};
  // A choice from the backend is returned as it is, with nothing added from the request.
  if (std::optional<FontChoice> chosen = backend_->AskForFont(request)) return *chosen;
  // On cancel or failure none of the request is echoed back: escapement 0, no styles, 9 points,
  // the default face.
  FontChoice defaults;
  defaults.pointSize = kDefaultPointSize;
  defaults.faceName = kDefaultFaceName;
  return defaults;
}

FontChoice FileDialog::PickFont(std::optional<std::string> faceName,
                                std::optional<int32_t> pointSize, std::optional<int32_t> color,
                                std::optional<bool> bold, std::optional<bool> italic,
                                std::optional<bool> strikeOut,
                                std::optional<bool> underline) const {
  // A left-out size or colour becomes 0.
  return PickFont(PickFontOptions{.faceName = TextOf(faceName),
                                  .pointSize = pointSize.value_or(0),
                                  .color = color.value_or(0),
                                  .bold = IsTrue(bold),
                                  .italic = IsTrue(italic),
                                  .strikeOut = IsTrue(strikeOut),
                                  .underline = IsTrue(underline)});
}

}  // namespace chenglan
