#include "win32_dialog_backend.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_bytes.h"

namespace chenglan {
namespace {

constexpr int kPointsPerInch = 72;
static_assert(kMaxFaceNameBytes == LF_FACESIZE - 1, "lfFaceName holds the face name and its NUL");
constexpr DWORD kChooseFontFlags =
    CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;

// Fixed texts that lpstrFileTitle points at. nMaxFileTitle is 0 with them, so
// the dialog has no room to write into them.
constexpr char kOpenFileTitle[] = "Open a file";
constexpr char kSaveFileTitle[] = "Save a file";

LPCSTR TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

DWORD FlagsOf(const FileOptions& options) {
  DWORD flags = OFN_EXPLORER;
  if (options.createPrompt) flags |= OFN_CREATEPROMPT;
  if (options.fileMustExist) flags |= OFN_FILEMUSTEXIST;
  if (options.pathMustExist) flags |= OFN_PATHMUSTEXIST;
  if (options.noChangeDir) flags |= OFN_NOCHANGEDIR;
  if (options.overwritePrompt) flags |= OFN_OVERWRITEPROMPT;
  return flags;
}

using ShowFileDialog = std::function<BOOL(LPOPENFILENAMEA)>;

const ShowFileDialog& DialogFunction(const Win32DialogTable& table, const FileRequest& request) {
  if (request.kind == FileDialogKind::kSave) {
    return request.preview ? table.GetSaveFileNamePreviewA : table.GetSaveFileNameA;
  }
  return request.preview ? table.GetOpenFileNamePreview : table.GetOpenFileNameA;
}

// OpenFile and SaveFile: one path, the buffer starting with the initial name.
std::optional<std::vector<std::string>> AskForOneFile(const Win32DialogTable& table,
                                                      const FileRequest& request) {
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = table.GetActiveWindow();
  dialog.lpstrFileTitle =
      const_cast<LPSTR>(request.kind == FileDialogKind::kSave ? kSaveFileTitle : kOpenFileTitle);

  const std::string filterList = FilterList(request.filter);
  dialog.lpstrFilter = filterList.c_str();

  std::vector<char> file(request.maxAnswerBytes + 1, '\0');
  // A longer name would not fit with its NUL: it is cut rather than written beyond.
  const std::string initialName = request.fileName.substr(0, request.maxAnswerBytes);
  table.lstrcpyA(file.data(), initialName.c_str());
  dialog.lpstrFile = file.data();

  dialog.lpstrInitialDir = TextOrNull(request.initialDir);
  dialog.lpstrDefExt = TextOrNull(request.defaultExt);
  dialog.lpstrTitle = TextOrNull(request.title);
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = FlagsOf(request.options);

  if (DialogFunction(table, request)(&dialog) == 0) return std::nullopt;
  return std::vector<std::string>{BytesBeforeNul(std::string_view(file.data(), file.size()))};
}

// OpenFiles: the directory and the names, with the window's messages handled
// before the dialog and after each path.
std::optional<std::vector<std::string>> AskForSeveralFiles(const Win32DialogTable& table,
                                                           const FileRequest& request) {
  table.PumpMessages();

  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = table.GetActiveWindow();
  const std::string filterList = FilterList(request.filter);
  dialog.lpstrFilter = filterList.c_str();
  std::vector<char> files(request.maxAnswerBytes + 1, '\0');
  dialog.lpstrFile = files.data();
  dialog.nMaxFile = static_cast<DWORD>(files.size());
  dialog.nMaxFileTitle = static_cast<DWORD>(files.size());
  dialog.lpstrInitialDir = TextOrNull(request.initialDir);
  dialog.lpstrTitle = TextOrNull(request.title);
  dialog.Flags = FlagsOf(request.options) | OFN_ALLOWMULTISELECT;

  if (DialogFunction(table, request)(&dialog) == 0) return std::nullopt;
  return SplitSelectedFiles(std::string_view(files.data(), files.size()), kPathSeparator,
                            table.PumpMessages);
}

}  // namespace

std::optional<std::vector<std::string>> Win32DialogBackend::AskForFiles(
    const FileRequest& request) const {
  if (request.kind == FileDialogKind::kOpenSeveral) return AskForSeveralFiles(*table_, request);
  return AskForOneFile(*table_, request);
}

std::optional<FontChoice> Win32DialogBackend::AskForFont(const FontRequest& request) const {
  const Win32DialogTable& table = *table_;
  LOGFONTA font{};
  // lfFaceName holds 31 bytes and its NUL: a longer name is cut to fit.
  const std::string face = request.faceName.substr(0, kMaxFaceNameBytes);
  table.lstrcpyA(font.lfFaceName, face.c_str());

  // The screen's DC is only needed for its resolution; it goes back at once.
  const HDC screen = table.GetDC(nullptr);
  const int pixelsPerInch = table.GetDeviceCaps(screen, LOGPIXELSY);
  table.ReleaseDC(nullptr, screen);
  const int pixelHeight = table.MulDiv(request.pointSize, pixelsPerInch, kPointsPerInch);
  // Negated in 64 bits: MulDiv may answer INT_MIN.
  font.lfHeight = static_cast<LONG>(-static_cast<int64_t>(pixelHeight));
  font.lfWeight = request.bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = request.underline ? 1 : 0;
  font.lfItalic = request.italic ? 1 : 0;
  font.lfStrikeOut = request.strikeOut ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;

  // Zero-initialised, hence fixed memory: the handle is the block's address.
  const HGLOBAL block = table.GlobalAlloc(GMEM_ZEROINIT, sizeof(LOGFONTA));
  if (block == nullptr) return std::nullopt;  // no memory for the dialog: as if cancelled
  (table.RtlMoveMemory)(block, &font, sizeof(LOGFONTA));

  CHOOSEFONTA dialog{};
  dialog.lStructSize = sizeof(CHOOSEFONTA);
  dialog.hwndOwner = table.GetActiveWindow();
  dialog.lpLogFont = static_cast<LPLOGFONTA>(block);
  dialog.Flags = kChooseFontFlags;
  dialog.rgbColors = static_cast<COLORREF>(request.color);
  dialog.nFontType = REGULAR_FONTTYPE;
  dialog.nSizeMin = request.smallestPointSize;
  dialog.nSizeMax = request.largestPointSize;

  if (table.ChooseFontA(&dialog) == 0) {
    table.GlobalFree(block);
    return std::nullopt;
  }
  (table.RtlMoveMemory)(&font, block, sizeof(LOGFONTA));
  table.GlobalFree(block);

  FontChoice choice;
  choice.escapement = font.lfEscapement;
  choice.bold = font.lfWeight == FW_BOLD;
  choice.italic = font.lfItalic == 1;
  choice.strikeOut = font.lfStrikeOut == 1;
  choice.underline = font.lfUnderline == 1;
  choice.pointSize = dialog.iPointSize / 10;  // tenths of a point, cut toward zero
  choice.faceName = BytesBeforeNul(std::string_view(font.lfFaceName, sizeof(font.lfFaceName)));
  return choice;
}

}  // namespace chenglan
