#!/usr/bin/env bash
# The set-up scripts under a busy package manager and a failing library build,
# with stand-ins for apt-get and web/build-deps.sh (nothing is installed).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A stand-in apt-get: refuses with the lock message the first $BUSY calls.
mkdir -p "$T/bin"
cat >"$T/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
n=$(cat "$CALLS" 2>/dev/null || echo 0)
echo $((n + 1)) >"$CALLS"
echo "$*" >>"$CALLS.args"
if [ "$n" -lt "$BUSY" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
[ "${BROKEN:-0}" = 1 ] && { echo "E: Unable to locate package nosuch" >&2; exit 100; }
exit 0
FAKE
chmod +x "$T/bin/apt-get"
. "$ROOT/scripts/apt-wait.sh"
export CALLS="$T/calls" APT_LOCK_POLL=0

# Held for three tries, then free: the fourth goes through.
export BUSY=3
rm -f "$CALLS" "$CALLS.args"
PATH="$T/bin:$PATH" apt_get apt-get update -qq 2>"$T/err" || fail "gave up while the lock came free: $(cat "$T/err")"
[ "$(cat "$CALLS")" = 4 ] || fail "expected 4 tries, made $(cat "$CALLS")"
grep -q "waiting for the package manager's lock" "$T/err" || fail "no word of the wait: $(cat "$T/err")"
grep -q "DPkg::Lock::Timeout=" "$CALLS.args" || fail "apt is not told to wait for dpkg's lock"

# Held for ever: gives up after the wait with apt's own words and its status.
export BUSY=1000000 APT_LOCK_WAIT=1 APT_LOCK_POLL=0.2
rm -f "$CALLS"
rc=0
PATH="$T/bin:$PATH" apt_get apt-get install -y foo 2>"$T/err" || rc=$?
[ "$rc" = 100 ] || fail "status $rc, expected apt's 100"
grep -q "still held after 1 s" "$T/err" || fail "no timeout message: $(cat "$T/err")"
grep -q "Could not get lock" "$T/err" || fail "apt's reason is lost"

# Another failure is not waited on: one try, its message, its status.
export BUSY=0 BROKEN=1 APT_LOCK_WAIT=600
rm -f "$CALLS"
rc=0
PATH="$T/bin:$PATH" apt_get apt-get install -y nosuch 2>"$T/err" || rc=$?
[ "$rc" = 100 ] && [ "$(cat "$CALLS")" = 1 ] || fail "status $rc after $(cat "$CALLS") tries"
grep -q "Unable to locate package nosuch" "$T/err" || fail "the reason is lost"

# web/build.sh when the library build fails: its reason, then a stop, never
# "DIRS[0]: unbound variable".
mkdir -p "$T/tree/web"
cp "$ROOT/web/build.sh" "$T/tree/web/build.sh"
printf '#!/usr/bin/env bash\necho "web deps: cannot fetch the SDL2 sources" >&2\nexit 1\n' \
  >"$T/tree/web/build-deps.sh"
chmod +x "$T/tree/web/build.sh" "$T/tree/web/build-deps.sh"
rc=0
"$T/tree/web/build.sh" >"$T/out" 2>"$T/err" || rc=$?
[ "$rc" = 1 ] || fail "web/build.sh exited $rc"
grep -q "cannot fetch the SDL2 sources" "$T/err" || fail "the real error is lost: $(cat "$T/err")"
grep -q "web/build-deps.sh failed" "$T/err" || fail "no stop message: $(cat "$T/err")"
if grep -q "unbound variable" "$T/err"; then fail "$(cat "$T/err")"; fi
[ ! -s "$T/out" ] || fail "printed a site folder: $(cat "$T/out")"
echo "set-up scripts: ok"
