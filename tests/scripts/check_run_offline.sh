#!/bin/sh
# Runs scripts/run on a machine whose package registries cannot be reached (apt-get, npm and
# sudo that fail, cmake that only notes its arguments), with the program's packages already
# installed: it asks no registry, builds and starts the program. scripts/install-deps --tests
# on a build folder without the tests' clients says that the tests need them, in npm's words.
# Usage: check_run_offline.sh <project folder> <scratch folder>
set -eu
project=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/build"
for tool in apt-get npm sudo; do
    cat >"$scratch/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$scratch/registry_calls"
echo "$tool: could not reach the registry" >&2
exit 100
TOOL
done
cat >"$scratch/bin/cmake" <<CMAKE
#!/bin/sh
echo "\$*" >>"$scratch/cmake_calls"
CMAKE
cat >"$scratch/build/kestrelink" <<PROGRAM
#!/bin/sh
echo "\$*" >"$scratch/started"
PROGRAM
chmod +x "$scratch/bin/"* "$scratch/build/kestrelink"
PATH="$scratch/bin:$PATH"
KESTRELINK_BUILD_DIR="$scratch/build"
export PATH KESTRELINK_BUILD_DIR
unset KESTRELINK_JOBS || true

if ! bash "$project/scripts/run" STATUS >"$scratch/said" 2>&1; then
    echo "scripts/run failed without the registries:" >&2
    cat "$scratch/said" >&2
    exit 1
fi
if [ -e "$scratch/registry_calls" ]; then
    echo "scripts/run asked a registry:" >&2
    cat "$scratch/registry_calls" >&2
    exit 1
fi
grep -q -- "--build $scratch/build" "$scratch/cmake_calls"
[ "$(cat "$scratch/started")" = STATUS ]

if bash "$project/scripts/install-deps" --tests >"$scratch/tests_said" 2>&1; then
    echo "scripts/install-deps --tests went through without the registries" >&2
    exit 1
fi
if ! grep -q "scripts/test, for the tests' servers and clients, needs: npm ci failed" \
    "$scratch/tests_said" || ! grep -q "^  npm: could not reach the registry$" "$scratch/tests_said"; then
    echo "scripts/install-deps --tests did not say why it could not install the clients:" >&2
    cat "$scratch/tests_said" >&2
    exit 1
fi
echo "scripts/run built and started the program without the registries"
