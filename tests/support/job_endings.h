// One list for each way a job can end, made in a folder, with the progress
// messages each one gives, spelled out here rather than built from the
// program's own texts, so that a changed text fails. Written in UTF-8; the
// Windows build stores these literals as GBK, as it stores the program's.
// The out-of-memory list runs out only under a budget of 1000 bytes, which
// sends it in pieces, and with NoRoom for the pieces' blocks.
#pragma once
#include <new>
#include <string>
#include <vector>

#include "system/large_block.h"
#include "temp_dir.h"

namespace chenglan::testing {

struct JobEnding {
  const char* name;
  std::string path;
  std::vector<std::string> messages;
};

inline constexpr char kOutOfMemoryEnding[] = "out of memory";

inline std::vector<JobEnding> MakeJobEndings(const TempDir& dir) {
  const std::string done = dir.Path("done.txt");
  WriteFile(done, "b\r\na\r\nb\r\nc");
  const std::string missing = dir.Path("missing.txt");
  const std::string blocked = dir.Path("blocked.txt");
  WriteFile(blocked, "x");
  MakeDirectory(blocked + "_已去除重复完毕.txt");
  const std::string many = dir.Path("many.txt");
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += std::to_string(i % 10) + "\r\n";
  WriteFile(many, lines);
  return {
      {"done",
       done,
       {"目录" + done, "排序完毕", ",共要删除1个成员", "删除完毕", "文件路径" + done, "去除完毕"}},
      {"the input cannot be read", missing, {"目录" + missing, "读取失败" + missing}},
      {"the output cannot be written",
       blocked,
       {"目录" + blocked, "写入失败" + blocked + "_已去除重复完毕.txt"}},
      {kOutOfMemoryEnding, many, {"目录" + many, "内存不足"}},
  };
}

// Blocks for pieces that never find room.
inline LargeBlock NoRoom(size_t) { throw std::bad_alloc(); }

}  // namespace chenglan::testing
