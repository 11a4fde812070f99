#!/bin/sh
# Runs tests/run_sandboxed.sh from a checkout in the home of the user running it, its build
# folder there too: the tests run and read the checkout, and what they leave in the home,
# /tmp, /var/tmp or /dev/shm is named and fails the run; and then with the root folder as the
# user's home, which the tests do not get as theirs. The home, /var/tmp and /dev/shm are
# folders of the scratch folder, in a mount namespace of this script's own, so the machine's
# are never touched. Runs as root, as the tests do.
# Usage: check_test_sandbox.sh <project folder> <scratch folder>
set -eu
project=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/var-tmp" "$scratch/shm"
home=$(getent passwd "$(id -u)" | cut -d: -f6)

exec unshare -m --propagation private -- sh -c '
set -eu
project=$1 scratch=$2 home=$3
mount --bind "$scratch/var-tmp" /var/tmp
mount --bind "$scratch/shm" /dev/shm
# The checkout is laid in the scratch home before that home hides the project and the scratch
# folder, which may lie in the real home themselves.
mkdir -p "$scratch/home/checkout/tests" "$scratch/home/checkout/build"
cp "$project/tests/run_sandboxed.sh" "$scratch/home/checkout/tests/"
echo "in the checkout" >"$scratch/home/checkout/marker"
mount --bind "$scratch/home" "$home"
checkout=$home/checkout
out=$checkout/out

# Runs the sandbox on a build folder holding the tests given as CTest lines.
sandboxed() {
    printf "%s\n" "$@" >"$checkout/build/CTestTestfile.cmake"
    bash "$checkout/tests/run_sandboxed.sh" "$checkout/build" --output-on-failure \
        >"$out" 2>&1
}

if ! sandboxed "add_test(ReadsTheCheckout grep -q \"in the checkout\" \"$checkout/marker\")"; then
    echo "a test of a checkout in the home did not run:" >&2
    cat "$out" >&2
    exit 1
fi
if sandboxed "add_test(Leaves sh -c \"touch \$HOME/in-home /tmp/in-tmp /var/tmp/in-var-tmp /dev/shm/in-shm\")"; then
    echo "a test that left files passed:" >&2
    cat "$out" >&2
    exit 1
fi
for left in "$home/in-home (in the home folder)" /tmp/in-tmp /var/tmp/in-var-tmp /dev/shm/in-shm; do
    if ! grep -qxF "  $left" "$out"; then
        echo "$left was not named:" >&2
        cat "$out" >&2
        exit 1
    fi
done
if [ -n "$(ls -A "$home" /var/tmp /dev/shm | grep -v -e "^checkout$" -e ":$" -e "^$")" ]; then
    echo "the tests wrote into the home or the temporary folders:" >&2
    ls -A "$home" /var/tmp /dev/shm >&2
    exit 1
fi

# A password file that gives the user the root folder as the home, which no empty folder hides:
# the tests get an empty home of the sandbox instead, and what one leaves there is named. The
# test writes only where its home is not the root folder.
awk -F: -v OFS=: -v uid="$(id -u)" "\$3 == uid { \$6 = \"/\" } { print }" /etc/passwd \
    >"$checkout/passwd"
mount --bind "$checkout/passwd" /etc/passwd
made_home=$checkout/build/test-sandbox/home
if sandboxed "add_test(LeavesInItsHome sh -c \"test \$HOME != / && touch \$HOME/in-home\")"; then
    echo "a test that left a file in its home passed where the home is the root folder:" >&2
    cat "$out" >&2
    exit 1
fi
if ! grep -qF "The tests get $made_home as their home" "$out" ||
    ! grep -qxF "  $made_home/in-home (in the home folder)" "$out"; then
    echo "the tests did not get the sandbox home where the home is the root folder:" >&2
    cat "$out" >&2
    exit 1
fi
echo "The sandbox runs a checkout in the home and names what its tests leave."
' check "$project" "$scratch" "$home"
