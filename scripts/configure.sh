#!/usr/bin/env bash
# Configures a build folder: configure.sh FOLDER Debug|Release. Objects go through ccache when
# the machine has it, so a second folder or a rebuild after a switch compiles little; with
# BRENIK_WERROR=1 (as CI runs) any compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
args=(-S . -B "$1" -DCMAKE_BUILD_TYPE="$2")
command -v ccache >/dev/null 2>&1 && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ "${BRENIK_WERROR:-0}" = 1 ] && args+=(-DBRENIK_WERROR=ON)
cmake "${args[@]}" >/dev/null
