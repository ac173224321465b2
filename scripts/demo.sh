#!/usr/bin/env bash
# The demo on the built-in demo world.
#
#   scripts/demo.sh [FOLDER]          with a display: opens the real program on the demo world
#   scripts/demo.sh --auto [FOLDER]   (also without a display) runs the program under Xvfb, drives
#                                     it with real input and keeps screenshots in FOLDER/screenshots
#   scripts/demo.sh --cli [FOLDER]    the main job with vestra-cli from a terminal
#
# FOLDER defaults to ./demo.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  --cli)
    shift
    exec bash "$repo/scripts/demo-cli.sh" "$@"
    ;;
  --auto)
    shift
    exec bash "$repo/scripts/demo-gui.sh" auto "$@"
    ;;
  *)
    if [[ -n "${DISPLAY:-}" ]]; then
      exec bash "$repo/scripts/demo-gui.sh" show "$@"
    fi
    exec bash "$repo/scripts/demo-gui.sh" auto "$@"
    ;;
esac
