/*
 * Runs one model case through the real dedup engine and through ModelRun, then returns each
 * difference as a line of text, so an empty result means the two agree. Files lays the inputs, the
 * other lists, and a pre-filled output and removed file either in memory or in a folder on disk.
 * EngineAgainstModel reads them through a ChoppyFileSystem set by the setting's reads-of value.
 * After the run it checks that no input changed and nothing stray was left, then judges the
 * outcome as a read failure, a refusal for memory, or a finished run. Describe renders a case and
 * a setting as one line for a failing test's message.
 */
#include "against_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "choppy_file_system.h"
#include "dedup_model.h"
#include "memory_file_system.h"
#include "run_dedup.h"
#include "temp_dir.h"

namespace chenglan::testing {
namespace {

// Written into the output and removed files before the run, so a run that fails can be seen to
// have left them as they were.
constexpr char kEarlier[] = "earlier";

// Keeps printable ASCII, escapes CR, LF, tab, quote and backslash, and writes any other byte as
// \xHH; bytes C3 A9 then "a" become "\xC3\xA9""a".
std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  bool escaped = false;  // a hex escape just ended: a hex digit would continue it
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // In C a hex escape swallows every hex digit after it, so the literal is closed and reopened
    // to end the escape before this character.
    if (escaped && std::isxdigit(c)) out += "\"\"";
    escaped = false;
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      escaped = true;
    }
  }
  return out + "\"";
}

// Adds a line only when the two values differ, so agreement leaves why as it was.
void Differ(std::ostringstream& why, const char* what, const std::string& engine,
            const std::string& model) {
  if (engine != model)
    why << what << ": engine " << Quoted(engine) << ", model " << Quoted(model) << "\n";
}

void Differ(std::ostringstream& why, const char* what, uint64_t engine, uint64_t model) {
  if (engine != model) why << what << ": engine " << engine << ", model " << model << "\n";
}

}  // namespace

// Each table is indexed by an enum's value, so its entries must stay in that enum's order.
std::string Describe(const ModelCase& c, const EngineSetting& s) {
  static constexpr const char* kOrders[] = {"sorted", "first", "last", "count"};
  static constexpr const char* kFilters[] = {"all", "repeated", "unique"};
  static constexpr const char* kRules[] = {"crlf", "lf", "auto"};
  static constexpr const char* kEncodings[] = {"auto",    "utf8",    "gbk",
                                               "utf16le", "utf16be", "bytes"};
  const DedupChoices& ch = c.choices;
  const LineMatching& m = ch.matching;
  std::ostringstream d;
  d << "lists {";
  for (const std::string& list : c.lists) d << Quoted(list) << ", ";
  d << "}" << (c.standardInput ? " (the first on standard input)" : "")
    << (c.asUnion ? " as a union" : "") << " line ends " << kRules[static_cast<int>(c.rule)]
    << ", order " << kOrders[static_cast<int>(ch.order)] << (m.ignoreCase ? " -i" : "")
    << (m.trim ? " --trim" : "") << (m.foldWidth ? " --fold-width" : "")
    << (m.skipEmpty ? " --skip-empty" : "") << " encoding "
    << kEncodings[static_cast<int>(m.encoding)] << (c.ansiIsGbk ? " (ANSI GBK)" : " (ANSI not GBK)")
    << ", " << kFilters[static_cast<int>(ch.filter)] << (ch.counts ? " -c" : "")
    << (ch.removedPath.empty() ? "" : " --removed") << (ch.stats ? " --stats" : "");
  // Only indices present both in the other lists' texts and in the choices' list entries are
  // printed.
  for (size_t l = 0; l < c.others.size() && l < ch.lists.size(); ++l) {
    d << (ch.lists[l].intersect ? " --intersect " : " --except ") << Quoted(c.others[l])
      << (static_cast<int>(l) == c.otherFromStandardInput ? " (standard input)" : "");
  }
  d << "; budget " << s.memoryBudget << " fan-in " << s.mergeFanIn << " reads of " << s.readsOf
    << " mode " << s.mode << " threads " << s.threads;
  return d.str();
}

// Files of a run by name: in memory, or in a folder on disk.
class Files {
 public:
  // An empty folder keeps every file in memory_; any other folder puts them on disk under it.
  explicit Files(std::string folder) : folder_(std::move(folder)) {}
  // The cast gives both branches of the conditional one type, FileSystem&.
  FileSystem& System() {
    return folder_.empty() ? static_cast<FileSystem&>(memory_) : SystemFileSystem();
  }
  MemoryFileSystem& Memory() { return memory_; }
  std::string PathOf(const std::string& name) const {
    return folder_.empty() ? name : folder_ + kSeparator + name;
  }
  void Put(const std::string& name, const std::string& bytes) {
    if (folder_.empty()) {
      memory_.files[name] = bytes;
    } else {
      WriteFile(PathOf(name), bytes);
    }
  }
  // Reads back from the same place Put wrote, memory or disk, by the same rule on folder_.
  std::string Get(const std::string& name) {
    return folder_.empty() ? memory_.files[name] : ReadFile(PathOf(name));
  }

 private:
#ifdef _WIN32
  static constexpr char kSeparator[] = "\\";
#else
  static constexpr char kSeparator[] = "/";
#endif
  std::string folder_;
  MemoryFileSystem memory_;
};

// Returns the differences as text; when scratchFiles is given it receives the count of scratch
// files the choppy file system saw.
std::string EngineAgainstModel(const ModelCase& c, const EngineSetting& s, int* scratchFiles) {
  Files store(s.folder);
  ChoppyFileSystem files(store.System(), s.readsOf);
  std::vector<std::string> paths;
  std::vector<std::string> names;  // what the folder holds after the run
  for (size_t i = 0; i < c.lists.size(); ++i) {
    // A first list on standard input is held in memory and gets no name, so it is left out of the
    // folder check below.
    if (i == 0 && c.standardInput) {
      store.Memory().standardInput = c.lists[i];
      paths.push_back(kStandardStream);
    } else {
      names.push_back("in" + std::to_string(i));
      store.Put(names.back(), c.lists[i]);
      paths.push_back(store.PathOf(names.back()));
    }
  }
  // Standard input alone goes to standard output; anything else to a file
  // that holds an earlier output.
  const bool toStandardOutput = c.standardInput && !c.asUnion;
  if (!toStandardOutput) {
    store.Put("out", kEarlier);
    names.push_back("out");
  }
  DedupOptions options;
  options.files = &files;
  // Progress is dropped; only the results and the outcome are compared.
  options.progress = [](std::string_view, int32_t) {};
  options.outputPath = toStandardOutput ? kStandardStream : store.PathOf("out");
  options.lineEnds = c.rule;
  options.standardStreams = c.standardInput;
  options.memoryBudget = s.memoryBudget;
  options.tempFolder = store.PathOf("scratch");
  // Only a real folder needs the scratch directory made and counted among the names the folder
  // must hold.
  if (!s.folder.empty()) {
    std::filesystem::create_directory(options.tempFolder);
    names.push_back("scratch");
  }
  options.mergeFanIn = s.mergeFanIn;
  options.engine.threads = s.threads;
  options.engine.parallelBytes = s.parallelBytes;
  options.choices = c.choices;
  for (size_t l = 0; l < c.others.size(); ++l) {
    // The chosen other list is read from standard input instead of a file and so gets no name of
    // its own.
    if (static_cast<int>(l) == c.otherFromStandardInput) {
      store.Memory().standardInput = c.others[l];
      options.standardStreams = true;
      options.choices.lists[l].path = kStandardStream;
    } else {
      names.push_back("list" + std::to_string(l));
      store.Put(names.back(), c.others[l]);
      options.choices.lists[l].path = store.PathOf(names.back());
    }
  }
  // The flag is captured by value, so the query keeps answering after the case goes out of scope.
  options.ansiIsGbk = [gbk = c.ansiIsGbk] { return gbk; };
  if (!c.choices.removedPath.empty()) {
    store.Put("removed", kEarlier);
    names.push_back("removed");
    options.choices.removedPath = store.PathOf("removed");
  }
  // Each query answers 1 only for its own mode, so a mode of 0 makes both answer 0.
  const ModeQuery mode1 = [&] { return s.mode == 1 ? 1 : 0; };
  const ModeQuery mode2 = [&] { return s.mode == 2 ? 1 : 0; };
  const DedupOutcome outcome = !c.asUnion ? RunDedup(paths.front(), mode1, mode2, options)
                                          : RunDedupUnion(paths, mode1, mode2, options);

  if (scratchFiles != nullptr) *scratchFiles = files.scratchFiles;
  // The model gets the original choices, with no paths filled in, so only the texts and settings
  // decide its result.
  const ModelResult model = ModelRun(c.lists, c.rule, c.choices, c.ansiIsGbk, c.others);
  std::ostringstream why;
  for (size_t i = 0; i < c.lists.size(); ++i) {
    // Inputs must come through the run byte for byte unchanged.
    if (paths[i] != kStandardStream && store.Get("in" + std::to_string(i)) != c.lists[i]) {
      why << "input " << i << " changed\n";
    }
  }
  for (size_t l = 0; l < c.others.size(); ++l) {
    if (static_cast<int>(l) != c.otherFromStandardInput &&
        store.Get("list" + std::to_string(l)) != c.others[l]) {
      why << "other list " << l << " changed\n";
    }
  }
  if (!s.folder.empty()) {
    // Nothing left beside the files of the run, nor in the scratch folder.
    std::sort(names.begin(), names.end());
    // names was gathered in no order, so it is sorted before being compared with the folder's
    // listing.
    if (NamesIn(s.folder) != names) why << "the folder holds other files than the run's\n";
    if (!NamesIn(options.tempFolder).empty()) why << "the scratch folder is not empty\n";
  }
  const std::string output = toStandardOutput ? store.Memory().standardOutput : store.Get("out");
  const std::string removed = c.choices.removedPath.empty() ? "" : store.Get("removed");
  // When the model expects a read failure the engine must report ReadFailed and leave the output
  // and removed files holding kEarlier, or write nothing to standard output.
  if (model.readFailed) {
    Differ(why, "status (ReadFailed: 1)", static_cast<uint64_t>(outcome.status),
           static_cast<uint64_t>(DedupOutcome::Status::ReadFailed));
    Differ(why, "output after a failure", output, toStandardOutput ? "" : kEarlier);
    if (!c.choices.removedPath.empty()) Differ(why, "removed after a failure", removed, kEarlier);
    return why.str();
  }
  // In pieces, a line longer than three quarters of the budget may be refused
  // as more than the memory allowed; then nothing is written.
  if (outcome.status == DedupOutcome::Status::OutOfMemory && s.memoryBudget < (uint64_t{1} << 40) &&
      model.longestLine > s.memoryBudget - s.memoryBudget / 4) {
    // With a budget of 1000 the bound is 1000 - 250 = 750, so a longest line of 751 may be
    // refused; budgets of 2^40 and more are never excused.
    Differ(why, "output after running out of memory", output, toStandardOutput ? "" : kEarlier);
    if (!c.choices.removedPath.empty()) Differ(why, "removed after running out", removed, kEarlier);
    return why.str();
  }
  // Any other status that is not Done is a difference, reported with the engine's error text.
  if (outcome.status != DedupOutcome::Status::Done) {
    why << "status " << static_cast<int>(outcome.status) << ", not done: " << outcome.error << "\n";
    return why.str();
  }
  // Only a finished run is compared with the model's output, removed lines and counts; stats only
  // when they were asked for.
  Differ(why, "output", output, model.output);
  if (!c.choices.removedPath.empty()) Differ(why, "removed", removed, model.removed);
  Differ(why, "lines", outcome.lines, model.lines);
  Differ(why, "duplicates", outcome.duplicates, model.duplicates);
  if (c.choices.stats) {
    const DedupStats& e = outcome.stats;
    const DedupStats& m = model.stats;
    Differ(why, "stats: read", e.read, m.read);
    Differ(why, "stats: distinct", e.distinct, m.distinct);
    Differ(why, "stats: written", e.written, m.written);
    Differ(why, "stats: removed", e.removed, m.removed);
    Differ(why, "stats: empty dropped", e.emptyDropped, m.emptyDropped);
    Differ(why, "stats: largest group", e.largestGroup, m.largestGroup);
    Differ(why, "stats: largest line", e.largestLine, m.largestLine);
    // The counts of other lists are compared first; the loop below then compares each list only up
    // to the shorter of the two.
    Differ(why, "stats: other lists", e.lists.size(), m.lists.size());
    for (size_t l = 0; l < e.lists.size() && l < m.lists.size(); ++l) {
      Differ(why, "stats: held by an other list", e.lists[l], m.lists[l]);
    }
  }
  return why.str();
}

}  // namespace chenglan::testing
