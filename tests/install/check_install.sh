#!/bin/sh
# Installs the build under a fresh prefix and checks what a user gets there: both programs
# side by side, the database module where they look for it, the desktop entry that starts the
# installed program by its path with a bare PATH, its icon, the user guide where the installed program finds it (apart from the program
# folder), and a first start that keeps its files in the user's data folder, not beside the
# installed programs. The prefix holds a blank, as a user's folder may.
# Usage: check_install.sh <build folder> <scratch folder> <database module's file name>
set -eu
build=$1
scratch=$2
module=$3
rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/the prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kestrelink"
test -x "$prefix/bin/kestrelink-windows"

# The programs load the database module by its file name at their first database connection,
# from the folders their RUNPATH names: only folders of the installation (an empty entry would be
# the current folder), one of them holding it.
for program in kestrelink kestrelink-windows; do
    runpath=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
    case $runpath in
    '' | :* | *: | *::*) echo "$program has an empty RUNPATH entry: '$runpath'" >&2; exit 1 ;;
    esac
    found=no
    old_ifs=$IFS
    IFS=:
    for folder in $runpath; do
        case $folder in
        '$ORIGIN'/*) ;;
        *) echo "$program looks for libraries outside its installation: $folder" >&2; exit 1 ;;
        esac
        if test -f "$prefix/bin/${folder#'$ORIGIN'/}/$module"; then found=yes; fi
    done
    IFS=$old_ifs
    test "$found" = yes
done

entry="$prefix/share/applications/kestrelink.desktop"
grep -qx 'Icon=kestrelink' "$entry"
test -f "$prefix/share/icons/hicolor/scalable/apps/kestrelink.svg"
test -f "$prefix/share/doc/kestrelink/help/index.html"
# The program folder of a ~/.local installation is <prefix>/share/kestrelink: nothing of the
# installation goes there.
test ! -e "$prefix/share/kestrelink"

# The menu runs the Exec line with the session's PATH, which may lack <prefix>/bin. Its
# quoting follows the shell's double quotes; the usage names the guide the program found.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
env -i HOME="$scratch" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
    sh -c "exec $exec_line --help" >"$scratch/usage"
guide=$(sed -n 's/^The user guide: //p' "$scratch/usage")
test "$guide" = "$prefix/share/doc/kestrelink/help/index.html"

# The user's data folder lies in a temporary folder: a start refuses a program folder whose
# folders above let another user rename it, as the build folder's may on a shared machine.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
status=0
env -u KESTRELINK_HOME XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/kestrelink" FOO 2>"$scratch/stderr" || status=$?
test "$status" -eq 7
grep -q 'Unknown keyword FOO: kestrelink /? lists them' "$scratch/stderr"
test -f "$data/kestrelink/KVDClock.ini"
test ! -e "$prefix/bin/KVDClock.ini"
echo "install layout, menu entry and first start as expected"
