#pragma once

// Stores with damaged pages, as a failing disk or an interrupted copy leaves them.
#include "support/FirstGenerationStore.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

enum class StoreDamage {
    Rows,         // the table's pages: the rows can still be counted (from the date index), not read
    RowsAndIndex  // the index's pages as well: not even the count works
};

// A store of `rows` snapshots with an index on the date, written straight into the file (no log),
// then damaged as asked. The schema on the first page stays whole, so the file still opens.
inline QString makeDamagedFirstGenerationStore(const QString& container, int rows, StoreDamage damage)
{
    const QString path = makeFirstGenerationStore(container, rows, 0, false);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; CREATE INDEX ZQVSNAPSHOT_ZDATE ON ZQVSNAPSHOT (ZDATE)", nullptr,
                 nullptr, nullptr);
    const auto integer = [db](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        const qint64 value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return value;
    };
    const qint64 pageSize = integer("PRAGMA page_size");
    const qint64 pages = integer("PRAGMA page_count");
    const qint64 metadataRoot = integer("SELECT rootpage FROM sqlite_master WHERE name = 'Z_METADATA'");
    const qint64 indexRoot = integer("SELECT rootpage FROM sqlite_master WHERE name = 'ZQVSNAPSHOT_ZDATE'");
    sqlite3_close(db);
    // The rows were written after the three tables were made and before the index: their pages lie
    // between the last table's root and the index's root; the index fills the pages after it.
    const qint64 from = metadataRoot + 1;
    const qint64 to = damage == StoreDamage::Rows ? indexRoot - 1 : pages;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        for (qint64 page = from; page <= to; ++page) {
            file.seek((page - 1) * pageSize);
            file.write(QByteArray(pageSize, 'X'));
        }
    }
    return path;
}

// Overwrites one leaf page of `table` in the middle of the store file at `path`, as a failing disk
// does; returns how many rows that page held (-1 when no such page was found).
inline qint64 damageOneLeafPage(const QString& path, const char* table = "QVSnapshot")
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const auto integer = [db](const QByteArray& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        const qint64 value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return value;
    };
    const QByteArray leaves = QByteArray("FROM dbstat WHERE name = '") + table + "' AND pagetype = 'leaf'";
    const qint64 pageSize = integer("PRAGMA page_size");
    const qint64 count = integer("SELECT count(*) " + leaves);
    const qint64 page = integer("SELECT pageno " + leaves + " ORDER BY pageno LIMIT 1 OFFSET " + QByteArray::number(count / 2));
    const qint64 rows = integer("SELECT ncell FROM dbstat WHERE pageno = " + QByteArray::number(page));
    sqlite3_close(db);
    QFile file(path);
    if (page <= 1 || rows <= 0 || !file.open(QIODevice::ReadWrite))
        return -1;
    file.seek((page - 1) * pageSize);
    file.write(QByteArray(pageSize, 'X'));
    return rows;
}
