// The machine's file system adapter: inputs read in pieces, scratch files that
// nobody else can reach and that leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/file_system.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

// The loop reads until Read returns zero or less. It keeps only the n bytes each call filled, so a
// short read never copies stale buffer bytes. An error return ends the loop just as the end does.
std::string ReadAll(InputFile& in, size_t piece) {
  std::string got, buffer(piece, '\0');
  for (int64_t n; (n = in.Read(buffer.data(), buffer.size())) > 0;)
    got.append(buffer, 0, static_cast<size_t>(n));
  return got;
}

// directory_iterator leaves out . and .., so an empty folder counts zero.
size_t EntriesIn(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileSystem, AnInputIsReadInPiecesToItsEnd) {
  testing::TempDir dir;
  const std::string path = dir.Path("in.txt");
  std::string bytes;
  // When i % 3 == 0 an entry ends in a NUL instead of CR LF, so the reads must carry NUL bytes
  // through. The 5000 entries span many 4096-byte pieces.
  for (int i = 0; i < 5000; ++i)
    bytes += std::to_string(i * 7919) + (i % 3 ? "\r\n" : std::string(1, '\0'));
  testing::WriteFile(path, bytes);
  // Pieces of 1 and 7 bytes cut across every entry. A 1 MiB piece is larger than the whole file,
  // so one call takes it all, and the next call must still find the end.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    std::string error;
    // Each piece size opens the file anew, so every pass starts reading at offset zero.
    auto in = SystemFileSystem().OpenInput(path, error);
    ASSERT_NE(in, nullptr) << error;
    EXPECT_EQ(in->Size(), bytes.size());
    EXPECT_EQ(ReadAll(*in, piece), bytes) << "pieces of " << piece;
    char c;
    EXPECT_EQ(in->Read(&c, 1), 0) << "the end stays the end";
  }
}

TEST(FileSystem, WhatCannotBeReadAsAFileIsRefusedWithAReason) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::MakeDirectory(dir.Path("folder")));
  // Both a name that is not there and a folder must come back null, with the path in the error.
  for (const std::string& path : {dir.Path("missing.txt"), dir.Path("folder")}) {
    std::string error;
    EXPECT_EQ(SystemFileSystem().OpenInput(path, error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// Both ways a scratch file is made: O_TMPFILE where the system has it, and the
// name made and removed at once as on file systems without.
const SystemFileOptions kWays[] = {{.namelessFiles = true}, {.namelessFiles = false}};

TEST(FileSystem, AScratchFileReadsBackWhatWasAppendedAtAnyOffset) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.namelessFiles ? "nameless" : "named, then unnamed");
    const auto files = NewSystemFileSystem(nullptr, way);
    testing::TempDir dir;
    std::string error;
    auto scratch = files->CreateScratch(dir.Dir().string(), error);
    ASSERT_NE(scratch, nullptr) << error;
    std::string all;
    for (int i = 0; i < 300; ++i) {
      // Lengths run i * 37 % 1000, so i = 0 appends nothing and the others reach up to 999 bytes,
      // with letters cycling from a to z.
      const std::string piece(static_cast<size_t>(i * 37 % 1000), static_cast<char>('a' + i % 26));
      ASSERT_TRUE(scratch->Append(piece)) << scratch->Error();
      all += piece;
    }
    // At offset all.size() - 3 only three bytes remain, so ReadAt must return 3, not the 5000
    // asked for. The read from 4095 crosses the 4096-byte mark.
    for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{4095}, uint64_t{all.size() - 3}}) {
      std::string got(5000, '\0');
      const int64_t n = scratch->ReadAt(offset, got.data(), got.size());
      const size_t expected = std::min<size_t>(5000, all.size() - static_cast<size_t>(offset));
      ASSERT_EQ(n, static_cast<int64_t>(expected)) << "at " << offset;
      EXPECT_EQ(got.substr(0, expected), all.substr(static_cast<size_t>(offset), expected));
    }
    char c;
    // A read that starts exactly at the end returns 0.
    EXPECT_EQ(scratch->ReadAt(all.size(), &c, 1), 0);
  }
}

TEST(FileSystem, ScratchFilesAreSeparateAndLeaveNothingBehind) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.namelessFiles ? "nameless" : "named, then unnamed");
    const auto files = NewSystemFileSystem(nullptr, way);
    testing::TempDir dir;
    std::string error;
    {
      // Two scratch files in one folder must each read back only what was appended to them.
      auto a = files->CreateScratch(dir.Dir().string(), error);
      auto b = files->CreateScratch(dir.Dir().string(), error);
      ASSERT_NE(a, nullptr) << error;
      ASSERT_NE(b, nullptr) << error;
      ASSERT_TRUE(a->Append("first"));
      ASSERT_TRUE(b->Append("second"));
      char got[16] = {};
      // The 16-byte buffer gets back only the 5 bytes that were appended.
      EXPECT_EQ(a->ReadAt(0, got, sizeof got), 5);
      EXPECT_EQ(std::string(got, 5), "first");
#ifndef _WIN32
      // Nameless from the start, or unnamed at once: nothing in the folder to open or plant over.
      EXPECT_EQ(EntriesIn(dir.Dir()), 0u);
#endif
    }
    // Once the block ends and both files are destroyed, the folder must be empty on every
    // platform, Windows included.
    EXPECT_EQ(EntriesIn(dir.Dir()), 0u);
  }
}

TEST(FileSystem, AScratchFileInAFolderThatIsNotThereFailsWithAReason) {
  testing::TempDir dir;
  std::string error;
  // A scratch file asked for in a folder that was never made must come back null, with the
  // folder's name in the error.
  EXPECT_EQ(SystemFileSystem().CreateScratch(dir.Path("nowhere"), error), nullptr);
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
}

}  // namespace
}  // namespace chenglan
