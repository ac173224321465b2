#!/usr/bin/env bash
# Installs, only when missing, every Debian package the project needs to build, test,
# benchmark, fuzz and run its demo. This is the one list; add new needs here.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # test, benchmark and fuzz harness
  googletest libgtest-dev libgmock-dev libbenchmark-dev time
  # libraries the layers call
  zlib1g-dev libjsoncpp-dev libcurl4-openssl-dev libssl-dev libpugixml-dev
  libcpp-httplib-dev libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  # real peers for integration tests and benchmarks
  nginx-light microsocks zip unzip libarchive-tools coreutils curl openssl
  # GUI tests: a virtual display, real input, a CJK face
  xvfb xauth xdotool fonts-noto-cjk libxtst-dev
  # Win32 programs (the Wine window helper, the Windows build) and Wine to run them
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
