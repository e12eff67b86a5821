// The table of groups: equal keys find one group, different keys never share
// one, whatever their hashes, through every growth of the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups/group_table.h"
#include "groups/line_hash.h"

namespace chenglan {
namespace {

TEST(GroupTable, KeysWithTheSameHashStayApart) {
  // The content holds the lines; the keys are the lines themselves, or folded
  // keys the table keeps.
  const std::string content = "abcabd";
  for (bool ownKeys : {false, true}) {
    SCOPED_TRACE(ownKeys ? "own keys" : "keys in the content");
    GroupTable table(content.data(), ownKeys);
    const uint64_t same = 0x123456789ABCDEF0ull;
    const uint32_t abc = table.Find("abc", same, 0, 3);
    const uint32_t abd = table.Find("abd", same, 3, 3);
    const uint32_t ab = table.Find("ab", same, 0, 2);
    EXPECT_NE(abc, abd);
    EXPECT_NE(ab, abc);
    EXPECT_NE(ab, abd);
    EXPECT_EQ(table.Find("abd", same, 3, 3), abd);
    EXPECT_EQ(table.Find("abc", same, 0, 3), abc);
    EXPECT_EQ(table.Count(), 3u);
  }
}

TEST(GroupTable, EveryKeyFoundAgainAfterTheTableGrew) {
  std::string content;
  std::vector<std::pair<size_t, size_t>> lines;
  for (int i = 0; i < 100000; ++i) {
    const std::string line = "line " + std::to_string(i * 7919 % 100003);
    lines.push_back({content.size(), line.size()});
    content += line;
  }
  for (bool ownKeys : {false, true}) {
    SCOPED_TRACE(ownKeys ? "own keys" : "keys in the content");
    GroupTable table(content.data(), ownKeys);
    std::vector<uint32_t> first;
    for (const auto& [at, length] : lines) {
      const std::string_view key(content.data() + at, length);
      first.push_back(table.Find(key, HashKey(key.data(), key.size()), at, length));
    }
    EXPECT_EQ(table.Count(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto [at, length] = lines[i];
      const std::string_view key(content.data() + at, length);
      ASSERT_EQ(table.Find(key, HashKey(key.data(), key.size()), at, length), first[i]) << key;
      EXPECT_EQ(table.Groups()[first[i]].at, at);
    }
    EXPECT_EQ(table.Count(), lines.size());
  }
}

// What the table says it will hold while groups are added bounds what it
// holds once they are, through its growths, with keys short and long.
TEST(GroupTable, TheMemoryItWillHoldBoundsWhatItHolds) {
  for (bool ownKeys : {false, true}) {
    for (size_t length : {size_t{6}, size_t{900}}) {
      SCOPED_TRACE(std::string(ownKeys ? "own keys" : "keys in the content") + ", keys of " +
                   std::to_string(length));
      std::string content;
      for (int i = 0; i < 6000; ++i) {
        std::string key = std::to_string(i);
        content += key + std::string(length - key.size(), 'k');
      }
      GroupTable table(content.data(), ownKeys);
      size_t made = 0;
      for (size_t batch :
           {size_t{1}, size_t{15}, size_t{1000}, size_t{1100}, size_t{16}, size_t{3000}}) {
        const uint64_t bound = table.BytesAfter(batch, batch * length);
        for (size_t i = 0; i < batch; ++i, ++made) {
          const std::string_view key(content.data() + made * length, length);
          table.Find(key, HashKey(key.data(), key.size()), made * length, length);
        }
        ASSERT_EQ(table.Count(), made);
        EXPECT_LE(table.Bytes(), bound) << "after " << made << " groups";
      }
    }
  }
}

}  // namespace
}  // namespace chenglan
