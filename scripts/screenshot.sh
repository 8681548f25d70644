#!/usr/bin/env bash
# Pictures of the window for the documentation, taken without a display (Qt's offscreen
# platform). Optional: MODELO ACTUALIZAR, two databases to compare in the first picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target brenik-captura
export QT_QPA_PLATFORM=offscreen
mkdir -p docs
build/app/brenik-captura docs/ventana-comparar.png --pestana=0 "$@"
build/app/brenik-captura docs/ventana-configuracion.png --pestana=1
echo "Imágenes en docs/ventana-comparar.png y docs/ventana-configuracion.png"
