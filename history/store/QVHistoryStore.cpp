#include "history/store/QVHistoryStore.h"

#include "history/store/QVStoreSchema.h"
#include "platform/dispatch/Background.h"
#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <limits>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

using namespace QVStoreSchema;

namespace {

constexpr int readBusyTimeoutMs = 10000;

void runOnMainThread(std::function<void()> block)
{
    if (QCoreApplication::instance())
        dispatchToMainThread(std::move(block));
    else
        block();
}

// Reads a big-endian 32-bit field of the SQLite file header.
quint32 headerField(const QByteArray& header, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(header.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// True when `path`-journal is the rollback journal of a transaction that began on an empty file:
// rolling it back leaves nothing, so the file is only an uncommitted creation.
bool isUncommittedCreation(const QString& path)
{
    QFile journal(path + "-journal");
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = journal.read(28);
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return header.size() == 28 && header.startsWith(magic) && headerField(header, 16) == 0;
}

// Looks at the file's header without SQLite, so that a file of another kind is never opened for
// writing. Empty `reason` = the file may be ours (or is empty / missing / an uncommitted creation).
QString inspectHeader(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QByteArray header = file.read(100);
    QString reason;
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        reason = QStringLiteral("not a Voltara history store (not a SQLite database)");
    else if (headerField(header, 68) != static_cast<quint32>(QVHistoryStore::applicationID))
        reason = QStringLiteral("not a Voltara history store");
    else if (headerField(header, 60) > static_cast<quint32>(QVHistoryStore::schemaVersion))
        return QStringLiteral("written by a newer version of Voltara (store version %1)").arg(headerField(header, 60));
    if (!reason.isEmpty() && isUncommittedCreation(path))
        return {};
    return reason;
}

sqlite3* openConnection(const QString& path, int flags, int busyTimeoutMs, QString* error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = lastError(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}

// Errors after which the same write can succeed once another connection lets go of the file.
bool isBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

// The default file system of SQLite, except that it never creates or deletes a database, log or
// journal file. A read-only connection in write-ahead-log mode otherwise creates an empty -wal file
// beside a store that has none, and would delete a -wal beside an empty file.
constexpr const char* noCreateVfsName = "voltara-nocreate";
sqlite3_vfs* baseVfs = nullptr;

int noCreateOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    constexpr int besideTheStore = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL
                                   | SQLITE_OPEN_SUPER_JOURNAL;
    if (name && (flags & besideTheStore))
        flags &= ~SQLITE_OPEN_CREATE;   // temporary files (sorting) still go to the temporary folder
    return baseVfs->xOpen(baseVfs, name, file, flags, outFlags);
}

int noDelete(sqlite3_vfs*, const char*, int)
{
    return SQLITE_IOERR_DELETE;
}

const char* noCreateVfs()
{
    static std::once_flag registered;
    static sqlite3_vfs vfs;
    std::call_once(registered, [] {
        baseVfs = sqlite3_vfs_find(nullptr);
        vfs = *baseVfs;
        vfs.pNext = nullptr;
        vfs.zName = noCreateVfsName;
        vfs.xOpen = noCreateOpen;
        vfs.xDelete = noDelete;
        sqlite3_vfs_register(&vfs, 0);
    });
    return noCreateVfsName;
}

// "file:/path?mode=ro[&readonly_shm=1]": read-only; with readonly_shm the shared-memory file
// beside a write-ahead-logged store is only read, never created or written.
QByteArray readOnlyUri(const QString& path, bool readOnlySharedMemory)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
    if (readOnlySharedMemory)
        uri += "&readonly_shm=1";
    return uri;
}

} // namespace

std::shared_ptr<QVHistoryStore> QVHistoryStore::sharedStore()
{
    // Made once (thread-safe) and closed with the other statics when the process exits: what is left
    // is written and the file closed. A store still writing after the bound (a file held by another
    // process) is left to the end of the process, so its threads never see freed memory; its
    // unfinished transaction never reaches the file.
    struct Holder {
        std::shared_ptr<QVHistoryStore> store = std::make_shared<QVHistoryStore>();
        ~Holder()
        {
            if (!store->close(8000))
                new std::shared_ptr<QVHistoryStore>(std::move(store));   // deliberately never freed
        }
    };
    static Holder holder;
    return holder.store;
}

QVHistoryStore::QVHistoryStore() = default;

QVHistoryStore::~QVHistoryStore()
{
    close();
}

bool QVHistoryStore::close(int timeoutMs)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return true;
        const auto written = [this] { return m_backgroundSaves == 0 && m_done >= m_handedOver; };
        if (timeoutMs < 0) {
            m_written.wait(lock, written);
        } else if (!m_written.wait_for(lock, std::chrono::milliseconds(timeoutMs), written)) {
            QVLog(QStringLiteral("The history store %1 is still writing; it stays open").arg(m_path));
            return false;
        }
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_writerThread.wait();
    closeConnections();
    return true;
}

void QVHistoryStore::closeConnections()
{
    std::unique_lock lock(m_readerMutex);
    m_closed = true;
    m_readersBack.wait(lock, [this] { return m_readersOut == 0; });
    // The readers go first, so that the writer is the last connection: it checkpoints the log and
    // removes it and the shared-memory file.
    for (sqlite3* reader : m_readers)
        sqlite3_close_v2(reader);
    m_readers.clear();
    QVStoreSchema::finalizeWriter(m_statements);
    if (m_writer)
        sqlite3_close_v2(m_writer);
    m_writer = nullptr;
    m_open = false;
}

QString QVHistoryStore::defaultStorePath()
{
    const QString overridden = qEnvironmentVariable("VOLTARA_STORE");
    if (!overridden.isEmpty())
        return overridden;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        const QString inDocuments = QDir(documents).filePath("Voltara.sqlite");
        if (QFileInfo(inDocuments).isFile())
            return inDocuments;
    }
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + "/.local/share";
    const QString folder = QDir(dataHome).filePath("Voltara");
    QDir().mkpath(folder);
    return QDir(folder).filePath("Voltara.sqlite");
}

bool QVHistoryStore::open()
{
    if (m_openAttempted)
        return m_open;
    return openAtPath(defaultStorePath());
}

bool QVHistoryStore::openAtPath(const QString& path)
{
    if (m_openAttempted)
        return m_open;
    m_openAttempted = true;
    m_path = path;
    m_open = openFile(path);
    if (m_open)
        m_writerThread = runInBackground(QStringLiteral("history writer"), [this] { writerLoop(); });
    return m_open;
}

bool QVHistoryStore::openFile(const QString& path)
{
    const auto fail = [&](const QString& reason) {
        QVLog(QStringLiteral("Could not open the history store %1: %2. The file was left as it is.").arg(path, reason));
        return false;
    };

    QString reason = inspectHeader(path);
    if (!reason.isEmpty())
        return fail(reason);
    if (!QFileInfo(path).dir().exists() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("its folder cannot be created"));

    const bool existed = QFileInfo::exists(path);
    QString error;
    sqlite3* db = openConnection(path, SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE), m_busyTimeoutMs,
                                 &error);
    if (!db)
        return fail(error);
    // Until the file has proved to be a sound store of ours, closing must not write to it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const bool hadLog = QFileInfo::exists(path + "-wal"), hadSharedMemory = QFileInfo::exists(path + "-shm");
    const auto refuse = [&](const QString& why) {
        sqlite3_close_v2(db);
        // Opening a write-ahead-logged file creates its (empty) side files; take away those we made.
        if (!hadLog)
            QFile::remove(path + "-wal");
        if (!hadSharedMemory)
            QFile::remove(path + "-shm");
        if (!existed)
            QFile::remove(path);
        return fail(why);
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
                                       .arg(schemaVersion)
                                       .toUtf8();
        if (!exec(db, pragmas.constData(), &error) || !exec(db, "COMMIT", &error)) {
            exec(db, "ROLLBACK");
            return refuse(error);
        }
    } else {
        if (queryInt(db, "SELECT count(*) FROM sqlite_master", -1) < 0)
            return refuse(lastError(db));
        if (queryInt(db, "PRAGMA application_id") != applicationID)
            return refuse(QStringLiteral("the file is not a Voltara history store"));
        const long long version = queryInt(db, "PRAGMA user_version");
        if (version < 1 || version > schemaVersion)
            return refuse(QStringLiteral("unknown store version %1").arg(version));
        sqlite3_stmt* check = nullptr;
        QString verdict;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        else
            verdict = lastError(db);
        sqlite3_finalize(check);
        if (verdict != QLatin1String("ok"))
            return refuse(QStringLiteral("the store is damaged (%1)").arg(verdict));
        if (version < schemaVersion) {
            const QByteArray setVersion = QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion).toUtf8();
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

    if (!prepareWriter(db, m_statements, &error))
        return refuse(error);
    m_writer = db;
    m_source = snapshotSource(schemaVersion);
    m_stateTable = true;
    // The check and a migration read the whole file once; what they needed goes back to the system
    // rather than staying with a process that then idles for days.
    sqlite3_db_release_memory(db);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return true;
}

bool QVHistoryStore::openReadOnlyAtPath(const QString& path, QString* error)
{
    QString reason;
    if (m_openAttempted) {
        if (!m_open && error)
            *error = QStringLiteral("the store could not be opened before");
        return m_open;
    }
    m_openAttempted = true;
    m_path = path;
    m_readOnly = true;

    const QFileInfo info(path);
    if (!info.exists())
        reason = QStringLiteral("no such file");
    else if (!info.isFile())
        reason = QStringLiteral("not a file");
    else if (info.size() == 0)
        reason = QStringLiteral("not a Voltara history store (empty file)");
    else
        reason = inspectHeader(path);
    // Always where it is, unless SQLite can neither read it there nor make the files it needs: then
    // a private copy of the store and its log. With a writer's shared memory beside the store (the
    // application running, or killed), that memory is only read, and no file changes at all.
    // Otherwise the file is opened as usual but for queries only: SQLite makes its -wal and -shm
    // while it reads and removes them when it closes (folding a log left without its shared memory
    // into the file: the rows stay as they are).
    const bool sharedMemory = QFileInfo::exists(path + "-shm");
    bool opened = false;
    if (reason.isEmpty() && sharedMemory)
        opened = openForReading(path, ReadMode::SharedMemoryOnly, &reason);
    if (!opened && reason.isEmpty())
        opened = openForReading(path, ReadMode::InPlace, &reason);
    if (!opened && reason.isEmpty())
        openForReading(path, ReadMode::Copy, &reason);
    m_open = reason.isEmpty();
    if (!m_open && error)
        *error = reason;
    return m_open;
}

// One attempt of openReadOnlyAtPath. An empty `error` after a failed attempt means: try the next way.
bool QVHistoryStore::openForReading(const QString& path, ReadMode mode, QString* error)
{
    error->clear();
    switch (mode) {
    case ReadMode::InPlace:
        m_readerUri = QFile::encodeName(QFileInfo(path).absoluteFilePath());
        m_readerFlags = SQLITE_OPEN_READWRITE;
        m_readerVfs = nullptr;
        break;
    case ReadMode::SharedMemoryOnly:
        m_readerUri = readOnlyUri(path, true);
        m_readerFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        m_readerVfs = noCreateVfs();
        break;
    case ReadMode::Copy: {
        m_copyFolder = std::make_unique<QTemporaryDir>();
        const QString copy = m_copyFolder->filePath(QStringLiteral("Voltara.sqlite"));
        if (!m_copyFolder->isValid() || !QFile::copy(path, copy)
            || (QFileInfo::exists(path + "-wal") && !QFile::copy(path + "-wal", copy + "-wal"))) {
            *error = QStringLiteral("cannot be copied to a temporary folder for reading");
            return false;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        m_readerUri = readOnlyUri(copy, false);
        m_readerFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        m_readerVfs = nullptr;
        break;
    }
    }
    sqlite3* db = openReader(error);
    const auto refuse = [&](const QString& why) {
        sqlite3_close_v2(db);
        *error = why;
        return false;
    };
    if (!db)
        return mode == ReadMode::Copy ? false : refuse(QString());
    if (queryInt(db, "SELECT count(*) FROM sqlite_master", -1) < 0) {
        const int code = sqlite3_extended_errcode(db);
        if (mode != ReadMode::Copy
            && ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_PERM))
            return refuse(QString());
        if ((code & 0xff) == SQLITE_NOTADB)
            return refuse(QStringLiteral("not a Voltara history store (not a SQLite database)"));
        return refuse(lastError(db));
    }
    // A file that SQLite could open only for reading is read through its shared memory, or a copy.
    if (mode == ReadMode::InPlace && sqlite3_db_readonly(db, "main") == 1)
        return refuse(QString());
    if (queryInt(db, "PRAGMA application_id") != applicationID)
        return refuse(QStringLiteral("not a Voltara history store"));
    const long long version = queryInt(db, "PRAGMA user_version");
    if (version > schemaVersion)
        return refuse(QStringLiteral("written by a newer version of Voltara (store version %1)").arg(version));
    const long long tables = queryInt(
        db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('QVSnapshot', 'QVBatteryState')");
    if (version < 1 || tables != (version >= 4 ? 2 : 1))
        return refuse(QStringLiteral("not a Voltara history store (unknown store version %1)").arg(version));
    m_readingViewFrom = version < 3 ? static_cast<int>(version) : 0;
    m_source = snapshotSource(static_cast<int>(version));
    m_stateTable = version >= 4;
    if (!prepareReader(db, error))
        return refuse(*error);
    m_readers.push_back(db);
    return true;
}

// MARK: - Writing

QVSnapshot& QVHistoryStore::createSnapshot()
{
    m_mainContext.emplace_back();
    return m_mainContext.back();
}

void QVHistoryStore::save()
{
    if (m_mainContext.empty())
        return;
    Job job;
    job.rows.assign(m_mainContext.begin(), m_mainContext.end());
    m_mainContext.clear();
    enqueue(std::move(job));   // a store that is not open keeps nothing (its open failure was logged)
}

void QVHistoryStore::saveSnapshot(const QVSnapshot& snapshot)
{
    Job job;
    job.rows.push_back(snapshot);
    enqueue(std::move(job));
}

bool QVHistoryStore::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_writerThread.isStarted() || m_stopping)
            return false;
        job.sequence = ++m_handedOver;
        m_queue.push_back(std::move(job));
    }
    m_queueChanged.notify_one();
    return true;
}

void QVHistoryStore::saveInBackground(WorkBlock work, SaveCompletion completion)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_backgroundSaves;
    }
    runInBackground(QStringLiteral("history save"), [this, work = std::move(work), completion = std::move(completion)]() mutable {
        QVPrivateContext context;
        if (work)
            work(context);
        Job job;
        job.rows = context.takeInsertedObjects();
        job.skipDuplicates = true;
        job.completion = completion ? completion : [](const QVSaveResult&) {};
        if (!enqueue(std::move(job)) && completion) {
            QVSaveResult result;
            result.error = m_readOnly ? QStringLiteral("the history store is open for reading only")
                                      : QStringLiteral("the history store is not open");
            runOnMainThread([completion = std::move(completion), result] { completion(result); });
        }
        std::lock_guard lock(m_mutex);
        --m_backgroundSaves;
        m_written.notify_all();
    });
}

void QVHistoryStore::writerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;   // stopping, and everything handed over is written
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The job is tried again until it succeeds, in place, so later jobs keep their order: while
        // another connection holds the file (busy), as long as it takes; after other errors, a few times.
        QVSaveResult result;
        for (int attempt = 0, failures = 0;; ++attempt) {
            bool busy = false;
            result = write(job, &busy);
            if (result.ok || (!busy && ++failures > 3))
                break;
            if (attempt == 0)
                QVLog(QStringLiteral("Could not save to the history store %1 yet (%2); trying again")
                          .arg(m_path, result.error));
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1000, 50 << std::min(attempt, 5))));
        }
        if (!result.ok)
            QVLog(QStringLiteral("Could not save to the history store %1: %2").arg(m_path, result.error));
        if (job.completion)
            runOnMainThread([completion = std::move(job.completion), result] { completion(result); });
        {
            std::lock_guard lock(m_mutex);
            m_done = job.sequence;
        }
        m_written.notify_all();
    }
}

QVSaveResult QVHistoryStore::write(Job& job, bool* busy)
{
    QVSaveResult result;
    const auto failed = [&] {
        result.error = lastError(m_writer);
        *busy = isBusy(sqlite3_extended_errcode(m_writer));
        if (!sqlite3_get_autocommit(m_writer))
            exec(m_writer, "ROLLBACK");
        forgetStates(m_statements);
        result.inserted = result.skippedDuplicates = 0;
        return result;
    };
    if (sqlite3_exec(m_writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    for (const QVSnapshot& row : job.rows) {
        switch (insert(m_writer, m_statements, row, job.skipDuplicates)) {
        case Insertion::Inserted: ++result.inserted; break;
        case Insertion::Duplicate: ++result.skippedDuplicates; break;
        case Insertion::Failed: return failed();
        }
    }
    if (sqlite3_exec(m_writer, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    result.ok = true;
    return result;
}

void QVHistoryStore::waitFor(std::uint64_t sequence) const
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [&] { return m_done >= sequence; });
}

void QVHistoryStore::waitUntilWritten() const
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [&] { return m_backgroundSaves == 0 && m_done >= m_handedOver; });
}

// MARK: - Reading

sqlite3* QVHistoryStore::takeReader(QString* error) const
{
    const auto fail = [&](const QString& why) -> sqlite3* {
        QVLog(QStringLiteral("Could not read the history store %1: %2").arg(m_path, why));
        if (error)
            *error = why;
        return nullptr;
    };
    if (!m_openAttempted || (!m_open && !m_closed))
        return fail(QStringLiteral("the store is not open"));
    std::uint64_t handedOver;
    {
        std::lock_guard lock(m_mutex);
        handedOver = m_handedOver;
    }
    waitFor(handedOver);
    {
        std::lock_guard lock(m_readerMutex);
        if (m_closed)
            return fail(QStringLiteral("the store is closed"));
        ++m_readersOut;
        if (!m_readers.empty()) {
            sqlite3* db = m_readers.back();
            m_readers.pop_back();
            return db;
        }
    }
    QString why;
    sqlite3* db = openReader(&why);
    if (db && !prepareReader(db, &why)) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    if (!db) {
        returnReader(nullptr);
        return fail(why);
    }
    return db;
}

sqlite3* QVHistoryStore::openReader(QString* error) const
{
    if (!m_readOnly)
        return openConnection(m_path, SQLITE_OPEN_READWRITE, readBusyTimeoutMs, error);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_readerUri.constData(), &db, m_readerFlags | SQLITE_OPEN_NOMUTEX, m_readerVfs) != SQLITE_OK) {
        if (error)
            *error = lastError(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, readBusyTimeoutMs);
    return db;
}

bool QVHistoryStore::prepareReader(sqlite3* db, QString* error) const
{
    if (m_readingViewFrom && !createReadingView(db, m_readingViewFrom, error))
        return false;
    return exec(db, "PRAGMA query_only = 1", error);
}

// Lends a connection back (null: only the count of lent connections).
void QVHistoryStore::returnReader(sqlite3* db) const
{
    {
        std::lock_guard lock(m_readerMutex);
        --m_readersOut;
        if (db) {
            if (m_closed) {
                sqlite3_close_v2(db);
            } else {
                sqlite3_db_release_memory(db);   // an idle connection keeps no page cache
                m_readers.push_back(db);
            }
        }
    }
    m_readersBack.notify_all();
}

namespace {

// A prepared statement of a read connection; failures are logged and kept for the caller.
class Query {
public:
    Query(sqlite3* db, const QString& sql, const QVSnapshotFilter& filter) : m_db(db)
    {
        if (!db) {
            m_failed = true;
            return;
        }
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), -1, &m_statement, nullptr) != SQLITE_OK) {
            fail();
            m_statement = nullptr;
            return;
        }
        int i = 1;
        for (double argument : filter.arguments()) {
            // Keys are whole numbers: bound as integers they make a range of the table's own key.
            if (argument == std::trunc(argument) && std::fabs(argument) < 9.2e18)
                sqlite3_bind_int64(m_statement, i++, static_cast<sqlite3_int64>(argument));
            else
                sqlite3_bind_double(m_statement, i++, argument);
        }
    }
    ~Query() { sqlite3_finalize(m_statement); }

    sqlite3_stmt* statement() const { return m_statement; }
    // Steps; false at the end or on an error (which is logged).
    bool next()
    {
        if (!m_statement || m_failed)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    bool failed() const { return m_failed || !m_statement; }
    // Hands the reason of a failure to the caller; true when the query succeeded.
    bool report(QString* error) const
    {
        if (failed() && error && m_db)
            *error = m_error;
        return !failed();
    }

private:
    void fail()
    {
        m_failed = true;
        m_error = lastError(m_db);
        QVLog(QStringLiteral("Could not fetch from the history store: %1").arg(m_error));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    QString m_error;
};

QString whereClause(const QVSnapshotFilter& filter)
{
    return filter.sqlWhere().isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.sqlWhere();
}

} // namespace

std::vector<QVSnapshot> QVHistoryStore::fetchSnapshots(const QVSnapshotFilter& filter, QString* error) const
{
    std::vector<QVSnapshot> rows;
    sqlite3* db = takeReader(error);
    if (!db)
        return rows;
    {
        Query query(db, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY dateKey").arg(columnList(), m_source, whereClause(filter)),
                    filter);
        while (query.next())
            rows.push_back(read(query.statement(), 0));
        if (!query.report(error))
            rows.clear();
    }
    returnReader(db);
    return rows;
}

bool QVHistoryStore::visitRows(const QVSnapshotFilter& filter, const QStringList& attributes,
                               void (*row)(void* visitor, const double* values), void* visitor, QString* error) const
{
    std::vector<int> kinds;
    QStringList columns;
    for (const QString& attribute : attributes) {
        const int index = static_cast<int>(QVSnapshot::attributeNames().indexOf(attribute));
        if (index < 0 || attribute == QLatin1String("osxHealth")) {
            const QString why = QStringLiteral("unknown attribute %1").arg(attribute);
            QVLog(QStringLiteral("Could not fetch from the history store: %1").arg(why));
            if (error)
                *error = why;
            return false;
        }
        kinds.push_back(index);
        columns << columnForAttribute(attribute);
    }
    if (attributes.isEmpty())
        return true;
    // When the filter reads no battery state, the snapshots are read alone and each row's state
    // values are taken from those of its state id met before: a year of minutes has some 1,500
    // states, and looking each row's state up in the state table would cost more than the scan. A
    // new id is looked up while the scan runs, so in the same read transaction.
    std::vector<int> fromState;   // for each attribute: its index among the state columns, or -1
    QStringList stateColumns;
    const bool filterReadsStates = std::any_of(stateAttributes().begin(), stateAttributes().end(),
                                               [&](const QString& name) { return filter.sqlWhere().contains(name); });
    if (m_stateTable && !filterReadsStates) {
        QStringList own;
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const bool state = stateAttributes().contains(attributes[i]);
            fromState.push_back(state ? static_cast<int>(stateColumns.size()) : -1);
            (state ? stateColumns : own) << columns[i];
        }
        if (stateColumns.isEmpty())
            fromState.clear();
        else
            columns = own << QStringLiteral("stateId");
    }
    const QString source = fromState.empty() ? m_source : QStringLiteral("QVSnapshot");
    sqlite3* db = takeReader(error);
    if (!db)
        return false;
    bool ok = false;
    {
        Query query(db, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY dateKey")
                            .arg(columns.join(", "), source, whereClause(filter)),
                    filter);
        Query stateQuery(fromState.empty() ? nullptr : db,
                         QStringLiteral("SELECT %1 FROM QVBatteryState WHERE id = ?").arg(stateColumns.join(", ")), {});
        const int count = static_cast<int>(attributes.size());
        const int stateCount = static_cast<int>(stateColumns.size());
        std::vector<double> values(static_cast<size_t>(count));
        std::unordered_map<std::int64_t, size_t> stateAt;   // state id -> its values in stateValues
        std::vector<double> stateValues(static_cast<size_t>(stateCount), std::numeric_limits<double>::quiet_NaN());
        std::int64_t lastState = 0;   // the state of the row before (rows of a state come in runs)
        size_t lastAt = 0;
        bool hasLast = false;
        while (query.next()) {
            sqlite3_stmt* s = query.statement();
            if (fromState.empty()) {
                for (int c = 0; c < count; ++c)
                    values[c] = readValue(s, c, kinds[c]);
                row(visitor, values.data());
                continue;
            }
            const int stateColumn = count - stateCount;
            size_t at = 0;   // an absent state id: the absent values at 0
            if (sqlite3_column_type(s, stateColumn) != SQLITE_NULL) {
                const std::int64_t id = sqlite3_column_int64(s, stateColumn);
                if (hasLast && id == lastState) {
                    at = lastAt;
                } else if (const auto known = stateAt.find(id); known != stateAt.end()) {
                    at = known->second;
                } else {
                    sqlite3_stmt* lookup = stateQuery.statement();
                    sqlite3_reset(lookup);
                    sqlite3_bind_int64(lookup, 1, id);
                    if (stateQuery.next()) {
                        at = stateValues.size();
                        for (int c = 0; c < count; ++c)
                            if (fromState[c] >= 0)
                                stateValues.push_back(0);
                        for (int c = 0; c < count; ++c)
                            if (fromState[c] >= 0)
                                stateValues[at + fromState[c]] = readValue(lookup, fromState[c], kinds[c]);
                    } else if (stateQuery.failed()) {
                        break;
                    }
                    stateAt.emplace(id, at);
                }
                lastState = id, lastAt = at, hasLast = true;
            }
            for (int c = 0, own = 0; c < count; ++c)
                values[c] = fromState[c] >= 0 ? stateValues[at + fromState[c]] : readValue(s, own++, kinds[c]);
            row(visitor, values.data());
        }
        ok = query.report(error) && (fromState.empty() || stateQuery.report(error));
    }
    returnReader(db);
    return ok;
}

std::vector<double> QVHistoryStore::fetchValues(const QVSnapshotFilter& filter, const QStringList& attributes,
                                                QString* error) const
{
    std::vector<double> values;
    const size_t columns = static_cast<size_t>(attributes.size());
    const bool ok = visitValues(
        filter, attributes, [&](const double* row) { values.insert(values.end(), row, row + columns); }, error);
    if (!ok)
        values.clear();
    return values;
}

std::vector<double> QVHistoryStore::fetchDates(const QVSnapshotFilter& filter, QString* error) const
{
    return fetchValues(filter, {QStringLiteral("date")}, error);
}

std::int64_t QVHistoryStore::count(const QVSnapshotFilter& filter, QString* error) const
{
    sqlite3* db = takeReader(error);
    if (!db)
        return -1;
    std::int64_t result = -1;
    {
        Query query(db, QStringLiteral("SELECT count(*) FROM %1%2").arg(m_source, whereClause(filter)), filter);
        if (query.next())
            result = sqlite3_column_int64(query.statement(), 0);
        if (!query.report(error))
            result = -1;
    }
    returnReader(db);
    return result;
}

std::vector<QVCycleAverage> QVHistoryStore::averageMaxChargeByCycles(QString* error) const
{
    std::vector<QVCycleAverage> groups;
    const QVSnapshotFilter filter = QVSnapshotFilter::healthRecords();
    sqlite3* db = takeReader(error);
    if (!db)
        return groups;
    {
        Query query(db,
                    QStringLiteral("SELECT cycles, maxCapacity, avg(maxCharge) FROM %1%2"
                                   " GROUP BY cycles, maxCapacity ORDER BY cycles, maxCapacity")
                        .arg(m_source, whereClause(filter)),
                    filter);
        while (query.next()) {
            sqlite3_stmt* s = query.statement();
            QVCycleAverage group;
            group.cycles = static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(s, 0)));
            group.maxCapacity = static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(s, 1)));
            group.result = sqlite3_column_double(s, 2);
            groups.push_back(group);
        }
        if (!query.report(error))
            groups.clear();
    }
    returnReader(db);
    return groups;
}
