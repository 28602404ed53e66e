#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need, then the
# typeface that the application ships (scripts/install-fonts.sh). Does nothing when all of it is
# already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang-16 libclang-rt-16-dev lld-16 llvm-16
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-httpserver-dev qt6-websockets-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev libicu-dev nlohmann-json3-dev zlib1g-dev
  libbenchmark-dev
  fonts-noto-cjk fonts-droid-fallback fonts-dejavu-core fonts-material-design-icons-iconfont
  xvfb xauth poppler-utils
  libqt6opengl6-dev libgl-dev libxkbcommon-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "正在安装缺少的软件包: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/install-fonts.sh"
