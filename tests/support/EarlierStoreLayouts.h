/*
 * Three SQL scripts, one per earlier store layout, each creating that layout's tables and then
 * stamping the file with the same application_id and a user_version of 1, 2 or 3. Each string
 * holds several statements separated by semicolons.
 */
#pragma once

// The earlier layouts of our store, as their versions of Voltara wrote them (for migration tests
// and for stores that another process keeps writing).
constexpr const char* layoutVersion1 =
    "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL, chargeLevel REAL, currentCharge INTEGER,"
    " maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER, isCharging INTEGER,"
    " isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth TEXT, powerUsageWatts REAL,"
    " temperature REAL);"
    "PRAGMA application_id = 1364610132; PRAGMA user_version = 1;";
// Version 2 adds timeRemainingEstimate to the snapshot table, an index on date, and a
// QVDailySnapshot table.
constexpr const char* layoutVersion2 =
    "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL, chargeLevel REAL, currentCharge INTEGER,"
    " maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER, isCharging INTEGER,"
    " isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth TEXT, powerUsageWatts REAL,"
    " temperature REAL, timeRemainingEstimate REAL);"
    "CREATE INDEX QVSnapshot_date ON QVSnapshot(date);"
    "CREATE TABLE QVDailySnapshot (id INTEGER PRIMARY KEY, date REAL, secondsCharging REAL,"
    " secondsOnBattery REAL, secondsFullyCharged REAL);"
    "PRAGMA application_id = 1364610132; PRAGMA user_version = 2;";
// Version 3 keys snapshots by an integer dateKey in place of id and date, so it needs no date
// index. Several columns have no declared type, so SQLite keeps each value as it was given. The
// script also switches the file to write-ahead logging.
constexpr const char* layoutVersion3 =
    "CREATE TABLE QVSnapshot (dateKey INTEGER PRIMARY KEY, chargeLevel, currentCharge INTEGER,"
    " maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER, isCharging INTEGER,"
    " isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth, powerUsageWatts, temperature,"
    " timeRemainingEstimate);"
    "CREATE TABLE QVDailySnapshot (id INTEGER PRIMARY KEY, date REAL, secondsCharging REAL,"
    " secondsOnBattery REAL, secondsFullyCharged REAL);"
    "PRAGMA application_id = 1364610132; PRAGMA user_version = 3; PRAGMA journal_mode = WAL;";
