#!/bin/sh
# Runs a test program with a fresh, empty HOME and none of the XDG folders set, as a developer
# starting it by hand would; fails when the program leaves anything in that home.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
  HOME="$home" "$@" >/dev/null
left=$(find "$home" -mindepth 1)
if [ -n "$left" ]; then
  echo "The test wrote into the user's home:"
  echo "$left"
  exit 1
fi
