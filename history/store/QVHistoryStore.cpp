/*
 * Keeps the store's lifecycle and delegates the work. open(), openAtPath() and
 * openReadOnlyAtPath() each succeed or fail once per instance, guarded by m_openAttempted;
 * m_readers.isClosed() marks a store closed for good. open() adds the rescue paths: leaving a
 * foreign file alone, or moving a damaged one aside and recovering its rows through a background
 * save. Writes collect in m_mainContext and go to the writer. Every read goes to the readers,
 * whose gate, readRefusal(), either gives a reason or waits for the writer.
 */
#include "history/store/QVHistoryStore.h"

#include "history/store/QVStoreOpener.h"
#include "history/store/QVStoreRescue.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

std::shared_ptr<QVHistoryStore> QVHistoryStore::sharedStore()
{
    // Made once (thread-safe) and closed with the other statics when the process exits: what is left
    // is written and the file closed. A store still writing after the bound (a file held by another
    // process) is left to the end of the process, so its threads never see freed memory; its
    // unfinished transaction never reaches the file.
    struct Holder {
        // Closing is bounded at 8 s; on timeout a heap copy of the pointer is leaked, so the
        // store's destructor, which would wait without end, never runs.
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
    // A second close, or a close before any open, returns true at once.
    if (m_readers.isClosed())
        return true;
    // The writer is drained before anything is closed; on a timeout every connection stays as it
    // was.
    if (!m_writer.stop(timeoutMs)) {
        QVLog(QStringLiteral("The history store %1 is still writing; it stays open").arg(m_path));
        return false;
    }
    // The readers go first, so that the writer is the last connection: it checkpoints the log and
    // removes it and the shared-memory file.
    m_readers.close();
    m_writer.closeConnection();
    m_open = false;
    return true;
}

QString QVHistoryStore::defaultStorePath()
{
    // The override wins even when no file exists there yet, so it can create a new store.
    const QString overridden = qEnvironmentVariable("VOLTARA_STORE");
    if (!overridden.isEmpty())
        return overridden;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        const QString inDocuments = QDir(documents).filePath("Voltara.sqlite");
        // The documents folder is used only for a store that already exists there; new stores are
        // never created in it.
        if (QFileInfo(inDocuments).isFile())
            return inDocuments;
    }
    return dataStorePath();
}

QString QVHistoryStore::dataStorePath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + "/.local/share";
    const QString folder = QDir(dataHome).filePath("Voltara");
    // Called for its side effect: the folder exists before SQLite tries to create the file.
    QDir().mkpath(folder);
    return QDir(folder).filePath("Voltara.sqlite");
}

bool QVHistoryStore::open(RescueObserver rescued)
{
    // Any later call returns the first result; a closed store also returns false without opening.
    if (m_openAttempted || m_readers.isClosed())
        return m_open;
    m_openAttempted = true;
    const QString path = defaultStorePath();
    QVStoreRefusal refusal;
    if (openWriter(path, &refusal))
        return true;
    using Kind = QVStoreRefusal::Kind;
    // An Unusable refusal is neither moved aside nor replaced.
    if (refusal.kind == Kind::Unusable)
        return false;
    // A file named by $VOLTARA_STORE (--store) that is not a store of ours is the user's: it is
    // refused and left alone.
    const bool named = !qEnvironmentVariableIsEmpty("VOLTARA_STORE");
    if (refusal.kind == Kind::Foreign && named)
        return false;
    // For example, with no override, a foreign file in the documents folder gives path != dataPath
    // and takes the branch below. The same file in the data folder gives path == dataPath and is
    // moved aside by rescue(). With an override, dataPath is the path itself, so only rescue() can
    // follow.
    const QString dataPath = named ? path : dataStorePath();
    if (refusal.kind == Kind::Foreign && path != dataPath) {
        // A file of the store's name in the documents folder that is not a store of ours is someone
        // else's: it is left alone, and the data folder's store is used.
        QVStoreRescueReport report;
        report.kind = QVStoreRescueReport::Kind::LeftAlone;
        report.original = path;
        report.reason = refusal.reason;
        report.storePath = dataPath;
        m_rescueReport = std::make_shared<QVStoreRescueReport>(report);
        QVStoreRefusal dataRefusal;
        // The data folder's store gets its own refusal, and is rescued when it is damaged but
        // still usable.
        const bool opened = openWriter(dataPath, &dataRefusal)
                            || (dataRefusal.kind != Kind::Unusable && rescue(dataPath, dataRefusal, rescued));
        // rescue() gets a copy of `rescued`, which stays usable here. When rescue() ran, its
        // MovedAside report replaced this one and its completion calls the observer, so the
        // observer is called here only while the report is still LeftAlone.
        if (rescued && m_rescueReport->kind == QVStoreRescueReport::Kind::LeftAlone)
            rescued(*m_rescueReport);
        return opened;
    }
    return rescue(path, refusal, std::move(rescued));
}

bool QVHistoryStore::rescue(const QString& path, const QVStoreRefusal& refusal, RescueObserver rescued)
{
    QString error;
    // An empty result means the file could not be moved, and then nothing is opened.
    const QString movedTo = QVStoreRescue::moveAside(path, QDate::currentDate(), &error);
    if (movedTo.isEmpty()) {
        m_openFailure = QStringLiteral("%1, and it could not be moved aside: %2").arg(refusal.reason, error);
        QVLog(QStringLiteral("The history store %1 is unusable (%2)").arg(path, m_openFailure));
        return false;
    }
    QVLog(QStringLiteral("The history store %1 could not be used (%2); it was moved to %3").arg(path, refusal.reason, movedTo));
    // A new, empty store is created at the original path; on failure no report is kept.
    if (!openWriter(path, nullptr))
        return false;
    QVStoreRescueReport report;
    report.kind = QVStoreRescueReport::Kind::MovedAside;
    report.original = path;
    report.reason = refusal.reason;
    report.movedTo = movedTo;
    report.storePath = path;
    m_rescueReport = std::make_shared<QVStoreRescueReport>(report);
    // Written by the work on its background thread and read by the completion, which runs after
    // the work.
    auto problem = std::make_shared<QString>();
    saveInBackground(
        [movedTo, problem](QVPrivateContext& context) { QVStoreRescue::recoverInto(movedTo, context, problem.get()); },
        [report = m_rescueReport, problem, rescued = std::move(rescued)](const QVSaveResult& saved) {
            report->recovered = saved.inserted;
            // A failed save's error takes the place of the reading problem.
            report->recoveryProblem = saved.ok ? *problem : saved.error;
            QVLog(QStringLiteral("Recovered %1 snapshots from %2%3")
                      .arg(saved.inserted)
                      .arg(report->movedTo,
                           report->recoveryProblem.isEmpty() ? QString() : "; not read: " + report->recoveryProblem));
            if (rescued)
                rescued(*report);
        });
    return true;
}

bool QVHistoryStore::openAtPath(const QString& path)
{
    // A closed store stays closed: a writer started now would never be stopped.
    if (m_openAttempted || m_readers.isClosed())
        return m_open;
    m_openAttempted = true;
    return openWriter(path, nullptr);
}

bool QVHistoryStore::openWriter(const QString& path, QVStoreRefusal* refusal)
{
    m_path = path;
    m_readers.setPath(path);
    QVStoreSchema::Writer statements;
    QVStoreRefusal why;
    sqlite3* db = QVStoreOpener::openForWriting(path, m_busyTimeoutMs, statements, &why);
    // Copied on success too, so the caller always sees this attempt's refusal.
    if (refusal)
        *refusal = why;
    if (!db) {
        m_openFailure = why.reason;
        return false;
    }
    m_openFailure.clear();
    m_readers.open(QVReadAccess::ofWritableStore(path));
    m_writer.start(path, db, std::move(statements));
    m_open = true;
    return true;
}

bool QVHistoryStore::openReadOnlyAtPath(const QString& path, QString* error)
{
    if (m_openAttempted) {
        if (!m_open && error)
            *error = QStringLiteral("the store could not be opened before");
        return m_open;
    }
    if (m_readers.isClosed()) {
        if (error)
            *error = QStringLiteral("the store is closed");
        return false;
    }
    m_openAttempted = true;
    m_path = path;
    m_readOnly = true;
    m_readers.setPath(path);
    // The writer is told to refuse, so saves keep nothing while reads work.
    m_writer.setRefusal(QStringLiteral("the history store is open for reading only"));
    QVReadAccess access;
    sqlite3* first = QVStoreOpener::openForReading(path, access, error);
    if (!first) {
        if (error)
            m_openFailure = *error;
        return false;
    }
    m_readers.open(std::move(access), first);
    m_open = true;
    return true;
}

QString QVHistoryStore::readRefusal() const
{
    // Before any open this reads "not open"; after a failed open it carries the recorded reason.
    if (!m_openAttempted || (!m_open && !m_readers.isClosed()))
        return m_openFailure.isEmpty() ? QStringLiteral("the store is not open")
                                       : QStringLiteral("the store could not be opened: %1").arg(m_openFailure);
    // Blocks until every write handed over before this read has reached the file.
    m_writer.waitForHandedOver();
    return {};
}

// MARK: - Writing

QVSnapshot& QVHistoryStore::createSnapshot()
{
    // A deque keeps references to earlier rows valid while new ones are added, so several
    // snapshots can be filled before one save.
    m_mainContext.emplace_back();
    return m_mainContext.back();
}

void QVHistoryStore::save()
{
    if (m_mainContext.empty())
        return;
    // The rows are copied out and the context cleared, so snapshots created from now on go with
    // the next save.
    std::vector<QVSnapshot> rows(m_mainContext.begin(), m_mainContext.end());
    m_mainContext.clear();
    m_writer.write(std::move(rows));   // a store that is not open keeps nothing (its open failure was logged)
}

void QVHistoryStore::saveSnapshot(const QVSnapshot& snapshot)
{
    m_writer.write({snapshot});
}

void QVHistoryStore::saveInBackground(WorkBlock work, SaveCompletion completion)
{
    m_writer.saveInBackground(std::move(work), std::move(completion));
}

void QVHistoryStore::waitUntilWritten() const
{
    m_writer.waitUntilWritten();
}

// MARK: - Reading

std::vector<QVSnapshot> QVHistoryStore::fetchSnapshots(const QVSnapshotFilter& filter, QString* error) const
{
    return m_readers.fetchSnapshots(filter, error);
}

std::vector<double> QVHistoryStore::fetchValues(const QVSnapshotFilter& filter, const QStringList& attributes,
                                                QString* error) const
{
    std::vector<double> values;
    const size_t columns = static_cast<size_t>(attributes.size());
    const bool ok = visitValues(
        filter, attributes, [&](const double* row) { values.insert(values.end(), row, row + columns); }, error);
    // Rows read before a failure are dropped, so a failure always gives an empty result.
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
    return m_readers.count(filter, error);
}

std::vector<QVCycleAverage> QVHistoryStore::averageMaxChargeByCycles(QString* error) const
{
    return m_readers.averageMaxChargeByCycles(error);
}
