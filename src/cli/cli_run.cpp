#include "cli_run.h"

#include "cli_arguments.h"
#include "run_dedup.h"

#ifndef CHENGLAN_VERSION
#define CHENGLAN_VERSION "1.0"
#endif

namespace chenglan::cli {
namespace {

constexpr char kName[] = "chenglan-dedup-cli";

std::string Reason(const RunOutcome& outcome, const std::string& path) {
  if (outcome.status == RunOutcome::Status::OutOfMemory) return path + ": out of memory";
  return outcome.error.empty() ? path + ": failed" : outcome.error;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
  const CliArguments arguments = ParseArguments(args);
  switch (arguments.action) {
    case CliArguments::Action::Help:
      env.out(HelpText());
      return kExitDone;
    case CliArguments::Action::Version:
      env.out(std::string(kName) + " " + CHENGLAN_VERSION + "\n");
      return kExitDone;
    case CliArguments::Action::UsageError:
      env.err(std::string(kName) + ": " + arguments.problem + "\nTry '" + kName + " --help'.\n");
      return kExitUsage;
    case CliArguments::Action::Run:
      break;
  }

  RunOptions options;
  options.progress = arguments.quiet ? ProgressSink([](std::string_view, int32_t) {}) : env.progress;
  options.files = env.files;
  options.outputPath = arguments.outputPath;
  const int mode = arguments.mode;
  auto mode1 = [mode] { return mode == 1 ? 1 : 0; };
  auto mode2 = [mode] { return mode == 2 ? 1 : 0; };

  int status = kExitDone;
  for (const std::string& path : arguments.files) {
    const RunOutcome outcome = RunDedup(path, mode1, mode2, options);
    if (outcome.status != RunOutcome::Status::Done) {
      env.err(std::string(kName) + ": " + Reason(outcome, path) + "\n");
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace chenglan::cli
