#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12; with --bench, also
# what the benchmarks' scripts use. Idempotent, and quiet when everything is already there.
#   scripts/setup.sh [--bench]
set -euo pipefail

packages=(
  g++ cmake ninja-build git pkg-config
  # A second build of the same sources (another folder, a fresh clone) comes from the cache.
  ccache
  libboost1.81-dev libboost-json1.81-dev libre2-dev libfmt-dev libexpected-dev
  libcurl4-openssl-dev libnetfilter-conntrack-dev libarchive-dev libminizip-dev
  # minizip's zip.h includes zlib.h, and libminizip-dev does not depend on zlib1g-dev.
  zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The fuzz run and the clang build; clang-14 lacks std::source_location with libstdc++ 12.
  clang-16 libclang-rt-16-dev
  # The MAC vendor table that the install puts in share/tarnvale (same format as ours).
  libwireshark-data
  bash coreutils util-linux mount iproute2 procps curl ca-certificates openssl
  # The disk gate runs the real parted and mkfs.ext4 on the sandbox's disk images.
  parted e2fsprogs
  # The namespace-access rig's DHCP client and foreign DHCP server; dnsmasq-base starts no service.
  udhcpc dnsmasq-base
  # Independent readers and writers that the archive tests and bench compare against.
  python3 unzip zip xz-utils
  # lantrell's page: its assets come from npm and are compiled by Node.js at build time; the
  # browser test drives Chromium, and its screenshots need a font with Chinese characters.
  nodejs chromium fonts-wqy-microhei
)
# A Node.js from elsewhere may bring its own npm, which Debian's package would clash with.
command -v npm >/dev/null || packages+=(npm)
case ${1:-} in
  "") ;;
  --bench) packages+=(python3) ;;
  *) echo "usage: scripts/setup.sh [--bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
