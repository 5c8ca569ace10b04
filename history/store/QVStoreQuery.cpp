/*
 * Wraps one prepared SQLite statement: the constructor prepares the SQL and binds the filter's
 * arguments, next() steps through the rows, and report() hands over the error. fail() records the
 * connection's last error message and logs it, after which next() returns false. The statement is
 * finalized on destruction.
 */
#include "history/store/QVStoreQuery.h"

#include "history/store/QVSnapshotFilter.h"
#include "history/store/QVStoreSchema.h"
#include "platform/log/Log.h"

#include <sqlite3.h>

#include <cmath>

QVStoreQuery::QVStoreQuery(sqlite3* db, const QString& sql, const QVSnapshotFilter& filter) : m_db(db)
{
    // With no connection the query has failed with an empty reason, and report() leaves the
    // caller's error untouched.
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
    // Placeholders are numbered from 1. A whole number below 9.2e18 in size fits sqlite3_int64:
    // 1700000000.0 binds as an integer, 0.5 as a double.
    for (double argument : filter.arguments()) {
        // Keys are whole numbers: bound as integers they make a range of the table's own key.
        if (argument == std::trunc(argument) && std::fabs(argument) < 9.2e18)
            sqlite3_bind_int64(m_statement, i++, static_cast<sqlite3_int64>(argument));
        else
            sqlite3_bind_double(m_statement, i++, argument);
    }
}

QVStoreQuery::~QVStoreQuery()
{
    sqlite3_finalize(m_statement);
}

bool QVStoreQuery::next()
{
    // A query that failed at prepare or at an earlier step is never stepped again.
    if (!m_statement || m_failed)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is the normal end; any other code is an error.
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

bool QVStoreQuery::report(QString* error) const
{
    if (failed() && error && m_db)
        *error = m_error;
    return !failed();
}

void QVStoreQuery::fail()
{
    m_failed = true;
    m_error = QVStoreSchema::lastError(m_db);
    QVLog(QStringLiteral("Could not fetch from the history store: %1").arg(m_error));
}
