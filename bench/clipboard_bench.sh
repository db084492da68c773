#!/usr/bin/env bash
# A copy of a large text read by another program: the release build of the editor, and Kate when
# it is installed, each open a generated sample (MB, default 200), take Ctrl+A and Ctrl+C in their
# text (xdotool, on Xvfb when there is no display), and clipboard_reader reads the clipboard
# until it holds the whole text: the milliseconds from Ctrl+C to the text read, and the read
# alone. BUILD (default build-rel) and MB come from the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build-rel}"
mb="${MB:-200}"
./scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCH=ON >/dev/null
cmake --build "$build" --target zephalt bench_files clipboard_reader >/dev/null
bin="$PWD/$build/bin"
work="$(mktemp -d)"
# shellcheck source=bench/display.sh
. bench/display.sh
QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample "$mb" UTF-8 "$work/sample.txt" 2>/dev/null
# The characters a reader gets: the text with line feeds.
expected=$(python3 -c "import sys; print(len(open(sys.argv[1], encoding='utf-8').read()))" \
  "$work/sample.txt")

measure() {
  local name=$1 pid win start out now
  shift
  "$@" "$work/sample.txt" >/dev/null 2>&1 &
  pid=$!
  # Opened and idle: the window shown, then a quiet while.
  win=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  sleep 20
  xdotool windowmove "$win" 0 0 windowsize "$win" 900 640
  sleep 1
  xdotool mousemove 400 300 click 1
  sleep 1
  xdotool key ctrl+a
  sleep 3
  start=$(date +%s%N)
  xdotool key ctrl+c
  out=""
  for _ in $(seq 600); do
    out=$("$bin/clipboard_reader" 2>/dev/null || true)
    [ "$(echo "$out" | awk '{print $2}')" = "$expected" ] && break
    sleep 0.1
  done
  now=$(date +%s%N)
  echo "$name: $(( (now - start) / 1000000 )) ms from Ctrl+C to the text read ($out)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
echo "a copy of $mb MB ($expected characters) read by another program:"
measure Zephalt "$bin/zephalt"
if command -v kate >/dev/null; then
  measure Kate kate -n
fi
