#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

class QVPrivateContext;

// What is done with a store file that cannot be used: it is moved aside, never deleted, and every
// row that can still be read from it goes into the new store that takes its place.
class QVStoreRescue {
public:
    // Renames `path` (and its -wal, -shm and -journal files) to "Voltara-damaged-YYYY-MM-DD.sqlite"
    // beside it, with "-2", "-3", ... before ".sqlite" when that name is taken. The new path, or an
    // empty string with the reason in `error` (nothing is moved then).
    static QString moveAside(const QString& path, const QDate& day, QString* error);
    // Reads every row that can still be read from the store file at `damaged` into `context`. Returns
    // the number of rows; `problem` gets what could not be read (empty when nothing was lost).
    static std::int64_t recoverInto(const QString& damaged, QVPrivateContext& context, QString* problem);
};
