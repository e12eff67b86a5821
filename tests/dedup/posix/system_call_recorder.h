// A recorder of the calls by which a file reaches its place on disk: write,
// fsync, linkat and renameat, caught by defining them in the test program
// (its own definitions come before the C library's) and passed on to the real
// ones. Each call is noted by the file it touched, so that a test can read the
// order in which one file was written, flushed, named and its folder flushed.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum RecordedCallKind { kRecordedWrite, kRecordedFsync, kRecordedLink, kRecordedRename };

struct RecordedCall {
  enum RecordedCallKind kind;
  // The file written or flushed, or the one given a new name; for a flush,
  // whether it was a folder.
  uint64_t device, inode;
  int isFolder;
  // For link and rename: the new name (its last part) and its folder's inode.
  char name[64];
  uint64_t folderInode;
};

// Starts noting calls afresh (earlier notes are dropped), or stops.
void StartRecordingCalls(void);
void StopRecordingCalls(void);
// The calls noted, in order; at most the first RecordedCallsCapacity().
size_t RecordedCallCount(void);
const struct RecordedCall* RecordedCalls(void);
size_t RecordedCallsCapacity(void);

#ifdef __cplusplus
}
#endif
