#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail
pkgs=(g++ cmake make ccache libgtest-dev libgmock-dev libbenchmark-dev mdbtools qt6-base-dev bc)
# SQL Server through ODBC with FreeTDS; the tests also go through the SQLite ODBC driver.
pkgs+=(unixodbc-dev tdsodbc odbcinst libsqliteodbc libsqlite3-dev)
# The Access tests read what the writer writes with the npm package mdb-reader too (installed by
# the tests into the build folder) and parse its output as JSON; brenik-compara writes JSON.
# A Node.js that comes with its own npm (as on these machines) conflicts with Debian's npm.
pkgs+=(nlohmann-json3-dev)
command -v node >/dev/null 2>&1 || pkgs+=(nodejs)
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
