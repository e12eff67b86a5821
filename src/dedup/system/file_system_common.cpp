#include <random>

#include "system/file_system.h"

namespace chenglan {

std::string ReplacementName() {
  return UniqueName(kReplacementPrefix, "").substr(0, sizeof kReplacementPrefix - 1 + 10);
}

std::string UniqueName(std::string_view prefix, std::string_view suffix) {
  std::random_device source;
  const uint64_t bits = (uint64_t{source()} << 32) ^ source();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(bits >> shift) & 0xF];
  name += suffix;
  return name;
}

ForwardingFileSystem::ForwardingFileSystem(FileSystem* inner)
    : inner_(inner ? *inner : SystemFileSystem()) {}

std::unique_ptr<InputFile> ForwardingFileSystem::OpenInput(const std::string& path,
                                                           std::string& error) {
  return inner_.OpenInput(path, error);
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

}  // namespace chenglan
