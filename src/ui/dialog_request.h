// What FileDialog asks of a dialog backend and what the backend answers, in the
// program's own terms: texts, paths and a font choice. Each platform has one
// backend (SystemDialogBackend); tests put in their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chenglan {

// The byte cuts of the program's interface, the same on every platform.
inline constexpr std::size_t kMaxPathBytes = 254;        // a path of OpenFile or SaveFile
inline constexpr std::size_t kMaxSelectionBytes = 4095;  // the selection of OpenFiles
inline constexpr std::size_t kMaxFaceNameBytes = 31;     // a font's face name

// One "name|pattern" pair of a filter. A name without a pattern after it (the
// filter's last item when the items are odd in number) has no pattern at all.
struct FilterPair {
  std::string name;
  std::optional<std::string> pattern;
};

enum class FileDialogKind { kOpen, kSave, kOpenSeveral };

// The checks a file dialog makes on the names the user gives.
struct FileOptions {
  bool createPrompt = false;     // a missing file: ask whether to create it (nothing is created)
  bool fileMustExist = false;    // a missing file is refused
  bool pathMustExist = false;    // a name in a missing directory is refused
  bool noChangeDir = false;      // the process keeps its current directory
  bool overwritePrompt = false;  // saving over a file: ask first
};

// Texts are bytes without NUL; an empty text is one not given.
struct FileRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  bool preview = false;  // the form with a preview pane, where the platform has one
  std::string title;
  std::vector<FilterPair> filter;
  std::string initialDir;
  std::string fileName;    // the name offered at first; single-file dialogs only
  std::string defaultExt;  // added to a name without extension; single-file dialogs only
  FileOptions options;
  // The room for the answer, NUL excluded: the system's dialogs on Windows fail
  // when the answer does not fit it; elsewhere a longer path fails the dialog.
  std::size_t maxAnswerBytes = kMaxPathBytes;
};

// A font as the user picked it. Sizes are in whole points.
struct FontChoice {
  int32_t escapement = 0;
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool underline = false;
  int32_t pointSize = 9;
  std::string faceName;  // "宋体" by default (set by PickFont)
};

struct FontRequest {
  std::string faceName;  // at most kMaxFaceNameBytes bytes
  int32_t pointSize = 0;
  int32_t color = 0;  // 0x00BBGGRR
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool underline = false;
  int32_t smallestPointSize = 8;  // the dialog refuses sizes outside these
  int32_t largestPointSize = 72;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // The chosen paths; nullopt when the user cancelled or the dialog failed.
  virtual std::optional<std::vector<std::string>> AskForFiles(const FileRequest& request) const = 0;
  // The chosen font; nullopt when the user cancelled or the dialog failed.
  virtual std::optional<FontChoice> AskForFont(const FontRequest& request) const = 0;
};

// The platform's dialogs: the system's on Windows, Qt's on Linux.
const DialogBackend& SystemDialogBackend();

}  // namespace chenglan
