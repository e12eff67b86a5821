// FileDialog: the common dialogs for a file to open, a file to save, several
// files, and a font. Each operation builds a portable request and hands it to a
// dialog backend (dialog_request.h).
//
// Every positional parameter is optional; a left-out text counts as empty, a
// left-out boolean or integer as false or 0. Callers that name what they set
// use the options forms:
//   dialog.OpenFile({.title = "打开", .filter = "*.*", .fileMustExist = true});
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialog_request.h"

namespace chenglan {

// Texts are cut at their first NUL; filters are "name|pattern|name|pattern".
// Each operation has a struct of its own, members in the order of its
// parameters: designated initialisers cannot name the members of a base.
struct OpenFileOptions {
  bool preview = false;
  std::string title;
  std::string fileName;
  std::string filter;
  std::string initialDir;
  std::string defaultExt;
  bool createPrompt = false;
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool noChangeDir = false;
};

struct SaveFileOptions {
  bool preview = false;
  std::string title;
  std::string fileName;
  std::string filter;
  std::string initialDir;
  std::string defaultExt;
  bool overwritePrompt = false;
  bool pathMustExist = false;
  bool noChangeDir = false;
};

struct OpenFilesOptions {
  bool preview = false;
  std::string title;
  std::string filter;
  std::string initialDir;
};

struct PickFontOptions {
  std::string faceName;
  int32_t pointSize = 0;
  int32_t color = 0;
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool underline = false;
};

class FileDialog {
 public:
  // The object carries no state of its own beyond which backend it talks to.
  explicit FileDialog(const DialogBackend& backend) : backend_(&backend) {}
  virtual ~FileDialog() = default;
  FileDialog(const FileDialog&) = default;
  FileDialog& operator=(const FileDialog&) = default;

  // A new object equal to this one (there is no state to tell them apart).
  virtual std::unique_ptr<FileDialog> Copy() const;

  // The full path chosen, or "" when the user cancelled or the dialog failed.
  // The initial name is cut to kMaxPathBytes.
  std::string OpenFile(const OpenFileOptions& options) const;
  virtual std::string OpenFile(
      std::optional<bool> preview = {}, std::optional<std::string> title = {},
      std::optional<std::string> fileName = {}, std::optional<std::string> filter = {},
      std::optional<std::string> initialDir = {}, std::optional<std::string> defaultExt = {},
      std::optional<bool> createPrompt = {}, std::optional<bool> fileMustExist = {},
      std::optional<bool> pathMustExist = {}, std::optional<bool> noChangeDir = {}) const;

  std::string SaveFile(const SaveFileOptions& options) const;
  virtual std::string SaveFile(
      std::optional<bool> preview = {}, std::optional<std::string> title = {},
      std::optional<std::string> fileName = {}, std::optional<std::string> filter = {},
      std::optional<std::string> initialDir = {}, std::optional<std::string> defaultExt = {},
      std::optional<bool> overwritePrompt = {}, std::optional<bool> pathMustExist = {},
      std::optional<bool> noChangeDir = {}) const;

  // Full paths separated by CR LF, or "".
  std::string OpenFiles(const OpenFilesOptions& options) const;
  virtual std::string OpenFiles(std::optional<bool> preview = {},
                                std::optional<std::string> title = {},
                                std::optional<std::string> filter = {},
                                std::optional<std::string> initialDir = {}) const;

  // The font chosen; when the user cancelled or the dialog failed, 9 points of
  // "宋体" and nothing else. The face name is cut to kMaxFaceNameBytes.
  FontChoice PickFont(const PickFontOptions& options) const;
  virtual FontChoice PickFont(std::optional<std::string> faceName = {},
                              std::optional<int32_t> pointSize = {},
                              std::optional<int32_t> color = {}, std::optional<bool> bold = {},
                              std::optional<bool> italic = {}, std::optional<bool> strikeOut = {},
                              std::optional<bool> underline = {}) const;

 private:
  const DialogBackend* backend_;
};

}  // namespace chenglan
