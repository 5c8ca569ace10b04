#pragma once

// A laptop's year of minute snapshots with the values the battery reading makes (percentages from
// whole percents, watts from milliamperes and millivolts, tenths of degrees), in a daily rhythm:
// nights on external power and full, a working day on battery, charging back to full in the
// afternoon, the evening on external power. Written as a first-generation store (object-store layout),
// the form in which such a history comes to be imported.
#include "history/store/QVSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

// Calls `row` for `count` snapshots a minute apart from `start` (seconds since 1970).
inline void forEachLaptopMinute(double start, int count, const std::function<void(const QVSnapshot&)>& row)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitterMs(0, 40), milliamps(700, 1600), millivolts(11100, 12600),
        tenths(290, 380), drain(0, 9);
    int percent = 100;
    std::uint64_t cycles = 211, maxCharge = 4980;
    for (int i = 0; i < count; ++i) {
        const int minuteOfDay = i % 1440;
        if (minuteOfDay == 0 && i > 0) {
            ++cycles;
            if (i % (1440 * 9) == 0)
                --maxCharge;
        }
        const bool onBattery = minuteOfDay >= 8 * 60 + 30 && minuteOfDay < 15 * 60 && percent > 12;
        bool charging = false;
        if (onBattery) {
            if (drain(random) < 2)
                --percent;
        } else if (percent < 100) {
            charging = true;
            if (i % 2 == 0)
                ++percent;
        }
        const int mA = onBattery ? milliamps(random) : charging ? 2100 : 0;
        QVSnapshot s;
        s.date = start + 60.0 * i + jitterMs(random) / 1000.0;
        s.chargeLevel = (percent / 100.0) * 100.0;
        s.currentCharge = maxCharge * std::uint64_t(percent) / 100;
        s.maxCharge = maxCharge;
        s.maxCapacity = 5300;
        s.cycles = cycles;
        s.isCharging = charging;
        s.isConnectedToPowerSource = !onBattery;
        s.isFullyCharged = !onBattery && percent == 100;
        s.osxHealth = QStringLiteral("Good");
        s.powerUsageWatts = std::fabs((mA / 1000.0) * (millivolts(random) / 1000.0));
        s.temperature = (tenths(random) * 10) / 100.0;
        s.timeRemainingEstimate = onBattery ? double(percent * 4 * 60) : -2.0;
        row(s);
    }
}

// The same rows as a first-generation store at `path`; returns the file's size once closed.
inline qint64 writeFirstGenerationLaptopYear(const QString& path, double start, int count)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL;"
                 "CREATE TABLE ZQVSNAPSHOT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZCYCLES INTEGER, ZISCHARGING INTEGER, ZISCONNECTEDTOPOWERSOURCE INTEGER, ZISFULLYCHARGED INTEGER,"
                 " ZCURRENTCHARGE INTEGER, ZMAXCAPACITY INTEGER, ZMAXCHARGE INTEGER, ZCHARGELEVEL FLOAT, ZDATE TIMESTAMP,"
                 " ZPOWERUSAGEWATTS FLOAT, ZTEMPERATURE FLOAT, ZTIMEREMAININGESTIMATE FLOAT, ZOSXHEALTH VARCHAR);"
                 "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
                 "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
                 "INSERT INTO Z_METADATA VALUES (1, 'D2B5F0A1', x'00');"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, ZCYCLES, ZISCHARGING, ZISCONNECTEDTOPOWERSOURCE,"
                       " ZISFULLYCHARGED, ZCURRENTCHARGE, ZMAXCAPACITY, ZMAXCHARGE, ZCHARGELEVEL, ZDATE,"
                       " ZPOWERUSAGEWATTS, ZTEMPERATURE, ZTIMEREMAININGESTIMATE, ZOSXHEALTH)"
                       " VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    forEachLaptopMinute(start, count, [&](const QVSnapshot& r) {
        sqlite3_bind_int64(s, 1, sqlite3_int64(*r.cycles));
        sqlite3_bind_int(s, 2, *r.isCharging);
        sqlite3_bind_int(s, 3, *r.isConnectedToPowerSource);
        sqlite3_bind_int(s, 4, *r.isFullyCharged);
        sqlite3_bind_int64(s, 5, sqlite3_int64(*r.currentCharge));
        sqlite3_bind_int64(s, 6, sqlite3_int64(*r.maxCapacity));
        sqlite3_bind_int64(s, 7, sqlite3_int64(*r.maxCharge));
        sqlite3_bind_double(s, 8, *r.chargeLevel);
        sqlite3_bind_double(s, 9, *r.date - 978307200.0);
        sqlite3_bind_double(s, 10, *r.powerUsageWatts);
        sqlite3_bind_double(s, 11, *r.temperature);
        sqlite3_bind_double(s, 12, *r.timeRemainingEstimate);
        sqlite3_bind_text(s, 13, "Good", -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    });
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);   // checkpoints the log into the file
    return QFileInfo(path).size();
}
