#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when (and only when) they are
# missing. Quick when everything is there.
#   scripts/bootstrap.sh            everything `make test` needs (the default)
#   scripts/bootstrap.sh --runtime  only what building and running the Linux program needs
#                                   (`make run`, `make install`)
#   scripts/bootstrap.sh --package  that and the Debian packaging tools (`make deb`)
set -euo pipefail

mode=all
case "${1:-}" in
  --runtime) mode=runtime ;;
  --package) mode=package ;;
  "") ;;
  *) echo "usage: scripts/bootstrap.sh [--runtime | --package]" >&2; exit 2 ;;
esac

# The packages of the Linux program itself: its compiler and build tools and the libraries it
# links. Each must also be a key of `probes` below.
runtime_packages=(g++ cmake ninja-build make pkg-config libfftw3-dev libsndfile1-dev libsoxr-dev
                  libpulse-dev libgpiod-dev libcpp-httplib-dev nlohmann-json3-dev)
# What `make deb` adds: dpkg-shlibdeps finds the packages of the linked libraries.
package_packages=(dpkg-dev)

# package -> a file that proves it is installed (checked first, to stay fast)
declare -A probes=(
  [g++]=/usr/bin/g++
  [cmake]=/usr/bin/cmake
  [ninja-build]=/usr/bin/ninja
  [make]=/usr/bin/make
  [pkg-config]=/usr/bin/pkg-config
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [g++-mingw-w64-i686-posix]=/usr/bin/i686-w64-mingw32-g++-posix
  [gcc-mingw-w64-i686-posix]=/usr/bin/i686-w64-mingw32-gcc-posix
  [binutils-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-objdump
  [wine]=/usr/bin/wine
  [wine32:i386]=/usr/lib/wine/wine
  [xvfb]=/usr/bin/Xvfb
  [xauth]=/usr/bin/xauth
  [x11-apps]=/usr/bin/xwd
  [x11-utils]=/usr/bin/xdpyinfo
  [imagemagick]=/usr/bin/convert-im6.q16
  [fonts-liberation]=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  [libfftw3-dev]=/usr/include/fftw3.h
  [libsndfile1-dev]=/usr/include/sndfile.h
  [libsoxr-dev]=/usr/include/soxr.h
  [libpulse-dev]=/usr/include/pulse/simple.h
  [clang]=/usr/bin/clang
  [libclang-rt-14-dev]=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
  [libgpiod-dev]=/usr/include/gpiod.h
  [nsis]=/usr/bin/makensis
  [sound-theme-freedesktop]=/usr/share/sounds/freedesktop/stereo/trash-empty.oga
  [pulseaudio]=/usr/bin/pulseaudio
  [tmux]=/usr/bin/tmux
  [libcpp-httplib-dev]=/usr/include/httplib.h
  [nlohmann-json3-dev]=/usr/include/nlohmann/json.hpp
  [chromium]=/usr/bin/chromium
  [nodejs]=/usr/bin/node
  [npm]=/usr/bin/npm
  [dpkg-dev]=/usr/bin/dpkg-shlibdeps
)

wanted=("${!probes[@]}")
case $mode in
  runtime) wanted=("${runtime_packages[@]}") ;;
  package) wanted=("${runtime_packages[@]}" "${package_packages[@]}") ;;
esac
missing=()
for pkg in "${wanted[@]}"; do
  if [ ! -e "${probes[$pkg]}" ]; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing missing packages: ${missing[*]}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "bootstrap: not root and no sudo. Install these by hand, then run make again:" >&2
    echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

fail() {
  echo "bootstrap: could not install the packages. Install these by hand, then run make again:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
}

for pkg in "${missing[@]}"; do
  if [[ $pkg == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386 || fail
  fi
done

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq || fail
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || fail
echo "bootstrap: done"
