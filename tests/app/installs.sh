#!/bin/sh
# Installs the build into a fresh prefix as `cmake --install` does, and checks what a desktop and
# a packager rely on: the layout, the manifest, the metadata, and the installed program starting.
# Arguments: the build folder, the program's folder and the data folder relative to the prefix.
set -eu
build=$1 program_dir=$2 data_dir=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
manifest="$build/install_manifest.txt"
grep -qx "$prefix/bin/zephalt" "$manifest" || fail "bin/zephalt is not in the install manifest"
[ -L "$prefix/bin/zephalt" ] || fail "bin/zephalt is no link"
[ -x "$prefix/bin/zephalt" ] || fail "bin/zephalt does not lead to the program"
[ -x "$prefix/$program_dir/zephalt" ] || fail "no program in $program_dir"
[ -f "$prefix/$program_dir/libzephalt_browser.so" ] || fail "no browser library beside the program"
for f in template/HTML template/Perl template/PHP Readme.txt; do
  [ -e "$prefix/$data_dir/$f" ] || fail "$data_dir/$f is missing"
done
[ ! -e "$prefix/$program_dir/template" ] || fail "the templates are still under $program_dir"
for f in $(grep -v "^$prefix/bin/zephalt$" "$manifest"); do
  [ -e "$f" ] || fail "$f is in the manifest but not installed"
done

metainfo="$prefix/share/metainfo/org.example.zephalt.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "the AppStream metadata does not validate"
desktop-file-validate "$prefix/share/applications/zephalt.desktop" ||
  fail "the desktop entry does not validate"
if grep -q "application/x-cgi" "$prefix/share/applications/zephalt.desktop"; then
  fail "the desktop entry lists an unregistered MIME type"
fi
grep -q "^StartupNotify=true" "$prefix/share/applications/zephalt.desktop" ||
  fail "the desktop entry does not set StartupNotify"
page="$prefix/share/man/man1/zephalt.1"
[ -f "$page" ] || fail "no man page"
for option in '\\-h' '\\-\\-help' '\\-v' '\\-\\-version'; do
  grep -q -- "$option" "$page" || fail "the man page does not name $option"
done

# Started from there: it answers, and its window comes up and is saved.
export ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0
home="$prefix/home"
mkdir -p "$home" && mkdir -m 700 "$home/runtime"
version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/zephalt" --version)
[ "$version" = "Zephalt Editor 2.1" ] || fail "the installed program says \"$version\""
HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_STATE_HOME="$home/state" \
  XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen ZEPHALT_SCREENSHOT="$home/shot.png" \
  "$prefix/bin/zephalt" 2>/dev/null || fail "the installed program did not start"
[ -s "$home/shot.png" ] || fail "the installed program showed no window"
echo "installed into $prefix and started from there"
