#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds the client.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
echo "run: the rules library and its tests are built in build/default;"
echo "run: the desktop client itself and the workspace stand-in are not part of the build yet."
