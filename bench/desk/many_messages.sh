#!/usr/bin/env bash
# The courier's memory against the size of the mailbox: one `mailvornex-cli
# check` over a dovecot mailbox of COUNT (default 100,000) small messages
# (headers and a short note each), with Ch_Del off, and a second check when
# nothing is new (every message listed from what the first one kept of it).
# What the courier keeps per listed message must stay small: the target is a
# peak resident set under 64 MB whatever the count, for both checks. Reports
# the messages, the wall time and the peak RSS (/usr/bin/time) of each, and
# checks that every message was listed.
#
# usage: bench/desk/many_messages.sh [BUILD_DIR]      COUNT=20000 for a quicker run
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../pop3/dovecot.sh
. "$here/../pop3/dovecot.sh"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_cli "${1:-}"
count=${COUNT:-100000}
[ -x /usr/bin/time ] && [ -x /usr/sbin/dovecot ] || { echo "needs the packages time, dovecot-core, dovecot-pop3d" >&2; exit 1; }

W=$(mktemp -d /tmp/mv-many-bench-XXXXXX)
cleanup() {
  stop_dovecot "$W"
  rm -rf "$W"
}
trap cleanup EXIT

echo "writing $count messages"
/usr/bin/python3 - "$W/mail/test" "$count" <<'PY'
import os, sys
maildir, count = sys.argv[1], int(sys.argv[2])
for sub in ("cur", "new", "tmp"):
    os.makedirs(os.path.join(maildir, sub), exist_ok=True)
for i in range(count):
    text = (f"From: Clerk {i % 97} <clerk{i % 97}@corp.example>\r\nTo: office@corp.example\r\n"
            f"Subject: Note {i}\r\nDate: Tue, 01 Dec 2026 10:{i // 60 % 60:02d}:{i % 60:02d} +0000\r\n"
            f"Message-ID: <{i}@corp.example>\r\n\r\nNothing attached, note {i}.\r\n").encode()
    name = f"{1700000000 + i}.M{i}P1.bench,S={len(text)},W={len(text)}:2,S"
    with open(os.path.join(maildir, "cur", name), "wb") as f:
        f.write(text)
PY

port=$(free_port)
start_dovecot "$W" "$port" || exit 1
base=$W/base
mkdir -p "$base"
printf '[Pop3]\r\nServerName=127.0.0.1\r\nServerPort=%s\r\nServerUser=test\r\nServerPassword=secret\r\n[Check]\r\nCh_Del=0\r\n' \
  "$port" >"$base/Mail.ini"
chmod 600 "$base/Mail.ini"
for check in first "second (nothing new)"; do
  /usr/bin/time -f '%e %M' -o "$W/time.txt" "$cli" check --base "$base" >"$W/out.log" 2>"$W/err.log" || {
    echo "the $check check failed:" >&2
    tail "$W/err.log" >&2
    exit 1
  }
  read -r seconds rss_kb <"$W/time.txt"
  grep -q "Сообщение $count of $count" "$W/out.log" || { echo "not every message was listed" >&2; exit 1; }
  awk -v what="$check" -v n="$count" -v t="$seconds" -v kb="$rss_kb" 'BEGIN {
    printf "%s check: %d messages in %.1f s (%.0f msg/s), peak RSS %.1f MB (target < 64 MB) %s\n",
      what, n, t, n / t, kb / 1024, (kb < 65536 ? "met" : "MISSED") }'
done
