#!/usr/bin/env bash
# Test Firebird 3 server on 127.0.0.1:3050, run without systemd.
#   firebird.sh start   configure, start the guardian (unless a server already
#                       answers), set the test SYSDBA password, make a database
#                       folder the server can write; prints export lines
#   firebird.sh stop    kill the guardian that start started (pidfile), nothing else
# Only the export lines go to standard output; everything else to standard error.
set -euo pipefail

CONF=/etc/firebird/3.0/firebird.conf
PWFILE=/etc/firebird/3.0/SYSDBA.password
SECDB=/var/lib/firebird/3.0/system/security3.fdb
RUNDIR=/run/firebird3.0
PIDFILE=$RUNDIR/vantiro-fbguard.pid
# Marks, per test run, that this run's start started the server: stop ends
# only a server its own run started, never one that was already serving.
STARTED_MARK=${VANTIRO_TEST_RUN:-/tmp}/vantiro-firebird.started
HOST=127.0.0.1
PORT=3050
PASSWORD=${VANTIRO_TEST_FB_PASSWORD:-vantiro-fb-test}

log() { echo "firebird.sh: $*" >&2; }
die() { log "$*"; exit 1; }

port_open() { (exec 3<>"/dev/tcp/$HOST/$PORT") 2>/dev/null; }

wait_port() {  # wait_port open|closed SECONDS
  local want=$1 tries=$(($2 * 10))
  for ((i = 0; i < tries; i++)); do
    if port_open; then [ "$want" = open ] && return 0
    else [ "$want" = closed ] && return 0; fi
    sleep 0.1
  done
  return 1
}

# Runs a command as the firebird user (the embedded engine then creates its
# lock files with the owner the server expects).
as_firebird() { runuser -u firebird -- "$@"; }

# True when PASSWORD($1) logs SYSDBA in to the running server's service manager.
password_works() {
  ISC_USER=SYSDBA ISC_PASSWORD="$1" fbsvcmgr "$HOST:service_mgr" info_server_version >/dev/null 2>&1
}

sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

configure() {
  [ -x /usr/sbin/fbguard ] || die "firebird3.0-server is not installed (run scripts/install-deps.sh)"
  # The server listens on 127.0.0.1 only; "localhost" may resolve to ::1 alone.
  if grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=' "$CONF"; then
    grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*127\.0\.0\.1[[:space:]]*$' "$CONF" ||
      sed -i -E 's/^[[:space:]]*RemoteBindAddress[[:space:]]*=.*/RemoteBindAddress = 127.0.0.1/' "$CONF"
  else
    echo "RemoteBindAddress = 127.0.0.1" >>"$CONF"
  fi
  install -d -o firebird -g firebird -m 0770 "$RUNDIR"
}

# With no server running: set the password through the embedded engine on the
# security database itself, whatever the old one was.
set_password_embedded() {
  printf 'ALTER USER SYSDBA PASSWORD %s;\nCOMMIT;\n' "$(sql_literal "$PASSWORD")" |
    as_firebird env ISC_USER=SYSDBA ISC_PASSWORD= isql-fb -q "$SECDB" >/dev/null 2>"$RUNDIR/vantiro-isql.err" ||
    { cat "$RUNDIR/vantiro-isql.err" >&2; die "could not set the SYSDBA password"; }
}

# With a server already running: the password must be the test one, or one we
# can find (the install's file, the Debian default) and change.
set_password_remote() {
  password_works "$PASSWORD" && return 0
  local old=""
  local file_pw=""
  [ -r "$PWFILE" ] && file_pw=$(ISC_PASSWORD= && . "$PWFILE" >/dev/null 2>&1 && printf '%s' "${ISC_PASSWORD:-}") || true
  for cand in "$file_pw" masterkey; do
    [ -n "$cand" ] && password_works "$cand" && { old=$cand; break; }
  done
  [ -n "$old" ] || die "a Firebird server is running with an unknown SYSDBA password"
  ISC_USER=SYSDBA ISC_PASSWORD="$old" fbsvcmgr "$HOST:service_mgr" action_modify_user \
    sec_username SYSDBA sec_password "$PASSWORD" >/dev/null ||
    die "could not change the SYSDBA password"
  password_works "$PASSWORD" || die "the SYSDBA password did not change"
}

# Keeps the install's password file in step with the security database, for
# maintenance tools that read it.
record_password() {
  [ -f "$PWFILE" ] || return 0
  local tmp
  tmp=$(mktemp "$PWFILE.XXXXXX")
  grep -v '^ISC_PASSWORD=' "$PWFILE" >"$tmp" || true
  printf 'ISC_PASSWORD=%q\n' "$PASSWORD" >>"$tmp"
  chmod 0600 "$tmp"
  mv "$tmp" "$PWFILE"
}

start_guardian() {
  rm -f "$RUNDIR/fbguard.pid" "$RUNDIR/firebird.pid"
  start-stop-daemon --start --background --make-pidfile --pidfile "$PIDFILE" \
    --chuid firebird:firebird --exec /usr/sbin/fbguard -- -forever -pidfile "$RUNDIR/firebird.pid"
  wait_port open 30 || die "the server did not answer on $HOST:$PORT"
  log "server started (guardian pid $(cat "$PIDFILE"))"
  cp "$PIDFILE" "$STARTED_MARK"
}

make_test_dir() {
  local run=${VANTIRO_TEST_RUN:-}
  if [ -z "$run" ]; then run=$(mktemp -d /tmp/vantiro-fb.XXXXXX); fi
  mkdir -p "$run"
  # The server opens the databases as user firebird: it must reach the folder.
  local d=$run
  while [ "$d" != / ] && [ -n "$d" ]; do
    runuser -u firebird -- test -x "$d" || chmod o+x "$d"
    d=$(dirname "$d")
  done
  local dir=$run/firebird
  install -d -o firebird -g firebird -m 0770 "$dir"
  echo "$dir"
}

do_start() {
  configure
  if port_open; then
    log "a server already answers on $HOST:$PORT"
    set_password_remote
  else
    set_password_embedded
    start_guardian
    password_works "$PASSWORD" || die "the server refuses the test SYSDBA password"
  fi
  record_password
  local dir
  dir=$(make_test_dir)
  printf 'export VANTIRO_TEST_FB_HOST=%q\n' "$HOST"
  printf 'export VANTIRO_TEST_FB_USER=%q\n' SYSDBA
  printf 'export VANTIRO_TEST_FB_PASSWORD=%q\n' "$PASSWORD"
  printf 'export VANTIRO_TEST_FB_DIR=%q\n' "$dir"
}

do_stop() {
  [ -f "$PIDFILE" ] || { log "no guardian started by this script"; return 0; }
  if [ ! -f "$STARTED_MARK" ] || [ "$(cat "$STARTED_MARK")" != "$(cat "$PIDFILE")" ]; then
    log "the server was already running before this run's start; left running"
    return 0
  fi
  rm -f "$STARTED_MARK"
  local pid
  pid=$(cat "$PIDFILE")
  if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q fbguard; then
    kill "$pid"
    for ((i = 0; i < 100; i++)); do
      [ -e "/proc/$pid" ] || break
      sleep 0.1
    done
    wait_port closed 10 || log "port $PORT still answers after the guardian stopped"
    log "server stopped"
  else
    log "guardian $pid is not running"
  fi
  rm -f "$PIDFILE"
}

case "${1:-}" in
  start) do_start ;;
  stop) do_stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
