#!/bin/sh
# Installs the build under a fresh prefix and checks what a user gets there: both programs
# side by side, the desktop entry, the user guide, and a first start that keeps its files in the user's data
# folder, not beside the installed programs.
# Usage: check_install.sh <build folder> <scratch folder>
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kestrelink"
test -x "$prefix/bin/kestrelink-windows"
grep -qx 'Exec=kestrelink' "$prefix/share/applications/kestrelink.desktop"
test -f "$prefix/share/kestrelink/help/index.html"

status=0
env -u KESTRELINK_HOME XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/kestrelink" FOO 2>"$scratch/stderr" || status=$?
test "$status" -eq 7
grep -q 'Unknown keyword FOO: kestrelink /? lists them' "$scratch/stderr"
test -f "$scratch/data/kestrelink/KVDClock.ini"
test ! -e "$prefix/bin/KVDClock.ini"
echo "install layout and first start as expected"
