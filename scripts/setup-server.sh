#!/usr/bin/env bash
# Prepares a PostgreSQL server for an office: the database DBNAME, its tables
# and rules, and the group roles ql_view, ql_edit and ql_delete. With --demo,
# a new database also gets the demo data and the users admin (every right)
# and lihua (no delete), each with a password of their own: from
# QL_DEMO_ADMIN_PASSWORD and QL_DEMO_LIHUA_PASSWORD, or made and shown once.
# A login role of that name that exists already is left exactly as it is
# unless --reset-roles is given; a superuser's, or one that may create roles,
# is never touched. Runs as the administrator libpq's environment names
# (PGHOST, PGPORT, PGUSER, PGPASSWORD or ~/.pgpass ...). Safe to run again:
# it upgrades an older database and leaves a current one as it is.
#
#   usage: scripts/setup-server.sh [--demo [--reset-roles]] DBNAME
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/setup-server.sh [--demo [--reset-roles]] DBNAME"
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --demo | --reset-roles) options+=("$1"); shift ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "$usage" >&2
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

exec "$tool" "${options[@]}" "$db"
