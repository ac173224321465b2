#!/usr/bin/env bash
# The program itself on the demo world: makes the world, starts vestra-server on a free loopback
# port, puts a copy of the program into a program folder of the demo and opens it.
#
#   demo-gui.sh show [FOLDER]   on $DISPLAY; the user works in the program, the demo reports the
#                               game folder afterwards
#   demo-gui.sh auto [FOLDER]   on a display of its own (Xvfb): real input drives the program,
#                               screenshots go to FOLDER/screenshots, and the game folder must
#                               end byte-identical; exits 0 only when every check held
#
# VESTRA_PROGRAM, VESTRA_SERVER, VESTRA_DEMO_WORLD and VESTRA_SCREENSHOT, when all are set, name
# programs that are already built; nothing is installed or built then (the test suite runs the
# demo this way).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mode=$1
folder=${2:-./demo}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

step() { printf '\n== %s\n' "$*"; }
fail() {
  printf '\ndemo: FAILED: %s\n' "$*" >&2
  exit 1
}

if [[ -n "${VESTRA_PROGRAM:-}" && -n "${VESTRA_SERVER:-}" && -n "${VESTRA_DEMO_WORLD:-}" &&
  -n "${VESTRA_SCREENSHOT:-}" ]]; then
  program=$VESTRA_PROGRAM
  server=$VESTRA_SERVER
  demo_world=$VESTRA_DEMO_WORLD
  screenshot=$VESTRA_SCREENSHOT
else
  step "building vestra, vestra-server, vestra-demo-world and vestra-screenshot (dev build)"
  bash "$repo/scripts/install-deps.sh"
  (
    cd "$repo"
    if [[ ! -f build/dev/CMakeCache.txt ]]; then
      cmake --preset dev
    fi
    cmake --build --preset dev --target vestra vestra-server vestra-demo-world vestra-screenshot
  )
  program=$repo/build/dev/src/app/vestra
  server=$repo/build/dev/tools/vestra-server
  demo_world=$repo/build/dev/tools/vestra-demo-world
  screenshot=$repo/build/dev/tools/vestra-screenshot
fi
for tool in "$program" "$server" "$demo_world" "$screenshot"; do
  [[ -x "$tool" ]] || fail "$tool is not built"
done

# The dev build runs with AddressSanitizer; its leak check knows the libraries' own caches.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/lsan.supp:print_suppressions=0}

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

step "making the demo world in $folder"
rm -rf "$folder/game" "$folder/home" "$folder/server" "$folder/server-revision2" "$folder/program"
"$demo_world" "$folder" >/dev/null
game=$folder/game
snapshot() { (cd "$game" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }
snapshot >"$scratch/before.md5"
game_files=$(wc -l <"$scratch/before.md5")

step "starting vestra-server on a free loopback port"
"$server" --root "$folder/server" --port 0 >"$scratch/server.out" 2>"$scratch/server.log" &
pids+=($!)
port=""
for _ in $(seq 100); do
  port=$(head -n 1 "$scratch/server.out" 2>/dev/null || true)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "vestra-server did not start: $(cat "$scratch/server.log")"
base="http://127.0.0.1:$port/"
export VESTRA_SERVICE_URL="${base}Interfaces/AloneToolVer.aspx"
unset VESTRA_HOME
echo "serving $folder/server at $base"

step "putting the program into $folder/program with the demo game as its game location"
mkdir -p "$folder/program"
cp "$program" "$folder/program/vestra"
printf '[profile]\r\nGamePath=%s\r\n' "$game/tcls/launcher.exe" >"$folder/program/Config.ini"

report_game() {
  snapshot >"$scratch/after.md5"
  if diff -q "$scratch/before.md5" "$scratch/after.md5" >/dev/null; then
    echo "  game folder:             all $game_files files byte-identical to before, no .hzbak left"
    return 0
  fi
  echo "  game folder:             $(diff "$scratch/before.md5" "$scratch/after.md5" | grep -c '^>') files differ from before (swaps in force)"
  return 1
}

if [[ "$mode" == show ]]; then
  step "opening Vestra on $DISPLAY; apply and restore on its costume page, then close it"
  "$folder/program/vestra"
  echo
  echo "demo: the program has ended"
  report_game || true
  exit 0
fi

# From here on: the same program on a display of its own, driven by real input.
for n in $(seq 90 140); do
  [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  # Ready once a client can talk to it; a loaded machine may take a while.
  for _ in $(seq 150); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
  break
done
xdotool getmouselocation >/dev/null 2>&1 || fail "no Xvfb display could be started: $(cat "$scratch/xvfb.log")"
shots=$folder/screenshots
rm -rf "$shots"
mkdir -p "$shots"

# The first visible window of the process with that exact title; its id, or nothing.
window_of() {
  local pid=$1 title=$2
  for _ in $(seq 150); do
    local found
    found=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n 1 || true)
    if [[ -n "$found" ]]; then
      echo "$found"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# X Y WIDTH HEIGHT of a window.
geometry_of() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
shoot() {
  local name=$1 window=$2
  sleep 0.5
  read -r x y w h < <(geometry_of "$window")
  "$screenshot" "$shots/$name.png" "$x" "$y" "$w" "$h" || fail "no screenshot of $name"
  echo "screenshot: $shots/$name.png (${w}x$h)"
}
click() {
  xdotool mousemove "$1" "$2" click 1
  sleep 0.3
}

# A notification area for the program's icon.
trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
pids+=($!)

step "starting Vestra on $DISPLAY: the costume-list update window, then the main window"
"$folder/program/vestra" >"$scratch/vestra.out" 2>"$scratch/vestra.log" &
vestra_pid=$!
pids+=("$vestra_pid")
update=$(window_of "$vestra_pid" Qelvar-换装) || fail "the update window did not show: $(cat "$scratch/vestra.log")"
shoot update-window "$update"
main=$(window_of "$vestra_pid" Vestra) || fail "the main window did not show: $(cat "$scratch/vestra.log")"
[[ -f "$folder/program/PACKHASH" ]] || fail "the update window did not fetch the pack index"
read -r main_x main_y main_w main_h < <(geometry_of "$main")
((main_w == 821 && main_h == 478)) || fail "the main window is ${main_w}x$main_h, not 821x478"
sleep 3
shoot main-window "$main"
cooked=$game/contents/Local/TENCENT/CHINESES/CookedPC

# Runs one call of the page (apply or restore) through to its progress window, which must end
# with its completion text; then its finish button is clicked.
through_progress_window() {
  local what=$1 x=$2 y=$3
  click $((main_x + x)) $((main_y + y))
  local progress
  progress=$(window_of "$vestra_pid" 提示) || fail "no progress window came up for the $what"
  # The finish button turns usable at the end.
  sleep 3
  shoot "progress-window-$what" "$progress"
  read -r px py pw ph < <(geometry_of "$progress")
  click $((px + pw - 55)) $((py + ph - 19))
  for _ in $(seq 50); do
    xdotool search --all --onlyvisible --pid "$vestra_pid" --name '^提示$' >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the progress window of the $what did not close"
}

step "on the costume page: two swaps into the list, then apply"
click $((main_x + 507)) $((main_y + 395))
click $((main_x + 284)) $((main_y + 110))
click $((main_x + 507)) $((main_y + 395))
sleep 0.5
shoot main-window-two-swaps "$main"
through_progress_window apply 619 327
backups=$(find "$cooked" -name '*.hzbak' | wc -l)
((backups > 0)) || fail "the apply left no backup in the game folder"
echo "the game folder holds the two swaps: $backups files replaced, each with its .hzbak backup"
sleep 1
shoot main-window-applied "$main"

step "on the costume page: restore everything"
through_progress_window restore 705 303
left=$(find "$cooked" -name '*.hzbak' | wc -l)
((left == 0)) || fail "$left .hzbak backups remain after the restore"
sleep 1
shoot main-window-restored "$main"

step "the notification-area icon's menu"
tray=$(xdotool search --all --onlyvisible --class trayer 2>/dev/null | tail -n 1 || true)
[[ -n "$tray" ]] || fail "no notification area came up"
read -r tray_x tray_y tray_w tray_h < <(geometry_of "$tray")
xdotool mousemove $((tray_x + tray_w / 2)) $((tray_y + tray_h / 2)) click 3
sleep 1
"$screenshot" "$shots/tray-menu.png" 1000 850 280 174 || fail "no screenshot of the tray menu"
echo "screenshot: $shots/tray-menu.png"
xdotool key Escape
sleep 0.5

step "closing Vestra with its close button: the close prompt of a fresh Config.ini, then exit"
click $((main_x + 789 + 15)) $((main_y + 2 + 12))
prompt=$(window_of "$vestra_pid" 退出提示) || fail "the close prompt did not show"
shoot close-prompt "$prompt"
read -r prompt_x prompt_y _ _ < <(geometry_of "$prompt")
# The exit choice, then OK.
click $((prompt_x + 30 + 6)) $((prompt_y + 100 + 10))
click $((prompt_x + 240 + 30)) $((prompt_y + 167 + 13))
for _ in $(seq 100); do
  kill -0 "$vestra_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$vestra_pid" 2>/dev/null; then
  fail "Vestra did not end after the exit choice"
fi
wait "$vestra_pid" && code=0 || code=$?
((code == 0)) || fail "Vestra ended with exit code $code: $(cat "$scratch/vestra.log")"
grep -q '^CloseToExit=TRUE' "$folder/program/Config.ini" || fail "the exit choice was not kept in Config.ini"

echo
echo "demo: OK"
echo "  program:                 $folder/program/vestra on $DISPLAY, version service $VESTRA_SERVICE_URL"
echo "  costume page:            two swaps applied ($backups game files replaced) and restored with real clicks"
echo "  update window:           shown first, the pack index fetched into the program folder"
echo "  main window:             ${main_w}x$main_h, closed through the close prompt with exit code 0"
report_game || fail "the game folder differs from before"
echo "  screenshots:             $shots"
