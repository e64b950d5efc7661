#!/usr/bin/env bash
# Everything from a fresh Debian 12 machine to a full test run:
#  1. installs the Debian packages the build and the tests need;
#  2. builds with warnings as errors and runs every test: the rules, the
#     behaviour on the platform double, the start page in WebKitGTK, the
#     stand-in and sandbox, and the client end to end under Xvfb;
#  3. builds under AddressSanitizer + UBSan and under ThreadSanitizer and runs
#     the rules and behaviour tests there;
#  4. builds the readers of outside input under libFuzzer (clang) and runs
#     each over its seed corpus and a few seconds of new inputs;
#  5. installs MinGW-w64 and Wine, cross-builds for Windows (preset windows)
#     and runs the Windows test programs under Wine on a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "build (warnings are errors)"
cmake --preset ci
cmake --build --preset ci -j "$jobs"
step "all tests"
ctest --preset ci -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -L 'unit|behaviour' -j "$jobs"

step "ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -L 'unit|behaviour' -j "$jobs"

step "fuzz targets (regression run)"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

step "Windows (MinGW-w64 cross build, tests under Wine)"
started=$SECONDS
scripts/install-deps.sh windows
echo "windows: packages ready after $((SECONDS - started)) s"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
echo "windows: built after $((SECONDS - started)) s"
tools/wine/run.sh -- ctest --preset windows -j "$jobs"
echo "windows: tests passed after $((SECONDS - started)) s"

echo "test: all tests passed"
