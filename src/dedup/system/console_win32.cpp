#include <windows.h>

#include "progress_log.h"

namespace chenglan {
namespace {

class Win32Console final : public Console {
 public:
  Win32Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  bool ReadAttribute(uint16_t& attribute) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    attribute = info.wAttributes;
    return true;
  }
  bool SetAttribute(uint16_t attribute) override {
    return SetConsoleTextAttribute(out_, attribute) != 0;
  }
  void WriteFlush(std::string_view bytes) override {
    // Written straight to the handle: the bytes reach the console before the
    // colours are restored, and no text-mode layer turns LF into CR LF.
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0)
        return;
      bytes.remove_prefix(written);
    }
  }

 private:
  HANDLE out_;  // not closed: it is the process's own
};

}  // namespace

std::unique_ptr<Console> OpenStdoutConsole() { return std::make_unique<Win32Console>(); }

}  // namespace chenglan
