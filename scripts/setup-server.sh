#!/usr/bin/env bash
# Prepares a PostgreSQL server for an office: the database DBNAME, its tables
# and rules, and the group roles ql_view, ql_edit and ql_delete. With --demo,
# a new database also gets the demo data and the users admin (every right)
# and lihua (no delete), whose password comes from QL_DEMO_PASSWORD or is
# asked for. Runs as the administrator libpq's environment names (PGHOST,
# PGPORT, PGUSER, PGPASSWORD or ~/.pgpass ...). Safe to run again: it
# upgrades an older database and leaves a current one as it is.
#
#   usage: scripts/setup-server.sh [--demo] DBNAME
set -euo pipefail
cd "$(dirname "$0")/.."

demo=()
if [ "${1:-}" = "--demo" ]; then
  demo=(--demo)
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: scripts/setup-server.sh [--demo] DBNAME" >&2
  exit 2
fi
db=$1

build=${BUILD_DIR:-build}
tool="$build/bin/qlserver-setup"
if [ ! -x "$tool" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target qlserver-setup
fi

# The name goes to psql as a variable, quoted by psql itself.
exists=$(psql -X -q -t -A -d postgres -v db="$db" <<< "SELECT 1 FROM pg_database WHERE datname = :'db'")
if [ "$exists" != "1" ]; then
  createdb -- "$db"
  echo "已建立数据库 $db"
fi

if [ ${#demo[@]} -gt 0 ] && [ -z "${QL_DEMO_PASSWORD:-}" ]; then
  read -r -s -p "演示用户 admin 和 lihua 的密码：" QL_DEMO_PASSWORD
  echo
  [ -n "$QL_DEMO_PASSWORD" ] || { echo "密码不能为空" >&2; exit 2; }
fi
export QL_DEMO_PASSWORD=${QL_DEMO_PASSWORD:-}
exec "$tool" "${demo[@]}" "$db"
