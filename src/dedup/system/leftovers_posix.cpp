#include "system/leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/new_name.h"

namespace chenglan {
namespace {

enum class Lock { Held, Busy, Unsupported };

// Open-file-description locks: unlike POSIX record locks they belong to the
// open file, not the process, so a sweep in the same process cannot take the
// lock of a file that process writes, nor release it by closing. A write lock
// marks a live file; a sweep's read lock succeeds only where none is held.
Lock TryLock(int fd, bool live) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = live ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::Held;
#else
  if (::flock(fd, (live ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Lock::Held;
#endif
  return errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? Lock::Busy
                                                                    : Lock::Unsupported;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in folder, not followed, is fd's file with one link.
bool NamesOnly(int folder, const char* name, int fd) {
  struct stat named {
  }, opened{};
  return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         SameFile(named, opened) && named.st_nlink == 1;
}

}  // namespace

bool HoldAsLive(int folder, const std::string& name, int fd) {
  switch (TryLock(fd, true)) {
    case Lock::Held:
      return NamesOnly(folder, name.c_str(), fd);
    case Lock::Busy:
      return false;
    case Lock::Unsupported:
      break;
  }
  return true;
}

void HoldAsLive(int fd) { TryLock(fd, true); }

void RemoveLeftovers(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    // Looked at before it is opened: a link, a pipe or a device is never opened.
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != me || st.st_nlink != 1)
      continue;
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Held while the name is checked again and removed, so that no run can
    // take it in between.
    if (TryLock(fd, false) == Lock::Held && NamesOnly(folder, name, fd)) {
      struct stat opened {};
      if (::fstat(fd, &opened) == 0 && opened.st_uid == me && S_ISREG(opened.st_mode))
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace chenglan
