#pragma once

#include "history/store/QVReadAccess.h"
#include "history/store/QVSnapshot.h"
#include "history/store/QVSnapshotFilter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

// The reads of a store: a pool of read connections (query_only), opened as the store's QVReadAccess
// says and lent to one read at a time, on any thread, and the queries that run on them. Each read
// first passes the gate (which fails it, or waits until the writes it must see are written), then
// borrows a connection; a failure is logged ("Could not read the history store ...") and its reason
// handed to the caller.
class QVStoreReaders {
public:
    // The reason to fail a read ("the store is not open"), or empty once the read may go on.
    using Gate = std::function<QString()>;
    using RowCallback = void (*)(void* visitor, const double* values);

    explicit QVStoreReaders(Gate gate) : m_gate(std::move(gate)) {}
    ~QVStoreReaders() { close(); }
    QVStoreReaders(const QVStoreReaders&) = delete;
    QVStoreReaders& operator=(const QVStoreReaders&) = delete;

    // The store the log names.
    void setPath(const QString& path) { m_path = path; }
    // From now on connections open as `access` says; `first`, if any, is the first one in the pool.
    void open(QVReadAccess access, sqlite3* first = nullptr);
    // Waits for the reads in progress, then closes every connection; afterwards reads fail ("the
    // store is closed").
    void close();
    bool isClosed() const { return m_closed; }

    // The reads of QVHistoryStore (see there).
    std::vector<QVSnapshot> fetchSnapshots(const QVSnapshotFilter& filter, QString* error) const;
    bool visitRows(const QVSnapshotFilter& filter, const QStringList& attributes, RowCallback row, void* visitor,
                   QString* error) const;
    std::int64_t count(const QVSnapshotFilter& filter, QString* error) const;
    std::vector<QVCycleAverage> averageMaxChargeByCycles(QString* error) const;

private:
    sqlite3* take(QString* error) const;
    void giveBack(sqlite3* db) const;

    Gate m_gate;
    QString m_path;
    QVReadAccess m_access;
    std::atomic<bool> m_closed{false};
    mutable std::mutex m_mutex;
    // condition_variable_any takes our mutex back in our own (inlined) code after a wait, where a
    // thread sanitizer sees it.
    mutable std::condition_variable_any m_back;
    mutable std::vector<sqlite3*> m_pool;
    mutable int m_out = 0;   // connections lent to reads in progress
};
