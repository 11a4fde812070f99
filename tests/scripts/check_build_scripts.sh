#!/bin/sh
# Runs scripts/build the ways scripts/run and scripts/test call it, with a cmake that only notes
# its arguments: both configure the build folder alike, so that one build serves both and each
# file is compiled once; KESTRELINK_JOBS sets the compile jobs, and a value that is not a
# number from 1 up stops the script before anything is built.
# Usage: check_build_scripts.sh <project folder> <scratch folder>
set -eu
project=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'CMAKE'
#!/bin/sh
echo "$*" >>"$CMAKE_CALLS"
CMAKE
chmod +x "$scratch/bin/cmake"
PATH="$scratch/bin:$PATH"
KESTRELINK_BUILD_DIR="$scratch/build"
export PATH KESTRELINK_BUILD_DIR
unset KESTRELINK_WARNINGS_AS_ERRORS KESTRELINK_JOBS || true

# The calls of one build: the configure line first, then the build line.
calls() {
    name=$1
    shift
    CMAKE_CALLS="$scratch/$name" env "$@" >/dev/null
    cat "$scratch/$name"
}
program=$(calls program bash "$project/scripts/build" kestrelink)
tests=$(calls tests KESTRELINK_WARNINGS_AS_ERRORS=1 bash "$project/scripts/build")
program_configure=$(echo "$program" | head -n 1)
tests_configure=$(echo "$tests" | head -n 1)
if [ "$program_configure" != "$tests_configure" ]; then
    echo "scripts/run and scripts/test configure the build differently:" >&2
    echo "  program: $program_configure" >&2
    echo "  tests:   $tests_configure" >&2
    exit 1
fi
case $tests_configure in
*-DCMAKE_COMPILE_WARNING_AS_ERROR=ON*) ;;
*) echo "the tests' build lets warnings through: $tests_configure" >&2; exit 1 ;;
esac

two=$(calls two KESTRELINK_JOBS=2 bash "$project/scripts/build" kestrelink | tail -n 1)
case $two in
*"--parallel 2 "*) ;;
*) echo "KESTRELINK_JOBS=2 did not set two compile jobs: $two" >&2; exit 1 ;;
esac
for wrong in 0 -1 two 2x; do
    if KESTRELINK_JOBS=$wrong CMAKE_CALLS="$scratch/wrong" bash "$project/scripts/build" \
        >/dev/null 2>"$scratch/said"; then
        echo "KESTRELINK_JOBS=$wrong was taken" >&2
        exit 1
    fi
    grep -q "KESTRELINK_JOBS must be a whole number from 1 up" "$scratch/said"
    if [ -e "$scratch/wrong" ]; then
        echo "KESTRELINK_JOBS=$wrong: cmake ran" >&2
        exit 1
    fi
done
echo "The program's and the tests' builds configure alike: $tests_configure"
