#!/usr/bin/env bash
# Times what a user waits for, in real windows: the release build of the editor opens a file
# named on its command line, beside bare QTextEdit and QPlainTextEdit programs of ours and, when
# they are installed, Kate and FeatherPad, all in one run on one X display (Xvfb when there is
# none). For each: the window shown, the first text drawn, idle (the last CPU use before one
# quiet second) and peak memory, the median of RUNS starts; and a key press to the first repaint
# at the top, in the middle and at the end of the text (XTest and X DAMAGE, bench_window).
#   bench/window_bench.sh [--install-peers]
# With them, Page Down: a burst of 100 and a steady 25 a second in 50 MB (and the burst in
# 200 MB), and 10 MB in EUC-JP beside Shift_JIS.
# Then the long lines (1, 10 and 100 MB on one line, as minified pages and scripts are) and the
# huge files (200 MB and 1 GB), generated here and removed afterwards, BIG_RUNS starts each
# (default 1: a program that never goes idle takes the three minutes of bench_window's limit),
# without the bare QTextEdit (which lays out everything and takes hours at 1 GB).
# --install-peers installs kate and featherpad from Debian first. RUNS (default 5), BIG_RUNS,
# BIG (0: skip the long lines and huge files), MEASURE_LIMIT (seconds one measurement may take,
# 600) and BUILD (default build-rel) come from the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RUNS:-5}"
big_runs="${BIG_RUNS:-1}"
big="${BIG:-1}"
build="${BUILD:-build-rel}"

if [ "${1:-}" = "--install-peers" ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    kate featherpad
fi

./scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHALT_BENCH=ON >/dev/null
cmake --build "$build" --target zephalt bare_editor bench_window bench_files >/dev/null
bin="$PWD/$build/bin"

work="$(mktemp -d)"
# shellcheck source=bench/display.sh
. bench/display.sh

QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample 10 UTF-8 "$work/utf8-10.txt" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample 50 UTF-8 "$work/utf8-50.txt" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample 10 Shift_JIS "$work/sjis-10.txt" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample 10 EUC-JP "$work/eucjp-10.txt" 2>/dev/null
big_samples=()
if [ "$big" != 0 ]; then
  for mb in 1 10 100; do
    QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample "$mb" UTF-8 "$work/oneline-$mb.txt" \
      oneline 2>/dev/null
    big_samples+=("oneline-$mb")
  done
  for mb in 200 1024; do
    QT_QPA_PLATFORM=offscreen "$bin/bench_files" sample "$mb" UTF-8 "$work/utf8-$mb.txt" 2>/dev/null
    big_samples+=("utf8-$mb")
  done
fi

names=("Zephalt" "bare QTextEdit" "bare QPlainTextEdit")
commands=("$bin/zephalt" "$bin/bare_editor textedit" "$bin/bare_editor plaintextedit")
if command -v kate >/dev/null; then
  names+=("Kate")
  commands+=("kate -n")
fi
if command -v featherpad >/dev/null; then
  names+=("FeatherPad")
  commands+=("featherpad")
fi

# The median of a field over RUNS starts: field FIELD of bench_window's line.
median_of() {
  sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}
field() {
  awk -v key="$1" '{for (i = 1; i < NF; i++) if ($i == key) print $(i + 1)}'
}

declare -A result
# A measurement that takes longer than this (a key in a long line can take minutes a press) is
# given up and its cells stay empty ("-").
limit="${MEASURE_LIMIT:-600}"
# Every start finds no state of an earlier one: a killed editor's unsaved work (typed by the
# key runs) would have the next start ask whether to restore it.
fresh_state() {
  rm -rf "$XDG_STATE_HOME"
  mkdir -p "$XDG_STATE_HOME"
}
# Whether program P refuses SAMPLE, whose cells then say so: FeatherPad opens no file over
# 100 MiB (it says so in a bar of its window, and is idle at once).
refuses() {
  local p=$1 sample=$2 key
  [ "${names[$p]}" = "FeatherPad" ] && [ "$(stat -c %s "$work/$sample.txt")" -gt $((100 << 20)) ] ||
    return 1
  for key in shown first-text idle peak top top-max middle middle-max end end-max page-burst \
    page-paced; do
    result[$p,$sample,$key]=refused
  done
}
# Opens of SAMPLE by program P, COUNT starts: the median of each figure.
time_opens() {
  local p=$1 sample=$2 count=$3 lines=() key
  refuses "$p" "$sample" && return
  for _ in $(seq "$count"); do
    fresh_state
    # shellcheck disable=SC2086
    lines+=("$(timeout "$limit" "$bin/bench_window" -- ${commands[$p]} "$work/$sample.txt" \
      2>/dev/null || true)")
  done
  for key in shown first-text idle peak; do
    result[$p,$sample,$key]=$(printf '%s\n' "${lines[@]}" | field "$key" | median_of)
  done
}
# One run of bench_window with an option (--keys: 30 presses at 10 a second at the top, in the
# middle and at the end, the median and the longest; --pages: Page Down, a burst of 100 and 40 at 25 a second) on SAMPLE in program P, keeping
# the figures named after the sample.
time_run() {
  local option=$1 p=$2 sample=$3 line key
  shift 3
  refuses "$p" "$sample" && return
  fresh_state
  # shellcheck disable=SC2086
  line="$(timeout "$limit" "$bin/bench_window" "$option" -- ${commands[$p]} "$work/$sample.txt" \
    2>/dev/null || true)"
  for key in "$@"; do
    result[$p,$sample,$key]=$(echo "$line" | field "$key")
  done
}
time_keys() { time_run --keys "$1" "$2" top top-max middle middle-max end end-max; }
time_pages() { time_run --pages "$1" "$2" page-burst page-paced; }
for p in "${!names[@]}"; do
  for sample in utf8-10 utf8-50 sjis-10 eucjp-10; do
    time_opens "$p" "$sample" "$runs"
  done
  for sample in utf8-10 utf8-50; do
    time_keys "$p" "$sample"
  done
  time_pages "$p" utf8-50
  [ "${names[$p]}" = "bare QTextEdit" ] && continue
  for sample in "${big_samples[@]}"; do
    time_opens "$p" "$sample" "$big_runs"
  done
  if [ "$big" != 0 ]; then
    for sample in oneline-10 utf8-1024; do
      time_keys "$p" "$sample"
    done
    time_pages "$p" utf8-200
  fi
done

rows=(
  "open 10 MB UTF-8 Japanese: window shown (ms)|utf8-10|shown"
  "open 10 MB UTF-8: first text drawn (ms)|utf8-10|first-text"
  "open 10 MB UTF-8: to idle (ms)|utf8-10|idle"
  "open 50 MB UTF-8: first text drawn (ms)|utf8-50|first-text"
  "open 50 MB UTF-8: to idle (ms)|utf8-50|idle"
  "open 10 MB Shift_JIS: to idle (ms)|sjis-10|idle"
  "open 10 MB EUC-JP: to idle (ms)|eucjp-10|idle"
  "key to repaint, top of 10 MB (ms)|utf8-10|top"
  "key to repaint, middle of 10 MB (ms)|utf8-10|middle"
  "key to repaint, end of 10 MB (ms)|utf8-10|end"
  "key to repaint, top of 50 MB (ms)|utf8-50|top"
  "key to repaint, middle of 50 MB (ms)|utf8-50|middle"
  "key to repaint, end of 50 MB (ms)|utf8-50|end"
  "longest key, top of 10 MB (ms)|utf8-10|top-max"
  "longest key, middle of 10 MB (ms)|utf8-10|middle-max"
  "longest key, end of 10 MB (ms)|utf8-10|end-max"
  "longest key, top of 50 MB (ms)|utf8-50|top-max"
  "longest key, middle of 50 MB (ms)|utf8-50|middle-max"
  "longest key, end of 50 MB (ms)|utf8-50|end-max"
  "peak memory, 10 MB (MB)|utf8-10|peak"
  "peak memory, 50 MB (MB)|utf8-50|peak"
  "100 Page Down at once in 50 MB: to the last repaint (ms)|utf8-50|page-burst"
  "Page Down at 25 a second in 50 MB: to repaint (ms)|utf8-50|page-paced"
)
if [ "$big" != 0 ]; then
  rows+=(
    "open 1 MB on one line: to idle (ms)|oneline-1|idle"
    "open 10 MB on one line: to idle (ms)|oneline-10|idle"
    "open 100 MB on one line: to idle (ms)|oneline-100|idle"
    "key to repaint, middle of a 10 MB line (ms)|oneline-10|middle"
    "open 200 MB UTF-8: first text drawn (ms)|utf8-200|first-text"
    "open 200 MB UTF-8: to idle (ms)|utf8-200|idle"
    "peak memory, 200 MB (MB)|utf8-200|peak"
    "open 1 GB UTF-8: first text drawn (ms)|utf8-1024|first-text"
    "open 1 GB UTF-8: to idle (ms)|utf8-1024|idle"
    "peak memory, 1 GB (MB)|utf8-1024|peak"
    "key to repaint, top of 1 GB (ms)|utf8-1024|top"
    "key to repaint, middle of 1 GB (ms)|utf8-1024|middle"
    "key to repaint, end of 1 GB (ms)|utf8-1024|end"
    "longest key, top of 1 GB (ms)|utf8-1024|top-max"
    "100 Page Down at once in 200 MB: to the last repaint (ms)|utf8-200|page-burst"
  )
fi
printf '%-44s' "work (median of $runs; keys: 30 at 10 a second)"
for name in "${names[@]}"; do printf ' | %19s' "$name"; done
printf '\n'
for row in "${rows[@]}"; do
  IFS='|' read -r label sample key <<<"$row"
  printf '%-44s' "$label"
  for p in "${!names[@]}"; do printf ' | %19s' "${result[$p,$sample,$key]:--}"; done
  printf '\n'
done

# The goals, as ratios to Kate measured in this run.
kate=""
for p in "${!names[@]}"; do [ "${names[$p]}" = "Kate" ] && kate=$p; done
if [ -n "$kate" ]; then
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
  echo
  echo "goals against Kate in this run (Zephalt / Kate):"
  echo "  open 10 MB to idle: $(ratio "${result[0,utf8-10,idle]}" "${result[$kate,utf8-10,idle]}") (goal <= 1.0)"
  echo "  open 50 MB to idle: $(ratio "${result[0,utf8-50,idle]}" "${result[$kate,utf8-50,idle]}") (goal <= 1.5)"
  echo "  peak memory 50 MB:  $(ratio "${result[0,utf8-50,peak]}" "${result[$kate,utf8-50,peak]}") (goal <= 1.2)"
  echo "  open 10 MB Shift_JIS / EUC-JP to idle: $(ratio "${result[0,sjis-10,idle]}" "${result[$kate,sjis-10,idle]}") / $(ratio "${result[0,eucjp-10,idle]}" "${result[$kate,eucjp-10,idle]}") (goal <= 0.7)"
  echo "  Page Down in 50 MB, a burst of 100 / at 25 a second: $(ratio "${result[0,utf8-50,page-burst]}" "${result[$kate,utf8-50,page-burst]}") / $(ratio "${result[0,utf8-50,page-paced]}" "${result[$kate,utf8-50,page-paced]}") (goal <= 1.0)"
  if [ "$big" != 0 ]; then
    for mb in 200 1024; do
      echo "  open $mb MB to idle: $(ratio "${result[0,utf8-$mb,idle]}" "${result[$kate,utf8-$mb,idle]}") (goal <= 1.0); peak memory: $(ratio "${result[0,utf8-$mb,peak]}" "${result[$kate,utf8-$mb,peak]}") (goal <= 1.0)"
    done
    echo "  100 Page Down at once in 200 MB: $(ratio "${result[0,utf8-200,page-burst]}" "${result[$kate,utf8-200,page-burst]}") (goal <= 1.0)"
  fi
fi
feather=""
for p in "${!names[@]}"; do [ "${names[$p]}" = "FeatherPad" ] && feather=$p; done
if [ -n "$feather" ] && [ "$big" != 0 ]; then
  for mb in 1 10 100; do
    if [ "${result[$feather,oneline-$mb,idle]}" = refused ]; then
      echo "  open $mb MB on one line to idle: FeatherPad refuses the file (over 100 MiB); Zephalt ${result[0,oneline-$mb,idle]} ms"
      continue
    fi
    echo "  open $mb MB on one line to idle (Zephalt / FeatherPad): $(awk -v a="${result[0,oneline-$mb,idle]}" -v b="${result[$feather,oneline-$mb,idle]}" 'BEGIN {printf "%.2f", a / b}') (goal <= 1.0)"
  done
fi
if [ "$big" != 0 ]; then
  echo "  first text of 200 MB and 1 GB: ${result[0,utf8-200,first-text]} / ${result[0,utf8-1024,first-text]} ms (goal <= 300); a key in the middle of a 10 MB line: ${result[0,oneline-10,middle]} ms; at the top, middle and end of 1 GB: ${result[0,utf8-1024,top]} / ${result[0,utf8-1024,middle]} / ${result[0,utf8-1024,end]} ms (goal <= 5)"
fi
echo "  first text, 50 MB: ${result[0,utf8-50,first-text]} ms (goal <= 300); typing at the top, middle and end of 50 MB: ${result[0,utf8-50,top]} / ${result[0,utf8-50,middle]} / ${result[0,utf8-50,end]} ms (goal <= 5)"
echo "  the longest key of each run at the top, middle and end of 50 MB: ${result[0,utf8-50,top-max]} / ${result[0,utf8-50,middle-max]} / ${result[0,utf8-50,end-max]} ms (goal <= 50: no freeze)"
