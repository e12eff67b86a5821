// A recorder of the calls by which a file is made and reaches its place on
// disk: open and openat when they create a file, write, fsync, linkat and
// renameat, caught by defining them in the test program (its own definitions
// come before the C library's) and passed on to the real ones. Each call is
// noted by the file it touched, so that a test can read how a file was
// created, and the order in which it was written, flushed, named and its
// folder flushed.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum RecordedCallKind {
  kRecordedCreate,
  kRecordedWrite,
  kRecordedFsync,
  kRecordedDataFlush,  // fdatasync
  kRecordedLink,
  kRecordedRename
};

struct RecordedCall {
  enum RecordedCallKind kind;
  // The file written or flushed, or the one given a new name; for a flush,
  // whether it was a folder.
  uint64_t device, inode;
  int isFolder;
  // For create, link and rename: the new name (its last part; "." for a file
  // made without one) and its folder.
  char name[64];
  uint64_t folderDevice, folderInode;
  // For create: the flags and the permission bits asked for.
  int flags;
  unsigned mode;
};

// Starts noting calls afresh (earlier notes are dropped), or stops.
void StartRecordingCalls(void);
void StopRecordingCalls(void);
// The calls noted, in order; at most the first RecordedCallsCapacity().
size_t RecordedCallCount(void);
const struct RecordedCall* RecordedCalls(void);
size_t RecordedCallsCapacity(void);
// While recording, each fdatasync waits this long before it is made (and so
// before it is noted): a flush on a thread of its own is then surely still
// running when the run goes on. 0, the default, holds none.
void HoldDataFlushes(unsigned milliseconds);
// The fdatasync calls begun while recording, held or not, ended or not.
size_t DataFlushesBegun(void);

#ifdef __cplusplus
}
#endif
