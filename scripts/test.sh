#!/usr/bin/env bash
# Sets up and runs every test: the native build (Linux, Qt window) and the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
status=0

echo "== source format (.clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror || status=1

echo "== native build and tests"
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset linux -j"$jobs" || status=1

echo "== hostile inputs through the command-line companion"
bash tests/faults/hostile_inputs.sh build/linux || status=1

echo "== native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset linux-sanitize >/dev/null
cmake --build --preset linux-sanitize -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset linux-sanitize -j"$jobs" || status=1

echo "== fuzzing, a minute per target, and the kept failing inputs"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" || status=1
ctest --test-dir build/fuzz -R _corpus || status=1

# The product is the 32-bit build. Where this host's Wine cannot run 32-bit code
# (some virtual machines refuse 32-bit programs), its tests run on the x86_64 build
# of the same sources instead, and of the 32-bit build only the programs are built.
echo "== Windows build (32-bit, the product)"
cmake --preset windows >/dev/null
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  windows_preset=windows
  cmake --build --preset windows -j"$jobs"
else
  echo "note: this host cannot run 32-bit code; the Windows tests run on the x86_64 build"
  windows_preset=windows64
  cmake --build --preset windows -j"$jobs" --target chenglan-dedup chenglan-dedup-cli
  cmake --preset windows64 >/dev/null
  cmake --build --preset windows64 -j"$jobs"
fi
echo "== Windows tests under Wine ($windows_preset)"
# A display for the tests that open windows (they run alone); one Wine server
# for the whole run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$windows_preset" -j"$jobs" || status=1

exit $status
