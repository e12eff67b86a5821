#include <signal.h>
#include <unistd.h>

#include "process_endings.h"

namespace chenglan {
namespace {

// A signal handler reaches nothing but what a global holds; set once, before threads.
LiveTemporaries* g_live = nullptr;

void RemoveAndEnd(int signal) {
  if (g_live) g_live->RemoveAll();
  // Ended by the same signal, so the parent sees the usual status (128 + signal,
  // a core where the signal makes one).
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Every signal whose default ends the process and that a handler may catch.
// SIGPIPE is left out: it is ignored. The faults (SIGSEGV and its kind) are in,
// so that a crash leaves no file either; the fault strikes again once the
// handler returns, now with the default action.
constexpr int kEnding[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void TakeOver(int s, const struct sigaction& action) {
  struct sigaction former {};
  // Only a signal with its default action: one ignored by whoever started us
  // (nohup, a background job) stays ignored, and a handler already there (a
  // sanitizer's) stays.
  if (::sigaction(s, nullptr, &former) != 0 || former.sa_handler != SIG_DFL) return;
  ::sigaction(s, &action, nullptr);
}

}  // namespace

void RemoveTemporariesOnEnding(LiveTemporaries& live) {
  g_live = &live;
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  // One ending at a time: the others wait until the process is gone.
  sigfillset(&action.sa_mask);
  for (int s : kEnding) TakeOver(s, action);
  // The real-time signals end a process by default too.
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) TakeOver(s, action);
}

void RemoveFileNow(const char* path) noexcept { ::unlink(path); }

}  // namespace chenglan
