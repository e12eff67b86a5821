// The reasons the library gives for a failure, in the user's language. The
// library says them in English with names and the system's own words in them
// ("cannot open NAME: WORDS"); the companion reads each by its form and says
// the form through its catalogue, the name and the system's words as they are.
#pragma once
#include <string_view>

#include "cli_texts.h"

namespace chenglan::cli {

// reason through translate: its form translated, names and the system's words
// kept as they are and marked as the user's. Without translate, or when no
// form fits, the reason itself, marked as the user's: it holds names.
Said ReasonSaid(std::string_view reason, const Translate& translate);

}  // namespace chenglan::cli
