#!/usr/bin/env bash
# Installs what is missing, builds, makes a sample BBS in sample/, runs
# MORLEND on it and lists what each area then holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -rf sample
build/make-sample-bbs sample
cd sample
../build/morlend
echo
../build/mrllist
