#include <signal.h>
#include <unistd.h>

#include "process_endings.h"

namespace chenglan {
namespace {

// A signal handler reaches nothing but what a global holds; set once, before threads.
LiveTemporaries* g_live = nullptr;

void RemoveAndEnd(int signal) {
  if (g_live) g_live->RemoveAll();
  // Ended by the same signal, so the parent sees the usual status (128 + signal).
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnEnding(LiveTemporaries& live) {
  g_live = &live;
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction former {};
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (::sigaction(s, nullptr, &former) == 0 && former.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void RemoveFileNow(const char* path) noexcept { ::unlink(path); }

}  // namespace chenglan
