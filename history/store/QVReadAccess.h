#pragma once

#include "history/store/QVStoreCopy.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

// How the read connections of an open store open its file, and what they read from it. Made by
// QVStoreOpener; the reads (QVStoreReaders) open their pooled connections with it.
struct QVReadAccess {
    // The read connections of a store open for writing: its file, as the writer's connection sees it.
    static QVReadAccess ofWritableStore(const QString& path);

    QByteArray uri;              // a file name, or a "file:" URI (with SQLITE_OPEN_URI in flags)
    int flags = 0;               // SQLITE_OPEN_... for sqlite3_open_v2
    const char* vfs = nullptr;   // the VFS by name, or null: SQLite's default
    int readingViewFrom = 0;     // a read-only store of a layout before 3: its version (read through a view)
    QString source;              // what the reads select from (QVStoreSchema::snapshotSource)
    bool stateTable = false;     // the layout keeps the battery states in a table of their own
    std::unique_ptr<QVStoreCopy> copy;   // the private copy read instead of the file, if any

    // A new read connection (busy timeout 10 s); null with the reason in `error`.
    sqlite3* connect(QString* error) const;
    // Makes a new connection one that reads: the reading view if the layout needs one, and queries only.
    bool prepare(sqlite3* db, QString* error) const;
};
