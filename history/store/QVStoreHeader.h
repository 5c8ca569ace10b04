#pragma once

#include "history/store/QVStoreRefusal.h"

#include <QString>

// The 100-byte header of a store file, read by hand before SQLite opens it, so that a file of
// another kind (or of a newer layout) is never opened for writing.
class QVStoreHeader {
public:
    // Why the file at `path` cannot be a store of ours ("not a Voltara history store (not a SQLite
    // database)", "written by a newer version of Voltara (store version N)", ...); empty when it may
    // be one: a store of ours, an empty or missing file, or a file whose only content is a creation
    // that never committed (its rollback journal began on an empty file). `kind`, when given, tells a
    // file that is not ours (Foreign) from one that may be sound (Unusable: unreadable, or newer).
    static QString refusal(const QString& path, QVStoreRefusal::Kind* kind = nullptr);
};
