/*
 * Makes and recognises the names of temporary files, and holds the parts of the file system shared
 * by every platform. UniqueName feeds both ScratchName and ReplacementName, and IsTemporaryName
 * accepts exactly the shapes those two produce. CreateUnderNewName retries such names until a
 * creation succeeds, telling the optional TemporaryWatch about each name before it may exist.
 * ForwardingFileSystem passes every call to an inner file system, the process-wide one when none
 * is given.
 */
#include <cstdlib>
#include <random>
#include <string_view>

#include "system/file_system.h"
#include "system/new_name.h"
#include "system/path_parts.h"

namespace chenglan {

// Nameless files stay on unless the variable is exactly "1"; any other value, such as "0" or
// "yes", leaves them on.
SystemFileOptions SystemFileOptionsOfProcess() {
  const char* off = std::getenv("CHENGLAN_NO_TMPFILE");
  return {.namelessFiles = off == nullptr || std::string_view(off) != "1"};
}

std::string ReplacementName() {
  // UniqueName gives 16 hex digits; the cut keeps the prefix and the first 10 of them, the length
  // IsTemporaryName checks for.
  return UniqueName(kReplacementPrefix, "").substr(0, sizeof kReplacementPrefix - 1 + 10);
}

std::string ChangedWhileRead(const std::string& path) {
  return "cannot read " + path + ": the file changed while it was read";
}

std::string UniqueName(std::string_view prefix, std::string_view suffix) {
  std::random_device source;
  // The first draw fills the high half and the second is mixed into the low half.
  const uint64_t bits = (uint64_t{source()} << 32) ^ source();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  // Shifts 60, 56, …, 0 give 16 lowercase digits, highest nibble first.
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(bits >> shift) & 0xF];
  name += suffix;
  return name;
}

NewName CreateUnderNewName(const std::function<std::string()>& fresh,
                           const std::function<Creation(const std::string&)>& create,
                           TemporaryWatch* watch, const std::string& folder) {
  NewName tried;
  // A taken name is retried with a fresh one, while Failed stops at once. After 100 taken names
  // the last try comes back as NameTaken with token -1.
  for (int attempt = 0; attempt < 100; ++attempt) {
    tried.name = fresh();
    // The watch learns the path before the file can exist, so a file made here is never unknown to
    // it. The token is -1 without a watch.
    tried.token = watch ? watch->Named(InFolder(folder, tried.name)) : -1;
    tried.result = create(tried.name);
    if (tried.result == Creation::Made) return tried;
    // A name that was not made is handed back to the watch.
    if (watch && tried.token >= 0) watch->Gone(tried.token);
    tried.token = -1;
    if (tried.result == Creation::Failed) return tried;
  }
  return tried;
}

std::string ScratchName() { return UniqueName(".chenglan-scratch-", ".tmp"); }

namespace {

bool LowerHex(std::string_view digits, size_t count) {
  return digits.size() == count && digits.find_first_not_of("0123456789abcdef") == digits.npos;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kScratchPrefix = ".chenglan-scratch-", kScratchSuffix = ".tmp";
  // Scratch names are the prefix, 16 hex digits and ".tmp"; replacement names are the prefix and
  // exactly 10 digits. Uppercase digits or other lengths are not temporary.
  if (name.starts_with(kScratchPrefix) && name.ends_with(kScratchSuffix)) {
    name.remove_prefix(kScratchPrefix.size());
    name.remove_suffix(kScratchSuffix.size());
    return LowerHex(name, 16);
  }
  return name.starts_with(kReplacementPrefix) &&
         LowerHex(name.substr(sizeof kReplacementPrefix - 1), 10);
}

std::string ScratchNamesTaken(const std::string& folder) {
  return "cannot create a scratch file in " + folder + ": every name tried was taken";
}

// By default nothing is a stream, and OpenStream opens the path as an ordinary input.
bool FileSystem::IsStream(const std::string&) { return false; }

std::unique_ptr<InputFile> FileSystem::OpenStream(const std::string& path, std::string& error) {
  return OpenInput(path, error);
}

// With a null inner, calls go to the process-wide SystemFileSystem. Each override below forwards
// unchanged, so a subclass overrides only what it alters.
ForwardingFileSystem::ForwardingFileSystem(FileSystem* inner)
    : inner_(inner ? *inner : SystemFileSystem()) {}

std::unique_ptr<InputFile> ForwardingFileSystem::OpenInput(const std::string& path,
                                                           std::string& error) {
  return inner_.OpenInput(path, error);
}

bool ForwardingFileSystem::IsStream(const std::string& path) { return inner_.IsStream(path); }

std::unique_ptr<InputFile> ForwardingFileSystem::OpenStream(const std::string& path,
                                                            std::string& error) {
  return inner_.OpenStream(path, error);
}

bool ForwardingFileSystem::CheckOutput(const std::string& path, const FileIdentity& input,
                                       std::string& error) {
  return inner_.CheckOutput(path, input, error);
}

std::unique_ptr<ReplacementFile> ForwardingFileSystem::BeginReplace(const std::string& path,
                                                                    const FileIdentity& like,
                                                                    std::string& error) {
  return inner_.BeginReplace(path, like, error);
}

std::unique_ptr<ScratchFile> ForwardingFileSystem::CreateScratch(const std::string& folder,
                                                                 std::string& error) {
  return inner_.CreateScratch(folder, error);
}

std::unique_ptr<InputFile> ForwardingFileSystem::OpenStandardInput(std::string& error) {
  return inner_.OpenStandardInput(error);
}

std::unique_ptr<ReplacementFile> ForwardingFileSystem::OpenStandardOutput(std::string& error) {
  return inner_.OpenStandardOutput(error);
}

FileIdentity ForwardingFileSystem::StandardOutputIdentity() {
  return inner_.StandardOutputIdentity();
}

FileIdentity ForwardingFileSystem::StandardInputIdentity() {
  return inner_.StandardInputIdentity();
}

FileIdentity ForwardingFileSystem::IdentityAt(const std::string& path) {
  return inner_.IdentityAt(path);
}

// A file system of its own making (a test's) knows no identities unless it says so.
FileIdentity FileSystem::IdentityAt(const std::string&) { return {}; }

}  // namespace chenglan
