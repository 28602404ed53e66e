# Sourced by the build scripts: picks the compiler, clang-16 unless CXX names another one.
# g++ 12 miscompiles some coroutine shapes (a temporary destroyed twice), so it is a second
# compiler only.
VALDRIN_CXX="$(command -v "${CXX:-clang++-16}" || true)"
if [ -z "$VALDRIN_CXX" ]; then
  echo "找不到编译器 ${CXX:-clang++-16}" >&2
  exit 1
fi
export CXX="$VALDRIN_CXX"
