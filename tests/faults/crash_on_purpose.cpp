// Ends in an access violation on purpose. Its test passes only when a Windows
// test program that crashes under Wine fails its test promptly, instead of
// waiting in the debugger's crash dialog or being counted as passed.
#include <cstdint>
#include <cstdio>

int main(int argc, char**) {
  std::puts("about to fault");
  std::fflush(stdout);
  // Null for the one argument ctest gives, without the compiler seeing it.
  auto* volatile nowhere = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(argc - 1));
  *nowhere = 1;
  std::puts("survived a write through a null pointer");
  return 0;
}
