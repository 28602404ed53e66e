#!/usr/bin/env bash
# Installs the Noto Sans SC typeface that the application ships (static TrueType, regular and
# bold, SIL Open Font License 1.1) from a pinned npm package: the package's tarball and the
# three files taken from it are checked against fixed hashes, and nothing unchecked is kept.
# The build copies them into the application's assets (see src/CMakeLists.txt).
# Does nothing when the checked files are in place already.
#
#   VALDRIN_FONT_DIR  where the files go (default /usr/local/share/valdrin/fonts/noto-sans-sc)
set -euo pipefail

PACKAGE="@expo-google-fonts/noto-sans-sc"
VERSION="0.4.3"
# sha512 of the package's tarball, as the registry's "integrity" gives it (there in base64).
TARBALL_SHA512="f6b0307454c51db3bfbba0acd208f68d96d6ef84c62226853509d7607dace700356f3564c1b6af88be2df18515eb8d9e1988e0f3a787e8390011099f3470e771"
# The files' own hashes, which the build checks too.
SUMS="$(cd "$(dirname "$0")/.." && pwd)/assets/fonts/noto-sans-sc.sha256"
DEST="${VALDRIN_FONT_DIR:-/usr/local/share/valdrin/fonts/noto-sans-sc}"

if [ -d "$DEST" ] && (cd "$DEST" && sha256sum --check --status "$SUMS") 2>/dev/null; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "正在取得字体包 $PACKAGE@$VERSION"
# The registry's tarball, fetched by CMake (which the build needs anyway) rather than by npm,
# whose installation took two minutes of every new machine's setup. A machine that cannot reach
# the registry builds without the typeface (the build says so, and the application then takes an
# installed font or downloads one); a package that is there but differs from its hash is refused.
cat >"$work/fetch.cmake" <<CMAKE
file(DOWNLOAD "https://registry.npmjs.org/$PACKAGE/-/${PACKAGE#*/}-$VERSION.tgz" "$work/package.tgz"
  STATUS status TLS_VERIFY ON)
list(GET status 0 code)
if(NOT code EQUAL 0)
  list(GET status 1 reason)
  message(FATAL_ERROR "\${reason}")
endif()
CMAKE
if ! cmake -P "$work/fetch.cmake" >"$work/fetch.log" 2>&1; then
  echo "无法取得字体包 $PACKAGE@$VERSION，本次不安装 Noto Sans SC 字体：" >&2
  tail -n 3 "$work/fetch.log" >&2 || true
  exit 0
fi
tarball="$work/package.tgz"
if ! echo "$TARBALL_SHA512  $tarball" | sha512sum --check --status; then
  echo "字体包 $PACKAGE@$VERSION 的校验值不符，未安装" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work" \
  package/400Regular/NotoSansSC_400Regular.ttf package/700Bold/NotoSansSC_700Bold.ttf package/LICENSE_FONT
mkdir "$work/fonts"
mv "$work/package/400Regular/NotoSansSC_400Regular.ttf" "$work/fonts/NotoSansSC-Regular.ttf"
mv "$work/package/700Bold/NotoSansSC_700Bold.ttf" "$work/fonts/NotoSansSC-Bold.ttf"
mv "$work/package/LICENSE_FONT" "$work/fonts/OFL.txt"
if ! (cd "$work/fonts" && sha256sum --check --status "$SUMS"); then
  echo "字体文件的校验值不符，未安装" >&2
  exit 1
fi
$SUDO install -d -m 755 "$DEST"
$SUDO install -m 644 "$work/fonts/NotoSansSC-Regular.ttf" "$work/fonts/NotoSansSC-Bold.ttf" "$work/fonts/OFL.txt" "$DEST/"
echo "已安装 Noto Sans SC 字体到 $DEST"
