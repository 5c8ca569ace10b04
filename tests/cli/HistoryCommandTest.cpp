#include "history/calendar/KZDateUtilities.h"
#include "history/LocalZone.h"

#include "history/store/QVHistoryStore.h"
#include "support/DamagedStore.h"
#include "support/EarlierStoreLayouts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <sys/stat.h>

namespace {

struct CommandRun {
    int exitCode = -1;
    QByteArray out, err;
};

CommandRun runVoltara(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TZ", "Europe/Berlin");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("VOLTARA_STORE");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOLTARA_BINARY), QStringList{"history"} + arguments);
    process.waitForFinished(60'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The bytes of the files in a folder, with their names.
QByteArray folderFingerprint(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(file.readAll());
    }
    return hash.result();
}

// A store made with plain SQL in the store's layout, not through the store's code. The connection
// stays open in write-ahead-log mode, so the rows are still in the log while the command reads.
class IndependentStore
{
public:
    IndependentStore()
    {
        path = dir.filePath("Voltara.sqlite");
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        exec(layoutVersion2);
        exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    }
    ~IndependentStore() { close(); }

    // The last connection closes: the log goes into the file, and the -wal and -shm files away.
    void close()
    {
        sqlite3_close(db);
        db = nullptr;
    }

    void add(const QDateTime& date, double level, bool connected, bool charging, bool full, int cycles, int maxCharge)
    {
        const QString sql = QStringLiteral(
            "INSERT INTO QVSnapshot (date, chargeLevel, currentCharge, maxCharge, maxCapacity, cycles, isCharging,"
            " isConnectedToPowerSource, isFullyCharged, osxHealth, powerUsageWatts, temperature, timeRemainingEstimate)"
            " VALUES (%1, %2, 2000, %3, 5000, %4, %5, %6, %7, '', 6.5, 30.0, 7200);")
            .arg(double(date.toMSecsSinceEpoch()) / 1000.0, 0, 'f', 3).arg(level).arg(maxCharge).arg(cycles)
            .arg(int(charging)).arg(int(connected)).arg(int(full));
        exec(sql.toUtf8().constData());
    }

    // The bytes of the store and the names of the files beside it.
    QByteArray fingerprint() const { return folderFingerprint(dir.path()); }

    QTemporaryDir dir;
    QString path;

private:
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3* db = nullptr;
};

QString iso(const QDateTime& t, const LocalZone& zone)
{
    return t.toTimeZone(zone.zone()).toString(Qt::ISODate);
}

class HistoryCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Yesterday in Berlin, as the command will see it.
        yesterday = kz_dateByRemovingDays(QDateTime::currentDateTimeUtc(), 1);
        const QDate day = yesterday.toTimeZone(zone.zone()).date();
        auto at = [&](int h, int m) { return QDateTime(day, QTime(h, m), zone.zone()).toUTC(); };
        t1000 = at(10, 0);
        t1001 = at(10, 1);
        t1105 = at(11, 5);
        store.add(t1000, 80, false, false, false, 100, 4700);
        store.add(t1001, 82, false, false, false, 100, 4726);
        store.add(t1105, 84, true, true, false, 101, 4600);
        store.add(yesterday.addDays(-3), 50, false, false, false, 0, 4000);   // no cycle count: not in health
        hours = int(std::min<qint64>(24, yesterday.secsTo(kz_endOfDay(yesterday).addSecs(1)) / 3600));
    }

    LocalZone zone{"Europe/Berlin"};
    IndependentStore store;
    QDateTime yesterday, t1000, t1001, t1105;
    int hours = 24;
};

TEST_F(HistoryCommandTest, powerDayPageAsJson)
{
    const QByteArray before = store.fingerprint();
    const CommandRun run = runVoltara({"power", "--range", "day", "--page", "1", "--json", "--store", store.path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonArray items = QJsonDocument::fromJson(run.out).array();
    ASSERT_EQ(items.size(), hours);
    EXPECT_EQ(items[0].toObject()["date"].toString(), iso(yesterday, zone));
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        EXPECT_EQ(item["titles"].toArray(), (QJsonArray{"Battery", "Charging", "Fully Charged"}));
        const bool tenOClock = item["date"].toString() == iso(t1000, zone);
        EXPECT_EQ(item["values"].toArray(), tenOClock ? (QJsonArray{60, 0, 0}) : (QJsonArray{0, 0, 0}))
            << item["date"].toString().toStdString();
        EXPECT_EQ(item["total"].toDouble(), tenOClock ? 60 : 0);
        EXPECT_EQ(item["start"].toString(), item["date"].toString());
    }
    const QJsonObject ten = items[int(yesterday.secsTo(t1000) / 3600)].toObject();
    EXPECT_EQ(ten["start"].toString(), iso(t1000, zone));
    EXPECT_EQ(ten["end"].toString(), iso(t1000.addSecs(3600), zone));
    EXPECT_EQ(store.fingerprint(), before) << "the store and the files beside it are unchanged";

    // For people: the hour, then hours and minutes, in columns as wide as their widest cell, under a
    // title-case header.
    const CommandRun table = runVoltara({"power", "--range", "day", "--page", "1", "--store", store.path});
    ASSERT_EQ(table.exitCode, 0) << table.err.constData();
    const QList<QByteArray> lines = table.out.split('\n');
    EXPECT_EQ(lines[0], "Hour              Battery  Charging  Fully Charged  Total");
    EXPECT_TRUE(lines.contains(t1000.toTimeZone(zone.zone()).toString("yyyy-MM-dd").toUtf8()
                               + " 10:00  0:01     0:00      0:00           0:01"))
        << table.out.constData();
}

// The other states the store's files can be in when the command reads them where they are (the
// test above reads a store whose writer is still running): the log and shared memory left by a
// writer that ended without closing, the log alone (read from a private copy: SQLite would make the
// shared memory and fold the log into the store), and a cleanly closed store without side files.
// Not one byte of any of them changes, and no file appears.
TEST_F(HistoryCommandTest, everyStateOfTheLogIsReadWithoutChangingARow)
{
    const struct {
        const char* name;
        QStringList sideFiles;   // copied with the store while its writer is running
        bool closed;
    } cases[] = {
        {"log and shared memory, no writer", {"-wal", "-shm"}, false},
        {"log without shared memory", {"-wal"}, false},
        {"closed, no side files", {}, true},   // last: closes the writer
    };
    for (const auto& c : cases) {
        if (c.closed)
            store.close();
        QTemporaryDir folder;
        const QString path = folder.filePath("Voltara.sqlite");
        for (const QString& suffix : QStringList{""} + c.sideFiles)
            ASSERT_TRUE(QFile::copy(store.path + suffix, path + suffix)) << c.name;
        ASSERT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.sideFiles.size() + 1) << c.name;
        const QByteArray before = folderFingerprint(folder.path());

        const CommandRun run = runVoltara({"power", "--range", "day", "--page", "1", "--json", "--store", path});
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.constData();
        double battery = 0;
        for (const QJsonValue& v : QJsonDocument::fromJson(run.out).array())
            battery += v.toObject()["values"].toArray()[0].toDouble();
        EXPECT_EQ(battery, 60) << c.name;
        EXPECT_EQ(folderFingerprint(folder.path()), before) << c.name << ": the store and the files beside it";
    }
}

TEST_F(HistoryCommandTest, chargeDayPageAsJsonAndCsv)
{
    const CommandRun run = runVoltara({"charge", "--page", "1", "--json", "--store", store.path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonArray items = QJsonDocument::fromJson(run.out).array();
    ASSERT_EQ(items.size(), hours);
    int withData = 0;
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        EXPECT_EQ(item["titles"].toArray(), QJsonArray{""});
        const QString date = item["date"].toString();
        const double value = date == iso(t1001, zone) ? 0.81 : date == iso(t1105, zone) ? 0.84 : -0.01;
        withData += value > 0;
        EXPECT_EQ(item["values"].toArray(), QJsonArray{value}) << date.toStdString();
        EXPECT_EQ(item["total"].toDouble(), value);
        if (value > 0) {   // the item's date is its first snapshot's; the period is the whole hour
            const QDateTime hour = date == iso(t1001, zone) ? t1000 : t1105.addSecs(-300);
            EXPECT_EQ(item["start"].toString(), iso(hour, zone));
            EXPECT_EQ(item["end"].toString(), iso(hour.addSecs(3600), zone));
        }
    }
    EXPECT_EQ(withData, 2);

    // For people: the hour, the charge as a percentage, nothing for an hour without data.
    const CommandRun csv = runVoltara({"charge", "--page", "1", "--csv", "--store", store.path});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    const QList<QByteArray> lines = csv.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), hours + 1);
    EXPECT_EQ(lines[0], "hour,charge");
    const QByteArray day = t1001.toTimeZone(zone.zone()).toString("yyyy-MM-dd").toUtf8();
    EXPECT_TRUE(lines.contains(day + " 10:00,81%")) << csv.out.constData();
    EXPECT_TRUE(lines.contains(day + " 11:00,84%"));
    EXPECT_EQ(lines[1], day + " 00:00,");

    // The table shows the one marker where the CSV leaves the field empty.
    const CommandRun table = runVoltara({"charge", "--page", "1", "--store", store.path});
    ASSERT_EQ(table.exitCode, 0) << table.err.constData();
    const QList<QByteArray> rows = table.out.trimmed().split('\n');
    EXPECT_EQ(rows[0], "Hour              Charge");
    EXPECT_EQ(rows[1], day + " 00:00  —");
    EXPECT_TRUE(rows.contains(day + " 10:00  81%")) << table.out.constData();
}

TEST_F(HistoryCommandTest, weekMonthYearAndHealth)
{
    // The page that holds yesterday: the current week always does; the month or year before when
    // today began a new one.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone.zone()).date();
    const QDate day = yesterday.toTimeZone(zone.zone()).date();
    const struct {
        const char* range;
        bool previous;
    } pages[] = {{"week", false}, {"month", day.month() != today.month()}, {"year", day.year() != today.year()}};
    for (const auto& page : pages) {
        const CommandRun run = runVoltara({"power", "--range", page.range, "--page", page.previous ? "1" : "0",
                                           "--json", "--store", store.path});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        double battery = 0;
        for (const QJsonValue& v : QJsonDocument::fromJson(run.out).array())
            battery += v.toObject()["values"].toArray()[0].toDouble();
        EXPECT_EQ(battery, 60) << page.range;
    }

    // The furthest page back is the one that begins in 1970.
    const CommandRun first = runVoltara({"power", "--range", "year", "--page", QString::number(today.year() - 1970),
                                         "--csv", "--store", store.path});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_TRUE(first.out.split('\n').at(1).startsWith("1970-01,")) << first.out.constData();

    const CommandRun health = runVoltara({"health", "--json", "--store", store.path});
    ASSERT_EQ(health.exitCode, 0) << health.err.constData();
    const QJsonObject healthJson = QJsonDocument::fromJson(health.out).object();
    const QJsonArray rows = healthJson["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject{{"cycles", 100}, {"maxCapacity", 5000}, {"result", 4713}}));
    EXPECT_EQ(rows[1].toObject(), (QJsonObject{{"cycles", 101}, {"maxCapacity", 5000}, {"result", 4600}}));

    const CommandRun healthTable = runVoltara({"health", "--store", store.path});
    ASSERT_EQ(healthTable.exitCode, 0) << healthTable.err.constData();
    // Two days with a health (the one without a cycle count counts for the forecast by date).
    const QByteArray notEnough = "Not enough history yet for a wear forecast: it needs readings on at least 7 days "
                                 "(so far 2).";
    EXPECT_EQ(healthTable.out, "Cycles  Max Capacity  Result\n"
                               "100     5000          4713\n"
                               "101     5000          4600\n"
                               "\n" + notEnough + "\n");
    const QJsonObject forecast = healthJson["forecast"].toObject();
    EXPECT_EQ(forecast["status"], "not-enough-history");
    EXPECT_EQ(forecast["reason"], "too-few-days");
    EXPECT_EQ(forecast["text"], QString::fromUtf8(notEnough));
    EXPECT_EQ(forecast["days"], 2);
    for (const char* key : {"date", "earliestDate", "latestDate", "cycles", "earliestCycles", "latestCycles"})
        EXPECT_TRUE(forecast[key].isNull()) << key;
    const CommandRun healthCsv = runVoltara({"health", "--csv", "--store", store.path});
    EXPECT_EQ(healthCsv.out, "cycles,maxCapacity,result\n100,5000,4713\n101,5000,4600\n");
}

TEST(HistoryCommand, healthEndsWithTheWearForecast)
{
    // 96 % of 5000 mAh falling 0.08 points a day from day 0, one cycle a day from 200: 80 % on day 200,
    // at 400 cycles. Each day also holds a row without a design capacity, which has no health.
    IndependentStore store;
    const QDateTime start(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    for (int d = 0; d < 60; ++d)
        store.add(start.addDays(d), 60, false, false, false, 200 + d, 4800 - 4 * d);
    store.close();
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(store.path).constData(), &db);
        const QString sql = QStringLiteral("INSERT INTO QVSnapshot (date, chargeLevel, currentCharge, maxCharge, maxCapacity,"
                                           " cycles, isCharging, isConnectedToPowerSource, isFullyCharged, osxHealth,"
                                           " powerUsageWatts, temperature, timeRemainingEstimate)"
                                           " VALUES (%1, 60, 2000, 4000, 0, 230, 0, 0, 0, '', 6.5, 30.0, 7200);")
                                .arg(start.addDays(30).addSecs(60).toSecsSinceEpoch());
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    const CommandRun json = runVoltara({"health", "--json", "--store", store.path});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject document = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(document["rows"].toArray().size(), 61);   // the rows as they are, the one without a design capacity too
    const QJsonObject forecast = document["forecast"].toObject();
    EXPECT_EQ(forecast["status"], "expected");
    EXPECT_TRUE(forecast["reason"].isNull());
    EXPECT_EQ(forecast["days"], 60);
    EXPECT_EQ(forecast["threshold"], 80);
    EXPECT_EQ(forecast["cycles"], 400);
    EXPECT_EQ(forecast["earliestCycles"], 400);
    EXPECT_EQ(forecast["latestCycles"], 400);
    EXPECT_NEAR(forecast["healthPerYear"].toDouble(), -0.08 * 365.25, 1e-9);
    const QDateTime date = QDateTime::fromString(forecast["date"].toString(), Qt::ISODate);
    EXPECT_EQ(date.toUTC().date(), start.date().addDays(200)) << forecast["date"].toString().toStdString();
    EXPECT_EQ(forecast["earliestDate"], forecast["date"]);   // a straight line leaves no doubt
    EXPECT_EQ(forecast["latestDate"], forecast["date"]);

    // The table ends with the same sentence; the CSV stays one table.
    const CommandRun table = runVoltara({"health", "--store", store.path});
    ASSERT_EQ(table.exitCode, 0) << table.err.constData();
    EXPECT_TRUE(table.out.endsWith("\n\n" + forecast["text"].toString().toUtf8() + "\n")) << table.out.constData();
    EXPECT_TRUE(forecast["text"].toString().endsWith(", at about 400 cycles."));
    const CommandRun csv = runVoltara({"health", "--csv", "--store", store.path});
    EXPECT_EQ(csv.out.count('\n'), 62);
    EXPECT_FALSE(csv.out.contains("forecast"));
}

TEST(HistoryCommand, badArgumentsAndStoresAreClearErrors)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing/Voltara.sqlite");
    const QString text = dir.filePath("notes.sqlite");
    {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("these are not the rows you are looking for\n");
    }
    const QString empty = dir.filePath("empty.sqlite");
    QFile(empty).open(QIODevice::WriteOnly);
    // A store with a damaged page, and sound stores with a FIFO in the place of a side file (opening
    // one would block for ever), each in a folder of its own.
    QTemporaryDir damagedDir, fifoLogDir, fifoMemoryDir;
    const QString damaged = damagedDir.filePath("Voltara.sqlite");
    {
        QVHistoryStore writer;
        ASSERT_TRUE(writer.openAtPath(damaged));
        for (int i = 1; i <= 2000; ++i) {
            QVSnapshot row;
            row.date = i;
            row.chargeLevel = 50;
            writer.saveSnapshot(row);
        }
    }
    ASSERT_GT(damageOneLeafPage(damaged), 0);
    const QByteArray damagedBefore = folderFingerprint(damagedDir.path());
    const QString fifoLog = fifoLogDir.filePath("Voltara.sqlite"), fifoMemory = fifoMemoryDir.filePath("Voltara.sqlite");
    for (const auto& [store, side] : {std::pair{fifoLog, "-wal"}, std::pair{fifoMemory, "-shm"}}) {
        ASSERT_TRUE(QFile::copy(damaged, store));
        ASSERT_EQ(mkfifo(QFile::encodeName(store + side).constData(), 0600), 0);
    }
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"power", "--store", missing}, "records a snapshot there once a minute"},
        {{"power", "--store", text}, "not a Voltara history store"},
        {{"charge", "--store", empty}, "not a Voltara history store"},
        {{"power", "--store", damaged}, "the store is damaged"},
        {{"health", "--store", damaged}, "the store is damaged"},
        {{"power", "--store", fifoLog}, "Voltara.sqlite-wal is not a regular file"},
        {{"charge", "--store", fifoMemory}, "Voltara.sqlite-shm is not a regular file"},
        {{"power", "--range", "decade", "--store", text}, "unknown range"},
        {{"power", "--page", "-1", "--store", text}, "page"},
        {{"power", "--page", "two", "--store", text}, "page"},
        {{"power", "--page", "1.5", "--store", text}, "page"},
        {{"charge", "--range", "week", "--store", text}, "--range"},
        {{"health", "--page", "1", "--store", text}, "--page"},
        {{"power", "--json", "--csv", "--store", text}, "--json and --csv"},
        {{"energy", "--store", text}, "unknown history"},
        {{}, "power, charge or health"},
        {{"power", "--range", "year", "--page", "5000", "--store", text}, "before 1970"},
        {{"power", "--range", "month", "--page", "50000", "--store", text}, "before 1970"},
        {{"charge", "--page", "99999", "--store", text}, "before 1970"},
        {{"power", "--power-supply-root", dir.path(), "--store", text}, "'power-supply-root'"},
    };
    for (const auto& c : cases) {
        const CommandRun run = runVoltara(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << c.arguments.join(' ').toStdString() << ": " << run.err.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing"))) << "nothing is created for a missing store";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no files appear beside the others";
    EXPECT_EQ(folderFingerprint(damagedDir.path()), damagedBefore) << "the damaged store is left as it is";
    EXPECT_EQ(QDir(fifoLogDir.path()).entryList(QDir::Files | QDir::System).size(), 2);
    EXPECT_EQ(QDir(fifoMemoryDir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

} // namespace
