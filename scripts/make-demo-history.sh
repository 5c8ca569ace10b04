#!/usr/bin/env bash
# Writes a demonstration history ending now into a first-generation store inside FOLDER (as the
# importer expects it: FOLDER/Data/Library/Application Support/Voltara/Voltara.sqlite): one snapshot
# a minute for DAYS days (default 60), on battery, charging and full by turns, with pauses where the
# computer slept, and a battery that loses capacity as its cycle count grows (one cycle every two
# days, counted from the oldest row).
#   scripts/make-demo-history.sh FOLDER [DAYS]
set -euo pipefail
folder=$1
days=${2:-60}
command -v sqlite3 >/dev/null || { echo "make-demo-history: sqlite3 is missing" >&2; exit 1; }
store="$folder/Data/Library/Application Support/Voltara/Voltara.sqlite"
mkdir -p "$(dirname "$store")"
rm -f "$store"
sqlite3 "$store" <<SQL
CREATE TABLE ZQVSNAPSHOT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZCYCLES INTEGER,
  ZISCHARGING INTEGER, ZISCONNECTEDTOPOWERSOURCE INTEGER, ZISFULLYCHARGED INTEGER, ZCURRENTCHARGE INTEGER,
  ZMAXCAPACITY INTEGER, ZMAXCHARGE INTEGER, ZCHARGELEVEL FLOAT, ZDATE TIMESTAMP, ZPOWERUSAGEWATTS FLOAT,
  ZTEMPERATURE FLOAT, ZTIMEREMAININGESTIMATE FLOAT, ZOSXHEALTH VARCHAR);
CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);
CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);
INSERT INTO Z_METADATA VALUES (1, 'D2B5F0A1', x'00');
-- i counts minutes back from now; a stretch of 200 minutes runs on battery for 110, charges for
-- 50 and stays full for 40; every seventh stretch of 130 minutes the computer sleeps.
WITH RECURSIVE m(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM m WHERE i < $days * 1440),
rows AS (
  SELECT i, (i % 200) AS p, 250 + ($days * 1440 - i) / 2880 AS cycles,
         CAST(strftime('%s', 'now') AS INTEGER) - 978307200 - i * 60 AS t
  FROM m WHERE (i / 130) % 7 != 6)
INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, ZCYCLES, ZISCHARGING, ZISCONNECTEDTOPOWERSOURCE, ZISFULLYCHARGED,
  ZCURRENTCHARGE, ZMAXCAPACITY, ZMAXCHARGE, ZCHARGELEVEL, ZDATE, ZPOWERUSAGEWATTS, ZTEMPERATURE,
  ZTIMEREMAININGESTIMATE, ZOSXHEALTH)
SELECT 1, 1, cycles,
       p >= 110 AND p < 160, p < 50 OR p >= 110, p >= 160 AND p < 200 AND 0 OR p < 50,
       3000, 6330, 5900 - (cycles - 250) * 9,
       CASE WHEN p < 50 THEN 100 WHEN p < 110 THEN 100 - (p - 50) * 1.3 ELSE 22 + (p - 110) * 1.5 END,
       t, 9.5, 31.0, 7200, 'Good'
FROM rows;
SQL
echo "$store"
