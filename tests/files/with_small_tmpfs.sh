#!/bin/sh
# Runs a test program inside a private mount namespace, with a 64 KiB tmpfs mounted on a fresh
# folder that is passed to it as its last argument: a real full disk, and (remounted) a real
# read-only file system. Needs root; exits 77 (skipped) without it.
[ "$(id -u)" -eq 0 ] || exit 77
command -v unshare >/dev/null 2>&1 || exit 77
dir=$(mktemp -d)
trap 'rmdir "$dir" 2>/dev/null' EXIT
unshare -m --propagation private sh -c '
  dir=$1; shift
  mount -t tmpfs -o size=64k zephalt-test "$dir" || exit 77
  exec "$@" "$dir"
' sh "$dir" "$@"
