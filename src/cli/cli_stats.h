// What --stats prints after a run: its counts and its largest group, in the
// user's language.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli_texts.h"
#include "dedup_choices.h"

namespace chenglan::cli {

// The most bytes of a line the summary shows: a line may be gigabytes long.
inline constexpr size_t kShownLineBytes = 120;

// line as the summary shows it: cut between characters (of UTF-8 when the
// bytes are UTF-8, else of an ANSI code page, where every byte below 0x80 ends
// a character) after at most kShownLineBytes bytes, with "..." and its length
// in bytes when cut; with control bytes escaped when escape is set.
std::string ShownLine(std::string_view line, bool escape);

// The summary of the run on name, each line ended by LF: our words, and the
// name and the line as the user's.
// lists: the run's other lists, each followed by how many distinct lines it
// removed (except) or kept (intersect).
Said StatsText(const DedupStats& stats, std::string_view name, const Translate& translate,
               bool escape, const std::vector<OtherList>& lists = {});

}  // namespace chenglan::cli
