#include "cli_files.h"

#include "run_dedup.h"

namespace chenglan::cli {
namespace {

// One name of the command line and the file it leads to.
struct Named {
  std::string name;     // as written; "-" for a stream
  bool stream = false;  // standard input or output: known by its file alone
  FileIdentity identity;
  // A name not yet made is the same file as itself only.
  bool Is(const Named& other) const {
    return (!stream && !other.stream && name == other.name) || identity.SameFile(other.identity);
  }
};

Named Read(FileSystem& files, const std::string& path) {
  if (path == kStandardStream) return {path, true, files.StandardInputIdentity()};
  return {path, false, files.IdentityAt(path)};
}

Named Written(FileSystem& files, const std::string& path) {
  if (path == kStandardStream) return {path, true, files.StandardOutputIdentity()};
  return {path, false, files.IdentityAt(path)};
}

// The first of read that written is, or null.
const Named* Among(const Named& written, const std::vector<Named>& read) {
  for (const Named& r : read) {
    if (written.Is(r)) return &r;
  }
  return nullptr;
}

// Why an output may not land where it would.
std::optional<FileWord> OutputRefused(const Named& output, const std::vector<Named>& inputs,
                                      const std::vector<Named>& lists) {
  if (const Named* input = Among(output, inputs)) {
    return output.stream
               ? FileWord{"standard output is the input %s, which is only read", input->name, ""}
               : FileWord{"the output %s is the input %s, which is only read", output.name,
                          input->name};
  }
  if (const Named* list = Among(output, lists)) {
    return output.stream
               ? FileWord{"standard output is the list %s, which is only read", list->name, ""}
               : FileWord{"the output %s is the list %s, which is only read", output.name,
                          list->name};
  }
  return std::nullopt;
}

std::optional<FileWord> RemovedRefused(const Named& removed, const std::vector<Named>& inputs,
                                       const std::vector<Named>& lists,
                                       const std::vector<Named>& outputs) {
  if (const Named* input = Among(removed, inputs)) {
    return FileWord{"--removed %s is the input %s, which is only read", removed.name, input->name};
  }
  if (const Named* list = Among(removed, lists)) {
    return FileWord{"--removed %s is the list %s, which is only read", removed.name, list->name};
  }
  // Both are replaced whole: the later would drop the other.
  if (const Named* output = Among(removed, outputs)) {
    return output->stream ? FileWord{"--removed %s is standard output, where the output goes",
                                     removed.name, ""}
                          : FileWord{"--removed %s is the output %s", removed.name, output->name};
  }
  return std::nullopt;
}

// A pipe is read once: named as a FILE and a LIST, or as two LISTs, the
// second reading would wait for a writer that is gone. (The parser lets
// standard input be named once in all.)
std::optional<FileWord> ReadTwice(const std::vector<Named>& running,
                                  const std::vector<Named>& lists, FileSystem& files) {
  for (size_t l = 0; l < lists.size(); ++l) {
    const Named& list = lists[l];
    if (list.stream || !files.IsStream(list.name)) continue;
    bool twice = false;
    for (const Named& input : running) twice = twice || list.Is(input);
    for (size_t k = 0; k < l; ++k) twice = twice || list.Is(lists[k]);
    if (twice) return FileWord{"%s can be read only once: name it once", list.name, ""};
  }
  return std::nullopt;
}

}  // namespace

std::string OutputOf(const CliArguments& arguments, const std::string& path) {
  // Standard input has no name to put an output beside: its output is standard output.
  return !arguments.outputPath.empty() ? arguments.outputPath
         : path == kStandardStream     ? path
                                       : OutputPathFor(path);
}

FilePlan PlanFiles(const CliArguments& arguments, FileSystem& files) {
  const std::vector<std::string>& paths = arguments.files;
  std::vector<Named> inputs, lists, outputs;
  for (const std::string& path : paths) inputs.push_back(Read(files, path));
  for (const OtherList& list : arguments.choices.lists) lists.push_back(Read(files, list.path));
  if (arguments.unionAll) {
    outputs.push_back(Written(files, arguments.outputPath));
  } else {
    for (const std::string& path : paths)
      outputs.push_back(Written(files, OutputOf(arguments, path)));
  }

  FilePlan plan;
  std::vector<Named> running, written;
  for (size_t k = 0; k < inputs.size(); ++k) {
    const Named& input = inputs[k];
    std::optional<FileWord> why;
    for (size_t i = 0; i < k && !why; ++i) {
      if (input.Is(inputs[i])) {
        why = {"%s: left out, it is the same file as %s", input.name, inputs[i].name};
      }
    }
    // Its run would come before or after another's that replaces it: its lines
    // would be lost, or read back as that output.
    for (size_t i = 0; i < inputs.size() && !why && !arguments.unionAll; ++i) {
      if (!input.Is(inputs[i]) && input.Is(outputs[i])) {
        why = {"%s: left out, it is the output of %s", input.name, inputs[i].name};
      }
    }
    if (why) {
      plan.leftOut.push_back(*why);
      continue;
    }
    plan.run.push_back(input.name);
    running.push_back(input);
    if (!arguments.unionAll) written.push_back(outputs[k]);
  }
  if (arguments.unionAll) written = outputs;
  if ((plan.refusal = ReadTwice(running, lists, files))) return plan;

  for (const Named& output : written) {
    if ((plan.refusal = OutputRefused(output, running, lists))) return plan;
  }
  if (!arguments.choices.removedPath.empty()) {
    plan.refusal =
        RemovedRefused(Written(files, arguments.choices.removedPath), inputs, lists, written);
  }
  return plan;
}

}  // namespace chenglan::cli
