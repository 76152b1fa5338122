#!/usr/bin/env bash
# What a poll costs when almost nothing is new: a dovecot mailbox of COUNT
# (default 5,000) messages with a 150 KB attachment each (about 1 GB on the
# wire) is polled once by the courier (`mailvornex-cli check`, Ch_Del off)
# and once by fetchmail keeping UIDLs (`keep`, `uidl`, fetchall off), so both
# know the mailbox; then, ROUNDS times, one new message arrives and each
# client polls again. Reports the median wall time of those polls for both,
# and the bytes the server sent during one such poll of each (through a
# counting proxy), beside the targets: the courier's poll under 1 s, under
# 1 MB, and not slower than fetchmail's.
#
# usage: bench/desk/new_mail.sh [BUILD_DIR] [ROUNDS]     (default build/, 5 rounds)
#        COUNT=500 bench/desk/new_mail.sh ...            (a smaller mailbox, for a quick check)
#        SIZE=2000 bench/desk/new_mail.sh ...            (attachments of 2,000 bytes instead of 150,000)
#        PROFILE=1 bench/desk/new_mail.sh ...            (then one courier poll under strace and one under perf)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../pop3/dovecot.sh
. "$here/../pop3/dovecot.sh"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_cli "${1:-}"
rounds=${2:-5}
count=${COUNT:-5000}
python=/usr/bin/python3
for tool in /usr/sbin/dovecot /usr/bin/fetchmail; do
  [ -x "$tool" ] || { echo "needs $tool (packages dovecot-core, dovecot-pop3d, fetchmail)" >&2; exit 1; }
done

W=$(mktemp -d /tmp/mv-newmail-bench-XXXXXX)
cleanup() {
  [ -n "${proxy_pid:-}" ] && kill "$proxy_pid" 2>/dev/null
  [ -z "${KEEP:-}" ] || { echo "kept $W (dovecot still runs)"; return; }
  stop_dovecot "$W"
  rm -rf "$W"
}
trap cleanup EXIT

# deliver FIRST LAST: messages FIRST..LAST into new/, as a delivery agent does.
deliver() {
  $python - "$W/mail/test" "$1" "$2" "${SIZE:-150000}" <<'PY'
import base64, os, sys
maildir, first, last, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for sub in ("cur", "new", "tmp"):
    os.makedirs(os.path.join(maildir, sub), exist_ok=True)
for i in range(first, last + 1):
    body = base64.encodebytes(os.urandom(size)).replace(b"\n", b"\r\n")
    text = (f"From: Clerk <clerk{i % 97}@bank.example>\r\nTo: office@corp.example\r\n"
            f"Subject: Statement {i}\r\nDate: Tue, 01 Dec 2026 10:{i // 60 % 60:02d}:{i % 60:02d} +0000\r\n"
            f"Message-ID: <{i}@bank.example>\r\nMIME-Version: 1.0\r\n"
            f"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
            f"Statement {i}.\r\n--b\r\nContent-Type: application/pdf; name=\"doc{i}.pdf\"\r\n"
            f"Content-Transfer-Encoding: base64\r\n"
            f"Content-Disposition: attachment; filename=\"doc{i}.pdf\"\r\n\r\n").encode() + body + b"--b--\r\n"
    name = f"{1700000000 + i}.M{i}P1.bench,S={len(text)},W={len(text)}"
    with open(os.path.join(maildir, "tmp", name), "wb") as f:
        f.write(text)
    os.rename(os.path.join(maildir, "tmp", name), os.path.join(maildir, "new", name))
PY
  [ "$(id -u)" -ne 0 ] || chown -R mail:mail "$W/mail"
}

echo "writing $count messages"
deliver 1 "$count"
port=$(free_port)
start_dovecot "$W" "$port" || exit 1

# A proxy in front of dovecot that appends, as each connection ends, the
# bytes the server sent through it to $W/received.
proxy_port=$(free_port)
$python - "$proxy_port" "$port" "$W/received" <<'PY' &
import socket, sys, threading
listen_port, server_port, log = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def pipe(src, dst, counter):
    while True:
        data = src.recv(65536)
        if not data:
            break
        counter[0] += len(data)
        dst.sendall(data)
    try:
        dst.shutdown(socket.SHUT_WR)
    except OSError:
        pass
def serve(client):
    server = socket.create_connection(("127.0.0.1", server_port))
    sent, received = [0], [0]
    up = threading.Thread(target=pipe, args=(client, server, sent))
    up.start()
    pipe(server, client, received)
    up.join()
    with open(log, "a") as f:
        f.write(f"{received[0]}\n")
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", listen_port))
listener.listen()
while True:
    threading.Thread(target=serve, args=(listener.accept()[0],), daemon=True).start()
PY
proxy_pid=$!

base=$W/base
mkdir -p "$base"
write_ini() { # port
  (
    umask 077
    printf '[Pop3]\r\nServerName=127.0.0.1\r\nServerPort=%s\r\nServerUser=test\r\nServerPassword=secret\r\n[Check]\r\nCh_Del=0\r\n' \
      "$1" >"$base/Mail.ini"
  )
}
printf '[FilePath]\r\nF1=*.pdf\r\nA1=\r\nP1=%s/Filed/\r\n[Count]\r\nCNT=1\r\n' "$base" >"$base/FilePath.ini"
write_fetchmail() { # port
  cat >"$W/fetchmailrc" <<RC
set no syslog
poll 127.0.0.1 with proto POP3 port $1 uidl
  user "test" there with password "secret" is "$(id -un)" here
  sslproto '' options keep no fetchall no rewrite mda "cat >/dev/null"
RC
  chmod 600 "$W/fetchmailrc"
}
courier_poll() { "$cli" check --base "$base"; }
fetchmail_poll() {
  local status=0
  HOME=$W fetchmail -f "$W/fetchmailrc" -i "$W/fetchids" --nodetach --silent || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ] # 1: no new mail
}

write_ini "$port"
write_fetchmail "$port"
echo "first polls (the whole mailbox): courier $(seconds courier_poll) s, fetchmail $(seconds fetchmail_poll) s"
filed=$(find "$base/Filed" -type f | wc -l)
[ "$filed" -eq "$count" ] || { echo "the courier filed $filed of $count files" >&2; exit 1; }

courier_times="" fetchmail_times=""
for round in $(seq 1 "$rounds"); do
  deliver $((count + round)) $((count + round))
  courier_times+=" $(seconds courier_poll)"
  fetchmail_times+=" $(seconds fetchmail_poll)"
done
filed=$(find "$base/Filed" -type f | wc -l)
[ "$filed" -eq $((count + rounds)) ] || { echo "the courier filed $filed of $((count + rounds)) files" >&2; exit 1; }

# One more new message, each client through the counting proxy.
deliver $((count + rounds + 1)) $((count + rounds + 1))
write_ini "$proxy_port"
write_fetchmail "$proxy_port"
: >"$W/received"
seconds courier_poll >/dev/null
sleep 0.2
courier_bytes=$(awk '{ n += $1 } END { print n }' "$W/received")
: >"$W/received"
seconds fetchmail_poll >/dev/null
sleep 0.2
fetchmail_bytes=$(awk '{ n += $1 } END { print n }' "$W/received")

if [ -n "${PROFILE:-}" ]; then # where the courier's poll spends its time
  deliver $((count + rounds + 2)) $((count + rounds + 2))
  strace -f -r -e trace=syncfs,fsync,fdatasync,connect,openat,clone3,exit_group -o "$W/strace.txt" "$cli" check --base "$base" >/dev/null
  sort -k2 -g -r "$W/strace.txt" | head -8
  deliver $((count + rounds + 3)) $((count + rounds + 3))
  perf record -q -F 20000 -g -o "$W/perf.data" "$cli" check --base "$base" >/dev/null 2>&1
  perf report -i "$W/perf.data" --no-children --sort dso,symbol --stdio -g none 2>&1 | grep -v '^#' | grep . | head -40
fi

c=$(median_of "$courier_times")
f=$(median_of "$fetchmail_times")
awk -v c="$c" -v f="$f" -v cb="$courier_bytes" -v fb="$fetchmail_bytes" -v n="$count" 'BEGIN {
  printf "a poll with one new message in a mailbox of %d (median of the rounds):\n", n
  printf "  courier   %6.3f s  %8.0f KB received\n", c, cb / 1024
  printf "  fetchmail %6.3f s  %8.0f KB received\n", f, fb / 1024
  printf "courier under 1 s: %s; under 1 MB: %s; not slower than fetchmail: %s\n",
    (c < 1 ? "met" : "MISSED"), (cb < 1048576 ? "met" : "MISSED"), (c <= f ? "met" : "MISSED") }'
