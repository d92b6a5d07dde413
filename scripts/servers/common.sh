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

# end_pid PID [TENTHS]: TERM, then KILL after TENTHS tenths of a second
# (150: 15 seconds).
end_pid() {
  local pid=$1 tenths=${2:-150} waited=0
  kill "$pid" 2>/dev/null || return 0
  while alive "$pid" && [ $waited -lt "$tenths" ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  if alive "$pid"; then
    log "pid $pid did not stop; killing it"
    kill -9 "$pid" 2>/dev/null || true
  fi
}

# running_from_state CHECK WHAT: loads the state file of an earlier start;
# true, with the server's export lines printed, when CHECK PID DIR says the
# server it names is still ours ("already running (WHAT PID)").
running_from_state() {
  [ -e "$STATE" ] || return 1
  # shellcheck disable=SC1090
  . "$STATE"
  "$1" "$PID" "$DIR" || return 1
  log "already running ($2 $PID)"
  cat "$DIR/env"
}

# Firebird: true when PASSWORD logs SYSDBA in to the server on HOST and PORT
# (through this machine's Firebird 3 client, as the tests connect).
password_works() {
  ISC_USER=SYSDBA ISC_PASSWORD="$PASSWORD" fbsvcmgr "$HOST/$1:service_mgr" info_server_version >/dev/null 2>&1
}
