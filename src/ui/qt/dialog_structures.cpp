/*
 * Converts between the Windows common-dialog structures (OPENFILENAMEA, LOGFONTA) and plain
 * strings and font descriptions. The filter list and the initial name are read from the caller's
 * structure. The chosen paths are written back into its buffer, as one path or as a directory and
 * names, with offsets. Font heights convert between pixels and tenths of a point through
 * WindowsMulDiv, which rounds half away from zero.
 */
#include "dialog_structures.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace chenglan::qt {
namespace {

constexpr int kPointsPerInch = 72;
// 720 tenths of a point per inch.
constexpr int kTenthsPerInch = 10 * kPointsPerInch;

std::vector<std::string> SplitPatterns(std::string_view list) {
  std::vector<std::string> patterns;
  while (!list.empty()) {
    // Without a ';', find gives npos and min turns it into the rest of the list.
    const size_t end = std::min(list.find(';'), list.size());
    std::string_view pattern = list.substr(0, end);
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    // Only spaces are trimmed and empty patterns are dropped: "*.a; ;*.b " gives "*.a" and "*.b".
    if (!pattern.empty()) patterns.emplace_back(pattern);
    // Steps past the ';'. min keeps the last pattern, which has none, from running past the end.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return patterns;
}

std::string_view DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // "/a/b" gives "/a", "/a" gives "/", and "a" gives "".
  return path.substr(0, slash == 0 ? 1 : slash);  // the root keeps its '/'
}

// The longest directory that holds every path, cut at a '/'.
std::string CommonDirectory(const std::vector<std::string>& paths) {
  // Needs at least one path; WriteChosenFiles calls it only with two or more.
  std::string_view common = DirectoryOf(paths.front());
  for (const std::string& path : paths) {
    std::string_view directory = DirectoryOf(path);
    // Shortens `common` until it is a prefix of the directory that ends at a '/'. For "/x/a/f1"
    // and "/x/b/f2", "/x/a" fails against "/x/b" and becomes "/x", which holds both.
    while (!(directory.substr(0, common.size()) == common &&
             (directory.size() == common.size() || common == "/" ||
              directory[common.size()] == '/'))) {
      common = DirectoryOf(common);
      if (common.empty()) return {};
    }
  }
  return std::string(common);
}

// An offset above 0xFFFF does not fit a WORD and is written as 0.
WORD ToWord(size_t offset) { return offset <= 0xFFFF ? static_cast<WORD>(offset) : 0; }

// UTF-8 continuation bytes are 10xxxxxx.
std::string CutAtCharacter(std::string text, size_t limit) {
  // Takes the string by value and cuts it in place.
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::vector<FilterEntry> ReadFilterList(const char* list) {
  std::vector<FilterEntry> entries;
  // A null list gives no entries.
  if (list == nullptr) return entries;
  while (*list != '\0') {
    const std::string_view name(list);
    // Steps over the name and its NUL; the list ends at an empty name.
    list += name.size() + 1;
    std::string_view patterns(list);
    // A name with no pattern after it serves as its own patterns, and reading stops there.
    if (patterns.empty()) {
      entries.push_back({std::string(name), SplitPatterns(name)});
      break;
    }
    list += patterns.size() + 1;
    entries.push_back({std::string(name), SplitPatterns(patterns)});
  }
  return entries;
}

std::string InitialFileName(const OPENFILENAMEA& dialog) {
  if (dialog.lpstrFile == nullptr) return {};
  // The search stays within nMaxFile; a buffer without a NUL is taken whole.
  const char* end = static_cast<const char*>(std::memchr(dialog.lpstrFile, '\0', dialog.nMaxFile));
  return std::string(dialog.lpstrFile, end ? end - dialog.lpstrFile : dialog.nMaxFile);
}

bool WriteChosenFiles(OPENFILENAMEA& dialog, const std::vector<std::string>& paths) {
  if (paths.empty() || dialog.lpstrFile == nullptr) return false;
  // The layout follows the dialog's flag, not the number of paths.
  const bool several = (dialog.Flags & OFN_ALLOWMULTISELECT) != 0;
  std::string list;
  size_t nameOffset = 0;
  size_t extensionOffset = 0;
  std::string name;
  // Only the first path is written. For "/home/u/a.txt", nameOffset is 8, the name is "a.txt", and
  // extensionOffset is 10, just past the last dot. A name without a dot leaves extensionOffset at
  // 0.
  if (paths.size() == 1 || !several) {
    const std::string& path = paths.front();
    nameOffset = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    name = path.substr(nameOffset);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) extensionOffset = nameOffset + dot + 1;
    list = path;
    list.push_back('\0');
  } else {
    // The directory comes first, then each name relative to it, each ending in a NUL. nameOffset
    // points at the first name.
    const std::string directory = CommonDirectory(paths);
    if (directory.empty()) return false;
    list = directory;
    list.push_back('\0');
    nameOffset = list.size();
    // Drops the directory and its '/': with "/x", "/x/b/f2" becomes "b/f2". The root "/" drops
    // only one byte.
    const size_t skip = directory == "/" ? 1 : directory.size() + 1;
    for (const std::string& path : paths) {
      list.append(path, skip);
      list.push_back('\0');
    }
  }
  // With several files allowed, a second NUL closes the list, even for one path.
  if (several) list.push_back('\0');
  // The whole list with its NULs must fit nMaxFile; otherwise nothing is written and the result is
  // false.
  if (list.size() > dialog.nMaxFile) return false;

  std::memcpy(dialog.lpstrFile, list.data(), list.size());
  dialog.nFileOffset = ToWord(nameOffset);
  dialog.nFileExtension = ToWord(extensionOffset);
  // Written only in the one-path layout, and only when the name and its NUL fit.
  if (!name.empty() && dialog.lpstrFileTitle != nullptr && name.size() < dialog.nMaxFileTitle) {
    std::memcpy(dialog.lpstrFileTitle, name.c_str(), name.size() + 1);
  }
  return true;
}

FontDescription ReadLogFont(const LOGFONTA& font, int pixelsPerInch) {
  FontDescription description;
  // A face name may fill all LF_FACESIZE bytes without a NUL.
  const char* end = static_cast<const char*>(std::memchr(font.lfFaceName, '\0', LF_FACESIZE));
  description.face.assign(font.lfFaceName, end ? end - font.lfFaceName : LF_FACESIZE);
  if (font.lfHeight != 0 && pixelsPerInch > 0) {
    // Negative: the character height; positive: the cell height, taken alike here.
    const int64_t pixels = font.lfHeight < 0 ? -static_cast<int64_t>(font.lfHeight) : font.lfHeight;
    // 12 pixels at 96 dpi gives 12 × 720 / 96 = 90 tenths (9 points). A height of 0 or a dpi of 0
    // or less leaves tenthsOfPoint as the description started it. The -1 that signals overflow is
    // clamped to 0.
    description.tenthsOfPoint = WindowsMulDiv(static_cast<int>(std::min<int64_t>(pixels, INT_MAX)),
                                              kTenthsPerInch, pixelsPerInch);
    if (description.tenthsOfPoint < 0) description.tenthsOfPoint = 0;
  }
  // A weight of 0 is read as normal weight.
  description.weight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  description.italic = font.lfItalic != 0;
  description.underline = font.lfUnderline != 0;
  description.strikeOut = font.lfStrikeOut != 0;
  return description;
}

void WriteLogFont(const FontDescription& description, int pixelsPerInch, LOGFONTA& font) {
  // Leaves room for the NUL; the memset zeroes every byte after the face.
  const std::string face = CutAtCharacter(description.face, LF_FACESIZE - 1);
  std::memset(font.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(font.lfFaceName, face.data(), face.size());
  // Negative, so the height is that of the character: 90 tenths at 96 dpi gives -12.
  font.lfHeight = -WindowsMulDiv(description.tenthsOfPoint, pixelsPerInch, kTenthsPerInch);
  font.lfWeight = description.weight;
  font.lfItalic = description.italic ? 1 : 0;
  font.lfUnderline = description.underline ? 1 : 0;
  font.lfStrikeOut = description.strikeOut ? 1 : 0;
}

int WindowsMulDiv(int number, int numerator, int denominator) {
  // A denominator of 0, or a result outside int, gives -1.
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t divisor = denominator;
  // The signs move to the product, so the division below is always by a positive number.
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  const int64_t half = divisor / 2;
  // Rounds half away from zero: 7 / 2 gives 4 and -7 / 2 gives -4.
  const int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  if (result > INT_MAX || result < -INT_MAX) return -1;
  return static_cast<int>(result);
}

}  // namespace chenglan::qt
