# Sourced by the set-up scripts: apt-get that waits for the package manager's
# lock while another install holds it (an unattended upgrade, a second
# set-up script), instead of failing at once. Waits up to APT_LOCK_WAIT
# seconds (default 600), trying again every APT_LOCK_POLL seconds (default 5).
#   apt_get [SUDO-PREFIXED] ARGS...   e.g. apt_get $SUDO apt-get install -y foo

apt_get() {
  local wait=${APT_LOCK_WAIT:-600} poll=${APT_LOCK_POLL:-5}
  local start=$SECONDS err rc
  err=$(mktemp)
  while true; do
    # dpkg's own lock is waited for by apt itself; the lists lock of an update is not.
    rc=0
    "$@" -o DPkg::Lock::Timeout="$wait" 2>"$err" || rc=$?
    if [ "$rc" -eq 0 ]; then
      cat "$err" >&2
      rm -f "$err"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock|is another process using it' "$err"; then
      cat "$err" >&2
      rm -f "$err"
      return "$rc"
    fi
    if [ $((SECONDS - start)) -ge "$wait" ]; then
      cat "$err" >&2
      echo "apt: the package manager's lock was still held after ${wait} s; giving up" >&2
      rm -f "$err"
      return "$rc"
    fi
    echo "apt: waiting for the package manager's lock ($(grep -m1 -E 'lock' "$err"))" >&2
    sleep "$poll"
  done
}
