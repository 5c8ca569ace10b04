#pragma once

#include "history/store/QVPrivateContext.h"
#include "history/store/QVSaveResult.h"
#include "history/store/QVSnapshot.h"
#include "history/store/QVStoreSchema.h"
#include "platform/dispatch/Background.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

// The writer of a store: one thread with the write connection, which writes the jobs handed over in
// order, one transaction each. A job that fails while the file is busy is tried again, in place, as
// long as it takes (so later jobs keep their order); after other errors a few times, then its rows
// are dropped and logged. Jobs are handed over from any thread and return at once.
class QVStoreWriter {
public:
    using WorkBlock = std::function<void(QVPrivateContext&)>;
    using SaveCompletion = std::function<void(const QVSaveResult&)>;

    QVStoreWriter() = default;
    QVStoreWriter(const QVStoreWriter&) = delete;
    QVStoreWriter& operator=(const QVStoreWriter&) = delete;

    // Starts the writer thread on `db` (opened by QVStoreOpener, `statements` prepared on it); `path`
    // names the store in the log.
    void start(const QString& path, sqlite3* db, QVStoreSchema::Writer statements);
    // What a background save that cannot be handed over reports (by default "the history store is
    // not open").
    void setRefusal(const QString& refusal);

    // Hands `rows` over to be written in one transaction; false (nothing kept) when the writer does
    // not run (never started, or stopping).
    bool write(std::vector<QVSnapshot> rows);
    // Runs `work` on a fresh background thread with a fresh private context, then hands the
    // context's rows over as one job that skips rows of a stored date; `completion` gets the result
    // on the main thread.
    void saveInBackground(WorkBlock work, SaveCompletion completion);

    // Blocks until every job handed over before the call has been written (for a read that must see them).
    void waitForHandedOver() const;
    // Blocks until every job (background saves included) has been written.
    void waitUntilWritten() const;
    // Waits at most `timeoutMs` (-1: as long as it takes) for every job to be written, then lets the
    // thread end and waits for it; takes no jobs afterwards. False when the jobs did not finish in
    // time: the writer then runs on.
    bool stop(int timeoutMs);
    // Closes the write connection (after stop(), and after the read connections: the last
    // connection checkpoints the log and removes it and the shared-memory file).
    void closeConnection();

private:
    struct Job {
        std::vector<QVSnapshot> rows;
        bool skipDuplicates = false;
        SaveCompletion completion;   // called on the main thread when set
        std::uint64_t sequence = 0;
    };

    bool enqueue(Job job);
    void writerLoop();
    QVSaveResult write(Job& job, bool* worthRetrying);
    bool allWritten() const { return m_backgroundSaves == 0 && m_done >= m_handedOver; }

    QString m_path;
    sqlite3* m_db = nullptr;
    QVStoreSchema::Writer m_statements;
    BackgroundTask m_thread;
    QString m_refusal = QStringLiteral("the history store is not open");

    mutable std::mutex m_mutex;
    // condition_variable_any takes our mutex back in our own (inlined) code after a wait, where a
    // thread sanitizer sees it; std::condition_variable does it inside the C++ runtime.
    mutable std::condition_variable_any m_queueChanged;
    mutable std::condition_variable_any m_written;
    std::deque<Job> m_queue;
    std::uint64_t m_handedOver = 0;   // sequence of the last job handed over (includes pending background saves)
    std::uint64_t m_done = 0;         // jobs finished, in order
    std::uint64_t m_backgroundSaves = 0;   // background work blocks still running
    bool m_stopping = false;
};
