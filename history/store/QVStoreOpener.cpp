#include "history/store/QVStoreOpener.h"

#include "history/store/QVNoCreateVfs.h"
#include "history/store/QVStoreHeader.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace QVStoreSchema;

namespace {

// "file:/path?mode=ro[&readonly_shm=1]": read-only; with readonly_shm the shared-memory file
// beside a write-ahead-logged store is only read, never created or written.
QByteArray readOnlyUri(const QString& path, bool readOnlySharedMemory)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
    if (readOnlySharedMemory)
        uri += "&readonly_shm=1";
    return uri;
}

// SQLite's result codes for a file whose content makes no sense as a database.
bool isCorruption(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// "ok", or the first problem SQLite's quick check finds (or why it could not run), on one line.
QString quickCheck(sqlite3* db)
{
    sqlite3_stmt* check = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
    else
        verdict = lastError(db);
    sqlite3_finalize(check);
    verdict.remove(QStringLiteral("*** in database main ***"));
    return verdict.simplified();
}

enum class ReadMode { SharedMemoryOnly, Immutable, Copy };

// One attempt of openForReading: the first read connection, or null. An empty `error` after a failed
// attempt means: try the next way.
sqlite3* openForReadingBy(ReadMode mode, const QString& path, QVReadAccess& access, QString* error)
{
    error->clear();
    switch (mode) {
    case ReadMode::Immutable:
        access.uri = readOnlyUri(path, false) + "&immutable=1";
        access.flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        access.vfs = QVNoCreateVfs::name();
        break;
    case ReadMode::SharedMemoryOnly:
        access.uri = readOnlyUri(path, true);
        access.flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        access.vfs = QVNoCreateVfs::name();
        break;
    case ReadMode::Copy:
        access.copy = std::make_unique<QVStoreCopy>();
        if (access.copy->make(path, QStringLiteral("Voltara.sqlite")) != QVStoreCopy::Result::Copied) {
            *error = QStringLiteral("cannot be copied to a temporary folder for reading");
            return nullptr;
        }
        access.uri = readOnlyUri(access.copy->path(), false);
        access.flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        access.vfs = nullptr;
        break;
    }
    sqlite3* db = access.connect(error);
    const auto refuse = [&](const QString& why) -> sqlite3* {
        sqlite3_close_v2(db);
        *error = why;
        return nullptr;
    };
    if (!db)
        return mode == ReadMode::Copy ? nullptr : refuse(QString());
    if (queryInt(db, "SELECT count(*) FROM sqlite_master", -1) < 0) {
        const int code = sqlite3_extended_errcode(db);
        if (mode != ReadMode::Copy
            && ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_PERM))
            return refuse(QString());
        if ((code & 0xff) == SQLITE_NOTADB)
            return refuse(QStringLiteral("not a Voltara history store (not a SQLite database)"));
        return refuse(lastError(db));
    }
    if (queryInt(db, "PRAGMA application_id") != applicationID)
        return refuse(QStringLiteral("not a Voltara history store"));
    const long long version = queryInt(db, "PRAGMA user_version");
    if (version > QVStoreSchema::version)
        return refuse(QStringLiteral("written by a newer version of Voltara (store version %1)").arg(version));
    const long long tables = queryInt(
        db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('QVSnapshot', 'QVBatteryState')");
    if (version < 1 || tables != (version >= 4 ? 2 : 1))
        return refuse(QStringLiteral("not a Voltara history store (unknown store version %1)").arg(version));
    access.readingViewFrom = version < 3 ? static_cast<int>(version) : 0;
    access.source = snapshotSource(static_cast<int>(version));
    access.stateTable = version >= 4;
    if (!access.prepare(db, error))
        return refuse(*error);
    return db;
}

} // namespace

sqlite3* QVStoreOpener::openForWriting(const QString& path, int busyTimeoutMs, Writer& statements,
                                       QVStoreRefusal* refusal)
{
    using Kind = QVStoreRefusal::Kind;
    const auto fail = [&](const QString& reason, Kind kind = Kind::Unusable) -> sqlite3* {
        QVLog(QStringLiteral("Could not open the history store %1: %2. The file was left as it is.").arg(path, reason));
        if (refusal)
            *refusal = {kind, reason};
        return nullptr;
    };

    // A FIFO or a device in the place of the store or of a side file is never opened: opening one
    // blocks, or reads what is not a file.
    for (const QString& file : {path, path + "-wal", path + "-shm", path + "-journal"}) {
        const QFileInfo info(file);
        if ((info.exists() || info.isSymLink()) && !info.isFile())
            return fail(QStringLiteral("%1 is not a regular file").arg(QFileInfo(file).fileName()));
    }
    Kind headerKind = Kind::Unusable;
    QString reason = QVStoreHeader::refusal(path, &headerKind);
    if (!reason.isEmpty())
        return fail(reason, headerKind);
    if (!QFileInfo(path).dir().exists() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("its folder cannot be created"));

    const bool existed = QFileInfo::exists(path);
    QString error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        error = lastError(db);
        const Kind kind = isCorruption(sqlite3_extended_errcode(db)) ? Kind::Damaged : Kind::Unusable;
        sqlite3_close_v2(db);
        return fail(error, kind);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Until the file has proved to be a sound store of ours, closing must not write to it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const bool hadLog = QFileInfo::exists(path + "-wal"), hadSharedMemory = QFileInfo::exists(path + "-shm");
    const auto refuse = [&](const QString& why, Kind kind = Kind::Unusable) {
        // SQLite's own verdict on the last statement: a corrupt file is damaged, whatever the step was.
        if (kind == Kind::Unusable && isCorruption(sqlite3_extended_errcode(db)))
            kind = Kind::Damaged;
        sqlite3_close_v2(db);
        // Opening a write-ahead-logged file creates its (empty) side files; take away those we made.
        if (!hadLog)
            QFile::remove(path + "-wal");
        if (!hadSharedMemory)
            QFile::remove(path + "-shm");
        if (!existed)
            QFile::remove(path);
        return fail(why, kind);
    };

    if (sqlite3_db_readonly(db, "main") == 1)
        return refuse(QStringLiteral("the file cannot be written"));

    // The first read rolls back what a killed process left uncommitted. A file that holds nothing
    // then (empty, or only an unfinished creation) is a new store.
    const long long pages = queryInt(db, "PRAGMA page_count", -1);
    if (pages < 0)
        return refuse(lastError(db));
    if (pages == 0) {
        // The layout and the identifying header fields go straight into the file (not into a
        // write-ahead log), so that even a store killed right after its creation is recognised.
        if (!exec(db, "BEGIN IMMEDIATE", &error))
            return refuse(error);
        if (!create(db, &error)) {
            exec(db, "ROLLBACK");
            return refuse(error);
        }
        const QByteArray pragmas = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                       .arg(applicationID)
                                       .arg(QVStoreSchema::version)
                                       .toUtf8();
        if (!exec(db, pragmas.constData(), &error) || !exec(db, "COMMIT", &error)) {
            exec(db, "ROLLBACK");
            return refuse(error);
        }
    } else {
        if (queryInt(db, "SELECT count(*) FROM sqlite_master", -1) < 0)
            return refuse(lastError(db));
        if (queryInt(db, "PRAGMA application_id") != applicationID)
            return refuse(QStringLiteral("the file is not a Voltara history store"), Kind::Foreign);
        const long long version = queryInt(db, "PRAGMA user_version");
        if (version < 1 || version > QVStoreSchema::version)
            return refuse(QStringLiteral("unknown store version %1").arg(version), Kind::Damaged);
        const QString verdict = quickCheck(db);
        if (verdict != QLatin1String("ok"))
            return refuse(QStringLiteral("the store is damaged (%1)").arg(verdict), Kind::Damaged);
        if (version < QVStoreSchema::version) {
            const QByteArray setVersion = QStringLiteral("PRAGMA user_version = %1").arg(QVStoreSchema::version).toUtf8();
            if (!exec(db, "BEGIN IMMEDIATE", &error))
                return refuse(error);
            if (!migrate(db, static_cast<int>(version), &error) || !exec(db, setVersion.constData(), &error)
                || !exec(db, "COMMIT", &error)) {
                exec(db, "ROLLBACK");
                return refuse(QStringLiteral("the store cannot be migrated (%1)").arg(error));
            }
            // The old table's pages go back to the file system.
            exec(db, "VACUUM");
        }
    }

    if (!exec(db, "PRAGMA journal_mode = WAL", &error) || !exec(db, "PRAGMA synchronous = NORMAL", &error))
        return refuse(error);
    // The writer appends one small row a minute: a small page cache serves it.
    exec(db, "PRAGMA cache_size = -256");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (!prepareWriter(db, statements, &error)) {
        finalizeWriter(statements);
        return refuse(error);
    }
    // The check and a migration read the whole file once; what they needed goes back to the system
    // rather than staying with a process that then idles for days.
    sqlite3_db_release_memory(db);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return db;
}

sqlite3* QVStoreOpener::openForReading(const QString& path, QVReadAccess& access, QString* error)
{
    QString reason;
    const QFileInfo info(path);
    if (!info.exists())
        reason = QStringLiteral("no such file");
    else if (!info.isFile())
        reason = QStringLiteral("not a file");
    else if (info.size() == 0)
        reason = QStringLiteral("not a Voltara history store (empty file)");
    else
        reason = QVStoreHeader::refusal(path);
    // Nothing beside the store is created, folded or removed. A FIFO or device in the place of a side
    // file is refused, never opened (that would block).
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QFileInfo sideInfo(path + side);
        if (reason.isEmpty() && (sideInfo.exists() || sideInfo.isSymLink()) && !sideInfo.isFile())
            reason = QStringLiteral("%1 is not a regular file").arg(sideInfo.fileName());
    }
    // With a writer's shared memory beside the store (the application running, or killed), that
    // memory is only read. A store without side files (closed cleanly) is read as it stands, with
    // SQLite told that it does not change (no -wal or -shm is made). Otherwise (a log without its
    // shared memory, a rollback journal, shared memory SQLite cannot use read-only) a private copy of
    // the store and its log is read.
    const bool sharedMemory = QFileInfo::exists(path + "-shm");
    const bool sideFiles = sharedMemory || QFileInfo::exists(path + "-wal") || QFileInfo::exists(path + "-journal");
    sqlite3* db = nullptr;
    if (reason.isEmpty() && sharedMemory)
        db = openForReadingBy(ReadMode::SharedMemoryOnly, path, access, &reason);
    if (!db && reason.isEmpty() && !sideFiles)
        db = openForReadingBy(ReadMode::Immutable, path, access, &reason);
    if (!db && reason.isEmpty())
        db = openForReadingBy(ReadMode::Copy, path, access, &reason);
    // A store that reads but is damaged is not read as if it were whole.
    if (db) {
        const QString verdict = quickCheck(db);
        if (verdict != QLatin1String("ok")) {
            sqlite3_close_v2(db);
            db = nullptr;
            access.copy.reset();
            reason = QStringLiteral("the store is damaged (%1)").arg(verdict);
        }
    }
    if (!db && error)
        *error = reason;
    return db;
}
