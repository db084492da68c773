#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Without a display it starts it under
# Xvfb, saves a screenshot of the main window and says where.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/zephalt "$@"
fi
shot="$PWD/build/screenshot.png"
ZEPHALT_SCREENSHOT="$shot" xvfb-run -a -s "-screen 0 1280x800x24" ./build/bin/zephalt "$@"
echo "No display: the editor ran under Xvfb; screenshot of the main window saved to $shot"
