#!/usr/bin/env bash
# Runs CTest in the build folder inside a network namespace that has only loopback and a mount
# namespace of its own, in a sandbox in the build folder: /tmp, /var/tmp, /dev/shm and the
# user's home are empty folders of the sandbox, and HOME and the XDG folders point into it, so no
# test writes in the machine's temporary folders, home or the user's folders (the program folder,
# ODBC's odbc.ini). The project and build folders stay where they are, also when they lie in the
# home. A home that an empty folder cannot hide (the root folder) is not the tests' home: HOME
# names the sandbox's empty home instead. A test may read and write only its own files: anything
# a test left in those folders, or put in the root folder, is named at the end and fails the run.
# Runs as root (scripts/test starts it so).
# Usage: run_sandboxed.sh <build folder> <CTest arguments...>
set -euo pipefail
# Absolute, as the XDG folders must be: Qt passes over a relative one for the user's own.
build_dir=$(realpath "$1")
shift
project=$(realpath "$(dirname "$0")/..")
home_entry=$(getent passwd "$(id -u)" | cut -d: -f6) || home_entry=
real_home=
[ -z "$home_entry" ] || real_home=$(realpath -m "$home_entry")
for folder in /tmp /var/tmp /dev/shm; do
  case "$build_dir/" in
    "$folder"/*)
      echo "The build folder $build_dir lies in $folder, which the tests get empty." >&2
      exit 2 ;;
  esac
done

sandbox="$build_dir/test-sandbox"
# The user's home is hidden under the sandbox's empty home where an empty folder mounted on it
# hides it. One that it cannot hide is not the tests' home: the root folder (a mount on it leaves
# every path as it was), the project or build folder itself, one the emptied temporary folders
# hold, one that is no folder or none at all. HOME then names the sandbox's empty home, and the
# root folder's check still names what a test writes there.
test_home=$real_home
case "$real_home" in
  / | "$project" | "$build_dir" | /tmp | /tmp/* | /var/tmp | /var/tmp/* | /dev/shm | /dev/shm/*)
    test_home= ;;
esac
if [ -z "$test_home" ] || [ ! -d "$test_home" ]; then
  test_home=$sandbox/home
  echo "The tests get $test_home as their home: the user's home in the password file," \
    "${home_entry:-none}, cannot be hidden." >&2
fi

# The project and build folders that lie in a hidden home: each is put back at its place in it.
# One inside another comes with it.
kept=()
if [ "$test_home" = "$real_home" ]; then
  for folder in "$project" "$build_dir"; do
    case "$folder/" in
      "$real_home"/*)
        if [ ${#kept[@]} -eq 0 ] || [[ "$folder/" != "${kept[0]}"/* ]]; then
          kept+=("$folder")
        fi ;;
    esac
  done
fi

rm -rf "$sandbox"
mkdir -p "$sandbox/tmp" "$sandbox/var-tmp" "$sandbox/shm" "$sandbox/home" "$sandbox/xdg/data" \
  "$sandbox/xdg/config" "$sandbox/xdg/cache" "$sandbox/xdg/state" "$sandbox/xdg/runtime"
chmod 1777 "$sandbox/tmp" "$sandbox/var-tmp" "$sandbox/shm"
chmod 0700 "$sandbox/home" "$sandbox/xdg/runtime"
# Some tests start the program as another user: through a home that holds the kept folders that
# user may pass, without listing it, as through the folders above a checkout elsewhere.
[ ${#kept[@]} -eq 0 ] || chmod 0711 "$sandbox/home"
for folder in "${kept[@]}"; do
  mkdir -p "$sandbox/home/${folder#"$real_home"/}"
done

# The root folder's entries, a plain file with its inode and time, so that a file rewritten
# there counts too.
root_entries() {
  find / -mindepth 1 -maxdepth 1 \( -type f -printf '%P %i %T@\n' \) -o -printf '%P\n' | sort
}
root_before=$(root_entries)
status=0
# The mounts live as long as the namespace: they end with CTest, and the machine never sees
# them. The kept folders are bound into the empty home before it hides them.
unshare -n -m --propagation private -- env \
  HOME="$test_home" XDG_DATA_HOME="$sandbox/xdg/data" XDG_CONFIG_HOME="$sandbox/xdg/config" \
  XDG_CACHE_HOME="$sandbox/xdg/cache" XDG_STATE_HOME="$sandbox/xdg/state" \
  XDG_RUNTIME_DIR="$sandbox/xdg/runtime" TMPDIR=/tmp \
  bash -c 'set -e
    ip link set lo up
    sandbox=$1 build_dir=$2 kept_count=$3
    shift 3
    for ((i = 0; i < kept_count; i++)); do
      mount --bind "$1" "$sandbox/home/${1#"$HOME"/}"
      shift
    done
    mount --bind "$sandbox/tmp" /tmp
    mount --bind "$sandbox/var-tmp" /var/tmp
    mount --bind "$sandbox/shm" /dev/shm
    [ "$HOME" = "$sandbox/home" ] || mount --rbind "$sandbox/home" "$HOME"
    cd "$build_dir"
    exec ctest "$@"' sandboxed "$sandbox" "$build_dir" ${#kept[@]} "${kept[@]}" "$@" \
  || status=$?

# What a test left in the emptied home, relative to it: the folders made to hold the kept
# folders' places are looked into rather than named.
home_left() {
  local under=$1 entry path
  while IFS= read -r entry; do
    path=${under:+$under/}$entry
    local holds_kept=0
    for folder in "${kept[@]}"; do
      case "${folder#"$real_home"/}/" in
        "$path/") holds_kept=2 ;;
        "$path"/*) [ "$holds_kept" -eq 2 ] || holds_kept=1 ;;
      esac
    done
    case $holds_kept in
      0) echo "$path" ;;
      1) home_left "$path" ;;
    esac
  done < <(ls -A "$sandbox/home${under:+/$under}")
}

left=()
in_root=0
while IFS= read -r entry; do
  left+=("/$entry (in the root folder)")
  in_root=1
done < <(comm -13 <(echo "$root_before") <(root_entries) | cut -d' ' -f1)
for pair in tmp:/tmp var-tmp:/var/tmp shm:/dev/shm; do
  while IFS= read -r entry; do
    left+=("${pair#*:}/$entry")
  done < <(ls -A "$sandbox/${pair%%:*}")
done
while IFS= read -r entry; do
  left+=("$test_home/$entry (in the home folder)")
done < <(home_left "")
for xdg in data config cache state runtime; do
  while IFS= read -r entry; do
    left+=("$entry (in the user's XDG $xdg folder)")
  done < <(ls -A "$sandbox/xdg/$xdg")
done
if [ ${#left[@]} -gt 0 ]; then
  echo "The tests wrote outside their own folders and left:" >&2
  printf '  %s\n' "${left[@]}" >&2
  if [ "$in_root" -eq 1 ]; then
    echo "(those in the root folder are there on the machine; the others are in $sandbox)" >&2
  else
    echo "(they are in $sandbox)" >&2
  fi
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
