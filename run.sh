#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Without a display it starts it under
# Xvfb, saves a screenshot of the main window and says where.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# A session without one (root on a server, a container) gets a private runtime folder of its
# own, as Qt wants (else it warns and uses a shared one).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/zephalt-runtime-$(id -u)"
  mkdir -p -m 0700 "$runtime"
  if [ ! -O "$runtime" ] || [ "$(stat -c %a "$runtime")" != 700 ]; then
    runtime="$(mktemp -d)"
  fi
  export XDG_RUNTIME_DIR="$runtime"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/zephalt "$@"
fi
shot="$PWD/build/screenshot.png"
ZEPHALT_SCREENSHOT="$shot" xvfb-run -a -s "-screen 0 1280x800x24" ./build/bin/zephalt "$@"
echo "No display: the editor ran under Xvfb; screenshot of the main window saved to $shot"
