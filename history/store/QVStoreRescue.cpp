/*
 * Moves an unusable store file out of the way under a free dated name, and refills a new store
 * from it. moveAside first picks a name that neither the store nor any of its side files occupies.
 * It then renames the side files and the store last, and undoes the side-file renames when a step
 * fails. recoverInto opens the moved file read-only and inserts each row it still yields into the
 * given context.
 */
#include "history/store/QVStoreRescue.h"

#include "history/store/QVPrivateContext.h"
#include "history/store/QVReadOnlyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <vector>

namespace {

// These are the companion files SQLite may keep beside a store; each one moves with the store
// under the same suffix.
constexpr std::array<const char*, 3> sideFiles = {"-wal", "-shm", "-journal"};

bool taken(const QString& path)
{
    // QFileInfo::exists follows links, so a link whose target is gone is checked apart: it still
    // occupies the name.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true;
    for (const char* side : sideFiles) {
        if (QFileInfo::exists(path + side))
            return true;
    }
    return false;
}

} // namespace

QString QVStoreRescue::moveAside(const QString& path, const QDate& day, QString* error)
{
    const QDir folder = QFileInfo(path).dir();
    const QString stem = QStringLiteral("Voltara-damaged-%1").arg(day.toString(Qt::ISODate));
    QString target = folder.filePath(stem + ".sqlite");
    // Tries the plain name, then -2 up to -1000; for example, with the plain name and -2 taken,
    // the store becomes Voltara-damaged-<day>-3.sqlite.
    for (int n = 2; taken(target); ++n) {
        if (n > 1000) {
            *error = QStringLiteral("no free name for it in %1").arg(QDir::toNativeSeparators(folder.path()));
            return {};
        }
        target = folder.filePath(QStringLiteral("%1-%2.sqlite").arg(stem).arg(n));
    }
    // The side files go first: the moment the store itself is moved, nothing of it is left behind.
    // What fails puts back what was moved.
    std::vector<const char*> moved;
    const auto putBack = [&](const QString& why) {
        for (const char* side : moved)
            QFile::rename(target + side, path + side);
        *error = why;
        return QString();
    };
    for (const char* side : sideFiles) {
        // Only side files that are present (or are links) are moved, so a store with no -journal
        // is not refused for lacking one.
        if (!QFileInfo::exists(path + side) && !QFileInfo(path + side).isSymLink())
            continue;
        if (!QFile::rename(path + side, target + side))
            return putBack(QStringLiteral("%1%2 cannot be renamed").arg(QFileInfo(path).fileName(), side));
        moved.push_back(side);
    }
    QFile store(path);
    if (!store.rename(target))
        return putBack(QStringLiteral("it cannot be renamed (%1)").arg(store.errorString()));
    return target;
}

std::int64_t QVStoreRescue::recoverInto(const QString& damaged, QVPrivateContext& context, QString* problem)
{
    // When the file cannot be opened, no row is read and 0 is returned.
    const std::unique_ptr<QVReadOnlyStore> store = QVReadOnlyStore::openStore(damaged, problem);
    if (!store)
        return 0;
    return store->recoverRows([&context](const QVSnapshot& row) { context.insertSnapshot(row); }, problem);
}
