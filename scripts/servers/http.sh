#!/usr/bin/env bash
# The HTTP server of the download tests (scripts/http_test_server.py) on
# 127.0.0.1 and a free port, serving a folder of its own; and, when openssl is
# at hand, the same server over HTTPS with a certificate made for this run.
#
#   http.sh start   prints the export lines the tests read (stdout only)
#   http.sh stop    ends the servers this script started, and nothing else
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SERVER=$ROOT/scripts/http_test_server.py
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3
STATE=${VANTIRO_TEST_RUN:-${TMPDIR:-/tmp}}/vantiro-http.state

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

pid_is_ours() {
  local pid=$1 dir=$2
  [ -n "$pid" ] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "http_test_server.py --dir $dir/files"
}

# launch NAME [extra server arguments]: starts one server, sets LAUNCHED_PID
# and LAUNCHED_PORT.
launch() {
  local name=$1; shift
  local port_file=$DIR/$name.port
  rm -f "$port_file"
  "$PYTHON" "$SERVER" --dir "$DIR/files" --port-file "$port_file" "$@" \
    </dev/null >/dev/null 2>"$DIR/$name.log" &
  LAUNCHED_PID=$!
  local waited=0
  until [ -s "$port_file" ]; do
    if ! alive "$LAUNCHED_PID" || [ $waited -ge 100 ]; then
      log "$name server did not start; see $DIR/$name.log"
      kill "$LAUNCHED_PID" 2>/dev/null || true
      return 1
    fi
    sleep 0.1; waited=$((waited + 1))
  done
  LAUNCHED_PORT=$(cat "$port_file")
}

start() {
  running_from_state pid_is_ours pid && return 0
  rm -f "$STATE"

  if [ -n "${VANTIRO_TEST_RUN:-}" ]; then
    mkdir -p "$VANTIRO_TEST_RUN"
    DIR=$(mktemp -d "$VANTIRO_TEST_RUN/http.XXXXXX")
  else
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/vantiro-http.XXXXXX")
  fi
  mkdir -p "$DIR/files"

  launch http
  PID=$LAUNCHED_PID
  local port=$LAUNCHED_PORT
  printf 'PID=%s\nTLS_PID=\nDIR=%s\n' "$PID" "$DIR" >"$STATE"
  {
    echo "export VANTIRO_TEST_HTTP_URL=http://127.0.0.1:$port"
    echo "export VANTIRO_TEST_HTTP_DIR=$DIR/files"
  } >"$DIR/env"

  if command -v openssl >/dev/null 2>&1 &&
     openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantiro test HTTPS" \
       -addext "subjectAltName=IP:127.0.0.1" \
       -keyout "$DIR/tls.key" -out "$DIR/tls.pem" >/dev/null 2>&1; then
    if launch https --tls-cert "$DIR/tls.pem" --tls-key "$DIR/tls.key"; then
      printf 'PID=%s\nTLS_PID=%s\nDIR=%s\n' "$PID" "$LAUNCHED_PID" "$DIR" >"$STATE"
      {
        echo "export VANTIRO_TEST_HTTPS_URL=https://127.0.0.1:$LAUNCHED_PORT"
        echo "export VANTIRO_TEST_HTTPS_CA=$DIR/tls.pem"
      } >>"$DIR/env"
    fi
  else
    log "openssl unavailable: no HTTPS server"
  fi
  log "started (pid $PID, port $port, folder $DIR/files)"
  cat "$DIR/env"
}

stop() {
  [ -e "$STATE" ] || { log "not running"; return 0; }
  # shellcheck disable=SC1090
  . "$STATE"
  local p
  for p in "$PID" "${TLS_PID:-}"; do
    [ -n "$p" ] || continue
    if pid_is_ours "$p" "$DIR"; then
      end_pid "$p" 50
      log "stopped (pid $p)"
    fi
  done
  rm -rf "$DIR"
  rm -f "$STATE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
