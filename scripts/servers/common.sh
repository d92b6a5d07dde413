# Helpers the test-server scripts share; sourced by them, never run.
# log and die name the script that sources this file.

# Alive and not a zombie waiting to be reaped by a parent that never will.
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }

log() { echo "$(basename "$0"): $*" >&2; }
die() { log "$*"; exit 1; }

# A port of 127.0.0.1 that nothing listens on now.
free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# end_pid PID: TERM, then KILL after 15 seconds.
end_pid() {
  local pid=$1 waited=0
  kill "$pid" 2>/dev/null || return 0
  while alive "$pid" && [ $waited -lt 150 ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  if alive "$pid"; then
    log "pid $pid did not stop; killing it"
    kill -9 "$pid" 2>/dev/null || true
  fi
}
