#pragma once

// Builds first-generation history stores (the object-store layout) for tests and benchmarks.
#include <QDir>
#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

// Stops a builder at the first SQLite call that fails, with SQLite's message: a fixture that was
// not written as asked must not reach a test as if it were.
inline void firstGenerationCheck(sqlite3* db, int code, const char* step)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(std::string("building a first-generation store: ") + step + ": " +
                                 (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

// A first-generation store (object-store layout) with `rows` snapshots a minute apart; every
// `incompleteEvery`-th row lacks its health text. With `leaveInLog` the rows stay in the
// write-ahead log, as with a first generation that is still running.
inline QString makeFirstGenerationStore(const QString& container, int rows, int incompleteEvery = 0,
                                        bool leaveInLog = true)
{
    const QString folder = container + "/Data/Library/Application Support/Voltara";
    QDir().mkpath(folder);
    const QString path = folder + "/Voltara.sqlite";
    sqlite3* db = nullptr;
    firstGenerationCheck(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    const auto check = [db](int code, const char* step) { firstGenerationCheck(db, code, step); };
    check(sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL;"
                 "CREATE TABLE ZQVSNAPSHOT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZCYCLES INTEGER, ZISCHARGING INTEGER, ZISCONNECTEDTOPOWERSOURCE INTEGER, ZISFULLYCHARGED INTEGER,"
                 " ZCURRENTCHARGE INTEGER, ZMAXCAPACITY INTEGER, ZMAXCHARGE INTEGER, ZCHARGELEVEL FLOAT, ZDATE TIMESTAMP,"
                 " ZPOWERUSAGEWATTS FLOAT, ZTEMPERATURE FLOAT, ZTIMEREMAININGESTIMATE FLOAT, ZOSXHEALTH VARCHAR);"
                 "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
                 "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
                 "INSERT INTO Z_METADATA VALUES (1, 'D2B5F0A1', x'00');",
                 nullptr, nullptr, nullptr), "schema");
    check(sqlite3_exec(db, leaveInLog ? "PRAGMA wal_autocheckpoint = 0; BEGIN" : "BEGIN", nullptr, nullptr, nullptr),
          "begin");
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db,
                       "INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, ZCYCLES, ZISCHARGING, ZISCONNECTEDTOPOWERSOURCE,"
                       " ZISFULLYCHARGED, ZCURRENTCHARGE, ZMAXCAPACITY, ZMAXCHARGE, ZCHARGELEVEL, ZDATE,"
                       " ZPOWERUSAGEWATTS, ZTEMPERATURE, ZTIMEREMAININGESTIMATE, ZOSXHEALTH)"
                       " VALUES (1, 1, 312, ?, ?, 0, ?, 6330, 5800, ?, ?, 11.5, 30.25, -1, ?)",
                       -1, &s, nullptr), "prepare");
    for (int i = 0; i < rows; ++i) {
        check(sqlite3_bind_int(s, 1, i % 2), "bind");
        check(sqlite3_bind_int(s, 2, i % 2), "bind");
        check(sqlite3_bind_int(s, 3, 3000 + i % 500), "bind");
        check(sqlite3_bind_double(s, 4, 50.0 + (i % 50)), "bind");
        check(sqlite3_bind_double(s, 5, 500000000.125 + i * 60.0), "bind");   // seconds since 2001
        if (incompleteEvery && i % incompleteEvery == 0)
            check(sqlite3_bind_null(s, 6), "bind");
        else
            check(sqlite3_bind_text(s, 6, "Good", -1, SQLITE_STATIC), "bind");
        check(sqlite3_step(s), "insert");
        check(sqlite3_reset(s), "reset");
    }
    check(sqlite3_finalize(s), "finalize");
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    if (leaveInLog)   // keep the log and its index in place
        check(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), "keep the log");
    check(sqlite3_close(db), "close");
    return path;
}
