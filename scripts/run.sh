#!/usr/bin/env bash
# Builds the programs (only they, in build/) and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/configure.sh build Release
cmake --build build -j2 --target brenik brenik-captura brenik-compara
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No screen to open it on: show what it would look like instead of waiting for nobody.
  QT_QPA_PLATFORM=offscreen build/app/brenik-captura build/ventana.png
  echo "No hay pantalla (DISPLAY vacío): imagen de la ventana en build/ventana.png."
  echo "Para abrirla sin pantalla: QT_QPA_PLATFORM=offscreen build/app/brenik"
  exit 0
fi
exec build/app/brenik
