/*
 * Builds the --stats summary. ShownLine cuts a possibly huge line between characters, and
 * StatsText fills the translated forms, marking names and lines as the user's bytes and counts as
 * ours. Escaping happens after any cut.
 */
#include "cli_stats.h"

#include <cstdint>

#include "progress_log.h"

namespace chenglan::cli {
namespace {

// Whether bytes are UTF-8, a sequence cut short at their end included.
bool LooksUtf8(std::string_view bytes) {
  // A lead byte sets the sequence length, and 0x80-0xC1 or 0xF5 and above fail at once.
  // Continuation checks stop at the end, so a trailing E4 B8 still passes.
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t n = b < 0x80                ? 1
                     : b >= 0xC2 && b < 0xE0 ? 2
                     : b >= 0xE0 && b < 0xF0 ? 3
                     : b >= 0xF0 && b < 0xF5 ? 4
                                             : 0;
    if (n == 0) return false;
    for (size_t k = 1; k < n && i + k < bytes.size(); ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::string Escaped(std::string_view bytes, bool escape) {
  return escape ? EscapeControlBytes(bytes) : std::string(bytes);
}

}  // namespace

std::string ShownLine(std::string_view line, bool escape) {
  if (line.size() <= kShownLineBytes) return Escaped(line, escape);
  size_t cut = kShownLineBytes;
  // Judging 123 bytes shows a sequence led at byte 119 whole. As UTF-8 the cut backs off onto a
  // lead byte; otherwise until the byte before it is below 0x80, so GBK high bytes at 118 and 119
  // move it to 118.
  if (LooksUtf8(line.substr(0, cut + 3))) {
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  } else {
    while (cut > 0 && static_cast<unsigned char>(line[cut - 1]) >= 0x80) --cut;
  }
  // A 300-byte line ends in "... (300 B)"; escaping may lengthen the shown part.
  return Escaped(line.substr(0, cut), escape) + "... (" + std::to_string(line.size()) + " B)";
}

Said StatsText(const DedupStats& stats, std::string_view name, const Translate& translate,
               bool escape, const std::vector<OtherList>& lists) {
  Said text =
      FilledSaid(TextOf(translate,
                        "Summary of %s:\n"
                        "  lines read           %s\n"
                        "  distinct lines       %s\n"
                        "  lines written        %s\n"
                        "  lines removed        %s\n"
                        "  empty lines dropped  %s\n"),
                 {Theirs(Escaped(name, escape)), Ours(std::to_string(stats.read)),
                  Ours(std::to_string(stats.distinct)), Ours(std::to_string(stats.written)),
                  Ours(std::to_string(stats.removed)), Ours(std::to_string(stats.emptyDropped))});
  if (stats.largestGroup == 0) {
    text = text + Ours(TextOf(translate, "  largest group        none\n"));
  } else {
    text = text + FilledSaid(TextOf(translate, "  largest group        %s copies of \"%s\"\n"),
                             {Ours(std::to_string(stats.largestGroup)),
                              Theirs(ShownLine(stats.largestLine, escape))});
  }
  // Lists pair with counts by index; entries beyond the shorter vector are not shown.
  for (size_t l = 0; l < lists.size() && l < stats.lists.size(); ++l) {
    const char* form =
        lists[l].intersect ? "  kept by intersect %s  %s\n" : "  removed by except %s  %s\n";
    text = text + FilledSaid(TextOf(translate, form), {Theirs(Escaped(lists[l].path, escape)),
                                                       Ours(std::to_string(stats.lists[l]))});
  }
  return text;
}

}  // namespace chenglan::cli
