/*
 * Describes how a writable store's read connections open, then opens them with connect and readies
 * them with prepare. Call prepare on each connection connect returns before reading.
 */
#include "history/store/QVReadAccess.h"

#include "history/store/QVStoreSchema.h"

#include <QFile>

#include <sqlite3.h>

namespace {

constexpr int readBusyTimeoutMs = 10000;

} // namespace

QVReadAccess QVReadAccess::ofWritableStore(const QString& path)
{
    QVReadAccess access;
    access.uri = QFile::encodeName(path);
    // Without SQLITE_OPEN_CREATE, a missing file is an open error, not a new empty store.
    access.flags = SQLITE_OPEN_READWRITE;
    access.source = QVStoreSchema::snapshotSource(QVStoreSchema::version);
    access.stateTable = true;
    return access;
}

sqlite3* QVReadAccess::connect(QString* error) const
{
    sqlite3* db = nullptr;
    // NOMUTEX gives the connection no lock of its own, so two threads must never use it at once.
    if (sqlite3_open_v2(uri.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, vfs) != SQLITE_OK) {
        if (error)
            *error = QVStoreSchema::lastError(db);
        // The open may hand back a handle even when it fails; it is closed here after its error is
        // read.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, readBusyTimeoutMs);
    return db;
}

bool QVReadAccess::prepare(sqlite3* db, QString* error) const
{
    if (readingViewFrom && !QVStoreSchema::createReadingView(db, readingViewFrom, error))
        return false;
    return QVStoreSchema::exec(db, "PRAGMA query_only = 1", error);
}
