// A program started by a test (POSIX): its standard output and error caught in
// files of their own, its end awaited or forced with a signal.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace chenglan::testing {

struct ChildOptions {
  // Run as the unprivileged user "nobody" (only a root test can ask for it), so
  // that permissions count.
  bool asNobody = false;
  // An address-space limit in bytes (RLIMIT_AS); 0 for none.
  uint64_t addressSpace = 0;
  // NAME=value entries added to the test's own environment.
  std::vector<std::string> environment;
  // Standard input read from this file; empty: the test's own.
  std::string standardInput;
  // Standard output appended to this file (as `>> file`) instead of caught.
  std::string standardOutputAppendedTo;
};

struct Ended {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;     // the signal that ended it, or 0
  bool hung = false;  // it had not ended after a long wait and was killed
  std::string out, err;
};

class Child {
 public:
  // Starts argv[0] with the arguments; a failed start ends the child with 127.
  explicit Child(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool HasEnded();
  // Whether the running child has the file at path open now.
  bool HasOpen(const std::string& path) const;
  // How many files without a name (made with O_TMPFILE, or removed while
  // open) in folder the running child has open, and how many of those hold
  // bytes.
  int NamelessOpenIn(const std::string& folder, int* withBytes = nullptr) const;
  // The size of the largest file in folder that the child has open for
  // writing, named or not; -1 when it writes none there.
  int64_t WritingIn(const std::string& folder) const;
  void Signal(int signal);
  // After a SIGSTOP: waits until the child has stopped (or ended), so that
  // nothing it does is still under way.
  void WaitStopped();
  Ended Wait();
  // Waits, but kills a child that has not ended after a minute: a hang fails
  // the test instead of stopping it.
  Ended WaitOrKill();

 private:
  TempDir streams_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

inline Ended RunToEnd(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  return Child(argv, options).WaitOrKill();
}

// Whether this process may start children as "nobody": it runs as root and the
// user exists.
bool CanRunAsNobody();

}  // namespace chenglan::testing
