#pragma once

#include <QString>

class QVSnapshotFilter;
struct sqlite3;
struct sqlite3_stmt;

// A prepared statement of a read connection with a filter's arguments bound; failures are logged
// and kept for the caller. A query on no connection (null) has failed without a reason.
class QVStoreQuery {
public:
    QVStoreQuery(sqlite3* db, const QString& sql, const QVSnapshotFilter& filter);
    ~QVStoreQuery();
    QVStoreQuery(const QVStoreQuery&) = delete;
    QVStoreQuery& operator=(const QVStoreQuery&) = delete;

    sqlite3_stmt* statement() const { return m_statement; }
    // Steps; false at the end or on an error (which is logged).
    bool next();
    bool failed() const { return m_failed || !m_statement; }
    // Hands the reason of a failure to the caller; true when the query succeeded.
    bool report(QString* error) const;

private:
    void fail();

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    QString m_error;
};
