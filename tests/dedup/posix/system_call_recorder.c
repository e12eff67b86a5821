// Definitions of open, openat, write, fsync, fdatasync, linkat and renameat that note
// each successful call (of the opens, those that create a file) and pass it on to the C library's
// own (found with RTLD_NEXT). No allocation and no lock: a slot is taken with one atomic step, so
// calls from the run's writer threads are noted too.
#define _GNU_SOURCE
#include "system_call_recorder.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

enum { kCapacity = 4096 };
static struct RecordedCall calls[kCapacity];
static atomic_size_t count;
static atomic_int recording;
static atomic_uint heldMilliseconds;
static atomic_size_t dataFlushesBegun;

void StartRecordingCalls(void) {
  atomic_store(&recording, 0);
  atomic_store(&count, 0);
  atomic_store(&dataFlushesBegun, 0);
  atomic_store(&recording, 1);
}
void StopRecordingCalls(void) { atomic_store(&recording, 0); }
size_t RecordedCallCount(void) {
  const size_t n = atomic_load(&count);
  return n < kCapacity ? n : kCapacity;
}
const struct RecordedCall* RecordedCalls(void) { return calls; }
size_t RecordedCallsCapacity(void) { return kCapacity; }
void HoldDataFlushes(unsigned milliseconds) { atomic_store(&heldMilliseconds, milliseconds); }
size_t DataFlushesBegun(void) { return atomic_load(&dataFlushesBegun); }

static struct RecordedCall* Slot(enum RecordedCallKind kind) {
  if (!atomic_load(&recording)) return NULL;
  const size_t i = atomic_fetch_add(&count, 1);
  if (i >= kCapacity) return NULL;
  struct RecordedCall* call = &calls[i];
  memset(call, 0, sizeof *call);
  call->kind = kind;
  return call;
}

static void NoteFile(struct RecordedCall* call, const struct stat* st) {
  call->device = (uint64_t)st->st_dev;
  call->inode = (uint64_t)st->st_ino;
  call->isFolder = S_ISDIR(st->st_mode);
}

static void NoteDescriptor(enum RecordedCallKind kind, int fd) {
  struct stat st;
  if (!atomic_load(&recording) || fstat(fd, &st) != 0) return;
  struct RecordedCall* call = Slot(kind);
  if (call) NoteFile(call, &st);
}

// The file now under a new name, and that name.
static void NoteNamed(enum RecordedCallKind kind, int folder, const char* path) {
  struct stat st, dir;
  if (!atomic_load(&recording) || fstatat(folder, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  struct RecordedCall* call = Slot(kind);
  if (!call) return;
  NoteFile(call, &st);
  const char* slash = strrchr(path, '/');
  strncpy(call->name, slash ? slash + 1 : path, sizeof call->name - 1);
  if (fstat(folder, &dir) == 0) {
    call->folderDevice = (uint64_t)dir.st_dev;
    call->folderInode = (uint64_t)dir.st_ino;
  }
}

// Whether the flags make a file: then a mode follows them.
static int Creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The mode that follows flags that make a file; 0 when none follows.
static unsigned ModeAfter(int flags, va_list* rest) {
  return Creates(flags) ? va_arg(*rest, unsigned) : 0;
}

// A file made at path (relative to folder): the folder it was made in is path
// itself for a file without a name, else path up to its last slash.
static void NoteCreated(int folder, const char* path, int flags, unsigned mode) {
  if (!atomic_load(&recording)) return;
  char where[4096];
  const char* slash = strrchr(path, '/');
  const int nameless = (flags & O_TMPFILE) == O_TMPFILE;
  if (nameless) {
    strncpy(where, path, sizeof where - 1);
    where[sizeof where - 1] = '\0';
  } else if (slash == NULL) {
    strcpy(where, ".");
  } else {
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    if (n >= sizeof where) return;
    memcpy(where, path, n);
    where[n] = '\0';
  }
  struct stat dir;
  if (fstatat(folder, where, &dir, 0) != 0) return;
  struct RecordedCall* call = Slot(kRecordedCreate);
  if (!call) return;
  strncpy(call->name, nameless ? "." : (slash ? slash + 1 : path), sizeof call->name - 1);
  call->folderDevice = (uint64_t)dir.st_dev;
  call->folderInode = (uint64_t)dir.st_ino;
  call->flags = flags;
  call->mode = mode;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const unsigned mode = ModeAfter(flags, &rest);
  va_end(rest);
  const int fd = REAL("open", int (*)(const char*, int, ...))(path, flags, mode);
  if (fd >= 0 && Creates(flags)) NoteCreated(AT_FDCWD, path, flags, mode);
  return fd;
}

int openat(int folder, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const unsigned mode = ModeAfter(flags, &rest);
  va_end(rest);
  const int fd = REAL("openat", int (*)(int, const char*, int, ...))(folder, path, flags, mode);
  if (fd >= 0 && Creates(flags)) NoteCreated(folder, path, flags, mode);
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t n) {
  const ssize_t w = REAL("write", ssize_t(*)(int, const void*, size_t))(fd, bytes, n);
  if (w > 0) NoteDescriptor(kRecordedWrite, fd);
  return w;
}

int fsync(int fd) {
  const int r = REAL("fsync", int (*)(int))(fd);
  if (r == 0) NoteDescriptor(kRecordedFsync, fd);
  return r;
}

int fdatasync(int fd) {
  const unsigned held = atomic_load(&heldMilliseconds);
  if (atomic_load(&recording)) atomic_fetch_add(&dataFlushesBegun, 1);
  if (held != 0 && atomic_load(&recording)) {
    struct timespec wait = {(time_t)(held / 1000), (long)(held % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
  const int r = REAL("fdatasync", int (*)(int))(fd);
  if (r == 0) NoteDescriptor(kRecordedDataFlush, fd);
  return r;
}

int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) {
  const int r = REAL("linkat", int (*)(int, const char*, int, const char*, int))(
      oldFolder, oldPath, newFolder, newPath, flags);
  if (r == 0) NoteNamed(kRecordedLink, newFolder, newPath);
  return r;
}

int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) {
  const int r = REAL("renameat", int (*)(int, const char*, int, const char*))(oldFolder, oldPath,
                                                                              newFolder, newPath);
  if (r == 0) NoteNamed(kRecordedRename, newFolder, newPath);
  return r;
}
