// Shows one of the system's real dialogs through FileDialog and writes what it
// returned to a file, for real_dialogs.sh to check after answering the dialog.
//
//   real_dialogs save|save-preview <directory> <result file>
//   real_dialogs open-files|open-files-preview <directory> <result file>
//   real_dialogs font <result file>
//
// The dialogs' captions name the test so that the driver finds them.
#include <cstdio>
#include <string>

#include "file_dialog.h"

namespace {

using chenglan::FileDialog;

// A face that the test machine's Wine lists under this name in its Chinese locale
// (fonts-wqy-microhei); its bytes here are GBK, as the dialog hands them back.
constexpr char kFontFace[] = "文泉驿微米黑";

bool WriteResult(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::string FontLine(const chenglan::FontChoice& font) {
  return "face=" + font.faceName + "\npoints=" + std::to_string(font.pointSize) +
         "\nbold=" + std::to_string(font.bold) + "\nitalic=" + std::to_string(font.italic) +
         "\nunderline=" + std::to_string(font.underline) +
         "\nstrikeout=" + std::to_string(font.strikeOut) +
         "\nescapement=" + std::to_string(font.escapement) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const FileDialog dialog(chenglan::SystemDialogBackend());
  if ((what == "save" || what == "save-preview") && argc == 4) {
    const std::string path =
        dialog.SaveFile(what == "save-preview", "chenglan real " + what, {}, "Text|*.txt|All|*.*",
                        std::string(argv[2]), "txt", true, true);
    return WriteResult(argv[3], path) ? 0 : 1;
  }
  if ((what == "open-files" || what == "open-files-preview") && argc == 4) {
    const std::string paths = dialog.OpenFiles(
        what == "open-files-preview", "chenglan real " + what, "All|*.*", std::string(argv[2]));
    return WriteResult(argv[3], paths) ? 0 : 1;
  }
  if (what == "font" && argc == 3) {
    const chenglan::FontChoice font =
        dialog.PickFont(kFontFace, 12, 0x0000FF, true, false, false, true);
    return WriteResult(argv[2], FontLine(font)) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: real_dialogs save|save-preview|open-files|open-files-preview "
               "<directory> <result file> | font <result file>\n");
  return 2;
}
