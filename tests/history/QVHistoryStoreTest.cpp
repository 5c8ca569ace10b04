/*
 * Exercises the history store on real SQLite files: snapshots round-trip with every optional
 * attribute, filters select and count rows, averages are grouped, background saves run, older
 * layouts migrate, and the keyed layout keeps values and same-millisecond rows while sharing
 * battery states. Read-only opens are checked, as are refusals of unusable files, closing, retries
 * of busy writes, where the store file is placed, and durability when the recording process is
 * killed. Helpers build a fully populated snapshot, hash files to prove they stayed byte for byte,
 * run raw SQL with sqlite3 outside the store to build earlier layouts or damage, and pump the
 * event loop until a condition holds. Each fixture test works in its own temporary directory.
 */
#include "history/store/QVHistoryStore.h"
#include "history/store/QVReadOnlyStore.h"
#include "history/store/QVStoreSchema.h"
#include "platform/dispatch/Background.h"
#include "support/EarlierStoreLayouts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>
#include <cmath>
#include <thread>

namespace {

// Every attribute is present, with an arbitrary fixed value, so comparing a row against this
// catches any attribute lost or changed on the way.
QVSnapshot fullSnapshot(double date)
{
    QVSnapshot s;
    s.date = date;
    s.chargeLevel = 57.5;
    s.currentCharge = 3100;
    s.maxCharge = 5400;
    s.maxCapacity = 6000;
    s.cycles = 120;
    s.isCharging = false;
    s.isConnectedToPowerSource = false;
    s.isFullyCharged = false;
    s.osxHealth = QStringLiteral("Good");
    s.powerUsageWatts = 9.25;
    s.temperature = 31.5;
    s.timeRemainingEstimate = -1;
    return s;
}

// Gives an empty array when the file cannot be opened, so two missing files hash alike.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A failed ASSERT here returns only from this helper: the calling test is marked failed but
// carries on.
void execSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // Without an open BEGIN, sqlite3_exec commits each statement, so the store's own connection
    // sees the changes afterwards.
    sqlite3_close(db);
}

// Runs the event loop until `condition` holds or `ms` have passed.
bool waitUntil(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The last check decides the result, so a condition met during the final round of events still
    // counts.
    return condition();
}

// A row without a date becomes NaN, which equals nothing, so such a row makes any date comparison
// fail.
std::vector<double> datesOf(const std::vector<QVSnapshot>& rows)
{
    std::vector<double> dates;
    for (const auto& r : rows)
        dates.push_back(r.date.value_or(NAN));
    return dates;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("Voltara.sqlite"); }
};

} // namespace

// createSnapshot hands out a pending snapshot that save() writes, while saveSnapshot writes a copy
// at once. Rows come back by date, not in the order written, so the sparse row at 1000.25 comes
// first.
TEST_F(HistoryStoreTest, SavedRowsComeBackWithEveryAttributeOldestFirst)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    QVSnapshot& later = store.createSnapshot();
    later = fullSnapshot(2000.5);
    store.save();
    QVSnapshot sparse;   // only a date: every other attribute stays absent
    sparse.date = 1000.25;
    sparse.osxHealth = QString();   // the empty string is a value, not an absent one
    store.saveSnapshot(sparse);

    const auto rows = store.fetchSnapshots({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], sparse);
    EXPECT_TRUE(rows[0].osxHealth.has_value());
    EXPECT_EQ(rows[1], fullSnapshot(2000.5));
    EXPECT_FALSE(rows[0].chargeLevel.has_value());

    // Values are flat and row by row: three attributes times two rows gives six. An absent
    // chargeLevel is NaN, and isCharging false is 0.0.
    const auto values = store.fetchValues({}, {"date", "chargeLevel", "isCharging"});
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 1000.25);
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(values[3], 2000.5);
    EXPECT_EQ(values[4], 57.5);
    EXPECT_EQ(values[5], 0.0);
    // A text attribute gives no numeric values at all.
    EXPECT_TRUE(store.fetchValues({}, {"osxHealth"}).empty());
}

// The rows cover each predicate's edges. Charging needs isCharging and a level that is absent or
// below 100, so 200 counts and 300 does not. Fully charged is level 100 on AC or the flag on AC,
// so 300 and 500 count but 400 at 99.9 does not. Health records leave out cycles 0, maxCharge 0
// and absent values, dropping 300, 400 and 700. The all-absent row 700 matches no state filter.
TEST_F(HistoryStoreTest, FiltersSelectTheRowsTheirPredicatesName)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    struct Row {
        double date;
        std::optional<double> chargeLevel;
        std::optional<bool> charging, connected, full;
        std::optional<std::uint64_t> cycles, maxCharge;
    };
    const std::vector<Row> rows = {
        {100, 50, false, false, false, 10, 5000},          // on battery
        {200, std::nullopt, true, true, false, 10, 5000},  // charging, no level: charging
        {300, 100, true, true, false, 0, 5000},            // level 100 on AC: full, not charging
        {400, 99.9, false, true, false, 10, 0},            // 99.9 on AC without the flag: nothing
        {500, 80, false, true, true, 10, 5000},            // flag set on AC: full
        {600, 100, false, false, false, 10, 5000},         // 100 on battery: on battery, not full
        {700, 40, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},   // flags absent
    };
    for (const Row& r : rows) {
        QVSnapshot s;
        s.date = r.date;
        s.chargeLevel = r.chargeLevel;
        s.isCharging = r.charging;
        s.isConnectedToPowerSource = r.connected;
        s.isFullyCharged = r.full;
        s.cycles = r.cycles;
        s.maxCharge = r.maxCharge;
        store.saveSnapshot(s);
    }

    struct Case {
        const char* name;
        QVSnapshotFilter filter;
        std::vector<double> dates;
    };
    const std::vector<Case> cases = {
        {"all", {}, {100, 200, 300, 400, 500, 600, 700}},
        {"range, both ends in", QVSnapshotFilter::dateRange(200, 500), {200, 300, 400, 500}},
        {"range as QDateTime", QVSnapshotFilter::dateRange(QDateTime::fromSecsSinceEpoch(300, Qt::UTC),
                                                           QDateTime::fromSecsSinceEpoch(300, Qt::UTC)), {300}},
        {"on battery", QVSnapshotFilter::onBattery(), {100, 600}},
        {"fully charged", QVSnapshotFilter::fullyCharged(), {300, 500}},
        {"charging", QVSnapshotFilter::charging(), {200}},
        {"health records", QVSnapshotFilter::healthRecords(), {100, 200, 500, 600}},
        {"range and state", QVSnapshotFilter::dateRange(0, 550) && QVSnapshotFilter::fullyCharged(), {300, 500}},
    };
    // Snapshots, dates and count are three read paths and must pick the same rows.
    for (const Case& c : cases) {
        EXPECT_EQ(datesOf(store.fetchSnapshots(c.filter)), c.dates) << c.name;
        EXPECT_EQ(store.fetchDates(c.filter), c.dates) << c.name;
        EXPECT_EQ(store.count(c.filter), static_cast<std::int64_t>(c.dates.size())) << c.name;
    }
    // The filter's text form uses YES and NULL literally.
    EXPECT_EQ(QVSnapshotFilter::charging().format(), "isCharging = YES AND (chargeLevel = NULL OR chargeLevel < 100)");
}

// Averages are grouped by cycles, then by maximum capacity, and ordered that way; a row with zero
// cycles or zero full-charge capacity is left out. Cycles 3 at 6000 average 5900 and 5800 to 5850;
// cycles 12 at 6000 average 5000 and 5100 to 5050, because the earlier 12/6000/0 row is left out
// rather than pulling the average to 3366.7.
TEST_F(HistoryStoreTest, GroupedAverageByCyclesThenCapacity)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    EXPECT_TRUE(store.averageMaxChargeByCycles().empty());

    const auto add = [&](std::uint64_t cycles, std::uint64_t maxCapacity, std::uint64_t maxCharge) {
        QVSnapshot s = fullSnapshot(store.count() + 1);
        s.cycles = cycles;
        s.maxCapacity = maxCapacity;
        s.maxCharge = maxCharge;
        store.saveSnapshot(s);
    };
    add(0, 6000, 5000);     // no cycle count: left out
    add(12, 6000, 0);       // no full-charge capacity: left out
    EXPECT_TRUE(store.averageMaxChargeByCycles().empty());
    add(12, 6000, 5000);
    add(3, 6000, 5900);
    add(12, 5800, 4000);
    add(12, 6000, 5100);
    add(3, 6000, 5800);

    const std::vector<QVCycleAverage> expected = {{3, 6000, 5850}, {12, 5800, 4000}, {12, 6000, 5050}};
    EXPECT_EQ(store.averageMaxChargeByCycles(), expected);
    EXPECT_EQ(expected[2].dictionaryRepresentation().value("result").toDouble(), 5050.0);
}

// Each of the 50 rounds hands over 20 rows and then counts on a fresh background thread at once,
// so a reader that missed rows still queued for writing would see fewer than round times 20.
TEST_F(HistoryStoreTest, FetchOnAnotherThreadSeesRowsHandedOverJustBefore)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    for (int round = 1; round <= 50; ++round) {
        for (int i = 0; i < 20; ++i)
            store.saveSnapshot(fullSnapshot(round * 100 + i));
        std::int64_t seen = -1;
        runInBackground(QStringLiteral("reader"), [&] { seen = static_cast<std::int64_t>(store.fetchDates({}).size()); })
            .wait();
        ASSERT_EQ(seen, round * 20);
    }
}

// The work runs off the main thread with a private context, and the completion comes back on the
// main thread. Dates already stored, or already seen earlier in the same batch, are skipped: for
// {20, 10, 30, 20} with 10 stored, 20 and 30 go in and 10 and the second 20 are skipped, giving 2
// and 2.
TEST_F(HistoryStoreTest, BackgroundSaveSkipsRowsWithAStoredDateAndCompletesOnTheMainThread)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    store.saveSnapshot(fullSnapshot(10));

    const auto runSave = [&](std::vector<double> dates) {
        QVSaveResult result;
        bool workOnMain = true, completionOnMain = false;
        QEventLoop loop;
        store.saveInBackground(
            [&](QVPrivateContext& context) {
                workOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                for (double d : dates)
                    context.importObject(fullSnapshot(d).dictionaryRepresentation());
            },
            [&](const QVSaveResult& r) {
                completionOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                result = r;
                loop.quit();
            });
        // The timer ends the loop after 10 seconds, so a completion that never comes fails the
        // checks rather than hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(workOnMain);
        EXPECT_TRUE(completionOnMain);
        return result;
    };

    QVSaveResult first = runSave({20, 10, 30, 20});
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.inserted, 2);
    EXPECT_EQ(first.skippedDuplicates, 2);
    QVSaveResult second = runSave({10, 20, 30});
    EXPECT_EQ(second.inserted, 0);
    EXPECT_EQ(second.skippedDuplicates, 3);
    EXPECT_EQ(store.fetchDates({}), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(store.fetchSnapshots({}).back(), fullSnapshot(30));
}

// The store must migrate both files in place. Version 1 rows are already in the file; version 2
// rows sit only in the write-ahead log, unordered, with a repeated date, an undated row and values
// off the coding grid.
TEST_F(HistoryStoreTest, OlderLayoutsAreMigratedInPlaceKeepingEveryRow)
{
    // Version 1, committed to the file.
    execSql(path(), (QByteArray(layoutVersion1)
                     + "INSERT INTO QVSnapshot (date, chargeLevel, cycles, osxHealth) VALUES (300, 42.5, 7, 'Good'),"
                       " (100, 90, 7, '');").constData());
    // Version 2 whose rows are still in its write-ahead log (a Voltara that was killed): rows out of
    // date order, two of one date, one without a date, and values off any coding grid.
    const QString logged = dir.filePath("logged.sqlite");
    // The log mode is set on the file first, so the connection opened below writes its rows to the
    // log.
    execSql(logged, (QByteArray(layoutVersion2) + "PRAGMA journal_mode = WAL;").constData());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(logged).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA wal_autocheckpoint = 0;"
                               "INSERT INTO QVSnapshot (date, chargeLevel, osxHealth, powerUsageWatts, temperature,"
                               " timeRemainingEstimate) VALUES"
                               " (500.125, 1.0/3, 'Hot', 12.345678, 31.25, 5400),"
                               " (200, 28.999999999999996, 'Weird verdict', 0.1, -5, -2),"
                               " (500.125, 100, 'Good', 0, 0, -1),"
                               " (NULL, 50, NULL, NULL, NULL, NULL);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Switching off the checkpoint on close, together with the automatic checkpoint, keeps the
        // rows in the -wal file; the size check below proves they are there.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        ASSERT_GT(QFileInfo(logged + "-wal").size(), 0);
    }

    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(path()));
        // Dates 100 and 300 come back in date order, and the empty health text stays an empty
        // string, not an absent value.
        const auto rows = store.fetchSnapshots({});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].date, 100.0);
        EXPECT_EQ(rows[1].chargeLevel, 42.5);
        EXPECT_EQ(rows[1].osxHealth, QString("Good"));
        EXPECT_EQ(rows[0].osxHealth, QString(""));
        EXPECT_FALSE(rows[1].timeRemainingEstimate.has_value());
        // A row saved right after migration; the reopen below counts it as the third row of this
        // file.
        store.saveSnapshot(fullSnapshot(400));
    }
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(logged));
        const auto rows = store.fetchSnapshots({});
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_FALSE(rows[0].date.has_value()) << "rows without a date come first";
        EXPECT_EQ(rows[0].chargeLevel, 50.0);
        EXPECT_EQ(rows[1].date, 200.0);
        EXPECT_EQ(rows[1].osxHealth, QString("Weird verdict"));
        EXPECT_EQ(rows[1].temperature, -5.0);
        EXPECT_EQ(rows[1].timeRemainingEstimate, -2.0);
        EXPECT_EQ(rows[2].date, 500.125);
        EXPECT_EQ(rows[2].chargeLevel, 1.0 / 3) << "a value off the grid is kept as it is";
        EXPECT_EQ(rows[2].powerUsageWatts, 12.345678);
        EXPECT_EQ(rows[2].osxHealth, QString("Hot"));
        EXPECT_EQ(rows[3].date, 500.125) << "two rows of one date stay two rows, in their order";
        EXPECT_EQ(rows[3].chargeLevel, 100.0);
        // These rows carry no power-source flag, so even the one at level 100 is not fully
        // charged.
        EXPECT_EQ(store.fetchDates(QVSnapshotFilter::fullyCharged()).size(), 0u);
        // An equal start and end include both rows of that date.
        EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(500.125, 500.125)), 2);
    }
    // After migration each file carries the current schema version and a QVDailySnapshot table,
    // and QVSnapshot no longer has a date column.
    for (const QString& file : {path(), logged}) {
        QVHistoryStore reopened;
        ASSERT_TRUE(reopened.openAtPath(file));
        EXPECT_EQ(reopened.count(), file == logged ? 4 : 3);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        EXPECT_EQ(QVStoreSchema::queryInt(db, "PRAGMA user_version"), QVHistoryStore::schemaVersion);
        EXPECT_EQ(QVStoreSchema::queryInt(db, "SELECT count(*) FROM sqlite_master WHERE name = 'QVDailySnapshot'"), 1);
        EXPECT_EQ(QVStoreSchema::queryInt(db, "SELECT count(*) FROM pragma_table_info('QVSnapshot') WHERE name = 'date'"), 0);
        sqlite3_close(db);
    }
    QVHistoryStore reopened;
    ASSERT_TRUE(reopened.openAtPath(path()));
    // The row written right after migration reads back with every attribute.
    EXPECT_EQ(reopened.fetchSnapshots(QVSnapshotFilter::dateRange(400, 400)).at(0), fullSnapshot(400));
}

// Levels made the way a battery reading makes them, such as 29/100*100, are not exact doubles.
// They must come back within 1e-12, as the same float, and on the same side of 100 and of 0; 0 and
// 4321/5000*100 come back exactly.
TEST_F(HistoryStoreTest, KeyedLayoutKeepsValuesSameDatedRowsAndRangeEnds)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    // Values as the battery reading makes them, and values off every grid.
    const std::vector<double> levels = {(29 / 100.0) * 100.0, 4321.0 / 5000.0 * 100.0, 100, 0, 1e-12, 99.99999999999};
    for (size_t i = 0; i < levels.size(); ++i) {
        QVSnapshot s = fullSnapshot(1000 + i);
        s.chargeLevel = levels[i];
        s.powerUsageWatts = (1234 / 1000.0) * (11876 / 1000.0);
        s.temperature = 305 * 10 / 100.0;
        s.osxHealth = i % 2 ? QStringLiteral("Good") : QStringLiteral("Calibration required");
        store.saveSnapshot(s);
    }
    const auto rows = store.fetchSnapshots({});
    ASSERT_EQ(rows.size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        // Exact, or off by a rounding error of the last bits that changes no float and no comparison.
        const double level = *rows[i].chargeLevel;
        EXPECT_NEAR(level, levels[i], 1e-12) << i;
        EXPECT_EQ(float(level), float(levels[i])) << i;
        EXPECT_EQ(level < 100, levels[i] < 100) << i;
        EXPECT_EQ(level == 0, levels[i] == 0) << i;
        EXPECT_EQ(rows[i].osxHealth, i % 2 ? QStringLiteral("Good") : QStringLiteral("Calibration required"));
    }
    EXPECT_EQ(rows[3].chargeLevel, 0.0);
    EXPECT_EQ(rows[1].chargeLevel, levels[1]);

    // Six rows of one millisecond: four hold it, the next ones take the following millisecond.
    for (int i = 0; i < 6; ++i) {
        QVSnapshot s = fullSnapshot(2000.25);
        s.cycles = i;
        store.saveSnapshot(s);
    }
    const auto same = store.fetchSnapshots(QVSnapshotFilter::dateRange(2000.25, 2000.252));
    ASSERT_EQ(same.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(same[i].cycles, std::uint64_t(i)) << "in the order written";
        EXPECT_EQ(same[i].date, i < 4 ? 2000.25 : 2000.251) << i;
    }
    // Range ends that are not whole milliseconds.
    EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(2000.2495, 2000.2505)), 4);
    EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(2000.2501, 2000.2509)), 0);
    EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(-1e300, 1e300)), 12);
    EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(3000, 2000)), 0);
}

// The battery state of a row: the attributes a snapshot row refers to in QVBatteryState.
auto stateOf(const QVSnapshot& s)
{
    // A tuple compares element by element, so a std::set of these counts the distinct battery
    // states.
    return std::tuple(s.maxCharge, s.maxCapacity, s.cycles, s.isCharging, s.isConnectedToPowerSource, s.isFullyCharged,
                      s.osxHealth);
}

// Uses its own connection, so it sees only what the store has already written to the file.
long long stateRows(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const long long rows = QVStoreSchema::queryInt(db, "SELECT count(*) FROM QVBatteryState");
    sqlite3_close(db);
    return rows;
}

// The battery-state attributes live in a shared table that each snapshot row refers to. Every
// attribute must survive the trip through it, and each distinct state must be stored only once.
TEST_F(HistoryStoreTest, EveryAttributeAndEveryAbsentValueComesBackThroughTheStateTable)
{
    // Every attribute absent in turn, values next to absent ones (0, false, ""), and each state
    // attribute changed alone.
    std::vector<QVSnapshot> cases;
    QVSnapshot onlyDate;
    onlyDate.date = 0;
    cases.push_back(onlyDate);
    const auto with = [&](auto change) {
        QVSnapshot s = fullSnapshot(0);
        change(s);
        cases.push_back(s);
    };
    with([](QVSnapshot&) {});
    with([](QVSnapshot& s) { s.chargeLevel.reset(); });
    with([](QVSnapshot& s) { s.currentCharge.reset(); });
    with([](QVSnapshot& s) { s.maxCharge.reset(); });
    with([](QVSnapshot& s) { s.maxCharge = 0; });
    with([](QVSnapshot& s) { s.maxCapacity.reset(); });
    with([](QVSnapshot& s) { s.maxCapacity = 6001; });
    with([](QVSnapshot& s) { s.cycles.reset(); });
    with([](QVSnapshot& s) { s.cycles = 0; });
    with([](QVSnapshot& s) { s.isCharging.reset(); });
    with([](QVSnapshot& s) { s.isCharging = true; });
    with([](QVSnapshot& s) { s.isConnectedToPowerSource.reset(); });
    with([](QVSnapshot& s) { s.isConnectedToPowerSource = true; });
    with([](QVSnapshot& s) { s.isFullyCharged.reset(); });
    with([](QVSnapshot& s) { s.isFullyCharged = true; });
    with([](QVSnapshot& s) { s.osxHealth.reset(); });
    with([](QVSnapshot& s) { s.osxHealth = QString(); });
    with([](QVSnapshot& s) { s.osxHealth = QStringLiteral("Replace Now"); });
    with([](QVSnapshot& s) { s.osxHealth = QStringLiteral("A verdict of its own"); });
    with([](QVSnapshot& s) { s.powerUsageWatts.reset(); });
    with([](QVSnapshot& s) { s.temperature.reset(); });
    with([](QVSnapshot& s) { s.timeRemainingEstimate.reset(); });
    with([](QVSnapshot& s) {   // every state attribute absent, the other values there
        s.maxCharge.reset(), s.maxCapacity.reset(), s.cycles.reset(), s.osxHealth.reset();
        s.isCharging.reset(), s.isConnectedToPowerSource.reset(), s.isFullyCharged.reset();
    });
    // The number of distinct states is the number of rows the state table should hold.
    std::set<decltype(stateOf(cases[0]))> states;
    for (const QVSnapshot& c : cases)
        states.insert(stateOf(c));

    // Three rounds: one save per row (states new to the file), all rows in one save (states the
    // writer knows), and the same after reopening (states only the file knows).
    std::vector<QVSnapshot> expected;
    // With oneSave, each row is assigned into a pending snapshot and one save() writes them all;
    // otherwise each row is saved on its own and the closing save() finds nothing pending. Each
    // row's date is the round's start plus its index.
    const auto saveRound = [&](QVHistoryStore& store, double start, bool oneSave) {
        for (size_t i = 0; i < cases.size(); ++i) {
            QVSnapshot s = cases[i];
            s.date = start + double(i);
            expected.push_back(s);
            if (oneSave)
                store.createSnapshot() = s;
            else
                store.saveSnapshot(s);
        }
        store.save();
    };
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(path()));
        saveRound(store, 1000, false);
        saveRound(store, 2000, true);
        EXPECT_EQ(store.fetchSnapshots({}), expected);
    }
    // Two rounds saved each state twice, yet the table holds each distinct state once.
    EXPECT_EQ(stateRows(path()), static_cast<long long>(states.size()));
    QVHistoryStore reopened;
    ASSERT_TRUE(reopened.openAtPath(path()));
    // After reopening, the writer knows the states only from the file and still must not add them
    // again.
    saveRound(reopened, 3000, true);
    const auto rows = reopened.fetchSnapshots({});
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i << ", case " << i % cases.size();
    EXPECT_EQ(stateRows(path()), static_cast<long long>(states.size())) << "a known state is never stored twice";
    // The flat values: state values looked up by id (a filter of dates only) and through the join
    // (a filter that reads a state attribute) agree with the rows.
    const QStringList attributes{"cycles", "date", "isCharging", "chargeLevel", "maxCharge"};
    // Absent values become NaN and flags become 0 or 1, to match the store's flat values.
    const auto flat = [](const QVSnapshot& r) {
        const auto value = [](const auto& v) { return v ? double(*v) : NAN; };
        return std::vector<double>{value(r.cycles), value(r.date), value(r.isCharging), value(r.chargeLevel),
                                   value(r.maxCharge)};
    };
    // NaN never equals itself, so two NaNs are treated as equal here.
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size()
               && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return x == y || (x != x && y != y); });
    };
    std::vector<double> all, onBattery;
    for (const QVSnapshot& r : expected) {
        const auto values = flat(r);
        all.insert(all.end(), values.begin(), values.end());
        // Only rows whose power-source flag is present and false count as on battery; an absent
        // flag does not.
        if (r.isConnectedToPowerSource == false)
            onBattery.insert(onBattery.end(), values.begin(), values.end());
    }
    EXPECT_TRUE(same(reopened.fetchValues(QVSnapshotFilter::dateRange(0, 1e10), attributes), all));
    EXPECT_TRUE(same(reopened.fetchValues(QVSnapshotFilter::onBattery(), attributes), onBattery));
    // The filters read the states' attributes by their names.
    EXPECT_EQ(reopened.count(QVSnapshotFilter::onBattery()), 3 * qsizetype(cases.size() - 4));
    // Only the first round's isCharging = true case, with level 57.5 below 100, is charging in
    // that range.
    EXPECT_EQ(reopened.count(QVSnapshotFilter::charging() && QVSnapshotFilter::dateRange(1000, 1999)), 1);
}

// A save whose new state row was written before its snapshot row failed is rolled back as a whole,
// so the state is gone from the file. The writer must write it again when a later row uses the
// same state, or that row would refer to a missing state.
TEST_F(HistoryStoreTest, AStateOfASaveThatWasRolledBackIsWrittenAgainWhenItComesBack)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    store.saveSnapshot(fullSnapshot(1));
    // The first row has to be in the file before the trigger is added through another connection.
    store.waitUntilWritten();
    // The snapshot row of a new state fails after its state row was written: the save rolls back.
    execSql(path(), "CREATE TRIGGER refuse BEFORE INSERT ON QVSnapshot WHEN NEW.chargeLevel = 4242"
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // chargeLevel is stored in hundredths, so 42.42 reaches the trigger as 4242, and the new
    // cycles make this row a new state.
    QVSnapshot refused = fullSnapshot(2);
    refused.chargeLevel = 42.42;
    refused.cycles = 121;
    store.saveSnapshot(refused);
    store.waitUntilWritten();
    EXPECT_EQ(store.count(), 1);
    QVSnapshot next = fullSnapshot(3);
    next.cycles = 121;
    store.saveSnapshot(next);
    const auto rows = store.fetchSnapshots({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], next);
}

// Version 3: the date key and the 12 coded values in one table.
TEST_F(HistoryStoreTest, Version3StoreWithRowsInItsLogMigratesEveryAttributeOfEveryRow)
{
    // Rows as version 3 wrote them, still in the write-ahead log of a Voltara that was killed: three
    // of one millisecond, one without a date, values off the coding grid, and states shared.
    execSql(path(), layoutVersion3);
    // A millisecond spans four keys: later plus 4000*4 reads back as date 2004, and later plus
    // 8000*4 as 2008. key, key+1 and key+2 are three rows of one millisecond, and the
    // firstUndatedKey row is the undated one.
    const long long key = QVStoreSchema::baseKeyForDate(1000.5), later = QVStoreSchema::baseKeyForDate(2000);
    const QByteArray rowsSql =
        QStringLiteral("PRAGMA wal_autocheckpoint = 0;"
                       "INSERT INTO QVSnapshot VALUES (%1, 5750, 3100, 5400, 6000, 120, 0, 0, 0, 1, 9250000, 3150, -1),"
                       " (%2, 10000, 5400, 5400, 6000, 120, 0, 1, 1, 1, 0, 3000, -2),"
                       " (%3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                       " (%4, 5000, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                       " (%5, 1.0/3, 0, 0, 6000, 0, NULL, 0, 0, 'Weird verdict', 12.3456789, -500, 5400),"
                       " (%6, 5750, 3100, 5400, 6000, 120, 0, 0, 0, 1, 9250000, 3150, -1),"
                       " (%7, 2500, 1500, 5400, 6000, 120, 1, 1, 0, 0, 20000000, 4000, 7200);")
            .arg(key)
            .arg(key + 1)
            .arg(key + 2)
            .arg(QVStoreSchema::firstUndatedKey)
            .arg(later)
            .arg(later + 4000 * 4)
            .arg(later + 8000 * 4)
            .toUtf8();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, rowsSql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        ASSERT_GT(QFileInfo(path() + "-wal").size(), 0);
    }
    // Expected rows in key order: the undated row first, then the three rows of 1000.5, the
    // off-grid row, and two more. The coded values read back as plain ones, e.g. 5750 as 57.5 and
    // 3150 as 31.5, as fullSnapshot holds them.
    std::vector<QVSnapshot> expected;
    QVSnapshot undated;
    undated.chargeLevel = 50;
    expected.push_back(undated);
    expected.push_back(fullSnapshot(1000.5));
    QVSnapshot full = fullSnapshot(1000.5);
    full.chargeLevel = 100, full.currentCharge = 5400, full.isConnectedToPowerSource = true, full.isFullyCharged = true;
    full.powerUsageWatts = 0, full.temperature = 30, full.timeRemainingEstimate = -2;
    expected.push_back(full);
    QVSnapshot onlyDate;
    onlyDate.date = 1000.5;
    expected.push_back(onlyDate);
    QVSnapshot offGrid;
    offGrid.date = 2000, offGrid.chargeLevel = 1.0 / 3, offGrid.currentCharge = 0, offGrid.maxCharge = 0;
    offGrid.maxCapacity = 6000, offGrid.cycles = 0, offGrid.isConnectedToPowerSource = false;
    offGrid.isFullyCharged = false, offGrid.osxHealth = QStringLiteral("Weird verdict");
    offGrid.powerUsageWatts = 12.3456789, offGrid.temperature = -5, offGrid.timeRemainingEstimate = 5400;
    expected.push_back(offGrid);
    expected.push_back(fullSnapshot(2004));
    QVSnapshot charging = fullSnapshot(2008);
    charging.chargeLevel = 25, charging.currentCharge = 1500, charging.isCharging = true;
    charging.isConnectedToPowerSource = true, charging.osxHealth = QString();
    charging.powerUsageWatts = 20, charging.temperature = 40, charging.timeRemainingEstimate = 7200;
    expected.push_back(charging);

    // Both read-only readers read version 3 as it is, log included (the store's own on a copy: it
    // folds the log into the file it reads).
    {
        QString error;
        const auto old = QVReadOnlyStore::openStore(path(), &error);
        ASSERT_NE(old, nullptr) << error.toStdString();
        EXPECT_EQ(old->fetchAll(), expected);
        const QString copy = dir.filePath("copy.sqlite");
        // The log file is copied too, so the copy holds the rows that exist only in the log.
        ASSERT_TRUE(QFile::copy(path(), copy) && QFile::copy(path() + "-wal", copy + "-wal"));
        QVHistoryStore reader;
        ASSERT_TRUE(reader.openReadOnlyAtPath(copy, &error)) << error.toStdString();
        EXPECT_EQ(reader.fetchSnapshots({}), expected);
        // On battery: the first row of 1000.5, the off-grid row and the row of 2004.
        EXPECT_EQ(reader.count(QVSnapshotFilter::onBattery()), 3);
    }
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(path()));
        const auto rows = store.fetchSnapshots({});
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], expected[i]) << i;
        // Both full rows and the date-only row share that millisecond.
        EXPECT_EQ(store.count(QVSnapshotFilter::dateRange(1000.5, 1000.5)), 3);
        EXPECT_EQ(store.count(QVSnapshotFilter::fullyCharged()), 1);
        store.saveSnapshot(fullSnapshot(1000.5));   // a fourth row of that millisecond
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path()).constData(), &db);
    // Five states remain: the two full rows of 1000.5 differ, the date-only and undated rows share
    // the all-absent state, and the off-grid and charging rows each have their own; the row of
    // 2004 repeats the first state.
    EXPECT_EQ(QVStoreSchema::queryInt(db, "PRAGMA user_version"), 4);
    EXPECT_EQ(QVStoreSchema::queryInt(db, "SELECT count(*) FROM QVBatteryState"), 5);
    // No table or index whose name contains Before is left after the migration.
    EXPECT_EQ(QVStoreSchema::queryInt(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE '%Before%'"), 0);
    EXPECT_EQ(QVStoreSchema::queryInt(db, "SELECT min(dateKey) FROM QVSnapshot"), QVStoreSchema::firstUndatedKey);
    const QByteArray sameMillisecond =
        QStringLiteral("SELECT count(*) FROM QVSnapshot WHERE dateKey BETWEEN %1 AND %2").arg(key).arg(key + 3).toUtf8();
    // The three old keys of 1000.5 were kept, so the new row of that millisecond takes the fourth,
    // key+3.
    EXPECT_EQ(QVStoreSchema::queryInt(db, sameMillisecond.constData()), 4) << "the keys were kept";
    sqlite3_close(db);
}

// None of these files can be opened as a store. Every later call must fail or do nothing, and the
// file and the directory listing must stay as they were: no log, shared-memory or journal file may
// appear beside them.
TEST_F(HistoryStoreTest, UnusableFilesAreLeftByteForByteAndTheStoreStaysEmpty)
{
    // A sound store of ours, then damaged in its middle pages.
    const QString damaged = dir.filePath("damaged.sqlite");
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(damaged));
        for (int i = 0; i < 3000; ++i)
            store.saveSnapshot(fullSnapshot(i));
    }
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40000);
        // Four pages are overwritten from the fourth page on; the 3000 rows make the file large
        // enough that these bytes lie well inside it.
        f.seek(4096 * 3);
        f.write(QByteArray(4096 * 4, '\x5a'));
    }
    const QString text = dir.filePath("text.sqlite");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("These are my notes, not a database.\n");
    }
    const QString foreign = dir.filePath("foreign.sqlite");
    execSql(foreign, "PRAGMA journal_mode = DELETE; CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');");
    const QString newer = dir.filePath("newer.sqlite");
    execSql(newer, "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL);"
                   "PRAGMA application_id = 1364610132; PRAGMA user_version = 99;");

    for (const QString& file : {damaged, text, foreign, newer}) {
        const QByteArray before = fileHash(file);
        const QStringList sideFilesBefore = QDir(dir.path()).entryList(QDir::Files);
        {
            QVHistoryStore store;
            EXPECT_FALSE(store.openAtPath(file)) << file.toStdString();
            store.saveSnapshot(fullSnapshot(1));
            store.createSnapshot() = fullSnapshot(2);
            store.save();
            QString error;
            EXPECT_TRUE(store.fetchSnapshots({}, &error).empty());
            EXPECT_FALSE(error.isEmpty()) << "a read of a store that is not open fails, it finds no empty store";
            // -1 tells a failed count apart from an empty store's 0.
            EXPECT_EQ(store.count(), -1);
            EXPECT_TRUE(store.averageMaxChargeByCycles().empty());
            bool completed = false;
            store.saveInBackground([](QVPrivateContext& c) { c.insertSnapshot(fullSnapshot(3)); },
                                   [&](const QVSaveResult& r) { completed = !r.ok; });
            // A background save on an unopened store still completes, reporting failure.
            EXPECT_TRUE(waitUntil([&] { return completed; }));
        }
        EXPECT_EQ(fileHash(file), before) << file.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), sideFilesBefore) << file.toStdString();
    }
}

// A read-only open reads rows in date order and leaves the file and the directory byte for byte as
// they were.
TEST_F(HistoryStoreTest, ReadOnlyOpenReadsRowsAndNeverWrites)
{
    {
        QVHistoryStore writer;
        ASSERT_TRUE(writer.openAtPath(path()));
        writer.saveSnapshot(fullSnapshot(20));
        writer.saveSnapshot(fullSnapshot(10));
    }
    const QByteArray before = fileHash(path());
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    {
        QVHistoryStore store;
        QString error;
        ASSERT_TRUE(store.openReadOnlyAtPath(path(), &error)) << error.toStdString();
        EXPECT_TRUE(store.isReadOnly());
        EXPECT_EQ(store.fetchDates({}), (std::vector<double>{10, 20}));
        EXPECT_EQ(store.fetchSnapshots({}).back(), fullSnapshot(20));
        std::vector<double> visited;
        // The callback gets one row at a time as values in the order the attributes were asked
        // for.
        EXPECT_TRUE(store.visitValues({}, {"chargeLevel", "date"}, [&](const double* row) {
            visited.insert(visited.end(), row, row + 2);
        }));
        EXPECT_EQ(visited, (std::vector<double>{57.5, 10, 57.5, 20}));
        // Both rows share cycles and capacity, so there is one group.
        EXPECT_EQ(store.averageMaxChargeByCycles().size(), 1u);

        // Saves keep nothing; a background save completes as failed.
        store.saveSnapshot(fullSnapshot(30));
        store.createSnapshot() = fullSnapshot(40);
        store.save();
        bool failed = false;
        store.saveInBackground([](QVPrivateContext& c) { c.insertSnapshot(fullSnapshot(50)); },
                               [&](const QVSaveResult& r) { failed = !r.ok; });
        EXPECT_TRUE(waitUntil([&] { return failed; }));
        store.waitUntilWritten();
        // Neither the direct saves nor the background save kept anything.
        EXPECT_EQ(store.count(), 2);
    }
    EXPECT_EQ(fileHash(path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);

    // A store of the first layout is read as it is, not migrated.
    const QString older = dir.filePath("older.sqlite");
    // A first-layout file must be read as it is, without migrating it.
    execSql(older, "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL, chargeLevel REAL, currentCharge INTEGER,"
                   " maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER, isCharging INTEGER,"
                   " isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth TEXT, powerUsageWatts REAL,"
                   " temperature REAL);"
                   "INSERT INTO QVSnapshot (date, chargeLevel) VALUES (300, 42.5);"
                   "PRAGMA application_id = 1364610132; PRAGMA user_version = 1;");
    const QByteArray olderBefore = fileHash(older);
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openReadOnlyAtPath(older));
        EXPECT_EQ(store.fetchValues({}, {"date", "chargeLevel"}), (std::vector<double>{300, 42.5}));
    }
    EXPECT_EQ(fileHash(older), olderBefore);
}

// Each unreadable file is refused with a one-line reason that starts with the expected text, and
// nothing in the directory changes.
TEST_F(HistoryStoreTest, ReadOnlyOpenNamesWhyAFileCannotBeRead)
{
    QDir(dir.path()).mkdir("folder.sqlite");
    QFile(dir.filePath("empty.sqlite")).open(QIODevice::WriteOnly);
    {
        QFile f(dir.filePath("text.sqlite"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    execSql(dir.filePath("foreign.sqlite"), "CREATE TABLE notes (body TEXT);");
    execSql(dir.filePath("newer.sqlite"), "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL);"
                                          "PRAGMA application_id = 1364610132; PRAGMA user_version = 99;");
    // The newer version is only in the log, not yet in the file's header.
    const QString logged = dir.filePath("logged.sqlite");
    execSql(logged, "PRAGMA application_id = 1364610132; PRAGMA user_version = 2; PRAGMA journal_mode = WAL;"
                    "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL);");
    // This connection stays open until the end, so the user_version of 7 exists only in the log,
    // and a reader must take the log into account to see it.
    sqlite3* open = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(logged).constData(), &open), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(open, "PRAGMA wal_autocheckpoint = 0; PRAGMA user_version = 7;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString unreadable = dir.filePath("unreadable.sqlite");
    QFile::copy(dir.filePath("foreign.sqlite"), unreadable);
    // No permissions at all; skipped below when the user can still open the file anyway.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());

    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.sqlite", "no such file"},
        {"folder.sqlite", "not a file"},
        {"empty.sqlite", "not a Voltara history store (empty file)"},
        {"text.sqlite", "not a Voltara history store (not a SQLite database)"},
        {"foreign.sqlite", "not a Voltara history store"},
        {"newer.sqlite", "written by a newer version of Voltara (store version 99)"},
        {"logged.sqlite", "written by a newer version of Voltara (store version 7)"},
        {"unreadable.sqlite", "cannot be read"},
    };
    // (In one process the connections share the -shm file's memory, so only the log is compared;
    // the command's tests compare the -shm file from another process.)
    const QByteArray before = fileHash(logged + "-wal");
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        if (QString(c.file) == "unreadable.sqlite" && QFile(unreadable).open(QIODevice::ReadOnly))
            continue;   // permissions do not hold for this user
        QVHistoryStore store;
        QString error;
        EXPECT_FALSE(store.openReadOnlyAtPath(dir.filePath(c.file), &error)) << c.file;
        EXPECT_TRUE(error.startsWith(c.reason)) << c.file << ": " << error.toStdString();
        EXPECT_FALSE(error.contains('\n')) << c.file;
        EXPECT_TRUE(store.fetchDates({}).empty()) << c.file;
    }
    // No file or folder may appear or vanish, and the held log must keep its bytes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), filesBefore);
    EXPECT_EQ(fileHash(logged + "-wal"), before);
    sqlite3_close(open);
}

// Closing writes the rows still queued and lets the background save finish. Afterwards only the
// store file remains, reads fail with an error, and saves are dropped: the reader finds 200 plus
// 100 rows, but not row 400.
TEST_F(HistoryStoreTest, ClosingWritesWhatWasHandedOverAndLeavesOnlyTheStoreFile)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path()));
    for (int i = 1; i <= 200; ++i)
        store.saveSnapshot(fullSnapshot(i));
    bool imported = false;
    store.saveInBackground([](QVPrivateContext& c) { for (int i = 201; i <= 300; ++i) c.insertSnapshot(fullSnapshot(i)); },
                           [&](const QVSaveResult& r) { imported = r.ok; });
    ASSERT_TRUE(store.close());
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Voltara.sqlite"});
    QString error;
    EXPECT_EQ(store.count({}, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    store.saveSnapshot(fullSnapshot(400));   // kept nowhere, and no crash
    // The background save's completion still arrives after the close.
    EXPECT_TRUE(waitUntil([&] { return imported; }));

    QVHistoryStore reader;
    ASSERT_TRUE(reader.openReadOnlyAtPath(path()));
    EXPECT_EQ(reader.count(), 300);
    reader.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Voltara.sqlite"});
}

TEST_F(HistoryStoreTest, AStoreClosedBeforeItWasOpenedCannotBeOpened)
{
    // Opened after its close, a store would start a writer and a connection that nothing stops or
    // closes any more: the file would keep its log and shared memory beside it.
    {
        QVHistoryStore writer;
        ASSERT_TRUE(writer.openAtPath(path()));
        writer.saveSnapshot(fullSnapshot(1));
    }
    {
        QVHistoryStore store;
        // Closing a store that was never opened succeeds, and then every later open is refused.
        ASSERT_TRUE(store.close());
        EXPECT_FALSE(store.openAtPath(path()));
        QString error;
        EXPECT_FALSE(store.openReadOnlyAtPath(path(), &error));
        EXPECT_EQ(error, "the store is closed");
        EXPECT_FALSE(store.isOpen());
        store.saveSnapshot(fullSnapshot(2));
        EXPECT_EQ(store.count(), -1);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Voltara.sqlite"});
    QVHistoryStore reader;
    ASSERT_TRUE(reader.openReadOnlyAtPath(path()));
    EXPECT_EQ(reader.count(), 1);
}

// The other connection holds the write lock for about 300 ms, many times the 20 ms busy timeout.
// The store must keep retrying until the lock is gone and then write both rows in the order handed
// over.
TEST_F(HistoryStoreTest, WritesThatFindTheFileBusyAreTriedAgainInOrder)
{
    // Another process (an import on the command line) holds the file longer than the busy timeout.
    QVHistoryStore store;
    store.setBusyTimeout(20);
    ASSERT_TRUE(store.openAtPath(path()));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.saveSnapshot(fullSnapshot(1));
    store.createSnapshot() = fullSnapshot(2);
    store.save();
    QThread::msleep(300);   // several busy timeouts
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Both rows are in the file once the wait returns, so the read below sees them.
    store.waitUntilWritten();
    EXPECT_EQ(store.fetchDates({}), (std::vector<double>{1, 2}));
}

// A file holding spilled pages of an uncommitted first transaction, with its rollback journal
// beside it, and a 0-byte file must both open as a new store and keep a saved row.
TEST_F(HistoryStoreTest, AFileLeftByAKilledCreationIsANewStore)
{
    // What a kill leaves while a new file's first transaction is open: pages of the transaction in
    // the file (spilled from a small cache) and its rollback journal beside it. Copying both while
    // the transaction is open gives exactly that state.
    const QString creating = dir.filePath("creating.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(creating).constData(), &db), SQLITE_OK);
    // A two-page cache and 200 blobs of 2000 bytes force pages of the open transaction out into
    // the file before any commit.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
                           "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL);"
                           "CREATE TABLE filler (x BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                           " INSERT INTO filler SELECT zeroblob(2000) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(QFileInfo(creating).size(), 0) << "the transaction spilled into the file";
    ASSERT_TRUE(QFile::copy(creating, path()));
    ASSERT_TRUE(QFile::copy(creating + "-journal", path() + "-journal"));
    // The copies were taken mid-transaction, so rolling back the source leaves their state
    // unchanged.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // And a file of 0 bytes.
    const QString empty = dir.filePath("empty.sqlite");
    QFile(empty).open(QIODevice::WriteOnly);

    for (const QString& file : {path(), empty}) {
        {
            QVHistoryStore store;
            ASSERT_TRUE(store.openAtPath(file)) << file.toStdString();
            store.saveSnapshot(fullSnapshot(1));
        }
        QVHistoryStore reopened;
        ASSERT_TRUE(reopened.openAtPath(file));
        EXPECT_EQ(reopened.count(), 1);
    }
}

// Changing one byte of a snapshot page must make the read-only open fail with a damage reason, and
// every read must report that damage rather than return nothing.
TEST_F(HistoryStoreTest, AReadOfADamagedStoreFailsInsteadOfFindingNothing)
{
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(path()));
        for (int i = 0; i < 3000; ++i)
            store.saveSnapshot(fullSnapshot(i));
    }
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 * 5);   // the type byte of a leaf page of the snapshots
        f.write(QByteArray(1, '\x01'));
    }
    // The read-only open checks the store first: it is refused, not read in part, and every read
    // says why.
    QVHistoryStore store;
    QString error;
    EXPECT_FALSE(store.openReadOnlyAtPath(path(), &error));
    EXPECT_TRUE(error.startsWith("the store is damaged (")) << error.toStdString();
    EXPECT_FALSE(error.contains('\n')) << error.toStdString();
    // Each read returns true on success; all four must fail and say why.
    for (const auto& read : std::vector<std::function<bool(QString*)>>{
             [&](QString* e) { return !store.fetchSnapshots({}, e).empty(); },
             [&](QString* e) { return store.visitValues({}, {"date"}, [](const double*) {}, e); },
             [&](QString* e) { return store.count(QVSnapshotFilter::onBattery(), e) >= 0; },
             [&](QString* e) { return !store.fetchDates(QVSnapshotFilter::dateRange(1e9, 2e9), e).empty(); },
         }) {
        QString why;
        EXPECT_FALSE(read(&why));
        EXPECT_TRUE(why.contains("the store is damaged")) << why.toStdString();
    }
}

// With no override, the default path is in the data folder. An existing store in the documents
// folder is the one open() uses, and then the data-folder copy is never created. The environment
// override wins over both. The override is restored at the end, so other tests see it as before.
TEST_F(HistoryStoreTest, StorePlaceFollowsOverrideThenDocumentsThenDataFolder)
{
    const QByteArray savedStore = qgetenv("VOLTARA_STORE");
    qunsetenv("VOLTARA_STORE");
    const QString dataCopy = qEnvironmentVariable("XDG_DATA_HOME") + "/Voltara/Voltara.sqlite";
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    const QString documentsCopy = QDir(documents).filePath("Voltara.sqlite");
    QFile::remove(documentsCopy);
    QFile::remove(dataCopy);

    EXPECT_EQ(QVHistoryStore::defaultStorePath(), dataCopy);

    // A store in the documents folder is the store; the data-folder copy is never created.
    QFile::remove(dataCopy);
    {
        QVHistoryStore seed;
        ASSERT_TRUE(seed.openAtPath(documentsCopy));
        seed.saveSnapshot(fullSnapshot(1));
    }
    {
        QVHistoryStore store;
        ASSERT_TRUE(store.open());
        EXPECT_EQ(store.path(), documentsCopy);
        EXPECT_EQ(store.count(), 1);
    }
    EXPECT_FALSE(QFile::exists(dataCopy));

    qputenv("VOLTARA_STORE", path().toUtf8());
    EXPECT_EQ(QVHistoryStore::defaultStorePath(), path());
    QFile::remove(documentsCopy);
    if (savedStore.isNull())
        qunsetenv("VOLTARA_STORE");
    else
        qputenv("VOLTARA_STORE", savedStore);
}

// The child half of the kill test: records as fast as it can and reports, on standard output, the
// number of rows known to be written. Runs only when re-started by the test below.
TEST(HistoryStoreKillChild, Record)
{
    // Skipped unless the kill test set the variable. The loop never ends; the parent kills the
    // process.
    const QString file = qEnvironmentVariable("VOLTARA_KILL_CHILD_STORE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(file));
    for (int i = 1;; ++i) {
        QVSnapshot& s = store.createSnapshot();
        s = fullSnapshot(i);
        store.save();
        // Every 25 rows the child waits until they are written before it prints the count, so each
        // printed number is a lower bound on the rows in the file.
        if (i % 25 == 0) {
            store.waitUntilWritten();
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    }
}

// Three rounds kill a recording child after 500, 2000 and 3500 acknowledged rows. The file must
// pass SQLite's integrity check and hold rows 1 to n without a gap, with n at least the last
// acknowledged count.
TEST_F(HistoryStoreTest, KillingTheRecordingProcessLosesAtMostTheRowsInFlight)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer loses the order between the store's close and its writer's wait inside the
    // C++ runtime here (after the killed child); the same steps are checked under it by the other
    // store tests, and this one runs in the plain and the address-sanitizer passes.
    GTEST_SKIP() << "not run under the thread sanitizer";
#endif
    for (int round = 0; round < 3; ++round) {
        const QString file = dir.filePath(QStringLiteral("killed%1.sqlite").arg(round));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VOLTARA_KILL_CHILD_STORE", file);
        child.setProcessEnvironment(env);
        // The child is this same test binary, restarted and filtered to the child test.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HistoryStoreKillChild.Record"});
        ASSERT_TRUE(child.waitForStarted());
        int acknowledged = 0;
        const int target = 500 + round * 1500;
        QElapsedTimer timer;
        timer.start();
        while (acknowledged < target && timer.elapsed() < 30000) {
            child.waitForReadyRead(100);
            // Only the last complete line counts, because it holds the highest acknowledged count.
            while (child.canReadLine())
                acknowledged = child.readLine().trimmed().toInt();
        }
        ASSERT_GE(acknowledged, target);
        child.kill();   // SIGKILL
        ASSERT_TRUE(child.waitForFinished());

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);

        QVHistoryStore store;
        ASSERT_TRUE(store.openAtPath(file));
        const std::vector<double> dates = store.fetchDates({});
        // Rows beyond the acknowledged count may have been written; fewer would mean an
        // acknowledged row was lost.
        ASSERT_GE(dates.size(), static_cast<size_t>(acknowledged));
        for (size_t i = 0; i < dates.size(); ++i)
            ASSERT_EQ(dates[i], static_cast<double>(i + 1)) << "rows are whole and in order";
    }
}
