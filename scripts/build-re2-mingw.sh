#!/usr/bin/env bash
# Builds RE2, the pattern engine, for 64-bit Windows with mingw-w64 from Debian's own
# source package (the RE2 that libre2-dev is on Linux), into BUILD_DIR/re2-mingw
# (include/, lib/libre2.a and its LICENSE, which the Windows zip carries), once: a later run finds it there and does nothing. Debian
# ships no RE2 for mingw. The source comes from the archive the system's packages come
# from, through a deb-src entry this script adds beside the system's own sources
# (nothing is downloaded from anywhere else).
#   scripts/build-re2-mingw.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$build_dir/re2-mingw"
if [ -f "$prefix/lib/libre2.a" ] && [ -f "$prefix/include/re2/re2.h" ] && [ -f "$prefix/LICENSE" ]; then
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# dpkg-dev unpacks the source; perl, python3-six and unicode-data make the Unicode
# tables that Debian's source leaves out and generates at build time, as its own build
# does.
"$root/scripts/install-missing.sh" --no-install-recommends dpkg-dev cmake ninja-build \
  g++-mingw-w64-x86-64-posix perl python3 python3-six unicode-data

# The source entries: the deb-src twin of each entry of the system's Debian sources
# (same URIs, suites, components and signing key).
system_sources=/etc/apt/sources.list.d/debian.sources
our_sources=/etc/apt/sources.list.d/quillforge-deb-src.sources
if ! apt-cache showsrc re2 >/dev/null 2>&1 || [ -z "$(apt-cache showsrc re2 2>/dev/null)" ]; then
  if [ ! -f "$our_sources" ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' "$system_sources" | $sudo tee "$our_sources" >/dev/null
  fi
  $sudo apt-get update -qq
fi

# The source of the installed RE2's version, unpacked with Debian's patches applied.
version="$(dpkg-query -W -f='${source:Version}' libre2-dev 2>/dev/null || true)"
source_dir="$build_dir/re2-source"
rm -rf "$source_dir"
mkdir -p "$source_dir"
(cd "$source_dir" && apt-get source -qq "re2${version:+=$version}" >/dev/null)
unpacked="$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
[ -f "$unpacked/re2/re2.h" ] || { echo "build-re2-mingw: no RE2 source in $source_dir" >&2; exit 1; }

(cd "$unpacked" &&
  perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
  python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
  python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)

# A static library, without RE2's own tests and benchmarks.
cmake -S "$unpacked" -B "$build_dir/re2-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DRE2_BUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir/re2-build" -j "$(nproc)"
cmake --install "$build_dir/re2-build" >/dev/null
cp "$unpacked/LICENSE" "$prefix/LICENSE"
rm -rf "$source_dir" "$build_dir/re2-build"
