#!/usr/bin/env bash
# A throwaway Firebird 4 server for the tests, on 127.0.0.1 and a free port.
# Debian 12 packages no Firebird 4, so the server runs from Debian trixie's
# packages in a chroot built for this run under the run's folder: its own
# configuration, security database and SYSDBA password. The system's servers,
# configuration and passwords are neither used nor touched.
#
#   firebird4.sh start   prints the export lines the tests read (stdout only)
#   firebird4.sh stop    ends the server this script started, and nothing else
#
# The chroot's /proc is mounted in a mount namespace of the server's own (and
# of each install step's): it goes away with the last process inside, and the
# machine's mount table never holds it.
#
# The data folder has one path on both sides: VANTIRO_TEST_FB4_DIR is a link
# from the run's folder to the folder of the same absolute path inside the
# chroot, so a database path a test makes there is the path the server opens.
set -euo pipefail

STATE=${VANTIRO_TEST_RUN:-${TMPDIR:-/tmp}}/vantiro-firebird4.state
HOST=127.0.0.1
SUITE=trixie
PACKAGES="firebird4.0-server firebird4.0-utils firebird4.0-examples"
FBBIN=/usr/lib/firebird/4.0/bin
FBCONF=/etc/firebird/4.0
SECDB=/var/lib/firebird/4.0/system/security4.fdb

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# This machine's Debian mirror (VANTIRO_DEBIAN_MIRROR overrides it).
mirror() {
  local m=${VANTIRO_DEBIAN_MIRROR:-}
  if [ -z "$m" ] && [ -r /etc/apt/sources.list.d/debian.sources ]; then
    m=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$m" ] && [ -r /etc/apt/sources.list ]; then
    m=$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list)
  fi
  echo "${m:-http://deb.debian.org/debian}"
}

# A process of DIR's chroot: its root folder is DIR/root.
in_our_root() {
  local pid=$1 dir=$2
  [ -n "$pid" ] && alive "$pid" || return 1
  [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$dir/root" ]
}

guardian_is_ours() {
  in_our_root "$1" "$2" && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -- "fbguard -forever"
}

# end_server PID DIR: ends the guardian PID, then the server it names should
# the guardian have left it behind; both only when they run in DIR's chroot.
end_server() {
  local pid=$1 dir=$2 server=""
  [ -r "$dir/root/run/firebird4.0/firebird.pid" ] && server=$(cat "$dir/root/run/firebird4.0/firebird.pid" 2>/dev/null || true)
  if guardian_is_ours "$pid" "$dir"; then
    end_pid "$pid"
    log "stopped (guardian pid $pid)"
  fi
  if in_our_root "$server" "$dir"; then end_pid "$server"; fi
}

# Unmounts whatever is still mounted under DIR (only a start interrupted
# between a mount and its namespace's end leaves such), deepest first.
unmount_under() {
  local dir=$1 m
  while read -r m; do
    umount -l "$m" 2>/dev/null || log "could not unmount $m"
  done < <(awk -v d="$dir/" 'index($2, d) == 1 {print $2}' /proc/self/mounts | sort -r)
}

# Ends what DIR's start started, removes DIR and the state file.
teardown() {
  end_server "$1" "$2"
  unmount_under "$2"
  rm -rf --one-file-system "$2"
  rm -f "$STATE"
}

# root_cmd CMD...: sets CMD to run CMD as root in the chroot, with /proc
# mounted in a mount namespace of its own. Every step execs the next, so a
# CMD started in the background has the pid of $!.
root_cmd() {
  CMD=(unshare --mount --propagation private -- sh -c 'r=$1; shift
mount -n -t proc proc "$r/proc" || exit 1
exec chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C "$@"' sh "$ROOT" "$@")
}

in_root() { root_cmd "$@"; "${CMD[@]}"; }

sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

# Builds the chroot: a minimal trixie with the Firebird 4 packages.
build_root() {
  local m
  m=$(mirror)
  log "building a Debian $SUITE chroot from $m (about a minute)"
  debootstrap --variant=minbase "$SUITE" "$ROOT" "$m" >"$DIR/debootstrap.log" 2>&1 ||
    { tail -20 "$DIR/debootstrap.log" >&2; return 1; }
  echo "deb $m $SUITE main" >"$ROOT/etc/apt/sources.list"
  # Without it the server exits at once, silently.
  printf '127.0.0.1 localhost\n' >"$ROOT/etc/hosts"
  {
    in_root apt-get update -q &&
      in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $PACKAGES
  } >"$DIR/apt.log" 2>&1 || { tail -20 "$DIR/apt.log" >&2; return 1; }
}

# Firebird 4 ships no ib_udf, and loads no external function library unless
# told: the tests' schemas declare ib_udf's functions, so this machine's
# Firebird 3 ib_udf (and the libib_util it needs) goes into the server's UDF
# folder, the only one it may load from.
install_udf() {
  local udf lib fbroot
  udf=$(ls /usr/lib/*/firebird/3.0/UDF/ib_udf.so 2>/dev/null | head -1)
  lib=$(ls /usr/lib/*/libib_util.so /lib/*/libib_util.so 2>/dev/null | head -1)
  [ -n "$udf" ] && [ -n "$lib" ] || { log "no ib_udf of Firebird 3 here: the server loads no UDF"; return 0; }
  fbroot=$(ls -d "$ROOT"/usr/lib/*/firebird/4.0 | head -1)
  mkdir -p "$fbroot/UDF"
  cp -L "$udf" "$fbroot/UDF/ib_udf.so"
  cp -L "$lib" "$(dirname "$fbroot")/../libib_util.so"
  sed -i 's/^#\?UdfAccess = .*/UdfAccess = Restrict UDF/' "$ROOT$FBCONF/firebird.conf"
}

write_conf() {
  sed -i "s/^RemoteBindAddress = .*/RemoteBindAddress = $HOST/" "$ROOT$FBCONF/firebird.conf"
  # Included late in firebird.conf: it wins over any earlier setting.
  echo "RemoteServicePort = $1" >"$ROOT$FBCONF/service-port.conf"
}

start() {
  running_from_state guardian_is_ours "guardian pid" && return 0
  if [ -e "$STATE" ]; then
    teardown "$PID" "$DIR"   # what a dead guardian left behind
  fi
  command -v debootstrap >/dev/null || die "debootstrap is not installed (run scripts/install-deps.sh)"
  command -v fbsvcmgr >/dev/null || die "firebird3.0-utils is not installed (run scripts/install-deps.sh)"
  [ "$(id -u)" = 0 ] || die "building and entering a chroot needs root"

  if [ -n "${VANTIRO_TEST_RUN:-}" ]; then
    mkdir -p "$VANTIRO_TEST_RUN"
    DIR=$(mktemp -d "$VANTIRO_TEST_RUN/firebird4.XXXXXX")
  else
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/vantiro-firebird4.XXXXXX")
  fi
  chmod 0711 "$DIR"
  ROOT=$DIR/root
  PID=""
  # From here on a failure ends what was started and removes the folder.
  trap 'teardown "$PID" "$DIR"' EXIT
  trap 'exit 1' INT TERM HUP
  printf 'PID=\nDIR=%s\n' "$DIR" >"$STATE"

  build_root || die "could not build the Firebird 4 chroot"
  install_udf
  local uid gid
  uid=$(awk -F: '$1 == "firebird" {print $3}' "$ROOT/etc/passwd")
  gid=$(awk -F: '$1 == "firebird" {print $4}' "$ROOT/etc/passwd")
  [ -n "$uid" ] && [ -n "$gid" ] || die "the chroot has no user firebird"

  # The data folder, at the same absolute path inside the chroot.
  mkdir -p "$ROOT$DIR/data"
  chown "$uid:$gid" "$ROOT$DIR/data"
  chmod 0770 "$ROOT$DIR/data"
  ln -s "$ROOT$DIR/data" "$DIR/data"
  mkdir -p "$ROOT/run/firebird4.0"
  chown "$uid:$gid" "$ROOT/run/firebird4.0"
  # The installer's random password is not ours.
  rm -f "$ROOT$FBCONF/SYSDBA.password"

  PASSWORD=${VANTIRO_TEST_FB4_PASSWORD:-$(python3 -c 'import secrets; print(secrets.token_hex(16))')}
  printf 'CREATE OR ALTER USER SYSDBA PASSWORD %s;\nCOMMIT;\n' "$(sql_literal "$PASSWORD")" |
    in_root ISC_USER=SYSDBA FIREBIRD_LOCK=/tmp/setup-lock "$FBBIN/isql-fb" -q "$SECDB" >"$DIR/security.log" 2>&1 ||
    { cat "$DIR/security.log" >&2; die "could not set the SYSDBA password"; }
  # The embedded engine's lock files of that step are root's: not the server's.
  rm -rf "$ROOT/tmp/setup-lock"
  chown "$uid:$gid" "$ROOT$SECDB"

  local port try
  for try in 1 2 3 4 5; do
    port=$(free_port)
    write_conf "$port"
    root_cmd chroot --userspec="$uid:$gid" --groups="$gid" / \
      "$FBBIN/fbguard" -forever -pidfile /run/firebird4.0/firebird.pid
    "${CMD[@]}" </dev/null >>"$DIR/guardian.out" 2>&1 &
    PID=$!
    printf 'PID=%s\nDIR=%s\n' "$PID" "$DIR" >"$STATE"
    local waited=0
    until password_works "$port"; do
      # A guardian that gave up (its server could not take the port) is tried
      # again on another port; a server that never answers is not.
      if ! alive "$PID"; then
        end_server "$PID" "$DIR"
        PID=""
        break
      fi
      if [ $waited -ge 300 ]; then
        cat "$DIR/guardian.out" "$ROOT"/var/log/firebird/*.log >&2 2>/dev/null || true
        die "the server on port $port does not let SYSDBA in"
      fi
      sleep 0.1; waited=$((waited + 1))
    done
    [ -n "$PID" ] && break
    log "start on port $port failed (try $try)"
  done
  if [ -z "$PID" ]; then
    cat "$DIR/guardian.out" "$ROOT"/var/log/firebird/*.log >&2 2>/dev/null || true
    die "could not start the Firebird 4 server"
  fi
  trap - EXIT

  cat >"$DIR/env" <<EOF
export VANTIRO_TEST_FB4_HOST=$HOST
export VANTIRO_TEST_FB4_PORT=$port
export VANTIRO_TEST_FB4_USER=SYSDBA
export VANTIRO_TEST_FB4_PASSWORD=$(printf '%q' "$PASSWORD")
export VANTIRO_TEST_FB4_DIR=$DIR/data
export VANTIRO_TEST_FB4_ROOT=$ROOT
EOF
  chmod 600 "$DIR/env"
  log "started (guardian pid $PID, port $port, folder $DIR)"
  cat "$DIR/env"
}

stop() {
  [ -e "$STATE" ] || { log "not running"; return 0; }
  # shellcheck disable=SC1090
  . "$STATE"
  guardian_is_ours "$PID" "$DIR" || log "guardian ${PID:-?} is no longer our server"
  teardown "$PID" "$DIR"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
