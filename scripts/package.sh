#!/usr/bin/env bash
# Builds the Debian packages quillforge and quillforge-batch with CPack and puts them in
# the build folder's packages/. Installs what the build needs when missing.
#   scripts/package.sh             builds in build-pkg/ with Debian's compiler and
#                                  linker flags (hardening) and without the tests
#   scripts/package.sh BUILD_DIR   packages a build folder that is already configured
#                                  (CI packages the build its tests just ran on)
# Then: sudo apt install ./build-pkg/packages/quillforge_*.deb ./build-pkg/packages/quillforge-batch_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make qt6-base-dev dpkg-dev binutils gzip)
scripts/install-missing.sh "${packages[@]}"

if [ $# -gt 0 ]; then
  build_dir="$1"
  cmake --build "$build_dir" -j "$(nproc)"
else
  build_dir="build-pkg"
  # Debian's hardening: fortified functions, stack protector, full RELRO with immediate
  # binding; the package's own paths stay out of the debug data.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_INSTALL_PREFIX=/usr -DQF_BUILD_TESTS=OFF -DQF_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
fi

rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB -B "$PWD/packages" >/dev/null)
rm -rf "$build_dir/packages/_CPack_Packages"
ls "$build_dir"/packages/*.deb
