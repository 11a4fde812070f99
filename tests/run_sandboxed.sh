#!/usr/bin/env bash
# Runs CTest in the build folder inside a network namespace that has only loopback and a mount
# namespace of its own, in a sandbox in the build folder: /tmp and the user's home are empty
# folders of the sandbox, and HOME and the XDG folders point into it, so no test writes in the
# machine's /tmp, home or the user's folders (the program folder, ODBC's odbc.ini). A test may read
# and write only its own files: anything a test left in /tmp, the home or an XDG folder, or put in
# the root folder, is named at the end and fails the run. Runs as root (scripts/test starts it so).
# Usage: run_sandboxed.sh <build folder> <CTest arguments...>
set -euo pipefail
# Absolute, as the XDG folders must be: Qt passes over a relative one for the user's own.
build_dir=$(realpath "$1")
shift
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
case "$build_dir/" in
  /tmp/*) echo "The build folder $build_dir lies in /tmp, which the tests get empty." >&2; exit 2 ;;
esac

sandbox="$build_dir/test-sandbox"
rm -rf "$sandbox"
mkdir -p "$sandbox/tmp" "$sandbox/home" "$sandbox/xdg/data" "$sandbox/xdg/config" \
  "$sandbox/xdg/cache" "$sandbox/xdg/state" "$sandbox/xdg/runtime"
chmod 1777 "$sandbox/tmp"
chmod 0700 "$sandbox/home" "$sandbox/xdg/runtime"

# The root folder's entries, a plain file with its inode and time, so that a file rewritten
# there counts too.
root_entries() {
  find / -mindepth 1 -maxdepth 1 \( -type f -printf '%P %i %T@\n' \) -o -printf '%P\n' | sort
}
root_before=$(root_entries)
status=0
# The mounts live as long as the namespace: they end with CTest, and the real /tmp and home
# never see them.
unshare -n -m --propagation private -- env \
  HOME="$real_home" XDG_DATA_HOME="$sandbox/xdg/data" XDG_CONFIG_HOME="$sandbox/xdg/config" \
  XDG_CACHE_HOME="$sandbox/xdg/cache" XDG_STATE_HOME="$sandbox/xdg/state" \
  XDG_RUNTIME_DIR="$sandbox/xdg/runtime" TMPDIR=/tmp \
  bash -c 'set -e
    ip link set lo up
    mount --bind "$1/home" "$HOME"
    mount --bind "$1/tmp" /tmp
    cd "$2"
    shift 2
    exec ctest "$@"' sandboxed "$sandbox" "$build_dir" "$@" || status=$?

left=()
while IFS= read -r entry; do
  left+=("/$entry (in the root folder)")
done < <(comm -13 <(echo "$root_before") <(root_entries) | cut -d' ' -f1)
while IFS= read -r entry; do
  left+=("/tmp/$entry")
done < <(ls -A "$sandbox/tmp")
while IFS= read -r entry; do
  left+=("$real_home/$entry (in the home folder)")
done < <(ls -A "$sandbox/home")
for xdg in data config cache state runtime; do
  while IFS= read -r entry; do
    left+=("$entry (in the user's XDG $xdg folder)")
  done < <(ls -A "$sandbox/xdg/$xdg")
done
if [ ${#left[@]} -gt 0 ]; then
  echo "The tests wrote outside their own folders and left:" >&2
  printf '  %s\n' "${left[@]}" >&2
  echo "(they are in $sandbox)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
