#!/usr/bin/env bash
# The pictures of the window in docs/, taken without a display (Qt's offscreen platform).
# Optional: MODELO ACTUALIZAR, two databases to compare in the first picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/configure.sh build Release
cmake --build build -j2 --target brenik-captura
export QT_QPA_PLATFORM=offscreen
mkdir -p docs
build/app/brenik-captura docs/ventana-comparar.png --pestana=0 "$@"
build/app/brenik-captura docs/ventana-configuracion.png --pestana=1
echo "Imágenes en docs/ventana-comparar.png y docs/ventana-configuracion.png"
