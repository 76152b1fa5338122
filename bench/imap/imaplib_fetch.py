#!/usr/bin/python3
"""The baseline of bench/imap/run.sh: python3's imaplib logs in, selects
INBOX and fetches every message with a bare UID FETCH <uid> BODY.PEEK[],
keeping nothing. Prints the number of message bytes received."""
import imaplib
import sys

host, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
imap = imaplib.IMAP4(host, port)
imap.login(user, password)
imap.select("INBOX")
_, data = imap.uid("SEARCH", "ALL")
total = 0
for uid in data[0].split():
    _, parts = imap.uid("FETCH", uid, "BODY.PEEK[]")
    total += sum(len(part[1]) for part in parts if isinstance(part, tuple))
imap.logout()
print(total)
