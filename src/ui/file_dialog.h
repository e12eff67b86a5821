// FileDialog: the system's common dialogs for a file to open, a file to save,
// several files, and a font. Every parameter is optional; a left-out text counts
// as empty, a left-out boolean or integer as false or 0.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace chenglan {

// The platform functions the dialogs call (dialog_platform.h). On Windows the
// system's own; on Linux the project's own over Qt; in tests, recorders.
struct DialogPlatform;
const DialogPlatform& SystemDialogPlatform();

struct FontChoice {
  int32_t escapement = 0;
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool underline = false;
  int32_t pointSize = 9;
  std::string faceName;  // "宋体" by default (set by PickFont)
};

class FileDialog {
 public:
  // The object carries no state of its own beyond which platform it talks to.
  explicit FileDialog(const DialogPlatform& platform = SystemDialogPlatform())
      : platform_(&platform) {}
  virtual ~FileDialog() = default;
  FileDialog(const FileDialog&) = default;
  FileDialog& operator=(const FileDialog&) = default;

  // A new object equal to this one (there is no state to tell them apart).
  virtual std::unique_ptr<FileDialog> Copy() const;

  // The full path chosen, or "" when the dialog returned 0 (cancel or failure).
  virtual std::string OpenFile(std::optional<bool> preview = {},
                               std::optional<std::string> title = {},
                               std::optional<std::string> fileName = {},
                               std::optional<std::string> filter = {},
                               std::optional<std::string> initialDir = {},
                               std::optional<std::string> defaultExt = {},
                               std::optional<bool> createPrompt = {},
                               std::optional<bool> fileMustExist = {},
                               std::optional<bool> pathMustExist = {},
                               std::optional<bool> noChangeDir = {}) const;

  virtual std::string SaveFile(std::optional<bool> preview = {},
                               std::optional<std::string> title = {},
                               std::optional<std::string> fileName = {},
                               std::optional<std::string> filter = {},
                               std::optional<std::string> initialDir = {},
                               std::optional<std::string> defaultExt = {},
                               std::optional<bool> overwritePrompt = {},
                               std::optional<bool> pathMustExist = {},
                               std::optional<bool> noChangeDir = {}) const;

  // Full paths separated by CR LF, or "".
  virtual std::string OpenFiles(std::optional<bool> preview = {},
                                std::optional<std::string> title = {},
                                std::optional<std::string> filter = {},
                                std::optional<std::string> initialDir = {}) const;

  virtual FontChoice PickFont(std::optional<std::string> faceName = {},
                              std::optional<int32_t> pointSize = {},
                              std::optional<int32_t> color = {}, std::optional<bool> bold = {},
                              std::optional<bool> italic = {}, std::optional<bool> strikeOut = {},
                              std::optional<bool> underline = {}) const;

 private:
  const DialogPlatform* platform_;
};

}  // namespace chenglan
