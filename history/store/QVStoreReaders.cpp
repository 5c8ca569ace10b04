/*
 * Runs the history store's read queries over a pool of read connections. take() first asks m_gate,
 * when set, whether reading is allowed, then lends a pooled connection or opens and prepares a new
 * one through m_access, counting it in m_out. giveBack() returns it and wakes close(), which marks
 * the readers closed, waits until no connection is out and closes the pooled ones. Each reader
 * takes one connection, builds its SELECT over m_access.source with the filter's WHERE clause,
 * steps it through QVStoreQuery and gives the connection back after the query is gone.
 */
#include "history/store/QVStoreReaders.h"

#include "history/store/QVStoreQuery.h"
#include "history/store/QVStoreSchema.h"
#include "platform/log/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

using namespace QVStoreSchema;

namespace {

// An empty filter adds no WHERE; otherwise the leading space separates it from the table name
// before it.
QString whereClause(const QVSnapshotFilter& filter)
{
    return filter.sqlWhere().isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.sqlWhere();
}

} // namespace

// The first connection made while opening the store, when there is one, seeds the pool, so the
// first read opens nothing new.
void QVStoreReaders::open(QVReadAccess access, sqlite3* first)
{
    m_access = std::move(access);
    if (first) {
        std::lock_guard lock(m_mutex);
        m_pool.push_back(first);
    }
}

void QVStoreReaders::close()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    // Once m_closed is set, take() lends no more and giveBack() closes a returning connection
    // instead of pooling it, then wakes this wait.
    m_back.wait(lock, [this] { return m_out == 0; });
    for (sqlite3* reader : m_pool)
        sqlite3_close_v2(reader);
    m_pool.clear();
}

sqlite3* QVStoreReaders::take(QString* error) const
{
    const auto fail = [&](const QString& why) -> sqlite3* {
        QVLog(QStringLiteral("Could not read the history store %1: %2").arg(m_path, why));
        if (error)
            *error = why;
        return nullptr;
    };
    // The gate is asked before the lock, so a refusal takes no connection and leaves m_out as it
    // is.
    if (const QString refused = m_gate ? m_gate() : QString(); !refused.isEmpty())
        return fail(refused);
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return fail(QStringLiteral("the store is closed"));
        // The connection is counted as lent before it exists, so close() cannot finish while a new
        // one is being opened outside the lock.
        ++m_out;
        if (!m_pool.empty()) {
            sqlite3* db = m_pool.back();
            m_pool.pop_back();
            return db;
        }
    }
    // A new connection is opened and prepared outside the lock, so other readers are not held up
    // meanwhile.
    QString why;
    sqlite3* db = m_access.connect(&why);
    if (db && !m_access.prepare(db, &why)) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    if (!db) {
        // The count taken above is given back although no connection was made, or close() would
        // wait forever.
        giveBack(nullptr);
        return fail(why);
    }
    return db;
}

// Lends a connection back (null: only the count of lent connections).
void QVStoreReaders::giveBack(sqlite3* db) const
{
    {
        std::lock_guard lock(m_mutex);
        --m_out;
        if (db) {
            if (m_closed) {
                sqlite3_close_v2(db);
            } else {
                sqlite3_db_release_memory(db);   // an idle connection keeps no page cache
                m_pool.push_back(db);
            }
        }
    }
    m_back.notify_all();
}

// A failed query clears the rows already read: the caller gets all rows or none, with the reason
// in `error`.
std::vector<QVSnapshot> QVStoreReaders::fetchSnapshots(const QVSnapshotFilter& filter, QString* error) const
{
    std::vector<QVSnapshot> rows;
    sqlite3* db = take(error);
    if (!db)
        return rows;
    {
        QVStoreQuery query(db, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY dateKey").arg(columnList(), m_access.source, whereClause(filter)),
                    filter);
        while (query.next())
            rows.push_back(read(query.statement(), 0));
        if (!query.report(error))
            rows.clear();
    }
    // Given back only after the query's scope has ended, so its statement is finalized before the
    // connection is pooled or closed.
    giveBack(db);
    return rows;
}

bool QVStoreReaders::visitRows(const QVSnapshotFilter& filter, const QStringList& attributes,
                               RowCallback row, void* visitor, QString* error) const
{
    std::vector<int> kinds;
    QStringList columns;
    for (const QString& attribute : attributes) {
        // Each attribute must be one of QVSnapshot's names other than osxHealth, the one text
        // attribute; the first that is not ends the visit with false before any connection is
        // taken.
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
    // No attributes: the visit succeeds without reading the store.
    if (attributes.isEmpty())
        return true;
    // When the filter reads no battery state, the snapshots are read alone and each row's state
    // values are taken from those of its state id met before: a year of minutes has some 1,500
    // states, and looking each row's state up in the state table would cost more than the scan. A
    // new id is looked up while the scan runs, so in the same read transaction.
    std::vector<int> fromState;   // for each attribute: its index among the state columns, or -1
    QStringList stateColumns;
    // A filter reads the state when its SQL text contains a state attribute's name; then, as for a
    // store without a state table, the rows are read whole through m_access.source.
    const bool filterReadsStates = std::any_of(stateAttributes().begin(), stateAttributes().end(),
                                               [&](const QString& name) { return filter.sqlWhere().contains(name); });
    if (m_access.stateTable && !filterReadsStates) {
        QStringList own;
        // Example: if isCharging is among stateAttributes(), {date, isCharging} gives fromState
        // {-1, 0}, own columns {date} then stateId, and stateColumns {isCharging}.
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const bool state = stateAttributes().contains(attributes[i]);
            fromState.push_back(state ? static_cast<int>(stateColumns.size()) : -1);
            (state ? stateColumns : own) << columns[i];
        }
        // No requested attribute is a state attribute: fromState is emptied and the plain path is
        // taken.
        if (stateColumns.isEmpty())
            fromState.clear();
        else
            columns = own << QStringLiteral("stateId");
    }
    const QString source = fromState.empty() ? m_access.source : QStringLiteral("QVSnapshot");
    sqlite3* db = take(error);
    if (!db)
        return false;
    bool ok = false;
    {
        QVStoreQuery query(db, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY dateKey")
                            .arg(columns.join(", "), source, whereClause(filter)),
                    filter);
        // On the plain path the lookup gets a null connection, so it is never prepared, and its
        // report is skipped below.
        QVStoreQuery stateQuery(fromState.empty() ? nullptr : db,
                         QStringLiteral("SELECT %1 FROM QVBatteryState WHERE id = ?").arg(stateColumns.join(", ")), {});
        const int count = static_cast<int>(attributes.size());
        const int stateCount = static_cast<int>(stateColumns.size());
        std::vector<double> values(static_cast<size_t>(count));
        std::unordered_map<std::int64_t, size_t> stateAt;   // state id -> its values in stateValues
        // One block of NaNs sits at offset 0: a row whose stateId is NULL, or whose id has no
        // state row, reads these.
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
            // stateId is the last selected column, after the count - stateCount own columns.
            const int stateColumn = count - stateCount;
            size_t at = 0;   // an absent state id: the absent values at 0
            if (sqlite3_column_type(s, stateColumn) != SQLITE_NULL) {
                const std::int64_t id = sqlite3_column_int64(s, stateColumn);
                // A repeated id reuses the block of the row before without a hash lookup; other
                // ids already seen are found in stateAt.
                if (hasLast && id == lastState) {
                    at = lastAt;
                } else if (const auto known = stateAt.find(id); known != stateAt.end()) {
                    at = known->second;
                } else {
                    // The lookup is reset and rebound for each new id, then stepped once; its row,
                    // if any, becomes a new block.
                    sqlite3_stmt* lookup = stateQuery.statement();
                    sqlite3_reset(lookup);
                    sqlite3_bind_int64(lookup, 1, id);
                    if (stateQuery.next()) {
                        // The new block goes at the end: with two state columns, the first id
                        // found gets offset 2, the next 4.
                        at = stateValues.size();
                        for (int c = 0; c < count; ++c)
                            if (fromState[c] >= 0)
                                stateValues.push_back(0);
                        for (int c = 0; c < count; ++c)
                            if (fromState[c] >= 0)
                                stateValues[at + fromState[c]] = readValue(lookup, fromState[c], kinds[c]);
                    } else if (stateQuery.failed()) {
                        // A failed lookup ends the scan; its reason then comes out through
                        // stateQuery's report.
                        break;
                    }
                    // An id without a state row keeps offset 0, so its rows read the NaN block and
                    // it is not looked up again.
                    stateAt.emplace(id, at);
                }
                lastState = id, lastAt = at, hasLast = true;
            }
            // Own columns are read with their own counter, since state attributes take no column
            // of the row: in the example above date reads column 0 and isCharging its state block.
            for (int c = 0, own = 0; c < count; ++c)
                values[c] = fromState[c] >= 0 ? stateValues[at + fromState[c]] : readValue(s, own++, kinds[c]);
            row(visitor, values.data());
        }
        // Both queries must succeed; the lookup's reason reaches `error` only when the scan itself
        // succeeded.
        ok = query.report(error) && (fromState.empty() || stateQuery.report(error));
    }
    giveBack(db);
    return ok;
}

// -1 means failure, whether no connection could be taken or the count query failed.
std::int64_t QVStoreReaders::count(const QVSnapshotFilter& filter, QString* error) const
{
    sqlite3* db = take(error);
    if (!db)
        return -1;
    std::int64_t result = -1;
    {
        QVStoreQuery query(db, QStringLiteral("SELECT count(*) FROM %1%2").arg(m_access.source, whereClause(filter)), filter);
        if (query.next())
            result = sqlite3_column_int64(query.statement(), 0);
        if (!query.report(error))
            result = -1;
    }
    giveBack(db);
    return result;
}

// Groups the health rows by cycles and maxCapacity and averages maxCharge in each, ordered by
// cycles, then maxCapacity.
std::vector<QVCycleAverage> QVStoreReaders::averageMaxChargeByCycles(QString* error) const
{
    std::vector<QVCycleAverage> groups;
    const QVSnapshotFilter filter = QVSnapshotFilter::healthRecords();
    sqlite3* db = take(error);
    if (!db)
        return groups;
    {
        QVStoreQuery query(db,
                    QStringLiteral("SELECT cycles, maxCapacity, avg(maxCharge) FROM %1%2"
                                   " GROUP BY cycles, maxCapacity ORDER BY cycles, maxCapacity")
                        .arg(m_access.source, whereClause(filter)),
                    filter);
        while (query.next()) {
            sqlite3_stmt* s = query.statement();
            QVCycleAverage group;
            // A NULL column reads as 0, and max turns a negative one into 0 before the unsigned
            // cast, so -5 gives 0 rather than a huge number.
            group.cycles = static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(s, 0)));
            group.maxCapacity = static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(s, 1)));
            // The healthRecords filter leaves out rows whose maxCharge is 0 or NULL, so each group
            // averages at least one value.
            group.result = sqlite3_column_double(s, 2);
            groups.push_back(group);
        }
        if (!query.report(error))
            groups.clear();
    }
    giveBack(db);
    return groups;
}
