#!/usr/bin/env bash
# Installs, only when missing, every Debian package the project needs to build, test,
# benchmark, fuzz and run its demo. This is the one list; add new needs here.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # test, benchmark and fuzz harness
  googletest libgtest-dev libgmock-dev libbenchmark-dev time dpkg-dev
  # libraries the layers call
  zlib1g-dev libjsoncpp-dev libcurl4-openssl-dev libssl-dev libpugixml-dev
  libcpp-httplib-dev libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libcairo2-dev
  # real peers for integration tests and benchmarks
  nginx-light microsocks zip unzip libarchive-tools coreutils curl openssl
  # GUI tests: a virtual display, real input, a CJK face
  xvfb xauth xdotool fonts-noto-cjk libxtst-dev
  # a notification-area host (XEmbed) for the tray icon tests
  trayer
  # Win32 programs (the Wine window helper, the Windows build) and Wine to run them
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 locales
)

# Debian's source package of jsoncpp, which the Windows build compiles with mingw-w64. It is
# fetched through a private source list made at run time from this machine's own apt entries
# with their type changed to source, with private list and cache folders, so that the system's
# apt set-up stays as it is. Everything stays under the build folder.
fetch_jsoncpp_source() {
  local deps_dir="$1"
  if compgen -G "${deps_dir}/libjsoncpp-[0-9]*/src/lib_json/json_value.cpp" >/dev/null; then
    return 0
  fi
  local apt_dir="${deps_dir}/apt"
  rm -rf "${apt_dir}"
  mkdir -p "${apt_dir}/lists/partial" "${apt_dir}/cache/archives/partial" "${apt_dir}/parts"
  : >"${apt_dir}/sources.list"
  local entries
  for entries in /etc/apt/sources.list.d/*.sources; do
    [[ -f "${entries}" ]] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "${entries}" >"${apt_dir}/parts/$(basename "${entries}")"
  done
  for entries in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "${entries}" ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "${entries}" >>"${apt_dir}/sources.list"
  done
  local apt_options=(
    -o "Dir::Etc::SourceList=${apt_dir}/sources.list"
    -o "Dir::Etc::SourceParts=${apt_dir}/parts"
    -o "Dir::State::Lists=${apt_dir}/lists"
    -o "Dir::Cache=${apt_dir}/cache"
    -o "APT::Sandbox::User=root"
  )
  echo "install-deps: fetching Debian's jsoncpp sources into ${deps_dir}"
  apt-get "${apt_options[@]}" update -qq
  (cd "${deps_dir}" && apt-get "${apt_options[@]}" source -qq libjsoncpp >/dev/null)
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package is present"
else
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

fetch_jsoncpp_source "$(cd "$(dirname "$0")/.." && pwd)/build/windows-deps"
