#!/usr/bin/env bash
# Sets up, builds and starts Folioscope. Without a display, says so and shows the
# command-line program's usage instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/bin/folioscope ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/folioscope
fi
if [ -x build/bin/folioscope ]; then
  echo "No display found (DISPLAY is not set): showing the command-line program instead."
fi
exec build/bin/folioscope-cli --help
