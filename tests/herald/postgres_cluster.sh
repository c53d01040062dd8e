#!/usr/bin/env bash
# A private PostgreSQL cluster for the herald's tests: made in a temporary folder, run
# by an unprivileged user (nobody when the tests run as root), reached only through a
# Unix socket in that folder, and removed again.
#   postgres_cluster.sh start STATE   writes the socket folder and the control script
#                                     to STATE (one per line)
#   postgres_cluster.sh stop STATE    stops the cluster and removes its folder
set -euo pipefail
cmd="$1"
state="$2"

bindir_of() {
  local b
  for b in "$(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/x)")" \
           $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$b/initdb" ] && [ -x "$b/pg_ctl" ] && [ -x "$b/postgres" ]; then
      echo "$b"
      return 0
    fi
  done
  return 1
}

case "$cmd" in
  start)
    bindir="$(bindir_of)" || {
      echo "postgres_cluster.sh: initdb, pg_ctl and postgres not found" >&2
      exit 1
    }
    dir="$(mktemp -d /tmp/cvpg.XXXXXX)"
    run=()
    if [ "$(id -u)" = 0 ]; then
      chown nobody "$dir"
      run=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
    chmod 755 "$dir"
    cat >"$dir/pgctl" <<CTL
#!/usr/bin/env bash
# stop | start: the tests' way to take the database away and bring it back.
cd /
exec ${run[*]} "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -m fast "\$@"
CTL
    chmod 755 "$dir/pgctl"
    (cd / && "${run[@]}" "$bindir/initdb" -D "$dir/data" -U herald --auth=trust \
      --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1) || {
      cat "$dir/initdb.log" >&2
      exit 1
    }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
fsync = ${CV_PG_FSYNC:-off}
shared_buffers = 64MB
CONF
    "$dir/pgctl" start >/dev/null
    printf '%s\n%s\n' "$dir" "$dir/pgctl" >"$state"
    echo "PostgreSQL cluster in $dir ($("$bindir/postgres" --version))"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir="$(head -n1 "$state")"
    "$dir/pgctl" stop -m immediate >/dev/null 2>&1 || true
    case "$dir" in /tmp/cvpg.*) rm -rf "$dir" ;; esac
    rm -f "$state"
    ;;
  *)
    echo "usage: postgres_cluster.sh start|stop STATE" >&2
    exit 64
    ;;
esac
