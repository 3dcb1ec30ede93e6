#!/usr/bin/env bash
# Prepares a PostgreSQL server for an office: the database DBNAME, its tables
# and rules, and the group roles ql_view, ql_edit, ql_delete and ql_admin
# (who administers the people in the program, through the schema's functions:
# no CREATEROLE of their own). With --demo, a new database also gets the demo
# data and the users admin (every right, and in ql_admin) and lihua (no
# delete), each with a password of their own: from
# QL_DEMO_ADMIN_PASSWORD and QL_DEMO_LIHUA_PASSWORD, or made and shown once.
# A login role of that name that exists already is left exactly as it is
# unless --reset-roles is given; a superuser's, or one that may create roles,
# is never touched. Runs as the administrator libpq's environment names
# (PGHOST, PGPORT, PGUSER, PGPASSWORD or ~/.pgpass ...). Safe to run again:
# it upgrades an older database and leaves a current one as it is.
#
#   usage: scripts/setup-server.sh [--demo [--reset-roles]] DBNAME
#
# With --from FILE it moves the ledger of one computer, the business database
# file FILE, into the new database DBNAME instead: its categories, chart of
# accounts, filter records, dictionaries and users, in one transaction,
# refusing a database that holds data already, and ends by comparing the
# rows and a checksum of every table on both sides. The users become login
# roles without a password: each needs one set before they can sign in.
#
#   usage: scripts/setup-server.sh --from FILE [--reset-roles] DBNAME
#
# With --tls DIR it makes the office's certificates instead: a small
# certificate authority (kept in DIR and used again on the next run) and a
# certificate of the server for the names given (by default this computer's
# names, localhost and 127.0.0.1), and prints the lines for postgresql.conf
# and pg_hba.conf that make the server take only encrypted connections with
# SCRAM, and the setting of the hosts that makes them check the server.
#
#   usage: scripts/setup-server.sh --tls DIR [SERVER-NAME...]
set -euo pipefail
# Files named on the command line are the caller's, relative to where it runs.
caller_dir=$PWD
cd "$(dirname "$0")/.."

usage="usage: scripts/setup-server.sh [--demo [--reset-roles]] DBNAME
       scripts/setup-server.sh --from FILE [--reset-roles] DBNAME
       scripts/setup-server.sh --tls DIR [SERVER-NAME...]"

# The names a certificate is for, as subjectAltName: addresses as IP, the
# rest as DNS.
alt_names() {
  local list=() name
  for name in "$@"; do
    if [[ $name =~ ^[0-9.]+$ || $name == *:* ]]; then list+=("IP:$name"); else list+=("DNS:$name"); fi
  done
  (IFS=,; echo "${list[*]}")
}

make_certificates() {
  local dir=$1
  shift
  local names=("$@")
  if [ ${#names[@]} -eq 0 ]; then
    names=("$(hostname -f 2>/dev/null || hostname)")
    [ "$(hostname)" != "${names[0]}" ] && names+=("$(hostname)")
    names+=(localhost 127.0.0.1)
  fi
  (umask 077 && mkdir -p -- "$dir")
  dir=$(cd -- "$dir" && pwd)
  # The authority's key signs every server of the office: made once, kept
  # where only its owner reads it. A new one would make every host's copy of
  # ca.crt useless.
  if [ ! -f "$dir/ca.key" ]; then
    (umask 077 && openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$dir/ca.key" -out "$dir/ca.crt" -days 3650 -subj "/CN=qlhost office CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      2>/dev/null)
    # The authority's certificate goes to every computer: anyone may read it.
    chmod 644 "$dir/ca.crt"
    echo "已建立证书颁发机构 $dir/ca.crt（私钥 $dir/ca.key 请妥善保管）" >&2
  fi
  local extensions
  extensions=$(mktemp)
  trap 'rm -f -- "$extensions" "$dir/server.csr"' RETURN
  printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
    "$(alt_names "${names[@]}")" > "$extensions"
  (umask 077 && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=${names[0]}" 2>/dev/null)
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.crt" -days 825 -extfile "$extensions" 2>/dev/null
  echo "已为 ${names[*]} 签发服务器证书 $dir/server.crt" >&2
  cat <<EOT
# postgresql.conf（server.key 须属于运行服务器的用户，如 chown postgres: $dir/server.key）
ssl = on
ssl_cert_file = '$dir/server.crt'
ssl_key_file = '$dir/server.key'
ssl_min_protocol_version = 'TLSv1.2'
password_encryption = 'scram-sha-256'

# pg_hba.conf：网络连接只收加密的，用 SCRAM 验证密码（取代原有的 host 行）
hostssl all all 0.0.0.0/0 scram-sha-256
hostssl all all ::/0      scram-sha-256

# 每台电脑的 qlhost.ini：把 $dir/ca.crt 复制过去，写明其位置
[Database]
CaFile=/path/to/ca.crt
EOT
}

if [ "${1:-}" = "--tls" ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  shift
  make_certificates "$@"
  exit 0
fi
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --demo | --reset-roles) options+=("$1"); shift ;;
    --from)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      file=$2
      [[ $file == /* ]] || file="$caller_dir/$file"
      # Before the database is made for it.
      [ -f "$file" ] || { echo "找不到账套文件 $file" >&2; exit 1; }
      options+=(--from "$file")
      shift 2 ;;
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
