#!/usr/bin/env bash
# The protocol at a scale of years (bench_protocol_scale.cpp): a table of
# ROWS rows (default 1,000,000), the protocol window's open, sort, name
# filter and date range on it (target: each under 1 s), routing one file into
# it (target: under 2 ms) and the audit trail's export and check.
#
#   bench/records/protocol_scale.sh [BUILD_DIR] [ROWS]
#
# Links against the libraries of BUILD_DIR (default build/, built first).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
W=$(mktemp -d /tmp/mv-protocol-scale-XXXXXX)
trap 'rm -rf "$W"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -I"$root" "$root/bench/records/bench_protocol_scale.cpp" -o "$W/bench" \
  "$build/desk/libmv_desk.a" "$build/config/libmv_config.a" "$build/records/libmv_records.a" \
  "$build/archive/libmv_archive.a" "$build/net/libmv_net.a" "$build/mime/libmv_mime.a" \
  "$build/platform/libmv_platform.a" -lsqlite3 -lssl -lcrypto -ldeflate -lbz2 -llzma -lzstd -ldl -lpthread
"$W/bench" "$W/base" "$rows"
