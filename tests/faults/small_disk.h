// A small file system of its own (tmpfs, as root), mounted for a test and gone
// afterwards: a disk that fills up when the test wants it to.
#pragma once
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "folder_snapshot.h"

namespace chenglan {

// A small file system of its own, mounted for the test and gone afterwards.
class SmallDisk {
 public:
  SmallDisk(const std::string& where, const char* size) : where_(where) {
    if (!testing::MakeDirectory(where)) {
      error_ = std::strerror(errno);
      return;
    }
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  uint64_t FreeBytes() const {
    struct statvfs s {};
    ::statvfs(where_.c_str(), &s);
    return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
  }

 private:
  std::string where_, error_;
  bool mounted_ = false;
};

}  // namespace chenglan
