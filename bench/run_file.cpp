// bench-run FILE [--mode 1|2]: one dedup run on FILE, the output beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "run_dedup.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--mode 1|2]\n", argv[0]);
    return 2;
  }
  int mode = (argc >= 4 && std::strcmp(argv[2], "--mode") == 0) ? std::atoi(argv[3]) : 1;
  auto outcome = chenglan::RunDedup(
      argv[1], [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; });
  return outcome.status == chenglan::RunOutcome::Status::Done ? 0 : 1;
}
