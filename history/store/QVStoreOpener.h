#pragma once

#include "history/store/QVReadAccess.h"
#include "history/store/QVStoreRefusal.h"
#include "history/store/QVStoreSchema.h"

#include <QString>

struct sqlite3;

// Opens a store file, for writing or for reading only, and refuses what is not a sound store of ours
// without changing it. Both ways first read the file's header by hand (QVStoreHeader).
class QVStoreOpener {
public:
    // The write connection of the store at `path` (created when missing, migrated when of an older
    // layout, in write-ahead-log mode), with `statements` prepared on it. Null when the file cannot be
    // used: the reason is logged (and given in `refusal`, with its kind) and the file, with its side
    // files, is left as it was.
    static sqlite3* openForWriting(const QString& path, int busyTimeoutMs, QVStoreSchema::Writer& statements,
                                   QVStoreRefusal* refusal = nullptr);
    // An existing store opened where it is for reading only: no file is created, no row changed, no
    // schema created or migrated. Fills `access` (how further read connections open it) and returns
    // its first read connection; null when it cannot be read, with a one-line reason in `error`.
    static sqlite3* openForReading(const QString& path, QVReadAccess& access, QString* error);
};
