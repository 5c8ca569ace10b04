#pragma once

#include "history/store/QVPrivateContext.h"
#include "history/store/QVSaveResult.h"
#include "history/store/QVSnapshot.h"
#include "history/store/QVSnapshotFilter.h"
#include "history/store/QVStoreReaders.h"
#include "history/store/QVStoreRefusal.h"
#include "history/store/QVStoreRescueReport.h"
#include "history/store/QVStoreSchema.h"
#include "history/store/QVStoreWriter.h"
#include "platform/dispatch/Background.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// The history store: one SQLite file ("Voltara.sqlite") with the QVSnapshot rows.
//
// The store's face: QVStoreOpener opens the file (for writing or for reading only), QVStoreWriter
// runs the writes and QVStoreReaders the reads; this class holds them together and keeps the state
// of the store (not yet opened, open, closed).
//
// Writes go to one writer thread with its own connection and are written in the order they were
// handed over; the calling thread returns at once. A write that fails while the file is busy (another
// process writing, such as an import) is tried again, in order, until it succeeds or the store closes.
// Reads (fetch..., averageMaxChargeByCycles, count) may run on any thread, each on a pooled read
// connection, and first wait until every row handed over before the call has reached the file, so
// they see them too.
//
// Owners: the shared store lives in a std::shared_ptr (sharedStore()); whatever reads it on another
// thread keeps a std::shared_ptr to it for as long as it reads. Closing drains the writer, then
// closes every connection, so only the store file is left (the log is checkpointed and removed).
//
// A file that cannot be opened, is corrupt, or is not a store of ours is logged and left untouched;
// the store then stays closed: saves keep nothing and reads fail (saying why). Only open(), the
// application's open of its own store, does more: a damaged store is moved aside and read into a
// new one, and a foreign file in the documents folder gives way to the data folder's store
// (QVStoreRescue; rescueReport() tells what happened).
//
// Reads tell failure from an empty result: every read takes an optional `error`; on failure the
// result is empty (false for visitValues) and `error`, when given, holds a one-line reason. With no
// rows the result is empty and `error` stays empty.
class QVHistoryStore {
public:
    static constexpr int schemaVersion = QVStoreSchema::version;         // PRAGMA user_version of the current layout
    static constexpr int applicationID = QVStoreSchema::applicationID;   // PRAGMA application_id of our stores

    // The process-wide store (opened by the application at launch), created on first use and
    // destroyed (drained and closed) when the process exits.
    static std::shared_ptr<QVHistoryStore> sharedStore();

    QVHistoryStore();
    ~QVHistoryStore();   // close(), waiting as long as it takes
    QVHistoryStore(const QVHistoryStore&) = delete;
    QVHistoryStore& operator=(const QVHistoryStore&) = delete;

    // Where the store lives: $VOLTARA_STORE if set; else "Voltara.sqlite" in the documents folder if
    // that file exists; else dataStorePath().
    static QString defaultStorePath();
    // $XDG_DATA_HOME/Voltara/Voltara.sqlite (the folder is created).
    static QString dataStorePath();

    // S1: opens the store at defaultStorePath(). Once per instance; a failed open is not retried.
    // A file there that is damaged, or is not a store of ours, is moved aside ("Voltara-damaged-
    // YYYY-MM-DD.sqlite" beside it) and a new store takes its place, into which every row that can
    // still be read is written in the background; a foreign file in the documents folder is left as
    // it is and the data folder's store is used instead, and one named by $VOLTARA_STORE is refused. Either way rescueReport() says so, and
    // `rescued` is called on the main thread once the report is complete. Main thread.
    using RescueObserver = std::function<void(const QVStoreRescueReport&)>;
    bool open(RescueObserver rescued = {});
    // What open() did with a file it could not use; null when there was none. Main thread.
    const QVStoreRescueReport* rescueReport() const { return m_rescueReport.get(); }
    // Why the store is not open (empty when it is, or when no open was tried).
    QString openFailure() const { return m_openFailure; }
    // S1 on a given file (created when missing). Returns false (and logs) when it cannot be used.
    bool openAtPath(const QString& path);
    // Opens an existing store for reading only, where it is: no file is created or copied, no row is
    // changed, no schema is created or migrated, and no writer runs (SQLite's own -wal and -shm may
    // appear while it reads and go when it closes). Returns false when the store cannot be read;
    // `error` then holds a short reason for a one-line message ("no such file", "not a Voltara
    // history store (not a SQLite database)", ...). Afterwards the reads work as usual and saves
    // keep nothing.
    bool openReadOnlyAtPath(const QString& path, QString* error = nullptr);
    bool isOpen() const { return m_open; }
    bool isReadOnly() const { return m_readOnly; }
    QString path() const { return m_path; }

    // Writes everything handed over (background saves included) and closes every connection. Waits
    // at most `timeoutMs` (-1: as long as it takes); returns false when the writes did not finish in
    // time (the store then stays open and the unfinished transaction never reaches the file).
    // Afterwards the store is closed for good: saves keep nothing, reads fail, and it cannot be opened
    // (also when it was closed before it was ever opened).
    bool close(int timeoutMs = -1);

    // How long a write waits for another connection's lock before it is tried again (default 10 s).
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

    // S2: a new snapshot with no values in the main context (main thread). The reference stays valid
    // until the next save().
    QVSnapshot& createSnapshot();
    // S3: hands the main context's new rows to the writer and returns at once.
    void save();
    // Hands one row to the writer (S2 + S3 in one step).
    void saveSnapshot(const QVSnapshot& snapshot);

    // S4: every row matching the filter, oldest first. Any thread.
    std::vector<QVSnapshot> fetchSnapshots(const QVSnapshotFilter& filter, QString* error = nullptr) const;
    // The fast path of S4: just the named attributes of the matching rows, oldest first, as doubles,
    // row after row (values[row * attributes.size() + column]); booleans are 0/1, an absent value is
    // NaN. `osxHealth` cannot be asked for.
    std::vector<double> fetchValues(const QVSnapshotFilter& filter, const QStringList& attributes,
                                    QString* error = nullptr) const;
    // fetchValues without the result list: calls `row(const double* values)` for each matching row,
    // oldest first, with the named attributes in their order (NaN = absent). The pointer is valid
    // during the call only. Returns false (logged) on failure; rows already visited stay visited.
    template <typename RowVisitor>
    bool visitValues(const QVSnapshotFilter& filter, const QStringList& attributes, RowVisitor&& row,
                     QString* error = nullptr) const
    {
        using Visitor = std::remove_reference_t<RowVisitor>;
        return m_readers.visitRows(
            filter, attributes,
            [](void* visitor, const double* values) { (*static_cast<Visitor*>(visitor))(values); },
            const_cast<void*>(static_cast<const void*>(&row)), error);
    }
    // Only the dates (seconds since 1970) of the matching rows, oldest first.
    std::vector<double> fetchDates(const QVSnapshotFilter& filter, QString* error = nullptr) const;
    // The number of matching rows; -1 on failure.
    std::int64_t count(const QVSnapshotFilter& filter = {}, QString* error = nullptr) const;

    // S5: the average of maxCharge over the rows matching healthRecords(), one entry per distinct
    // (cycles, maxCapacity), ordered by cycles, then maxCapacity.
    std::vector<QVCycleAverage> averageMaxChargeByCycles(QString* error = nullptr) const;

    // S8 (+ S9 in the work block): returns at once; runs `work` on a fresh background thread with a
    // fresh private context, then writes the context's rows to the file in one transaction on the
    // writer, then calls `completion` on the main thread. A row whose date equals a stored row's
    // date (or an earlier row's of the same save) is skipped and counted.
    using WorkBlock = QVStoreWriter::WorkBlock;
    using SaveCompletion = QVStoreWriter::SaveCompletion;
    void saveInBackground(WorkBlock work, SaveCompletion completion);

    // Blocks until every write handed over so far (including background saves) has finished.
    void waitUntilWritten() const;

private:
    // Opens the writer on `path`; `refusal` says why it could not.
    bool openWriter(const QString& path, QVStoreRefusal* refusal);
    // Moves the unusable file at `path` aside, opens a new store there and starts reading the old
    // rows into it. False when the file cannot be moved or the new store not opened.
    bool rescue(const QString& path, const QVStoreRefusal& refusal, RescueObserver rescued);

    // The readers' gate: why a read fails now, or empty once the writes handed over before it are written.
    QString readRefusal() const;

    QString m_path;
    QString m_openFailure;
    std::shared_ptr<QVStoreRescueReport> m_rescueReport;   // shared with the recovery's completion
    std::atomic<bool> m_open{false};
    bool m_openAttempted = false;
    bool m_readOnly = false;
    int m_busyTimeoutMs = 10000;
    std::deque<QVSnapshot> m_mainContext;

    QVStoreWriter m_writer;
    QVStoreReaders m_readers{[this] { return readRefusal(); }};   // after the writer: its gate waits for it
};
