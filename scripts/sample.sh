#!/usr/bin/env bash
# Installs what is missing, builds, makes a sample BBS in sample/, runs
# MORLEND on it and lists what each area then holds. The sample's
# MORLEND.CFG takes descriptions from FILE_ID.DIZ with the built archivers,
# so its archive area lists the texts from inside the uploads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)
rm -rf sample
"$build_dir/make-sample-bbs" sample --archivers "$build_dir/archivers"
cd sample
"$build_dir/morlend"
echo
"$build_dir/mrllist"
