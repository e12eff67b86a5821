#include "file_dialog.h"

#include <string>
#include <string_view>
#include <vector>

#include "dialog_bytes.h"
#include "dialog_platform.h"

namespace chenglan {
namespace {

constexpr DWORD kFileBufferSize = 255;  // NUL included
constexpr DWORD kFilesBufferSize = 4096;
constexpr DWORD kOpenFilesFlags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR;
constexpr DWORD kChooseFontFlags =
    CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;
constexpr int kPointsPerInch = 72;
constexpr INT kSmallestPointSize = 8;
constexpr INT kLargestPointSize = 72;
constexpr int32_t kDefaultPointSize = 9;
constexpr char kDefaultFaceName[] = "宋体";

// Fixed texts that lpstrFileTitle points at. nMaxFileTitle is 0 with them, so
// the dialog has no room to write into them.
constexpr char kOpenFileTitle[] = "Open a file";
constexpr char kSaveFileTitle[] = "Save a file";

// A parameter as the text the dialogs work with: its bytes before the first NUL,
// empty when it was left out. Being a copy, it belongs to the call.
std::string TextOf(const std::optional<std::string>& parameter) {
  return parameter ? BytesBeforeNul(*parameter) : std::string();
}

bool IsTrue(const std::optional<bool>& parameter) { return parameter.value_or(false); }

LPCSTR TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

using ShowFileDialog = std::function<BOOL(LPOPENFILENAMEA)>;

// The steps that OpenFile and SaveFile share; they differ only in the file
// title, the flags and the dialog function.
std::string AskForOneFile(const DialogPlatform& platform, const ShowFileDialog& show,
                          const char* fileTitle, DWORD flags, const std::string& title,
                          const std::string& fileName, const std::string& filter,
                          const std::string& initialDir, const std::string& defaultExt) {
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = platform.GetActiveWindow();
  dialog.lpstrFileTitle = const_cast<LPSTR>(fileTitle);

  const std::string filterList = ConvertFilter(filter);
  dialog.lpstrFilter = filterList.c_str();

  std::vector<char> file(kFileBufferSize, '\0');
  // A longer name would not fit with its NUL: it is cut to the buffer's first
  // 254 bytes rather than written beyond it.
  const std::string initialName = fileName.substr(0, kFileBufferSize - 1);
  platform.lstrcpyA(file.data(), initialName.c_str());
  dialog.lpstrFile = file.data();

  dialog.lpstrInitialDir = TextOrNull(initialDir);
  dialog.lpstrDefExt = TextOrNull(defaultExt);
  dialog.lpstrTitle = TextOrNull(title);
  dialog.nMaxFile = kFileBufferSize;
  dialog.Flags = flags;

  if (show(&dialog) == 0) return {};
  return BytesBeforeNul(std::string_view(file.data(), file.size()));
}

}  // namespace

std::unique_ptr<FileDialog> FileDialog::Copy() const { return std::make_unique<FileDialog>(*this); }

std::string FileDialog::OpenFile(
    std::optional<bool> preview, std::optional<std::string> title,
    std::optional<std::string> fileName, std::optional<std::string> filter,
    std::optional<std::string> initialDir, std::optional<std::string> defaultExt,
    std::optional<bool> createPrompt, std::optional<bool> fileMustExist,
    std::optional<bool> pathMustExist, std::optional<bool> noChangeDir) const {
  DWORD flags = OFN_EXPLORER;
  if (IsTrue(createPrompt)) flags |= OFN_CREATEPROMPT;
  if (IsTrue(fileMustExist)) flags |= OFN_FILEMUSTEXIST;
  if (IsTrue(pathMustExist)) flags |= OFN_PATHMUSTEXIST;
  if (IsTrue(noChangeDir)) flags |= OFN_NOCHANGEDIR;
  const ShowFileDialog& show =
      IsTrue(preview) ? platform_->GetOpenFileNamePreview : platform_->GetOpenFileNameA;
  return AskForOneFile(*platform_, show, kOpenFileTitle, flags, TextOf(title), TextOf(fileName),
                       TextOf(filter), TextOf(initialDir), TextOf(defaultExt));
}

std::string FileDialog::SaveFile(std::optional<bool> preview, std::optional<std::string> title,
                                 std::optional<std::string> fileName,
                                 std::optional<std::string> filter,
                                 std::optional<std::string> initialDir,
                                 std::optional<std::string> defaultExt,
                                 std::optional<bool> overwritePrompt,
                                 std::optional<bool> pathMustExist,
                                 std::optional<bool> noChangeDir) const {
  DWORD flags = OFN_EXPLORER;
  if (IsTrue(overwritePrompt)) flags |= OFN_OVERWRITEPROMPT;
  if (IsTrue(pathMustExist)) flags |= OFN_PATHMUSTEXIST;
  if (IsTrue(noChangeDir)) flags |= OFN_NOCHANGEDIR;
  const ShowFileDialog& show =
      IsTrue(preview) ? platform_->GetSaveFileNamePreviewA : platform_->GetSaveFileNameA;
  return AskForOneFile(*platform_, show, kSaveFileTitle, flags, TextOf(title), TextOf(fileName),
                       TextOf(filter), TextOf(initialDir), TextOf(defaultExt));
}

std::string FileDialog::OpenFiles(std::optional<bool> preview, std::optional<std::string> title,
                                  std::optional<std::string> filter,
                                  std::optional<std::string> initialDir) const {
  platform_->PumpMessages();

  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = platform_->GetActiveWindow();
  const std::string filterList = ConvertFilter(TextOf(filter));
  dialog.lpstrFilter = filterList.c_str();
  std::vector<char> files(kFilesBufferSize, '\0');
  dialog.lpstrFile = files.data();
  dialog.nMaxFile = kFilesBufferSize;
  dialog.nMaxFileTitle = kFilesBufferSize;
  const std::string initialDirText = TextOf(initialDir);
  const std::string titleText = TextOf(title);
  dialog.lpstrInitialDir = TextOrNull(initialDirText);
  dialog.lpstrTitle = TextOrNull(titleText);
  dialog.Flags = kOpenFilesFlags;

  const ShowFileDialog& show =
      IsTrue(preview) ? platform_->GetOpenFileNamePreview : platform_->GetOpenFileNameA;
  if (show(&dialog) == 0) return {};
  return JoinSelectedFiles(std::string_view(files.data(), files.size()), kPathSeparator,
                           platform_->PumpMessages);
}

FontChoice FileDialog::PickFont(std::optional<std::string> faceName,
                                std::optional<int32_t> pointSize, std::optional<int32_t> color,
                                std::optional<bool> bold, std::optional<bool> italic,
                                std::optional<bool> strikeOut,
                                std::optional<bool> underline) const {
  LOGFONTA font{};
  FontChoice choice;
  choice.pointSize = kDefaultPointSize;
  choice.faceName = kDefaultFaceName;

  // lfFaceName holds 31 bytes and its NUL: a longer name is cut to fit.
  const std::string face = TextOf(faceName).substr(0, LF_FACESIZE - 1);
  platform_->lstrcpyA(font.lfFaceName, face.c_str());

  // The screen's DC is only needed for its resolution; it goes back at once.
  const HDC screen = platform_->GetDC(nullptr);
  const int pixelsPerInch = platform_->GetDeviceCaps(screen, LOGPIXELSY);
  platform_->ReleaseDC(nullptr, screen);
  const int pixelHeight = platform_->MulDiv(pointSize.value_or(0), pixelsPerInch, kPointsPerInch);
  // Negated in 64 bits: MulDiv may answer INT_MIN.
  font.lfHeight = static_cast<LONG>(-static_cast<int64_t>(pixelHeight));
  font.lfWeight = IsTrue(bold) ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = IsTrue(underline) ? 1 : 0;
  font.lfItalic = IsTrue(italic) ? 1 : 0;
  font.lfStrikeOut = IsTrue(strikeOut) ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;

  // Zero-initialised, hence fixed memory: the handle is the block's address.
  const HGLOBAL block = platform_->GlobalAlloc(GMEM_ZEROINIT, sizeof(LOGFONTA));
  if (block == nullptr) return choice;  // no memory for the dialog: as if cancelled
  (platform_->RtlMoveMemory)(block, &font, sizeof(LOGFONTA));

  CHOOSEFONTA dialog{};
  dialog.lStructSize = sizeof(CHOOSEFONTA);
  dialog.hwndOwner = platform_->GetActiveWindow();
  dialog.lpLogFont = static_cast<LPLOGFONTA>(block);
  dialog.Flags = kChooseFontFlags;
  dialog.rgbColors = static_cast<COLORREF>(color.value_or(0));
  dialog.nFontType = REGULAR_FONTTYPE;
  dialog.nSizeMin = kSmallestPointSize;
  dialog.nSizeMax = kLargestPointSize;

  if (platform_->ChooseFontA(&dialog) == 0) {
    platform_->GlobalFree(block);
    return choice;
  }
  (platform_->RtlMoveMemory)(&font, block, sizeof(LOGFONTA));
  platform_->GlobalFree(block);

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
