#!/usr/bin/env bash
# Starts the widget on the current display, or, where there is none, on a virtual one long enough
# to paint the board and save a screenshot of it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec build/quillet
fi
echo "run: no display here; starting the widget on a virtual one"
exec python3 scripts/run_headless.py build/screenshot.png
