#!/usr/bin/env bash
# A throwaway MariaDB server for the update-server tests, on 127.0.0.1 and a
# free port, with its own data directory and no system configuration.
#
#   mariadb.sh start   prints the export lines the tests read (stdout only)
#   mariadb.sh stop    ends the server this script started, and nothing else
#
# The data directory lives under $VANTIRO_TEST_RUN when it is set, else in a
# fresh mktemp directory; a small state file remembers where, and which pid.
set -euo pipefail

STATE=${VANTIRO_TEST_RUN:-${TMPDIR:-/tmp}}/vantiro-mariadb.state

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

pid_is_ours() {
  # The pid is still our mariadbd with our data directory (not a reused pid).
  local pid=$1 dir=$2
  alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "--datadir=$dir/data"
}

start() {
  running_from_state pid_is_ours pid && return 0
  rm -f "$STATE"

  local dir
  if [ -n "${VANTIRO_TEST_RUN:-}" ]; then
    mkdir -p "$VANTIRO_TEST_RUN"
    dir=$(mktemp -d "$VANTIRO_TEST_RUN/mariadb.XXXXXX")
  else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/vantiro-mariadb.XXXXXX")
  fi
  mkdir -p "$dir/run"
  local user
  user=$(id -un)

  mariadb-install-db --no-defaults --user="$user" --datadir="$dir/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
      log "mariadb-install-db failed; see $dir/install.log"; exit 1; }

  # A certificate of this run, so that the tests can reach the server over TLS.
  local tls_args=() tls_ca=""
  if command -v openssl >/dev/null 2>&1 &&
     openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantiro test MariaDB" \
       -addext "subjectAltName=IP:127.0.0.1" \
       -keyout "$dir/tls.key" -out "$dir/tls.pem" >/dev/null 2>&1; then
    tls_args=(--ssl-ca="$dir/tls.pem" --ssl-cert="$dir/tls.pem" --ssl-key="$dir/tls.key")
    tls_ca=$dir/tls.pem
  else
    log "openssl unavailable: no TLS"
  fi

  local port pid="" try
  for try in 1 2 3 4 5; do
    port=$(free_port)
    mariadbd --no-defaults --user="$user" --datadir="$dir/data" \
      --socket="$dir/run/mysqld.sock" --pid-file="$dir/run/mysqld.pid" \
      --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
      --character-set-server=latin1 --collation-server=latin1_swedish_ci \
      --log-error="$dir/err.log" "${tls_args[@]}" </dev/null >/dev/null 2>&1 &
    pid=$!
    local waited=0
    until mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -uroot \
          --connect-timeout=1 ping >/dev/null 2>&1; do
      if ! alive "$pid"; then pid=""; break; fi
      sleep 0.1
      waited=$((waited + 1))
      if [ $waited -ge 300 ]; then kill "$pid" 2>/dev/null || true; pid=""; break; fi
    done
    [ -n "$pid" ] && break
    log "start on port $port failed (try $try); see $dir/err.log"
  done
  [ -n "$pid" ] || { log "could not start mariadbd"; exit 1; }
  # Remembered at once, so that stop finds the server whatever fails next.
  printf 'PID=%s\nDIR=%s\n' "$pid" "$dir" >"$STATE"

  # An administrator for the tests over TCP, with a password of this run only.
  local admin_pw
  admin_pw=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
  mariadb --no-defaults --protocol=SOCKET --socket="$dir/run/mysqld.sock" -uroot <<EOF
CREATE USER 'vantiro_admin'@'127.0.0.1' IDENTIFIED BY '$admin_pw';
GRANT ALL PRIVILEGES ON *.* TO 'vantiro_admin'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
EOF

  cat >"$dir/env" <<EOF
export VANTIRO_TEST_MYSQL_HOST=127.0.0.1
export VANTIRO_TEST_MYSQL_PORT=$port
export VANTIRO_TEST_MYSQL_USER=vantiro_admin
export VANTIRO_TEST_MYSQL_PASSWORD=$admin_pw
export VANTIRO_TEST_MYSQL_SCHEMA_SQL=$(cd "$(dirname "$0")/../.." && pwd)/db/update-server.sql
EOF
  [ -n "$tls_ca" ] && echo "export VANTIRO_TEST_MYSQL_TLS_CA=$tls_ca" >>"$dir/env"
  chmod 600 "$dir/env"
  log "started (pid $pid, port $port, data $dir)"
  cat "$dir/env"
}

stop() {
  [ -e "$STATE" ] || { log "not running"; return 0; }
  # shellcheck disable=SC1090
  . "$STATE"
  if pid_is_ours "$PID" "$DIR"; then
    end_pid "$PID" 300
    log "stopped (pid $PID)"
  else
    log "pid $PID is no longer our server"
  fi
  rm -rf "$DIR"
  rm -f "$STATE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
