// A dialog backend that records the requests it gets and answers with prepared
// values, for tests that need a dialog's answer and not its structures.
//
//   FakeDialogBackend dialogs;
//   dialogs.files = {{"/data/list.txt"}};
//   FileDialog(dialogs).OpenFile();  // -> "/data/list.txt"
//   dialogs.fileRequests[0].kind     // -> FileDialogKind::kOpen
//
// Read the records after the calls have ended (no lock is taken).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_request.h"

namespace chenglan::testing {

class FakeDialogBackend final : public DialogBackend {
 public:
  // What it answers: nullopt is a cancelled dialog.
  std::optional<std::vector<std::string>> files;
  std::optional<FontChoice> font;
  // Runs at each file request, on the caller's thread, before the answer.
  std::function<void(const FileRequest&)> onFileRequest;

  // What it was asked, in order.
  mutable std::vector<FileRequest> fileRequests;
  mutable std::vector<FontRequest> fontRequests;

  std::optional<std::vector<std::string>> AskForFiles(const FileRequest& request) const override {
    fileRequests.push_back(request);
    if (onFileRequest) onFileRequest(request);
    return files;
  }
  std::optional<FontChoice> AskForFont(const FontRequest& request) const override {
    fontRequests.push_back(request);
    return font;
  }
};

}  // namespace chenglan::testing
