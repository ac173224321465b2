#!/usr/bin/env bash
# The main job on the built-in demo world arrives with the command-line front (vestra-cli),
# which is not built yet. This script says so instead of pretending to swap anything.
set -euo pipefail
echo "The Vestra demo is not available yet: it arrives with the command-line front (vestra-cli)."
echo "Until then, scripts/test.sh builds the libraries and runs every test."
exit 0
