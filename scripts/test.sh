#!/usr/bin/env bash
# Sets up, builds and runs the tests.
#
#   BUILD_DIR   build folder (default "build")
#   CXX         compiler (default clang++-16; g++ works too, as a second compiler)
#   SANITIZE=1  builds with AddressSanitizer + UBSan (no benchmarks); any report fails the run
#   TESTS       a ctest -R pattern: only the tests it matches are built and run (default: all)
#   VALDRIN_CCACHE=OFF  compiles without ccache (CI: its cache starts empty)
#   TEST_PROGRAMS_FROM  a build folder of this tree whose test programs run against this build's libraries
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/compiler.sh

BUILD_DIR="${BUILD_DIR:-build}"
CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALDRIN_BUILD_TESTS=ON -DCMAKE_CXX_COMPILER="$VALDRIN_CXX"
  -DVALDRIN_CCACHE="${VALDRIN_CCACHE:-ON}")
# Line tables keep file and line in failure reports and backtraces at a fraction of the size of
# full debug info (which once made the two builds over 30 GB), and link faster.
case "$VALDRIN_CXX" in
  *clang*) CMAKE_ARGS+=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG") ;;
  *) CMAKE_ARGS+=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
esac
if [ "${SANITIZE:-0}" = 1 ]; then
  CMAKE_ARGS+=(-DVALDRIN_SANITIZE=ON -DVALDRIN_BUILD_BENCH=OFF)
  # A leak or any other report ends the test with an error. Most of a sanitized test's time is
  # the sanitizer's own allocator: recording 30 frames at every allocation and holding 256 MB of
  # freed memory back. Ten frames still place an allocation in a report, and 32 MB of freed memory
  # held back still catches a use soon after the free; the suite then runs a third faster.
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:malloc_context_size=10:quarantine_size_mb=32"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # Reports name functions and lines only with a symbolizer: clang-16's own (installed with
  # llvm-16), else any LLVM version's.
  for s in llvm-symbolizer-16 llvm-symbolizer llvm-symbolizer-14; do
    if command -v "$s" >/dev/null; then export ASAN_SYMBOLIZER_PATH="$(command -v "$s")"; break; fi
  done
else
  CMAKE_ARGS+=(-DVALDRIN_SANITIZE=OFF)
fi
# TEST_PROGRAMS_FROM names a build folder of this tree and compiler whose test programs this
# build runs against its own libraries instead of building its own (CI's sanitized pass runs the
# plain pass's).
if [ -n "${TEST_PROGRAMS_FROM:-}" ]; then
  # Its programs must be of this tree: it is brought up to date first (CI: nothing left to do).
  cmake --build "$TEST_PROGRAMS_FROM" --parallel "$(nproc)"
  CMAKE_ARGS+=(-DVALDRIN_TEST_PROGRAMS_FROM="$(cd "$TEST_PROGRAMS_FROM" && pwd)")
else
  CMAKE_ARGS+=(-DVALDRIN_TEST_PROGRAMS_FROM=)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja "${CMAKE_ARGS[@]}"

export QT_QPA_PLATFORM=offscreen
# Four test programs a core: about two thirds of a test's time goes to waiting on loopback
# answers, time limits and event loops, and fewer leave the cores idle for that time. Under the
# sanitizers the checks fill more of it: three a core (on two cores the sanitized suite took
# 496 s so, against 533-537 s at two a core).
jobs=$(( 4 * $(nproc) ))
[ "${SANITIZE:-0}" = 1 ] && jobs=$(( 3 * $(nproc) ))
CTEST_ARGS=(--output-on-failure --parallel "$jobs" --timeout 600)
if [ -n "${TESTS:-}" ]; then
  CTEST_ARGS+=(-R "$TESTS")
  mapfile -t targets < <(cd "$BUILD_DIR" && ctest -N -R "$TESTS" | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ ${#targets[@]} -eq 0 ]; then
    echo "没有与 \"$TESTS\" 匹配的测试" >&2
    exit 1
  fi
fi
if [ -n "${TESTS:-}" ] && [ -z "${TEST_PROGRAMS_FROM:-}" ]; then
  # Build only the executables of the chosen tests (and what they need).
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"
else
  # With TEST_PROGRAMS_FROM: the libraries and the application, which the programs run against.
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
fi
cd "$BUILD_DIR"
ctest "${CTEST_ARGS[@]}"
