#!/bin/sh
# Runs scripts/install-deps --tests on a build folder without the tests' clients, every package
# installed (dpkg-query says so), with a home of its own and the real npm pointed at a registry
# on loopback that refuses it: npm writes nothing in the home (its cache and logs go to the
# build folder), and the failure is said in npm's own words, not taken for a network that
# could not be reached. Where the home is the root folder or cannot be written, so it is there.
# Usage: check_install_deps_home.sh <project folder> <scratch folder>
set -eu
project=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/build" "$scratch/home"
cat >"$scratch/bin/dpkg-query" <<'TOOL'
#!/bin/sh
printf 'install ok installed'
TOOL
for tool in apt-get sudo; do
    cat >"$scratch/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool was called: \$*" >&2
exit 100
TOOL
done
chmod +x "$scratch/bin/"*
PATH="$scratch/bin:$PATH"
HOME="$scratch/home"
KESTRELINK_BUILD_DIR="$scratch/build"
npm_config_registry=http://127.0.0.1:9/
npm_config_fetch_retries=0
export PATH HOME KESTRELINK_BUILD_DIR npm_config_registry npm_config_fetch_retries
unset npm_config_cache || true

if bash "$project/scripts/install-deps" --tests >"$scratch/said" 2>&1; then
    echo "scripts/install-deps --tests went through with a registry that refuses it" >&2
    exit 1
fi
if [ -n "$(ls -A "$scratch/home")" ]; then
    echo "scripts/install-deps --tests wrote in the home:" >&2
    ls -A "$scratch/home" >&2
    exit 1
fi
said_npm=$(sed -n '/^The clients in tests\/peers could not be installed, which scripts\/test, for the tests.* servers and clients, needs: npm ci failed (exit status [0-9]*), saying:$/,$p' \
    "$scratch/said")
case $said_npm in
*"  npm error code ECONNREFUSED"*) ;;
*)
    echo "scripts/install-deps --tests did not say npm's own error:" >&2
    cat "$scratch/said" >&2
    exit 1
    ;;
esac
if grep -q "could not be reached" "$scratch/said"; then
    echo "scripts/install-deps --tests blamed the network in words of its own:" >&2
    cat "$scratch/said" >&2
    exit 1
fi
echo "scripts/install-deps --tests left the home alone and said npm's own error"
