#!/usr/bin/env bash
# Installs what is missing, builds, makes a sample BBS in sample/, runs
# MORLEND on it and lists what each area then holds. The sample's
# MORLEND.CFG takes descriptions from FILE_ID.DIZ with the built archivers,
# so its archive area lists the texts from inside the uploads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what the demonstration runs: no tests.
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target morlend mrllist make-sample-bbs mrl_arj_exe mrl_pkunzip_exe \
  mrl_lha_exe -- -j"$(nproc)"
build_dir=$(cd "$build_dir" && pwd)
rm -rf sample
"$build_dir/make-sample-bbs" --archivers="$build_dir/archivers" sample
cd sample
"$build_dir/morlend"
echo
"$build_dir/mrllist"
