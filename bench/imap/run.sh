#!/usr/bin/env bash
# imap-fetch against python3's imaplib on the courier benchmark's mailbox (500
# messages, 185 MB; bench/desk/make_mailbox.py) served by dovecot's IMAP
# server on 127.0.0.1, in the same run:
#   imap-fetch  `mailvornex-cli imap-fetch`: log-in, SELECT, UID SEARCH, every
#               message streamed into OUT/n.eml by UID FETCH BODY.PEEK[]
#   imaplib     the same UID FETCH of every message, bodies kept in memory
#               one at a time and dropped
# Reports wall-clock seconds, CPU seconds, MB/s and peak resident set size of
# each, then the medians over the rounds against the targets: imap-fetch at
# least 0.85x imaplib's speed, under 64 MB resident.
#
# usage: bench/imap/run.sh [BUILD_DIR] [ROUNDS]     (default build/, 3 rounds)
#        COUNT=50 bench/imap/run.sh ...              (a smaller mailbox)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../pop3/dovecot.sh
. "$here/../pop3/dovecot.sh"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_cli "${1:-}"
rounds=${2:-3}
python=/usr/bin/python3

for need in /usr/sbin/dovecot /usr/lib/dovecot/imap /usr/lib/dovecot/pop3 /usr/bin/time; do
  [ -x $need ] || { echo "missing $need (packages dovecot-core dovecot-imapd dovecot-pop3d time)" >&2; exit 1; }
done

W=$(mktemp -d /tmp/mv-imap-bench-XXXXXX)
cleanup() {
  stop_dovecot "$W"
  rm -rf "$W"
}
trap cleanup EXIT

echo "writing the mailbox"
read -r total messages _ < <($python "$here/../desk/make_mailbox.py" "$W/mail/test" "${COUNT:-500}")
IMAP_PORT=$(free_port)
export IMAP_PORT
start_dovecot "$W" "$(free_port)" || exit 1
for _ in $(seq 200); do
  greeting=$($python -c "
import socket
try:
    print(socket.create_connection(('127.0.0.1', $IMAP_PORT), timeout=2).makefile().readline().strip())
except OSError:
    pass" || true)
  [[ $greeting == "* OK"* ]] && break
  sleep 0.1
done
[[ $greeting == "* OK"* ]] || { echo "dovecot's IMAP did not start" >&2; exit 1; }

measure() { # name command...: sets seconds, cpu, rss_kb; output in $W/out.log
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$W/time.txt" "$@" >"$W/out.log" 2>"$W/err.log" ||
    { echo "$name failed:" >&2; tail "$W/err.log" >&2; exit 1; }
  read -r seconds user system rss_kb <"$W/time.txt"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

run_imap_fetch() {
  rm -rf "$W/out"
  measure imap-fetch "$cli" imap-fetch --host 127.0.0.1 --port "$IMAP_PORT" --user test --password secret \
    --out "$W/out"
  local got
  got=$(awk 'NF == 3 { n += $3 } END { print n + 0 }' "$W/out.log")
  [ "$got" -eq "$total" ] || { echo "imap-fetch fetched $got of $total bytes" >&2; exit 1; }
  rm -rf "$W/out"
}

run_imaplib() {
  measure imaplib $python "$here/imaplib_fetch.py" 127.0.0.1 "$IMAP_PORT" test secret
  [ "$(cat "$W/out.log")" -eq "$total" ] || { echo "imaplib fetched $(cat "$W/out.log") of $total bytes" >&2; exit 1; }
}

row() { # client
  awk -v c="$1" -v t="$seconds" -v cpu="$cpu" -v kb="$rss_kb" -v b="$total" \
    'BEGIN { printf "%-12s %8.2f %8.2f %8.1f %8.1f\n", c, t, cpu, b / t / 1e6, kb / 1024 }'
  echo "$1 $seconds $cpu $rss_kb" >>"$W/results"
}

echo "mailbox: $messages messages, $total bytes; dovecot IMAP on 127.0.0.1:$IMAP_PORT"
run_imaplib # warms the page cache and lets dovecot build its index
printf '%-12s %8s %8s %8s %8s\n' client seconds cpu-s MB/s rss-MB
for round in $(seq "$rounds"); do
  run_imap_fetch
  row imap-fetch
  run_imaplib
  row imaplib
done

echo "medians of $rounds rounds:"
sort -k1,1 -k2,2n "$W/results" | awk -v b="$total" '
  { t[$1] = t[$1] " " $2; r[$1] = ($4 > r[$1] ? $4 : r[$1]) }
  function median(list,   a, k) { k = split(list, a, " "); return a[int((k + 1) / 2)] }
  END {
    for (c in t) m[c] = median(t[c])
    for (c in t)
      printf "%-12s %8.2f s %8.1f MB/s %8.1f MB peak\n", c, m[c], b / m[c] / 1e6, r[c] / 1024
    ratio = m["imaplib"] / m["imap-fetch"]
    printf "imap-fetch vs imaplib %5.2fx (target >= 0.85x) %s\n", ratio, (ratio >= 0.85 ? "met" : "MISSED")
    printf "imap-fetch peak RSS %8.1f MB (target < 64 MB) %s\n", r["imap-fetch"] / 1024, (r["imap-fetch"] < 65536 ? "met" : "MISSED")
  }'
