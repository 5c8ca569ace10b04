#pragma once

#include <QString>

// Why a store file could not be opened for writing, and what kind of problem that is: the kind
// decides whether the file may be moved aside (QVStoreRescue) or must be left as it is.
struct QVStoreRefusal {
    enum class Kind {
        None,       // the store opened
        Unusable,   // the file may be sound: it cannot be written now, or a newer version wrote it
        Damaged,    // a store of ours that SQLite finds corrupt (or whose layout makes no sense)
        Foreign,    // not a store of ours: not a SQLite file, or one of another application
    };
    Kind kind = Kind::None;
    QString reason;   // one line, for a message ("the store is damaged (...)")
};
