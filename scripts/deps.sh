#!/usr/bin/env bash
# Installs with apt-get what one job needs on Debian (as root, or through
# sudo where it is installed). Packages already present are left as they
# are.
#
# Usage: deps.sh [demo | test | fuzz | bench | lint]   (test when none is named)
#   demo   building logweed and trimming the example log
#   test   building and running every test
#   fuzz   building the fuzz targets with clang
#   bench  the benchmarks and the microbenchmarks
#   lint   clang-format and clang-tidy over the sources (scripts/lint.sh)
set -euo pipefail
build=(cmake ninja-build g++)
case ${1:-test} in
  demo) packages=("${build[@]}" faketime zip unzip) ;;
  test) packages=("${build[@]}" libgtest-dev libgmock-dev faketime tmux zip unzip p7zip-full arj python3
                  man-db groff-base gzip pigz xz-utils zstd bzip2 lzip acl attr) ;;
  fuzz) packages=(cmake ninja-build clang libclang-rt-14-dev) ;;
  bench) packages=("${build[@]}" libbenchmark-dev faketime tmux mawk strace time python3) ;;
  lint) packages=(cmake ninja-build clang clang-format clang-tidy libclang-rt-14-dev libgtest-dev libgmock-dev
                  libbenchmark-dev python3) ;;
  *) echo "usage: $0 [demo | test | fuzz | bench | lint]" >&2; exit 64 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "$0: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
