#include "cli_run.h"

#include "cli_arguments.h"
#include "cli_files.h"
#include "cli_reasons.h"
#include "cli_stats.h"
#include "run_dedup.h"

#ifndef CHENGLAN_VERSION
#define CHENGLAN_VERSION "1.0"
#endif

namespace chenglan::cli {
namespace {

constexpr char kName[] = "chenglan-dedup-cli";

// "chenglan-dedup-cli: " and what, a line of its own on standard error. Names
// may hold bytes a terminal would act on.
void SayLine(const CliEnvironment& env, const Said& what) {
  Said line = Ours(std::string(kName) + ": ");
  for (const Said::Part& part : what.parts) {
    line += Said{{{env.errIsTerminal ? EscapeControlBytes(part.bytes) : part.bytes, part.theirs}}};
  }
  line += Ours("\n");
  if (env.errSaid) {
    env.errSaid(line);
  } else {
    env.err(line.Bytes());
  }
}

// A wrong command line: what is wrong, and where to read how it goes.
int UsageError(const CliEnvironment& env, const Said& what) {
  SayLine(env, what);
  env.err(Filled(TextOf(env.translate, "Try '%s --help'."), {kName}) + "\n");
  return kExitUsage;
}

Said Worded(const FileWord& word, const Translate& translate) {
  return FilledSaid(TextOf(translate, word.text), {Theirs(word.first), Theirs(word.second)});
}

Said Reason(const DedupOutcome& outcome, const std::string& path, const Translate& translate) {
  // A refusal to exceed the budget says why; memory that ran out says only that.
  if (outcome.status == DedupOutcome::Status::OutOfMemory &&
      (outcome.error.empty() || outcome.error == "out of memory")) {
    return FilledSaid(TextOf(translate, "%s: out of memory"), {Theirs(path)});
  }
  return outcome.error.empty() ? FilledSaid(TextOf(translate, "%s: failed"), {Theirs(path)})
                               : ReasonSaid(outcome.error, translate);
}

// Whole mebibytes, as --memory reads them.
std::string Mebibytes(uint64_t bytes) { return std::to_string(bytes >> 20) + "M"; }

// The budget the user asked for, lowered to what this process's address space
// can give (a 32-bit process's is cut into pieces), and said when lowered.
// Below the least budget it is raised to it, and said.
uint64_t MemoryFor(uint64_t asked, const CliEnvironment& env) {
  if (asked == 0) return 0;
  if (asked < kLeastMemory) {
    env.err(std::string(kName) + ": " +
            Filled(TextOf(env.translate, "--memory %s is raised to 1M, the least a run works with"),
                   {std::to_string(asked)}) +
            "\n");
    asked = kLeastMemory;
  }
  const uint64_t lowered =
      RunBudget(asked, env.readMemory ? env.readMemory() : ReadMachineMemory());
  if (lowered < asked) {
    env.err(std::string(kName) + ": " +
            Filled(TextOf(env.translate,
                          "--memory lowered to %s, what this process's address space can give"),
                   {Mebibytes(lowered)}) +
            "\n");
  }
  return lowered;
}

}  // namespace

int CliMain(const std::vector<std::string>& args, const CliEnvironment& env) {
  const CliArguments arguments = ParseArguments(args);
  switch (arguments.action) {
    case CliArguments::Action::Help:
      env.out(HelpText(env.translate));
      return kExitDone;
    case CliArguments::Action::Version:
      env.out(std::string(kName) + " " + CHENGLAN_VERSION + "\n");
      return kExitDone;
    case CliArguments::Action::UsageError:
      return UsageError(env, FilledSaid(TextOf(env.translate, arguments.problemText),
                                        {Theirs(arguments.problemValue)}));
    case CliArguments::Action::Run:
      break;
  }

  FileSystem& files = env.files ? *env.files : SystemFileSystem();
  // Before any file is read or written: a refusal leaves every file as it was.
  const FilePlan plan = PlanFiles(arguments, files);
  if (plan.refusal) return UsageError(env, Worded(*plan.refusal, env.translate));
  // A pipe (FILE given as <(command)) has no folder of the user's beside it,
  // and its bytes are gone once read: its output must be named.
  if (arguments.outputPath.empty()) {
    for (const std::string& path : plan.run) {
      if (path == kStandardStream || !files.IsStream(path)) continue;
      return UsageError(env,
                        FilledSaid(TextOf(env.translate, "%s is a pipe: name its output with -o"),
                                   {Theirs(path)}));
    }
  }
  for (const FileWord& leftOut : plan.leftOut) SayLine(env, Worded(leftOut, env.translate));

  // A folder for the pieces that takes no file is refused before any run,
  // whether or not a run would need pieces.
  if (!arguments.tempDir.empty()) {
    std::string error;
    if (!files.CreateScratch(arguments.tempDir, error)) {
      SayLine(env, Ours("--temp-dir: ") + ReasonSaid(error, env.translate));
      return kExitFailed;
    }
  }

  DedupOptions options;
  options.files = env.files;
  options.lineEnds = arguments.lineEnds;
  options.standardStreams = true;
  options.memoryBudget = MemoryFor(arguments.memory, env);
  options.tempFolder = arguments.tempDir;
  options.meter = env.meter;
  options.choices = arguments.choices;
  const int mode = arguments.mode;
  auto mode1 = [mode] { return mode == 1 ? 1 : 0; };
  auto mode2 = [mode] { return mode == 2 ? 1 : 0; };
  // Progress lines must not mix with an output on standard output.
  auto progressFor = [&](const std::string& output) -> ProgressSink {
    if (arguments.quiet) return [](std::string_view, int32_t) {};
    return output == kStandardStream ? env.errProgress : env.progress;
  };
  auto report = [&](const DedupOutcome& outcome, const std::string& name) {
    if (outcome.status == DedupOutcome::Status::Done) {
      if (arguments.choices.stats) {
        const Said summary = StatsText(outcome.stats, name, env.translate, env.errIsTerminal,
                                       arguments.choices.lists);
        if (env.errSaid) {
          env.errSaid(summary);
        } else {
          env.err(summary.Bytes());
        }
      }
      return kExitDone;
    }
    SayLine(env, Reason(outcome, name, env.translate));
    return kExitFailed;
  };

  if (arguments.unionAll) {
    options.outputPath = arguments.outputPath;
    options.progress = progressFor(options.outputPath);
    return report(RunDedupUnion(plan.run, mode1, mode2, options), options.outputPath);
  }
  int status = kExitDone;
  for (const std::string& path : plan.run) {
    options.outputPath = OutputOf(arguments, path);
    options.progress = progressFor(options.outputPath);
    if (report(RunDedup(path, mode1, mode2, options), path) != kExitDone) status = kExitFailed;
  }
  return status;
}

}  // namespace chenglan::cli
