// The companion as the process tests run it: the program that was built, and
// the name its run on a file writes the output under.
#pragma once
#include <string>

#include "run_dedup.h"

namespace chenglan::testing {

inline constexpr char kCli[] = CHENGLAN_CLI_PATH;

inline std::string Out(const std::string& input) { return OutputPathFor(input); }

}  // namespace chenglan::testing
