#!/usr/bin/env bash
# scripts/install-deps while another package manager holds the apt lock: it says so once, waits
# and goes on when the lock is free; it gives up with apt's own error once the wait is over,
# and fails at once for any other error. apt-get, dpkg-query and sudo are stand-ins on PATH.
set -euo pipefail
script="$1/scripts/install-deps"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/dpkg-query" <<'EOS'
#!/bin/sh
exit 1 # nothing is installed
EOS
cat >"$fake/sudo" <<'EOS'
#!/bin/sh
exec "$@"
EOS
# apt-get: "lock" the first $LOCKED calls, then $THEN ("ok" or "other").
cat >"$fake/apt-get" <<'EOS'
#!/bin/sh
n=$(($(cat "$FAKE/calls" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE/calls"
echo "$*" >>"$FAKE/log"
if [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
[ "$THEN" = ok ] && exit 0
echo "E: Unable to locate package x" >&2
exit 100
EOS
chmod +x "$fake"/*
run() { # LOCKED THEN WAIT -> status; stderr in $fake/err
  rm -f "$fake/calls" "$fake/log"
  set +e
  FAKE=$fake LOCKED=$1 THEN=$2 NX410_APT_LOCK_WAIT=$3 PATH="$fake:$PATH" "$script" --demo >/dev/null 2>"$fake/err"
  status=$?
  set -e
}
fail() { echo "install-deps: $*"; cat "$fake/err"; exit 1; }

# Held for two tries of the update: one message, then update and install go through.
run 2 ok 60
[ "$status" -eq 0 ] || fail "did not wait for the lock (status $status)"
[ "$(grep -c 'czekam' "$fake/err")" -eq 1 ] || fail "no single message about the wait"
grep -q 'Could not get lock' "$fake/err" && fail "apt's lock error shown although the wait succeeded"
[ "$(grep -c ' update' "$fake/log")" -eq 3 ] || fail "the update was not tried again"
grep -q 'DPkg::Lock::Timeout=60 install' "$fake/log" || fail "the install does not wait for the dpkg lock"

# Held for longer than the wait: apt's error, and its status.
run 1000 ok 0
[ "$status" -eq 100 ] || fail "waited past its limit (status $status)"
grep -q 'Could not get lock' "$fake/err" || fail "apt's reason not shown"

# Any other error: at once, no waiting.
run 0 other 60
[ "$status" -eq 100 ] || fail "another error was not passed on (status $status)"
grep -q 'czekam' "$fake/err" && fail "waited on an error that is no lock"
[ "$(wc -l <"$fake/log")" -eq 1 ] || fail "tried again on an error that is no lock"
echo "install-deps waits for the lock"
