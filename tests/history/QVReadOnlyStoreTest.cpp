// Other stores are opened read-only and may be hostile: nothing in them runs, and nothing runs forever.
#include "history/store/QVHistoryStore.h"
#include "history/store/QVReadOnlyStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString makeStore(const QTemporaryDir& dir, const char* name, const char* sql)
{
    const QString path = dir.filePath(name);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return path;
}

} // namespace

TEST(QVReadOnlyStore, AHostileFileEndsWithAClearError)
{
    QTemporaryDir dir;
    // Snapshots that are a view which never ends, for each layout's name.
    const QString endlessView = makeStore(
        dir, "view.sqlite",
        "CREATE VIEW ZQVSNAPSHOT AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r)"
        " SELECT x AS ZDATE, x AS ZCHARGELEVEL FROM r;"
        "CREATE VIEW QVSnapshot AS SELECT ZDATE AS date FROM ZQVSNAPSHOT;");
    QString error;
    EXPECT_EQ(QVReadOnlyStore::openStore(endlessView, &error), nullptr);
    EXPECT_TRUE(error.contains("holds no snapshots")) << error.toStdString();

    // A table that takes too long to read (here: any time at all).
    const QString slow = makeStore(
        dir, "slow.sqlite",
        "CREATE TABLE ZQVSNAPSHOT (Z_PK INTEGER PRIMARY KEY, ZDATE TIMESTAMP, ZCHARGELEVEL FLOAT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
        " INSERT INTO ZQVSNAPSHOT (ZDATE, ZCHARGELEVEL) SELECT i * 60, 50 FROM n;");
    const auto store = QVReadOnlyStore::openStore(slow, &error);
    ASSERT_NE(store, nullptr) << error.toStdString();
    EXPECT_EQ(store->count(), 20000);
    const int saved = QVReadOnlyStore::statementTimeoutMs;
    QVReadOnlyStore::statementTimeoutMs = 0;
    error.clear();
    EXPECT_TRUE(store->fetchAll(&error).empty());
    EXPECT_TRUE(error.contains("took longer")) << error.toStdString();
    QVReadOnlyStore::statementTimeoutMs = saved;
    error.clear();
    EXPECT_EQ(store->fetchAll(&error).size(), 20000u);
    EXPECT_TRUE(error.isEmpty());
}

TEST(QVReadOnlyStore, OurLayoutWithBatteryStatesIsReadWithItsLogAndWithoutRunningItsSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Voltara.sqlite");
    QVHistoryStore writer;   // stays open: its rows are still in the log
    ASSERT_TRUE(writer.openAtPath(path));
    for (int i = 0; i < 3; ++i) {
        QVSnapshot s;
        s.date = 1000 + i / 2;   // two rows of one date
        s.chargeLevel = 40.5 + i;
        s.cycles = 7;
        s.isCharging = i == 2;
        if (i == 1)
            s.osxHealth = QStringLiteral("Good");
        writer.saveSnapshot(s);
    }
    const std::vector<QVSnapshot> stored = writer.fetchSnapshots({});
    ASSERT_EQ(stored.size(), 3u);
    QString error;
    const auto store = QVReadOnlyStore::openStore(path, &error);
    ASSERT_NE(store, nullptr) << error.toStdString();
    EXPECT_EQ(store->count(), 3);
    EXPECT_EQ(store->fetchAll(), stored);

    // A file of that layout whose states are an endless view: the view never runs, the states read
    // as absent.
    const QString hostile = makeStore(
        dir, "hostile.sqlite",
        "CREATE TABLE QVSnapshot (dateKey INTEGER PRIMARY KEY, chargeLevel, stateId INTEGER);"
        "INSERT INTO QVSnapshot VALUES (4000, 5000, 1);"
        "CREATE VIEW QVBatteryState AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r)"
        " SELECT x AS id, x AS cycles FROM r;");
    const auto read = QVReadOnlyStore::openStore(hostile, &error);
    ASSERT_NE(read, nullptr) << error.toStdString();
    const auto rows = read->fetchAll(&error);
    ASSERT_EQ(rows.size(), 1u) << error.toStdString();
    EXPECT_EQ(rows[0].chargeLevel, 50.0);
    EXPECT_FALSE(rows[0].cycles.has_value());
}
