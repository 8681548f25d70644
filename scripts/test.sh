#!/usr/bin/env bash
# Builds everything in build-tests/ (its own folder: the programs' build/ is left alone) and runs
# the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/configure.sh build-tests Debug
cmake --build build-tests -j2
ctest --test-dir build-tests --output-on-failure -j2
