#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross build that Debian does not ship for
# mingw-w64: libzip, from Debian's source package, over Debian's zlib for mingw-w64
# (libz-mingw-w64-dev). The result is a static library installed below
# build/third-party/mingw64 and kept there: a second run finds it and does nothing.
#   scripts/mingw-deps.sh            (needs the packages of scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
third=$root/build/third-party
prefix=$third/mingw64
stamp=$prefix/.libzip-built
jobs="${KAVRIN_JOBS:-$(nproc)}"

if [ -f "$stamp" ]; then
  exit 0
fi

work=$third/work
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The Debian source package, with Debian's patches applied; signatures checked by apt.
apt-get source -q libzip >/dev/null
src=$(find "$work" -maxdepth 1 -type d -name 'libzip-*' | head -n 1)
[ -n "$src" ] || { echo "mingw-deps: libzip sources not found" >&2; exit 1; }

cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
cd "$root"
rm -rf "$work"
touch "$stamp"
echo "mingw-deps: libzip installed in $prefix"
