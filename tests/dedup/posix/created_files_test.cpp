// How the run creates every file it writes beside its output, read from the
// calls it makes: new and exclusively (O_EXCL), never through a link planted
// under the name (O_NOFOLLOW), readable by the owner alone while written; or
// without any name at all (O_TMPFILE). A name that someone planted first must
// make the creation fail, not open the planted file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recorded_run.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

// How a created file was asked for, in words.
std::string HowCreated(const RecordedCall& c) {
  std::string how;
  if ((c.flags & O_TMPFILE) == O_TMPFILE) how += " nameless";
  if (c.flags & O_CREAT) how += " create";
  if (c.flags & O_EXCL) how += " exclusive";
  if (c.flags & O_NOFOLLOW) how += " no-links";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", c.mode & 07777);
  return how + " mode " + mode;
}

TEST(CreatedFiles, NewAndExclusiveNotThroughALinkAndPrivate) {
  const std::string named = " create exclusive no-links mode 0600";
  const std::string nameless = " nameless mode 0600";
  struct Case {
    const char* name;
    uint64_t budget;  // small: sorted runs on disk beside the output, then the output
    size_t atLeast;   // files created
  } cases[] = {
      {"in memory", 0, 1},
      {"in pieces", 64, 2},
  };
  for (const Case& c : cases) {
    for (const bool namelessFiles : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (namelessFiles ? ", nameless files" : ", named files"));
      testing::TempDir dir;
      const std::string in = dir.Path("list.txt");
      struct stat folder {};
      ASSERT_EQ(::stat(dir.Dir().c_str(), &folder), 0);
      const DedupOutcome outcome = testing::RecordedRun(in, namelessFiles, c.budget);
      ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
      ASSERT_LT(RecordedCallCount(), RecordedCallsCapacity());
      size_t created = 0;
      for (size_t i = 0; i < RecordedCallCount(); ++i) {
        const RecordedCall& call = RecordedCalls()[i];
        if (call.kind != kRecordedCreate || call.folderDevice != folder.st_dev ||
            call.folderInode != folder.st_ino) {
          continue;
        }
        ++created;
        const std::string how = HowCreated(call);
        if (namelessFiles && how == nameless) continue;
        EXPECT_EQ(how, named) << call.name;
      }
      EXPECT_GE(created, c.atLeast);
    }
  }
}

}  // namespace
}  // namespace chenglan
