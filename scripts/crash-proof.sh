#!/usr/bin/env bash
# Proves that apply and restore survive a kill at any instant: builds vestra-cli and the crash
# harness (dev build), then kills apply and restore with SIGKILL at random instants, lets a
# following restore (itself killed once more in some trials) finish, and compares every game file
# with the snapshot taken before the swap. Prints "trials N, originals intact N, lost files 0" and
# exits 0 only when every trial ended with the game's own files.
#
#   scripts/crash-proof.sh [TRIALS] [SEED]      (default 200 trials)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-200}
seed=${2:-20141210}

cd "$repo"
if [[ ! -f build/dev/CMakeCache.txt ]]; then
  cmake --preset dev >/dev/null
fi
cmake --build --preset dev --target vestra-cli vestra-crash-harness >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/lsan.supp:print_suppressions=0}
build/dev/tests/e2e/crash/vestra-crash-harness --cli build/dev/src/cli/vestra-cli \
  --trials "$trials" --seed "$seed" --folder build/dev/test-tmp/crash-proof
