#!/usr/bin/env bash
# The main job on the built-in demo world: builds what is needed, makes a fake game install with a
# server root of costume packs, starts the reference server on a free loopback port, then runs
# vestra-cli check -> apply -> status, moves the server to the second revision of a pack in force
# and runs vestra-cli update (the start-up pack refresh), then restore, and checks that the game
# folder is byte for byte what it was before. Exits 0 only when all of that held.
#
#   scripts/demo.sh --cli [FOLDER]      the demo world goes to FOLDER (default: ./demo)
#
# VESTRA_CLI, VESTRA_SERVER and VESTRA_DEMO_WORLD, when all three are set, name programs that are
# already built; nothing is installed or built then (the test suite runs the demo this way).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-./demo}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

step() { printf '\n== %s\n' "$*"; }
fail() {
  printf '\ndemo: FAILED: %s\n' "$*" >&2
  exit 1
}

if [[ -n "${VESTRA_CLI:-}" && -n "${VESTRA_SERVER:-}" && -n "${VESTRA_DEMO_WORLD:-}" ]]; then
  cli=$VESTRA_CLI
  server=$VESTRA_SERVER
  demo_world=$VESTRA_DEMO_WORLD
else
  step "building vestra-cli, vestra-server and vestra-demo-world (dev build)"
  bash "$repo/scripts/install-deps.sh"
  (
    cd "$repo"
    if [[ ! -f build/dev/CMakeCache.txt ]]; then
      cmake --preset dev
    fi
    cmake --build --preset dev --target vestra-cli vestra-server vestra-demo-world
  )
  cli=$repo/build/dev/src/cli/vestra-cli
  server=$repo/build/dev/tools/vestra-server
  demo_world=$repo/build/dev/tools/vestra-demo-world
fi
for program in "$cli" "$server" "$demo_world"; do
  [[ -x "$program" ]] || fail "$program is not built"
done

# The dev build runs with AddressSanitizer; its leak check knows the libraries' own caches.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/lsan.supp:print_suppressions=0}

scratch=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step "making the demo world in $folder"
"$demo_world" "$folder"
game=$folder/game
home=$folder/home
cooked=$game/contents/Local/TENCENT/CHINESES/CookedPC

# Every file of the game with its MD5, in a stable order.
snapshot() { (cd "$game" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }
snapshot >"$scratch/before.md5"
game_files=$(wc -l <"$scratch/before.md5")

step "starting vestra-server on a free loopback port"
"$server" --root "$folder/server" --port 0 >"$scratch/server.out" 2>"$scratch/server.log" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(head -n 1 "$scratch/server.out" 2>/dev/null || true)
  [[ -n "$port" ]] && break
  kill -0 "$server_pid" 2>/dev/null || fail "vestra-server did not start: $(cat "$scratch/server.log")"
  sleep 0.1
done
[[ -n "$port" ]] || fail "vestra-server did not report its port"
base="http://127.0.0.1:$port/"
echo "serving $folder/server at $base"

run_cli() {
  "$cli" --home "$home" --game "$game/tcls/launcher.exe" --download-base "$base" \
    --fallback-base "${base}fallback-packs/" "$@"
}

step "vestra-cli check: where the version service says the pack index and the packs are"
check=$(run_cli --service-url "${base}Interfaces/AloneToolVer.aspx" check) || fail "check exited with $?: $check"
echo "$check"
[[ "$check" == *"${base}PACKHASH"* ]] || fail "the version service did not name the pack index"

step "vestra-cli fetch: the pack index PACKHASH into the program folder"
run_cli fetch "${base}PACKHASH" "$home/PACKHASH" >/dev/null || fail "the pack index could not be fetched"

step "vestra-cli apply $folder/request.json"
run_cli apply "$folder/request.json" || fail "apply exited with $?"
snapshot >"$scratch/applied.md5"
# Game files whose bytes the packs replaced, and files the packs added (backups aside).
read -r replaced added < <(awk 'NR == FNR { before[$2] = $1; next }
  $2 ~ /\.hzbak$/ { next }
  !($2 in before) { added++; next }
  before[$2] != $1 { replaced++ }
  END { print replaced + 0, added + 0 }' "$scratch/before.md5" "$scratch/applied.md5")
backups=$(find "$cooked" -name '*.hzbak' | wc -l)
((replaced > 0 && backups == replaced)) || fail "apply replaced $replaced game files with $backups backups"
echo "game files replaced: $replaced (each with one .hzbak backup), files added: $added"

step "vestra-cli status"
report=$(run_cli status) || fail "status exited with $?"
echo "$report"
[[ "$report" != *'"9999"'* ]] || fail "status reports nothing applied"

rev_pack=renzu_nan_0101.zip
step "the server moves to revision 2 of $rev_pack (every entry changed, one entry more)"
for part in PACKHASH "clothpacks/$rev_pack" "fallback-packs/$rev_pack"; do
  cp "$folder/server-revision2/$part" "$folder/server/$part"
done
backups() { (cd "$cooked" && find . -name '*.hzbak' -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum); }
backups >"$scratch/backups-before-update.md5"

step "vestra-cli update: the pack refresh the program makes at every start"
run_cli --service-url "${base}Interfaces/AloneToolVer.aspx" update || fail "update exited with $?"
mkdir "$scratch/revision2"
run_cli unzip "$folder/server-revision2/clothpacks/$rev_pack" "$scratch/revision2" >/dev/null ||
  fail "revision 2 could not be unpacked for the comparison"
rev_entries=0
for entry in "$scratch/revision2"/*; do
  cmp -s "$entry" "$cooked/$(basename "$entry")" || fail "$(basename "$entry") does not hold revision 2"
  rev_entries=$((rev_entries + 1))
done
backups >"$scratch/backups-after-update.md5"
changed_backups=$(LC_ALL=C comm -23 "$scratch/backups-before-update.md5" "$scratch/backups-after-update.md5" | wc -l)
new_backups=$(LC_ALL=C comm -13 "$scratch/backups-before-update.md5" "$scratch/backups-after-update.md5" | wc -l)
((changed_backups == 0)) || fail "the update changed $changed_backups .hzbak backups"
((new_backups == 1)) || fail "the new entry's game file got $new_backups backups instead of one"
rev_md5=$(md5sum <"$folder/server/clothpacks/$rev_pack" | cut -d' ' -f1)
grep -qi "^clothpacks/$rev_pack=$rev_md5" "$home/fmkey" || fail "fmkey does not record revision 2"
echo "revision 2 in the game: $rev_entries entries written, the new one's game file backed up, fmkey at $rev_md5"

step "vestra-cli restore"
run_cli restore || fail "restore exited with $?"

step "checking the game folder"
snapshot >"$scratch/after.md5"
left_backups=$(find "$game" -name '*.hzbak' | wc -l)
if ! diff -q "$scratch/before.md5" "$scratch/after.md5" >/dev/null; then
  diff "$scratch/before.md5" "$scratch/after.md5" | head -n 20 >&2
  fail "the game folder differs from before the apply"
fi
((left_backups == 0)) || fail "$left_backups .hzbak backups remain"

requests=$(grep -c '"ModuleFileName"' "$folder/request.json")
echo
echo "demo: OK"
echo "  version service:         answered both checks at ${base}Interfaces/AloneToolVer.aspx"
echo "  swaps applied:           $requests (packs fetched from $base over loopback)"
echo "  game files replaced:     $replaced of the $game_files files of the game folder (one .hzbak backup each), $added added"
echo "  refresh:                 revision 2 of $rev_pack written over the swap in force ($rev_entries entries, one new, backed up first)"
echo "  after restore:           all $game_files files of the game folder byte-identical to before, no .hzbak left"
echo "  program folder:          $home"
