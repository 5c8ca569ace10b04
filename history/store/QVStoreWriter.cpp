/*
 * Runs one background thread that owns the write connection and writes queued jobs in the order
 * they were handed over, one transaction per job. write() and saveInBackground() push jobs through
 * enqueue(), which numbers them under m_mutex. writerLoop() pops each job, retries it in place,
 * posts any completion to the main thread and records its sequence in m_done. The wait functions
 * and stop() compare m_done, m_handedOver and m_backgroundSaves under the same mutex and are woken
 * through m_written. stop() must come before closeConnection().
 */
#include "history/store/QVStoreWriter.h"

#include "platform/dispatch/Background.h"
#include "platform/log/Log.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace QVStoreSchema;

namespace {

// Without a QCoreApplication there is no main loop to post to, so the block runs at once on the
// calling thread, which is the writer thread or a background save.
void runOnMainThread(std::function<void()> block)
{
    if (QCoreApplication::instance())
        dispatchToMainThread(std::move(block));
    else
        block();
}

// Errors after which the same write can succeed once another connection lets go of the file.
bool isBusy(int code)
{
    // SQLite extended result codes keep the primary code in their low eight bits, so the extended
    // variants of busy and locked count as busy too.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

} // namespace

void QVStoreWriter::start(const QString& path, sqlite3* db, QVStoreSchema::Writer statements)
{
    m_path = path;
    m_db = db;
    m_statements = std::move(statements);
    // The thread handle is set under the mutex because enqueue() reads isStarted() under it from
    // other threads.
    std::lock_guard lock(m_mutex);
    m_thread = runInBackground(QStringLiteral("history writer"), [this] { writerLoop(); });
}

void QVStoreWriter::setRefusal(const QString& refusal)
{
    std::lock_guard lock(m_mutex);
    m_refusal = refusal;
}

bool QVStoreWriter::write(std::vector<QVSnapshot> rows)
{
    Job job;
    job.rows = std::move(rows);
    return enqueue(std::move(job));
}

bool QVStoreWriter::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // Once m_stopping is set, no job can enter the queue after the writer thread has drained
        // it and returned.
        if (m_stopping || !m_thread.isStarted())
            return false;
        // Sequences start at 1 and rise by one per job, and the queue is first in, first out, so a
        // finished job's sequence can stand for every job before it.
        job.sequence = ++m_handedOver;
        m_queue.push_back(std::move(job));
    }
    m_queueChanged.notify_one();
    return true;
}

void QVStoreWriter::saveInBackground(WorkBlock work, SaveCompletion completion)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before the thread starts, so allWritten() cannot report zero between this call
        // and the moment its rows are queued.
        ++m_backgroundSaves;
    }
    runInBackground(QStringLiteral("history save"), [this, work = std::move(work), completion = std::move(completion)]() mutable {
        QVPrivateContext context;
        if (work)
            work(context);
        Job job;
        job.rows = context.takeInsertedObjects();
        job.skipDuplicates = true;
        // Copied, not moved, because completion is still needed below to report a refusal.
        job.completion = completion ? completion : [](const QVSaveResult&) {};
        if (!enqueue(std::move(job)) && completion) {
            QVSaveResult result;
            {
                std::lock_guard lock(m_mutex);
                result.error = m_refusal;
            }
            runOnMainThread([completion = std::move(completion), result] { completion(result); });
        }
        // Decremented only after the job is queued or refused, so allWritten() never sees neither
        // the save nor its job.
        std::lock_guard lock(m_mutex);
        --m_backgroundSaves;
        m_written.notify_all();
    });
}

void QVStoreWriter::writerLoop()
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
        // Example: a busy file is retried after 50, 100, 200, 400 and 800 ms, then every 1000 ms;
        // other errors end the loop at the fourth failure.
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
            // Set for failed jobs too, since a dropped job is also finished.
            m_done = job.sequence;
        }
        m_written.notify_all();
    }
}

QVSaveResult QVStoreWriter::write(Job& job, bool* busy)
{
    QVSaveResult result;
    // On any failure this rolls back an open transaction, drops the cached state ids because
    // states inserted in that transaction are gone, and reports no rows.
    const auto failed = [&] {
        result.error = lastError(m_db);
        *busy = isBusy(sqlite3_extended_errcode(m_db));
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK");
        forgetStates(m_statements);
        result.inserted = result.skippedDuplicates = 0;
        return result;
    };
    // IMMEDIATE takes the write lock at once, so a busy file fails here before any row is
    // inserted.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    for (const QVSnapshot& row : job.rows) {
        switch (insert(m_db, m_statements, row, job.skipDuplicates)) {
        case Insertion::Inserted: ++result.inserted; break;
        case Insertion::Duplicate: ++result.skippedDuplicates; break;
        case Insertion::Failed: return failed();
        }
    }
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    result.ok = true;
    return result;
}

void QVStoreWriter::waitForHandedOver() const
{
    std::unique_lock lock(m_mutex);
    // The count is taken at the call, so jobs handed over during the wait do not prolong it.
    const std::uint64_t handedOver = m_handedOver;
    m_written.wait(lock, [&] { return m_done >= handedOver; });
}

void QVStoreWriter::waitUntilWritten() const
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return allWritten(); });
}

bool QVStoreWriter::stop(int timeoutMs)
{
    {
        std::unique_lock lock(m_mutex);
        const auto written = [this] { return allWritten(); };
        if (timeoutMs < 0) {
            m_written.wait(lock, written);
        } else if (!m_written.wait_for(lock, std::chrono::milliseconds(timeoutMs), written)) {
            // m_stopping stays false, so the writer keeps taking and writing jobs.
            return false;
        }
        m_stopping = true;
    }
    // The writer wakes, finds the queue empty and returns, so the wait below ends.
    m_queueChanged.notify_all();
    m_thread.wait();
    return true;
}

void QVStoreWriter::closeConnection()
{
    // The statements are finalized before the connection closes, because statements left prepared
    // keep a connection open.
    finalizeWriter(m_statements);
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}
