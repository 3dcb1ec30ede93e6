#!/usr/bin/env bash
# Makes a host database of about 1,000,000 filter records, for measuring the
# host from start to the shown list:
#   bash bench/make-million-db.sh FILE [QLHOST]
# The host makes the demo database first (its schema and users); then ten
# business categories each list their own tenth of a chart of accounts of
# four levels (codes sharing long prefixes: 1002, 100201, 10020101,
# 1002010101), in all six directions.
set -euo pipefail
db=${1:?usage: make-million-db.sh FILE [QLHOST]}
host=${2:-"$(dirname "$0")/../build/bin/qlhost"}
rm -f "$db" "$db-wal" "$db-shm"
QT_QPA_PLATFORM=offscreen "$host" --db "$db" --screenshot "$db.png" >/dev/null
rm -f "$db.png"
sqlite3 "$db" >/dev/null <<'SQL'
PRAGMA journal_mode = WAL;
BEGIN;
INSERT INTO ywlb (l_bh, vc_mc)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
SELECT 900 + i, '批量类别' || i FROM n;
CREATE TEMP TABLE tops (code TEXT);
INSERT INTO tops SELECT DISTINCT vc_km FROM kmdm WHERE length(vc_km) = 4 ORDER BY vc_km LIMIT 70;
CREATE TEMP TABLE digits (d INTEGER);
INSERT INTO digits
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24) SELECT i FROM n;
INSERT OR IGNORE INTO kmdm (vc_km, vc_kmmc, l_jb)
SELECT code || printf('%02d', s.d), '明细科目', 2 FROM tops, digits s WHERE s.d <= 10;
INSERT OR IGNORE INTO kmdm (vc_km, vc_kmmc, l_jb)
SELECT code || printf('%02d%02d', s.d, t.d), '明细科目', 3 FROM tops, digits s, digits t WHERE s.d <= 10 AND t.d <= 10;
CREATE TEMP TABLE leaves AS
SELECT code || printf('%02d%02d%02d', s.d, t.d, u.d) AS km FROM tops, digits s, digits t, digits u
WHERE s.d <= 10 AND t.d <= 10 ORDER BY 1;
INSERT OR IGNORE INTO kmdm (vc_km, vc_kmmc, l_jb) SELECT km, '明细科目', 4 FROM leaves;
INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km)
SELECT 901 + (l.rowid % 10), d.d - 1, l.km FROM leaves l, digits d WHERE d.d <= 6
ORDER BY 1, 2, 3 LIMIT (SELECT 1000000 - count(*) FROM kmsx);
COMMIT;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
echo "$db: $(sqlite3 "$db" 'SELECT count(*) FROM kmsx') filter records"
