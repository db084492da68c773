#!/usr/bin/env bash
# Start-up of this build beside an earlier one, in the same run: builds REV (by default the last
# commit before the web tools arrived) in Release in a worktree of its own, then runs
# bench_startup of the release build in ZEPHALT_BUILD (build-rel by default) with it as the
# baseline:
#   bench/startup_vs_release.sh [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
rev="${1:-$(git log --diff-filter=A --format=%H -1 -- web/CMakeLists.txt)^}"
work="$(mktemp -d)"
trap 'git worktree remove --force "$work/src" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add --detach "$work/src" "$rev" >/dev/null
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" --target zephalt >/dev/null
echo "baseline: $(git log --format='%h %s' -1 "$rev" | cut -c1-80)"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "${ZEPHALT_BUILD:-build-rel}/bin/bench_startup" --baseline "$work/build/bin/zephalt"
