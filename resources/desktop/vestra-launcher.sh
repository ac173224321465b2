#!/bin/sh
# Starts the installed program with a program folder of the user's own: the folder the program
# lives in is not writable after an install, and the program keeps its settings, packs and state
# in its program folder.
: "${VESTRA_HOME:=${XDG_DATA_HOME:-$HOME/.local/share}/vestra}"
export VESTRA_HOME
mkdir -p "$VESTRA_HOME" || exit 5
exec "$(dirname "$(readlink -f "$0")")/../lib/vestra/vestra" "$@"
