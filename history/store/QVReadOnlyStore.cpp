#include "history/store/QVReadOnlyStore.h"

#include "history/store/QVStoreCopy.h"
#include "history/store/QVStoreSchema.h"
#include "platform/log/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>

#include <sqlite3.h>

using namespace QVStoreSchema;

namespace {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the first generation's reference date.
constexpr double referenceDateOffset = 978307200.0;

// The type of the schema object `name` ("table", "view", ...), empty when there is none.
QString typeOf(sqlite3* db, const QString& name)
{
    QString type;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE", -1, &s, nullptr) == SQLITE_OK) {
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(s, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW)
            type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    return type;
}

QSet<QString> columnsOf(sqlite3* db, const QString& table)
{
    QSet<QString> columns;
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            columns.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))).toUpper());
    }
    sqlite3_finalize(s);
    return columns;
}

// Ends any statement that runs longer than its deadline.
int progress(void* context)
{
    const auto* deadline = static_cast<const QDeadlineTimer*>(context);
    return deadline->hasExpired() ? 1 : 0;
}

// The column as an attribute of `name`'s kind, NULL when the stored value is of another kind: a
// number column holds an integer or a real (a text such as "2020-06-01" is not read as its numeric
// prefix), a count a whole number of at least 0, a flag 0 or 1, the health text a text. `value` is
// the expression that gives the attribute (the date may carry an offset).
QString ofItsKind(const QString& name, const QString& column, const QString& value)
{
    static const QStringList counts = {"currentCharge", "maxCharge", "maxCapacity", "cycles"};
    static const QStringList flags = {"isCharging", "isConnectedToPowerSource", "isFullyCharged"};
    if (name == QLatin1String("osxHealth"))
        return QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN %2 END").arg(column, value);
    if (flags.contains(name))
        return QStringLiteral("CASE WHEN typeof(%1) = 'integer' AND %1 IN (0, 1) THEN %2 END").arg(column, value);
    if (counts.contains(name))
        return QStringLiteral("CASE WHEN typeof(%1) = 'integer' AND %1 >= 0 THEN %2"
                              " WHEN typeof(%1) = 'real' AND %1 >= 0 AND %1 = CAST(%1 AS INTEGER) THEN CAST(%1 AS INTEGER) END")
            .arg(column, value);
    return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN %2 END").arg(column, value);
}

} // namespace

struct QVReadOnlyStore::Private {
    QVStoreCopy copy;
    sqlite3* db = nullptr;
    QString select;   // the 13 attributes in QVSnapshot's order
    QString from;     // the snapshot table, or our snapshots joined with their battery states
    QString rowid;    // the snapshot table's row id
    double dateOffset = 0;   // plain layouts: added to the stored date
    QDeadlineTimer deadline;

    ~Private() { sqlite3_close_v2(db); }

    // Every statement has `statementTimeoutMs` from now.
    void startStatement() { deadline.setRemainingTime(QVReadOnlyStore::statementTimeoutMs); }
    QString failure() const
    {
        if (sqlite3_errcode(db) == SQLITE_INTERRUPT)
            return QStringLiteral("reading it took longer than %1 seconds").arg(QVReadOnlyStore::statementTimeoutMs / 1000);
        return lastError(db);
    }
};

int QVReadOnlyStore::statementTimeoutMs = 60000;

std::unique_ptr<QVReadOnlyStore> QVReadOnlyStore::openStore(const QString& path, QString* error)
{
    const auto fail = [error](const QString& message) -> std::unique_ptr<QVReadOnlyStore> {
        if (error)
            *error = message;
        return nullptr;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1 does not exist").arg(path));

    std::unique_ptr<QVReadOnlyStore> store(new QVReadOnlyStore);
    store->d = std::make_unique<Private>();
    Private& d = *store->d;
    // Work on a copy: even a read-only SQLite connection may create or recover the -shm and -wal
    // files beside a write-ahead-logged database. The copy includes the log, so rows that were
    // never checkpointed are read as well.
    switch (d.copy.make(path, QStringLiteral("store.sqlite"))) {
    case QVStoreCopy::Result::Copied: break;
    case QVStoreCopy::Result::NoFolder: return fail(QStringLiteral("no temporary folder"));
    case QVStoreCopy::Result::StoreNotCopied: return fail(QStringLiteral("%1 cannot be read").arg(path));
    case QVStoreCopy::Result::LogNotCopied: return fail(QStringLiteral("%1-wal cannot be read").arg(path));
    }

    if (sqlite3_open_v2(QFile::encodeName(d.copy.path()).constData(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        return fail(lastError(d.db));
    // The file is someone else's: nothing in its schema runs here (no functions of ours from views or
    // triggers, no writes), and no statement runs without end.
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_progress_handler(d.db, 10000, progress, &d.deadline);
    d.startStatement();
    if (queryInt(d.db, "SELECT count(*) FROM sqlite_master", -1) < 0)
        return fail(d.failure());
    exec(d.db, "PRAGMA query_only = 1");

    const QStringList& names = QVSnapshot::attributeNames();
    QStringList select;
    // Only a table of the name is read; a view, an index or anything else of that name is not.
    const bool firstGenerationTable = typeOf(d.db, "ZQVSNAPSHOT") == QLatin1String("table");
    const bool ourTable = typeOf(d.db, "QVSnapshot") == QLatin1String("table");
    const QSet<QString> firstGeneration = firstGenerationTable ? columnsOf(d.db, "ZQVSNAPSHOT") : QSet<QString>();
    const QSet<QString> ours = ourTable ? columnsOf(d.db, "QVSnapshot") : QSet<QString>();
    if (firstGeneration.contains("ZDATE")) {
        store->m_layout = Layout::FirstGeneration;
        d.from = QStringLiteral("\"ZQVSNAPSHOT\"");
        d.rowid = QStringLiteral("\"ZQVSNAPSHOT\".rowid");
        d.dateOffset = referenceDateOffset;
        for (const QString& name : names) {
            const QString column = "Z" + name.toUpper();
            select << (firstGeneration.contains(column) ? ofItsKind(name, column, column) : QStringLiteral("NULL"));
        }
    } else if (ours.contains("DATEKEY")) {
        store->m_layout = Layout::Voltara;
        d.rowid = QStringLiteral("\"QVSnapshot\".rowid");
        store->m_coded = true;
        // From version 4 on, the battery state of a row is a row of its own table (read only when
        // that is a table with an id); a row whose state is not there reads it as absent.
        const bool states = ours.contains("STATEID") && typeOf(d.db, "QVBatteryState") == QLatin1String("table");
        const QSet<QString> stateColumns = states ? columnsOf(d.db, "QVBatteryState") : QSet<QString>();
        const bool joined = stateColumns.contains("ID");
        d.from = joined ? QStringLiteral("\"QVSnapshot\" LEFT JOIN \"QVBatteryState\""
                                         " ON \"QVBatteryState\".id = \"QVSnapshot\".stateId")
                        : QStringLiteral("\"QVSnapshot\"");
        for (const QString& name : names) {
            const QString column = columnForAttribute(name);
            if (ours.contains(column.toUpper()))
                select << "\"QVSnapshot\"." + column;
            else if (joined && stateColumns.contains(column.toUpper()))
                select << "\"QVBatteryState\"." + column;
            else
                select << QStringLiteral("NULL");
        }
    } else if (ours.contains("DATE")) {
        store->m_layout = Layout::Voltara;
        d.rowid = QStringLiteral("\"QVSnapshot\".rowid");
        d.from = QStringLiteral("\"QVSnapshot\"");
        for (const QString& name : names)
            select << (ours.contains(name.toUpper()) ? ofItsKind(name, name, name) : QStringLiteral("NULL"));
    } else {
        return fail(QStringLiteral("%1 holds no snapshots").arg(path));
    }
    d.select = select.join(", ");
    return store;
}

QVReadOnlyStore::~QVReadOnlyStore() = default;

std::int64_t QVReadOnlyStore::count(QString* error) const
{
    // Counted over the rows fetchAll reads (a join of a hostile file could give a row twice).
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1").arg(d->from).toUtf8();
    d->startStatement();
    const long long result = queryInt(d->db, sql.constData(), -1);
    if (result < 0 && error)
        *error = d->failure();
    return result;
}

std::vector<QVSnapshot> QVReadOnlyStore::fetchAll(QString* error) const
{
    std::vector<QVSnapshot> rows;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(d->select, d->from).toUtf8();
    sqlite3_stmt* s = nullptr;
    d->startStatement();
    const auto fail = [&] {
        const QString why = d->failure();
        QVLog(QStringLiteral("Could not fetch the old snapshots: %1").arg(why));
        if (error)
            *error = why;
        rows.clear();
    };
    if (sqlite3_prepare_v2(d->db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
        fail();
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        rows.push_back(m_coded ? read(s, 0) : readPlain(s, 0, d->dateOffset));
    if (rc != SQLITE_DONE)
        fail();
    sqlite3_finalize(s);
    return rows;
}

std::int64_t QVReadOnlyStore::recoverRows(const std::function<void(const QVSnapshot&)>& row, QString* error) const
{
    constexpr int pageRows = 256;
    const QByteArray pageSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ?1 ORDER BY %1 LIMIT %4")
                                   .arg(d->rowid, d->select, d->from)
                                   .arg(pageRows)
                                   .toUtf8();
    const QByteArray nextSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ?1 ORDER BY %1 LIMIT 1").arg(d->rowid, d->from).toUtf8();
    std::int64_t recovered = 0;
    const auto problem = [&] {
        const QString why = d->failure();
        if (error)
            *error = why;
        return why;
    };
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* next = nullptr;
    if (sqlite3_prepare_v2(d->db, pageSql.constData(), -1, &page, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(d->db, nextSql.constData(), -1, &next, nullptr) != SQLITE_OK) {
        QVLog(QStringLiteral("Could not read the damaged store: %1").arg(problem()));
        sqlite3_finalize(page);
        sqlite3_finalize(next);
        return 0;
    }
    sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
    bool landed = false;   // `last` is just before the row a search for a readable row found
    for (;;) {
        sqlite3_reset(page);
        sqlite3_bind_int64(page, 1, last);
        d->startStatement();
        int rc, rows = 0;
        while ((rc = sqlite3_step(page)) == SQLITE_ROW) {
            last = sqlite3_column_int64(page, 0);
            row(m_coded ? read(page, 1) : readPlain(page, 1, d->dateOffset));
            ++rows;
            ++recovered;
        }
        if (rows > 0)
            landed = false;
        if (rc == SQLITE_DONE) {
            if (rows < pageRows)
                break;
            continue;
        }
        // Past the part that cannot be read: the first row id after it from which rows can be found
        // again, looked for at ever larger steps, then narrowed down, so that no readable row after
        // the damage is skipped. A found row that still cannot be read is left out.
        QVLog(QStringLiteral("Stepping over a damaged part of the store after row %1: %2").arg(last).arg(problem()));
        if (rows == 0 && landed)
            ++last;
        landed = false;
        sqlite3_int64 foundRow = 0;
        const auto probe = [&](sqlite3_int64 from) {
            sqlite3_reset(next);
            sqlite3_bind_int64(next, 1, from);
            d->startStatement();
            const int rc = sqlite3_step(next);
            if (rc == SQLITE_ROW)
                foundRow = sqlite3_column_int64(next, 0);
            return rc == SQLITE_ROW || rc == SQLITE_DONE ? rc : SQLITE_ERROR;
        };
        sqlite3_int64 bad = last, good = 0;
        int goodResult = SQLITE_ERROR;
        for (sqlite3_int64 step = 1; step <= (sqlite3_int64(1) << 62); step *= 2) {
            if (last > std::numeric_limits<sqlite3_int64>::max() - step)
                break;
            const int result = probe(last + step);
            if (result != SQLITE_ERROR) {
                good = last + step;
                goodResult = result;
                break;
            }
            bad = last + step;
        }
        if (goodResult == SQLITE_ERROR)
            break;
        sqlite3_int64 goodRow = foundRow;
        while (good - bad > 1) {
            const sqlite3_int64 middle = bad + (good - bad) / 2;
            const int result = probe(middle);
            if (result == SQLITE_ERROR) {
                bad = middle;
            } else {
                good = middle;
                goodResult = result;
                goodRow = foundRow;
            }
        }
        if (goodResult == SQLITE_DONE)
            break;
        last = goodRow - 1;
        landed = true;
    }
    sqlite3_finalize(page);
    sqlite3_finalize(next);
    return recovered;
}
