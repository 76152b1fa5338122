#!/usr/bin/env bash
# Installs what is missing, builds, then starts the program ("run"), runs every
# test ("test"), builds and runs the plain libraries' tests under
# AddressSanitizer and UndefinedBehaviorSanitizer ("sanitize"), checks the
# whole tree with clang-format and clang-tidy ("lint", after "test": it
# reads build/compile_commands.json), runs each fuzz target for a while
# ("fuzz [SECONDS]", 30 by default) or writes the Debian package
# build/mailvornex_<version>_<arch>.deb ("deb"). CI builds with warnings as
# errors; "run" and "deb" do not.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev zlib1g-dev libdeflate-dev libsqlite3-dev libarchive-dev
  libbz2-dev liblzma-dev libzstd-dev
  qt6-base-dev libgl-dev libssl-dev
  librsvg2-bin file
)
TEST_PACKAGES=(
  xvfb xauth dovecot-core dovecot-pop3d dovecot-imapd python3-aiosmtpd openssl
  zip unzip p7zip-full libarchive-tools sqlite3
  lintian clang-tidy clang-format
)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)
build() { # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

case "${1:-}" in
  run)
    install_missing "${PACKAGES[@]}"
    build build -DMV_WERROR=OFF
    exec build/bin/mailvornex
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build -DMV_WERROR=ON
    cd build && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --output-on-failure --timeout 600
    ;;
  sanitize)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build-asan -DMV_WITH_QT=OFF -DMV_SANITIZE=ON -DMV_WERROR=ON
    cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest -j"$jobs" --output-on-failure --timeout 900
    ;;
  lint)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    [ -f build/compile_commands.json ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    exec tools/lint.sh --all
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}"
    # One build for every area; a finding in one area does not hide the others.
    status=0
    for area in fuzz/*/; do
      FUZZ_BUILD_DIR=build-fuzz bench/fuzz.sh "$(basename "$area")" "${2:-30}" || status=1
    done
    exit $status
    ;;
  deb)
    install_missing "${PACKAGES[@]}"
    build build -DMV_WERROR=OFF
    cd build && cpack -G DEB
    ;;
  *)
    echo "usage: tools/setup.sh run|test|sanitize|lint|fuzz [SECONDS]|deb" >&2
    exit 2
    ;;
esac
