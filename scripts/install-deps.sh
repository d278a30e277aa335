#!/usr/bin/env bash
# Installs the Debian packages a use needs, if missing:
#   scripts/install-deps.sh [--tests] [--fuzz] [--package] [--bench] [--format]
# Always what builds and runs the programs; --tests adds what the test suite
# needs, --fuzz clang and the fuzzer runtime of the clang installed,
# --package what builds and checks the Debian package and its systemd
# units, --bench what the benchmarks time and measure with, --format the
# formatter of the house style.
set -euo pipefail

# Build: compiler and tools, the terminal, archive and sandbox libraries
# (static compressors for the front-ends), JSON. Run: 7-Zip for the
# front-ends' confined decoder.
packages=(cmake ninja-build g++ pkg-config libncurses-dev libarchive-dev libzstd-dev libbz2-dev
          liblzma-dev nettle-dev zlib1g-dev liblhasa-dev libseccomp-dev nlohmann-json3-dev 7zip)
fuzz=0
for use in "$@"; do
  case $use in
    --tests)
      # GoogleTest; archivers that make the fixtures; a terminal for the
      # end-to-end runs; a faked clock; extended attributes; terminfo; a
      # JSON reader for the reports.
      packages+=(googletest libgtest-dev zip unzip arj jlha-utils lhasa tmux faketime attr
                 ncurses-term jq) ;;
    --fuzz) packages+=(clang); fuzz=1 ;;
    --package) packages+=(debhelper dpkg-dev fakeroot lintian systemd man-db) ;;
    --bench) packages+=(hyperfine time tmux strace jq) ;;
    --format) packages+=(clang-format) ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done

sudo_cmd=""
[[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
updated=0
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  if ((!updated)); then $sudo_cmd apt-get update -qq; updated=1; fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
}

install_missing "${packages[@]}"
if ((fuzz)); then
  # libFuzzer comes with the runtime package of the clang installed.
  major=$(clang -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev"
fi
