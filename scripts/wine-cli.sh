#!/usr/bin/env bash
# Runs the Windows build's vestra-cli.exe under Wine as if it were the Linux program: every
# argument that is an absolute Unix path is handed over as the Windows path Wine maps it to, so
# that scripts/demo.sh can drive it unchanged:
#
#   VESTRA_CLI=scripts/wine-cli.sh VESTRA_SERVER=... VESTRA_DEMO_WORLD=... scripts/demo.sh DIR
#
# VESTRA_WINDOWS_CLI names the program (default: build/windows/src/cli/vestra-cli.exe). It runs
# with the system code page of the target machines, 936, unless VESTRA_WINE_LOCALE names another
# locale for Wine to take it from.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=${VESTRA_WINDOWS_CLI:-$repo/build/windows/src/cli/vestra-cli.exe}
export WINEDEBUG=${WINEDEBUG:--all}

arguments=()
for argument in "$@"; do
  if [[ "$argument" == /* ]]; then
    arguments+=("$(winepath -w "$argument" 2>/dev/null)")
  else
    arguments+=("$argument")
  fi
done
# A Windows console ends its lines with CR LF; the callers read Unix lines.
set +e
LC_ALL=${VESTRA_WINE_LOCALE:-zh_CN.UTF-8} wine "$program" "${arguments[@]}" | tr -d '\r'
status=${PIPESTATUS[0]}
exit "$status"
