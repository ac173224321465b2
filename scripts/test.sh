#!/usr/bin/env bash
# Installs what is missing, builds the sanitized dev build and the release build and runs every
# test in both, then cross-builds the Windows console layers with their tests and runs the demo
# with vestra-cli.exe under Wine, then builds the fuzz targets and runs each for a short time.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

# GUI tests draw real windows; give them a virtual display when there is none.
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  for display_number in $(seq 90 120); do
    if [[ ! -e "/tmp/.X11-unix/X${display_number}" && ! -e "/tmp/.X${display_number}-lock" ]]; then
      # -noreset: the server would otherwise reset whenever its last client leaves, and a test
      # connecting in that moment would find no display.
      Xvfb ":${display_number}" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":${display_number}"
      break
    fi
  done
fi

echo "== dev build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== release build (optimised; benchmarks are built, not run)"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== windows build (mingw-w64): its tests and the demo with vestra-cli.exe under Wine"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
(
  # One quiet prefix under the build folder. Its server and service processes are started first,
  # away from any pipe a caller reads, and kept until the end. scripts/wine-cli.sh runs the
  # program with the system code page of the target machines, 936.
  export WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all
  # Wine takes the system code page of the target machines, 936, from a Chinese locale, and the
  # character set of Unix file names from the same locale: without it a name that is not ASCII
  # cannot be made. The locale is compiled under the build folder; the system's stay as they are.
  if [[ ! -f build/windows/locale/zh_CN.UTF-8/LC_CTYPE ]]; then
    mkdir -p build/windows/locale
    localedef -i zh_CN -f UTF-8 build/windows/locale/zh_CN.UTF-8
  fi
  export LOCPATH="$PWD/build/windows/locale"
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # The server is made persistent before the prefix boots: asked afterwards, it refuses while
  # the boot's own server still lingers.
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1
  ctest --preset windows -j "$jobs"
  rm -rf build/windows/demo
  VESTRA_CLI="$PWD/scripts/wine-cli.sh" VESTRA_SERVER="$PWD/build/release/tools/vestra-server" \
    VESTRA_DEMO_WORLD="$PWD/build/release/tools/vestra-demo-world" \
    bash scripts/demo.sh --cli build/windows/demo
)

echo "== fuzz targets (${VESTRA_FUZZ_SECONDS:-20} s each)"
cmake --preset fuzz -DVESTRA_FUZZ_SECONDS="${VESTRA_FUZZ_SECONDS:-20}"
cmake --build --preset fuzz -j "$jobs"
if [[ -n "$(ctest --preset fuzz -N | grep -E '^  Test +#' || true)" ]]; then
  ctest --preset fuzz -j "$jobs"
else
  echo "no fuzz targets yet"
fi
