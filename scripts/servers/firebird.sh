#!/usr/bin/env bash
# A throwaway Firebird 3 server for the tests, on 127.0.0.1 and a free port,
# run by the installed binaries as user firebird but with everything of its own:
# a root folder (firebird.conf, databases.conf, a security database made for
# this run), lock, log, temporary and database folders. The system's server,
# configuration, password and security database are neither used nor touched.
#
#   firebird.sh start   prints the export lines the tests read (stdout only)
#   firebird.sh stop    ends the server this script started, and nothing else
#
# Everything lives under $VANTIRO_TEST_RUN when it is set, else in a fresh
# mktemp folder; a small state file remembers where, and the guardian's pid.
set -euo pipefail

STATE=${VANTIRO_TEST_RUN:-${TMPDIR:-/tmp}}/vantiro-firebird.state
HOST=127.0.0.1
FB_USER=firebird
# The log and guardian folders compiled into Debian's build; the server and
# its tools get this run's folders mounted there, in a mount namespace of
# their own.
SYSLOG=/var/log/firebird
SYSGUARD=/run/firebird3.0
SECURITY_SQL=/usr/share/firebird/3.0/security.sql

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The installed root folder: message file, intl and plugin folders.
system_root() {
  local d
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
    [ -f "$d/firebird.msg" ] && { echo "$d"; return 0; }
  done
  return 1
}

# The guardian of DIR: its command line names DIR's pid file (not a reused pid).
guardian_is_ours() {
  local pid=$1 dir=$2
  [ -n "$pid" ] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "fbguard -forever -pidfile $dir/run/firebird.pid"
}

# A server process of DIR: started with DIR's root folder.
server_is_ours() {
  local pid=$1 dir=$2
  [ -n "$pid" ] && alive "$pid" || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$dir/root"
}

# end_server PID DIR: ends the guardian PID of DIR, then DIR's server should
# the guardian have left it behind.
end_server() {
  local pid=$1 dir=$2 server=""
  [ -r "$dir/run/firebird.pid" ] && server=$(cat "$dir/run/firebird.pid" 2>/dev/null || true)
  if guardian_is_ours "$pid" "$dir"; then
    end_pid "$pid"   # the guardian stops its server
    log "stopped (guardian pid $pid)"
  fi
  if server_is_ours "$server" "$dir"; then end_pid "$server"; fi
}

# Ends what DIR's start started, removes DIR and the state file.
teardown() {
  end_server "$1" "$2"
  rm -rf "$2"
  rm -f "$STATE"
}

# Mounts DIR's log and guardian folders on the system's ($1 DIR, then the
# command); /run gets a tmpfs of its own when the guardian folder is missing.
# shellcheck disable=SC2016
SANDBOX_SH='d=$1; shift
mount -n --bind "$d/log" '"$SYSLOG"' || exit 1
if [ ! -d '"$SYSGUARD"' ]; then
  mount -n -t tmpfs -o mode=0755 tmpfs /run && mkdir '"$SYSGUARD"' || exit 1
fi
mount -n --bind "$d/guard" '"$SYSGUARD"' || exit 1
exec "$@"'

# firebird_cmd CMD...: sets CMD to run CMD as user firebird with DIR's root,
# lock and temporary folders and a clean environment; with SANDBOX=1 in a
# mount namespace where the system's log and guardian folders are DIR's.
# Every step execs the next, so a CMD started in the background has the pid
# of $!.
firebird_cmd() {
  CMD=(setpriv --reuid "$FB_USER" --regid "$FB_USER" --init-groups
       env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C
       FIREBIRD="$DIR/root" FIREBIRD_LOCK="$DIR/lock" FIREBIRD_TMP="$DIR/tmp" "$@")
  if [ "$SANDBOX" = 1 ]; then
    CMD=(unshare --mount --propagation private -- sh -c "$SANDBOX_SH" sh "$DIR" "${CMD[@]}")
  fi
}

as_firebird() { firebird_cmd "$@"; "${CMD[@]}"; }

sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

# The root folder: the installed one's files and folders by symbolic link,
# configuration files of its own. The character set module is copied: loaded
# through a link, it is known under its real path and the character sets it
# brings are "not defined".
make_root() {
  local sysroot=$1 port=$2 f name
  for f in "$sysroot"/*; do
    name=${f##*/}
    case "$name" in *.conf | intl) continue ;; esac
    ln -s "$f" "$DIR/root/$name"
  done
  mkdir "$DIR/root/intl"
  cp -L "$sysroot"/intl/* "$DIR/root/intl/"
  # The installed plugin and trace settings, copied (read, never written).
  for name in plugins.conf fbtrace.conf; do
    if [ -e "$sysroot/$name" ]; then cp -L "$sysroot/$name" "$DIR/root/$name"; fi
  done
  write_conf "$port"
  cat >"$DIR/root/databases.conf" <<EOF
security.db = $DIR/root/security3.fdb
{
	RemoteAccess = false
	DefaultDbCachePages = 50
}
EOF
}

write_conf() {
  cat >"$DIR/root/firebird.conf" <<EOF
# Throwaway test server: loopback only ("localhost" may resolve to ::1 alone).
RemoteBindAddress = $HOST
RemoteServicePort = $1
SecurityDatabase = $DIR/root/security3.fdb
TempDirectories = $DIR/tmp
# External function libraries only from the installed UDF folder (ib_udf).
UdfAccess = Restrict UDF
EOF
}

# The security database, made as the package makes the system's (from its
# schema script, through the embedded engine), with the test password.
make_security_db() {
  local sec=$DIR/root/security3.fdb
  {
    echo "create database '$sec';" | as_firebird isql-fb -q -user SYSDBA &&
      as_firebird gfix -user SYSDBA -write async "$sec" &&
      as_firebird isql-fb -q -user SYSDBA -i "$SECURITY_SQL" "$sec" &&
      printf 'CREATE OR ALTER USER SYSDBA PASSWORD %s;\nCOMMIT;\n' "$(sql_literal "$PASSWORD")" |
        as_firebird isql-fb -q -user SYSDBA "$sec"
  } >"$DIR/security.log" 2>&1 || { cat "$DIR/security.log" >&2; return 1; }
  chmod 0600 "$sec"
}

start() {
  running_from_state guardian_is_ours "guardian pid" && return 0
  if [ -e "$STATE" ]; then
    teardown "$PID" "$DIR"   # what a dead guardian left behind
  fi

  [ -x /usr/sbin/fbguard ] && [ -x /usr/sbin/firebird ] && [ -r "$SECURITY_SQL" ] ||
    die "firebird3.0-server is not installed (run scripts/install-deps.sh)"
  local sysroot
  sysroot=$(system_root) || die "no Firebird 3 root folder (firebird.msg) under /usr/lib"
  id "$FB_USER" >/dev/null 2>&1 || die "no user $FB_USER"

  if [ -n "${VANTIRO_TEST_RUN:-}" ]; then
    mkdir -p "$VANTIRO_TEST_RUN"
    # The server runs as firebird: it must pass through the run's folder.
    setpriv --reuid "$FB_USER" --regid "$FB_USER" --init-groups test -x "$VANTIRO_TEST_RUN" ||
      chmod o+x "$VANTIRO_TEST_RUN"
    DIR=$(mktemp -d "$VANTIRO_TEST_RUN/firebird.XXXXXX")
  else
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/vantiro-firebird.XXXXXX")
  fi
  PID=""
  # From here on a failure ends what was started and removes the folder.
  trap 'teardown "$PID" "$DIR"' EXIT
  trap 'exit 1' INT TERM HUP
  chmod 0711 "$DIR"
  setpriv --reuid "$FB_USER" --regid "$FB_USER" --init-groups test -x "$DIR" ||
    die "user $FB_USER cannot reach $DIR (a parent folder is closed to it)"
  install -d -o "$FB_USER" -g "$FB_USER" -m 0750 "$DIR/root" "$DIR/lock" "$DIR/log" "$DIR/run" "$DIR/tmp" \
    "$DIR/guard"
  install -d -o "$FB_USER" -g "$FB_USER" -m 0770 "$DIR/data"

  # Without the right to mount, the server writes the system's log as any
  # Firebird client does, and its guardian locks a file in the system's
  # guardian folder; everything else stays in DIR.
  SANDBOX=0
  if [ -d "$SYSLOG" ] && unshare --mount --propagation private -- sh -c "$SANDBOX_SH" sh "$DIR" true 2>/dev/null; then
    SANDBOX=1
  else
    log "cannot mount folders of its own: the server uses $SYSLOG and $SYSGUARD"
    [ -d "$SYSGUARD" ] || install -d -o "$FB_USER" -g "$FB_USER" -m 0770 "$SYSGUARD"
  fi

  PASSWORD=${VANTIRO_TEST_FB_PASSWORD:-$(python3 -c 'import secrets; print(secrets.token_hex(16))')}
  local port try
  port=$(free_port)
  make_root "$sysroot" "$port"
  make_security_db || die "could not make the security database"

  for try in 1 2 3 4 5; do
    [ "$try" = 1 ] || { port=$(free_port); write_conf "$port"; }
    firebird_cmd /usr/sbin/fbguard -forever -pidfile "$DIR/run/firebird.pid"
    "${CMD[@]}" </dev/null >>"$DIR/log/guardian.out" 2>&1 &
    PID=$!
    printf 'PID=%s\nDIR=%s\n' "$PID" "$DIR" >"$STATE"
    local waited=0
    until password_works "$port"; do
      # A guardian that gave up (its server could not take the port) is tried
      # again on another port; a server that never answers is not.
      if ! guardian_is_ours "$PID" "$DIR"; then
        end_server "$PID" "$DIR"
        PID=""
        break
      fi
      if [ $waited -ge 300 ]; then
        cat "$DIR"/log/* >&2 2>/dev/null || true
        die "the server on port $port does not let SYSDBA in"
      fi
      sleep 0.1; waited=$((waited + 1))
    done
    [ -n "$PID" ] && break
    log "start on port $port failed (try $try)"
  done
  if [ -z "$PID" ]; then
    cat "$DIR"/log/* >&2 2>/dev/null || true
    die "could not start the Firebird server"
  fi
  trap - EXIT

  cat >"$DIR/env" <<EOF
export VANTIRO_TEST_FB_HOST=$HOST
export VANTIRO_TEST_FB_PORT=$port
export VANTIRO_TEST_FB_USER=SYSDBA
export VANTIRO_TEST_FB_PASSWORD=$(printf '%q' "$PASSWORD")
export VANTIRO_TEST_FB_DIR=$DIR/data
EOF
  chmod 600 "$DIR/env"
  log "started (guardian pid $PID, port $port, folder $DIR)"
  cat "$DIR/env"
}

stop() {
  [ -e "$STATE" ] || { log "not running"; return 0; }
  # shellcheck disable=SC1090
  . "$STATE"
  guardian_is_ours "$PID" "$DIR" || log "guardian $PID is no longer our server"
  teardown "$PID" "$DIR"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
