#!/usr/bin/env bash
# Everything from a fresh Debian 12 machine to a full test run: installs the
# packages, builds with warnings as errors, runs every test, then builds and
# runs the unit tests again under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -L unit -j "$jobs"

echo "test: all tests passed"
