#!/usr/bin/env bash
# Builds the application and writes a picture of every screen: every route, then the dialogs,
# pop-ups and drop-down lists the screens open, in a server workspace and a local one, each at
# 800x600, 1280x800 and 1920x1080, one PNG per screen and size. The shop is seeded on the
# tests' fake business server (in memory, on 127.0.0.1) and in a throw-away local database.
# Screens on which the look check finds a fault are listed with the faults.
#
#   scripts/gallery.sh [FOLDER]   (default "gallery"; BUILD_DIR as for scripts/test.sh)
#   ONLY=income,notification scripts/gallery.sh   only the screens whose names contain these
#   STYLES="material fluent" scripts/gallery.sh    also in these styles (file names carry the style)
# The run goes through every size, mode and style and ends with status 1 when any had faults.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/compiler.sh

BUILD_DIR="${BUILD_DIR:-build}"
OUT="${1:-gallery}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALDRIN_BUILD_TESTS=ON \
    -DCMAKE_CXX_COMPILER="$VALDRIN_CXX" -DVALDRIN_CCACHE="${VALDRIN_CCACHE:-ON}"
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target valdrin_gallery
mkdir -p "$OUT"
export QT_QPA_PLATFORM=offscreen
status=0
for size in 800x600 1280x800 1920x1080; do
  for mode in server local; do
    "$BUILD_DIR/tests/valdrin_gallery" --size "$size" --mode "$mode" --out "$OUT" ${ONLY:+--only "$ONLY"} || status=1
    for style in ${STYLES-material fluent}; do
      "$BUILD_DIR/tests/valdrin_gallery" --size "$size" --mode "$mode" --app-style "$style" --out "$OUT" \
        ${ONLY:+--only "$ONLY"} || status=1
    done
  done
done
echo "$(ls "$OUT"/*.png | wc -l) PNGs in $OUT"
exit "$status"
