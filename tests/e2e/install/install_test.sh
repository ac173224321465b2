#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary root and the Debian package that
# `cpack -G DEB` makes, unpacked with dpkg -x into another root. Each must hold the program, its
# starter, the menu entry and the icon, and start with a window of its own on $DISPLAY using a
# program folder below the user's home. The package must declare the libraries it needs.
#
#   install_test.sh BUILD_FOLDER SCRATCH_FOLDER VESTRA_SERVER VESTRA_DEMO_WORLD
set -euo pipefail

build=$1
scratch=$2
server_program=$3
demo_world=$4
rm -rf "$scratch"
mkdir -p "$scratch"
server_pid=""
trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

fail() {
  echo "install test: FAILED: $*" >&2
  exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY to start the program on"

# The version service of the demo world, which the started program asks and whose answers it
# keeps in its program folder.
"$demo_world" "$scratch/world" >/dev/null
"$server_program" --root "$scratch/world/server" --port 0 >"$scratch/server.out" 2>"$scratch/server.log" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(head -n 1 "$scratch/server.out" 2>/dev/null || true)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "vestra-server did not start: $(cat "$scratch/server.log")"
service_url="http://127.0.0.1:$port/Interfaces/AloneToolVer.aspx"

# Starts ROOT/usr/bin/vestra for a fresh user and waits for its main window; the program
# folder it made below that user's home must hold what the start-up wrote.
starts_with_a_window() {
  local root=$1 home=$2
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME= VESTRA_HOME= VESTRA_SERVICE_URL=$service_url \
    VESTRA_OBJECT_NAMESPACE="install$$" "$root/usr/bin/vestra" >"$home/out.log" 2>&1 &
  local pid=$! window=""
  for _ in $(seq 150); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Vestra$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  # The upgrade check of the main window keeps its state in the program folder.
  for _ in $(seq 100); do
    [[ -f "$home/.local/share/vestra/ToolUpgrade.dat" ]] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n "$window" ]] || fail "$root/usr/bin/vestra showed no window: $(cat "$home/out.log")"
  [[ -f "$home/.local/share/vestra/ToolUpgrade.dat" ]] ||
    fail "the program folder below the home was not used: $(ls -la "$home/.local/share/vestra" 2>&1)"
  echo "started from $root with window $window"
}

has_the_files() {
  local root=$1
  for file in usr/bin/vestra usr/lib/vestra/vestra usr/share/applications/vestra.desktop \
    usr/share/icons/hicolor/48x48/apps/vestra.png; do
    [[ -f "$root/$file" ]] || fail "$file is missing below $root"
  done
  [[ -x "$root/usr/bin/vestra" && -x "$root/usr/lib/vestra/vestra" ]] || fail "the programs cannot run"
  grep -qx 'Exec=vestra' "$root/usr/share/applications/vestra.desktop" || fail "the menu entry does not start vestra"
  grep -qx 'Icon=vestra' "$root/usr/share/applications/vestra.desktop" || fail "the menu entry has no icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/vestra.desktop"
  fi
  [[ "$(head -c 8 "$root/usr/share/icons/hicolor/48x48/apps/vestra.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "the icon is not a PNG"
}

echo "== cmake --install"
cmake --install "$build" --prefix "$scratch/installed/usr" >/dev/null
has_the_files "$scratch/installed"
starts_with_a_window "$scratch/installed" "$scratch/home-installed"

echo "== cpack -G DEB"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
package=$(ls "$scratch"/package/*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for needed in libgtk-3-0 libc6 fonts-noto-cjk; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not declare $needed"
done
dpkg-deb -x "$package" "$scratch/unpacked"
has_the_files "$scratch/unpacked"
starts_with_a_window "$scratch/unpacked" "$scratch/home-unpacked"
echo "install test: passed"
