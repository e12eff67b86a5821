// Writes on standard handles in pieces, against a double of the consoles that
// refuse a single write of 64 KiB or more, and of writers that take part of a
// piece or fail.
#include "system/stream_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chenglan {
namespace {

// A handle double: what it received and the size of every call.
struct Receiver {
  size_t refusesFrom = SIZE_MAX;  // a call this large fails (Windows 7's console: 64 KiB)
  size_t takesAtMost = SIZE_MAX;  // a call takes no more than this
  int failsOnCall = 0;            // this call (from 1) fails; 0: none
  bool takesNothing = false;      // every call returns 0
  std::string received;
  std::vector<size_t> calls;

  WriteOnce Writer() {
    return [this](const char* data, size_t n) -> int64_t {
      calls.push_back(n);
      if (n >= refusesFrom || static_cast<int>(calls.size()) == failsOnCall) return -1;
      if (takesNothing) return 0;
      const size_t took = std::min(n, takesAtMost);
      received.append(data, took);
      return static_cast<int64_t>(took);
    };
  }
};

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
  return s;
}

TEST(StreamPiecesTest, AConsoleGetsPiecesSmallEnoughForWindows7) {
  constexpr size_t kWindows7Refuses = size_t{64} << 10;
  struct Case {
    const char* name;
    size_t bytes;
  } const cases[] = {{"one byte", 1},
                     {"just under a piece", kConsolePiece - 1},
                     {"one piece", kConsolePiece},
                     {"one byte more", kConsolePiece + 1},
                     {"the size that fails", kWindows7Refuses},
                     {"a megabyte and a bit", (size_t{1} << 20) + 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(c.bytes);
    Receiver console;
    console.refusesFrom = kWindows7Refuses;
    EXPECT_TRUE(WriteInPieces(bytes, PieceFor(true), console.Writer()));
    EXPECT_EQ(console.received, bytes);
    EXPECT_EQ(console.calls.size(), (c.bytes + kConsolePiece - 1) / kConsolePiece);
    for (size_t call : console.calls) EXPECT_LE(call, kConsolePiece);
  }
}

TEST(StreamPiecesTest, FilesAndPipesTakeLargePieces) {
  const std::string bytes = Bytes(size_t{1} << 20);
  Receiver file;
  EXPECT_TRUE(WriteInPieces(bytes, PieceFor(false), file.Writer()));
  EXPECT_EQ(file.received, bytes);
  EXPECT_EQ(file.calls, std::vector<size_t>{bytes.size()});

  // The same large piece on the console of Windows 7 is the failure pieces avoid.
  Receiver console;
  console.refusesFrom = size_t{64} << 10;
  EXPECT_FALSE(WriteInPieces(bytes, PieceFor(false), console.Writer()));
}

TEST(StreamPiecesTest, PartialWritesGoOnAndFailuresStop) {
  const std::string bytes = Bytes(100000);
  struct Case {
    const char* name;
    Receiver receiver;
    bool written;
    size_t calls;
  } cases[] = {
      {"takes 1000 of each piece", {.takesAtMost = 1000}, true, 100},
      {"fails on the second call", {.failsOnCall = 2}, false, 2},
      {"takes nothing", {.takesNothing = true}, false, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteInPieces(bytes, kConsolePiece, c.receiver.Writer()), c.written);
    EXPECT_EQ(c.receiver.calls.size(), c.calls);
    EXPECT_EQ(bytes.compare(0, c.receiver.received.size(), c.receiver.received), 0)
        << "what arrived is the start of the bytes, in order";
    if (c.written) {
      EXPECT_EQ(c.receiver.received, bytes);
    }
  }

  Receiver none;
  EXPECT_TRUE(WriteInPieces("", kConsolePiece, none.Writer()));
  EXPECT_TRUE(none.calls.empty());
}

}  // namespace
}  // namespace chenglan
