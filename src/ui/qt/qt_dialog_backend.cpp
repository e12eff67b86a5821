// The dialog backend on Linux: each request goes to QFileDialog or QFontDialog.
#include "dialog_request.h"
#include "qt_file_dialogs.h"
#include "qt_font_dialog.h"

namespace chenglan {
namespace {

class QtDialogBackend final : public DialogBackend {
 public:
  std::optional<std::vector<std::string>> AskForFiles(const FileRequest& request) const override {
    return qt::AskForFilesOverQt(request);
  }
  std::optional<FontChoice> AskForFont(const FontRequest& request) const override {
    return qt::AskForFontOverQt(request);
  }
};

}  // namespace

const DialogBackend& SystemDialogBackend() {
  static const QtDialogBackend backend;
  return backend;
}

}  // namespace chenglan
