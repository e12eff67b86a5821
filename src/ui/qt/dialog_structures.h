// The members of the dialogs' structures, read and written as the system's
// dialogs do, apart from any dialog: the filter list, the chosen files in the
// file buffer, and the font in a LOGFONTA.
#pragma once
#include <string>
#include <vector>

#include "dialog_platform.h"

namespace chenglan::qt {

struct FilterEntry {
  std::string name;
  std::vector<std::string> patterns;  // as written, e.g. "*.txt", "*.*"
};

// lpstrFilter: NUL-terminated strings closed by an empty one, taken as name and
// pattern list pairs; patterns are separated by ';'. A name with no pattern
// list after it is a pattern list too ("*.*" alone). Null gives no entries.
std::vector<FilterEntry> ReadFilterList(const char* list);

// The bytes of lpstrFile before its first NUL, looking at no more than nMaxFile bytes.
std::string InitialFileName(const OPENFILENAMEA& dialog);

// Puts the chosen files (full paths, '/'-separated) into lpstrFile as the system
// does: one path and a NUL; with OFN_ALLOWMULTISELECT one path and two NULs, or
// the common directory and the names, each ending in a NUL, and one NUL more.
// Sets nFileOffset, nFileExtension and, where there is room, lpstrFileTitle.
// False, with the buffer untouched, when there is no file or it does not fit nMaxFile.
bool WriteChosenFiles(OPENFILENAMEA& dialog, const std::vector<std::string>& paths);

// A font as the dialogs describe it: sizes in tenths of a point, 0 for none given.
struct FontDescription {
  std::string face;
  int tenthsOfPoint = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// lfHeight is in pixels of a screen with `pixelsPerInch` (negative: the
// character height); lfWeight 0 means normal.
FontDescription ReadLogFont(const LOGFONTA& font, int pixelsPerInch);

// Sets lfFaceName (cut to 31 bytes at a character boundary), lfHeight, lfWeight,
// lfItalic, lfUnderline and lfStrikeOut; the other members stay as they are.
void WriteLogFont(const FontDescription& description, int pixelsPerInch, LOGFONTA& font);

// number * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit 32 bits.
int WindowsMulDiv(int number, int numerator, int denominator);

}  // namespace chenglan::qt
