#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross build that Debian does not ship for
# mingw-w64, each from Debian's source package: libzip, over Debian's zlib for mingw-w64
# (libz-mingw-w64-dev), and OpenSSL's libcrypto (the updater's SHA-256 and Ed25519; Windows' own
# CNG has no Ed25519 signatures). The results are static libraries installed below
# build/third-party/mingw64 and kept there: a second run finds them and does nothing.
#   scripts/mingw-deps.sh            (needs the packages of scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
third=$root/build/third-party
prefix=$third/mingw64
stamp=$prefix/.libzip-built
openssl_stamp=$prefix/.openssl-built
jobs="${KAVRIN_JOBS:-$(nproc)}"

build_openssl() {
  local work=$third/work-openssl
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work"
  # The newest source of the release's own suite: the security suite's lists may name a
  # version whose files have moved on.
  apt-get source -q "openssl/$(. /etc/os-release && echo "$VERSION_CODENAME")" >/dev/null 2>&1 ||
    apt-get source -q openssl >/dev/null
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
  [ -n "$src" ] || { echo "mingw-deps: openssl sources not found" >&2; exit 1; }
  cd "$src"
  ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-shared no-asm no-tests \
    no-engine no-module no-legacy --prefix="$prefix" --libdir=lib >/dev/null
  make -j "$jobs" build_libs >/dev/null
  make install_dev >/dev/null
  cd "$root"
  rm -rf "$work"
  touch "$openssl_stamp"
  echo "mingw-deps: OpenSSL libcrypto installed in $prefix"
}

if [ ! -f "$openssl_stamp" ]; then
  build_openssl
fi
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
