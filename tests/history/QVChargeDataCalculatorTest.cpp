/*
 * Checks the charge calculator, which turns stored snapshots into one chart item per local hour of
 * a day, each holding the hour's average charge level as a fraction, or -0.01 for an hour without
 * a counted level. Each table case fills a fresh store, asks for the Berlin day around the case's
 * date and compares each item by its local hour, including the 23-hour spring-forward day and the
 * fall-back night whose two 02:00 hours share one bucket. A second test checks which time each
 * hour item carries; a third checks asynchronous requests, where only the latest of overlapping
 * ones is answered, on the main thread.
 */
#include "history/CalculatorStore.h"
#include "history/LocalZone.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calendar/QVDateRange.h"
#include "history/calculators/QVSnapshotCalculator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <map>
#include <optional>
#include <vector>

namespace {

// A missing level stores a snapshot whose chargeLevel is absent, not zero.
struct LevelRow {
    QDateTime date;
    std::optional<double> level;
};

// items is the number of hour items expected for that local day: 24, or 23 on the spring-forward
// day.
struct ChargeCase {
    const char* name;
    QDate day;
    std::vector<LevelRow> rows;
    int items;
    std::map<QString, float> hours;   // local hour "HH" -> expected value; every other hour is -0.01
};

TEST(QVChargeDataCalculator, hourlyAverageLevelsOfADay)
{
    LocalZone zone("Europe/Berlin");
    // Berlin wall times that default to 14 May 2026; utc builds UTC instants for the fall-back
    // night, where one wall time occurs twice.
    auto at = [&](int h, int m, int day = 14, int month = 5) { return zone.at(2026, month, day, h, m); };
    auto utc = [](int day, int h, int m) { return QDateTime(QDate(2026, 10, day), QTime(h, m), Qt::UTC); };
    const std::vector<ChargeCase> cases = {
        {"80, 82 and 84 percent", QDate(2026, 5, 14), {{at(10, 0), 80}, {at(10, 30), 82}, {at(11, 5), 84}}, 24,
         {{"10", 0.81f}, {"11", 0.84f}}},
        {"one row at level 0", QDate(2026, 5, 14), {{at(14, 20), 0}}, 24, {{"14", 0.0f}}},
        {"only zero levels in an hour", QDate(2026, 5, 14), {{at(9, 0), 0}, {at(9, 1), 0}, {at(10, 0), 55}}, 24,
         {{"10", 0.55f}}},
        {"absent and zero levels do not count", QDate(2026, 5, 14),
         {{at(9, 0), std::nullopt}, {at(9, 1), 60}, {at(9, 2), 0}, {at(9, 3), 70}}, 24, {{"09", 0.65f}}},
        {"one row without a level", QDate(2026, 5, 14), {{at(9, 0), std::nullopt}}, 24, {}},
        {"no rows", QDate(2026, 5, 14), {}, 24, {}},
        {"spring forward", QDate(2026, 3, 29), {{at(1, 59, 29, 3), 40}, {at(3, 0, 29, 3), 42}}, 23,
         {{"01", 0.40f}, {"03", 0.42f}}},
        // 00:10 and 01:10 UTC are both 02:10 in Berlin that night
        {"the repeated hour shares one bucket", QDate(2026, 10, 25), {{utc(25, 0, 10), 60}, {utc(25, 1, 10), 70}}, 24,
         {{"02", 0.65f}}},
    };
    // A fresh store per case keeps the rows of one case out of the next.
    for (const ChargeCase& c : cases) {
        CalculatorStore db;
        ASSERT_TRUE(db.isOpen());
        for (const LevelRow& row : c.rows) {
            QVSnapshot snapshot = CalculatorStore::make(row.date, CalculatorStore::OnBattery);
            // Overwrites the level that make set, including with an absent value.
            snapshot.chargeLevel = row.level;
            db.add(snapshot);
        }
        QVChargeDataCalculator calculator(&db.store);
        // A noon time on the case's day makes the offset-0 day page that whole local day.
        calculator.setDateRange(QVDateRange::dateRangeForDayWithOffset(0, zone.at(c.day.year(), c.day.month(), c.day.day(), 12)));
        calculator.setSnapshotInterval(QVSnapshotCalculator::Minute);
        const QList<QVChartItem> items = calculator.calculateData();
        ASSERT_EQ(items.size(), c.items) << c.name;
        for (int i = 0; i < items.size(); ++i) {
            // The hour key comes from the item's own date in Berlin, so on the fall-back day both
            // 02:00 hours resolve to "02".
            const QString hour = items[i].date().toTimeZone(zone.zone()).toString("HH");
            ASSERT_EQ(items[i].valuesArray().size(), 1);
            EXPECT_EQ(items[i].valuesArray()[0].title(), QString());
            // For the first case: 80 and 82 percent average to 81, so hour 10 expects 0.81; hour
            // 11 holds only 84, giving 0.84; each of the other 22 hours expects -0.01.
            const float expected = c.hours.count(hour) ? c.hours.at(hour) : -0.01f;
            // The expected float is widened to double for an exact comparison, so the item's value
            // has to equal that float exactly.
            EXPECT_EQ(items[i].values()[0], double(expected)) << c.name << " hour " << hour.toStdString();
            if (i > 0) {
                // Items must come in strictly increasing date order.
                EXPECT_LT(items[i - 1].date(), items[i].date()) << c.name;
            }
        }
    }
}

// Hour 9 has no rows and carries its own start; hour 10 carries its last row at 10:30, not 10:00;
// hour 11 carries 11:05 although that row is charging, not on battery. keyForDate at the minute
// interval gives date, hour and minute.
TEST(QVChargeDataCalculator, hoursAreDatedAtTheirLastRowOrTheirStart)
{
    LocalZone zone("Europe/Berlin");
    CalculatorStore db;
    db.add(zone.at(2026, 5, 14, 10, 0), CalculatorStore::OnBattery, 80.0);
    db.add(zone.at(2026, 5, 14, 10, 30), CalculatorStore::OnBattery, 82.0);
    db.add(zone.at(2026, 5, 14, 11, 5), CalculatorStore::Charging, 84.0);
    QVChargeDataCalculator calculator(&db.store);
    calculator.setDateRange(QVDateRange::dateRangeForDayWithOffset(0, zone.at(2026, 5, 14, 12)));
    const QList<QVChartItem> items = calculator.calculateData();
    ASSERT_EQ(items.size(), 24);
    EXPECT_EQ(items[9].date(), zone.at(2026, 5, 14, 9));
    EXPECT_EQ(items[10].date(), zone.at(2026, 5, 14, 10, 30));
    EXPECT_EQ(items[11].date(), zone.at(2026, 5, 14, 11, 5));
    EXPECT_EQ(calculator.keyForDate(zone.at(2026, 5, 14, 11, 59), QVSnapshotCalculator::Minute), "2026-05-14 11:59");
}

TEST(QVChargeDataCalculator, theLatestRequestIsAnsweredOnTheMainThread)
{
    LocalZone zone("Europe/Berlin");
    CalculatorStore db;
    db.add(zone.at(2026, 5, 14, 10, 0), CalculatorStore::OnBattery, 80.0);
    db.add(zone.at(2026, 5, 13, 10, 0), CalculatorStore::OnBattery, 30.0);
    QVChargeDataCalculator calculator(&db.store);
    std::vector<QList<QVChartItem>> answers;
    bool onMainThread = true;
    const auto done = [&](const QList<QVChartItem>& items) {
        // Stays true only if every answer ran on the main thread.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        answers.push_back(items);
    };
    // requestsInFlight is shared by all calculators, so this waits for every request of this test.
    const auto waitForIdle = [] {
        QElapsedTimer timer;
        timer.start();
        while (QVChargeDataCalculator::requestsInFlight() > 0 && timer.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    };
    const QDateTime now = zone.at(2026, 5, 14, 12);

    // The call returns before any answer arrives; the answer comes only once the event loop runs.
    calculator.calculateWithDateRange(QVDateRange::dateRangeForDayWithOffset(0, now), 1, done);
    EXPECT_TRUE(answers.empty()) << "returns at once";
    waitForIdle();
    // Paging back before the first answer came: only yesterday is answered.
    calculator.calculateWithDateRange(QVDateRange::dateRangeForDayWithOffset(0, now), 1, done);
    calculator.calculateWithDateRange(QVDateRange::dateRangeForDayWithOffset(1, now), 1, done);
    waitForIdle();

    // One answer for the first request and one for the yesterday page; the today request overtaken
    // by it gives none. Hour 10 holds 80 today and 30 yesterday, hence 0.8 and 0.3.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ(answers[0].size(), 24);
    ASSERT_EQ(answers[1].size(), 24);
    EXPECT_FLOAT_EQ(float(answers[0][10].values()[0]), 0.8f);
    EXPECT_FLOAT_EQ(float(answers[1][10].values()[0]), 0.3f);
}

} // namespace
