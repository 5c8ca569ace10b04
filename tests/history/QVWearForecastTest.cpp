/*
 * Feeds the wear forecast synthetic histories of daily points (date in seconds, cycle count,
 * health in percent of design capacity) and checks its status, reason, the date and cycle range
 * for reaching 80 %, and the yearly rate. For a clean line, each expected value is the exact day
 * and cycle count where the line crosses 80. Other tests cover DailyHealth, which turns raw rows
 * into one point per day, reading points from a store, where a closed store must report an error,
 * and the sentences text() builds from each outcome.
 */
#include "history/calculators/QVWearForecast.h"

#include "history/CalculatorStore.h"
#include "history/calendar/KZDateFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Point = QVWearForecast::Point;
using Status = QVWearForecast::Status;
using Reason = QVWearForecast::Reason;

// Seconds in a day; all point dates are seconds since the epoch.
constexpr double day = 86400;
// The start is at noon UTC, so offsets of whole days never move a point across a UTC midnight.
const double start = QDateTime(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

// Deterministic noise in [-1, 1): the same numbers on every platform.
struct Noise {
    // A fixed seed makes every run draw the same sequence.
    std::uint32_t state = 12345;
    double operator()()
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 2^24-1; divided by 2^23 that is [0, 2), and subtracting 1
        // gives [-1, 1). For example, a shifted value of 2^23 yields 0.
        return static_cast<double>(state >> 8) / double(1u << 23) - 1.0;
    }
};

// One point a day for `days` days from `start`; health and cycles as functions of the day.
std::vector<Point> history(int days, const std::function<double(int)>& health,
                           const std::function<double(int)>& cycles = [](int d) { return 100 + 0.8 * d; })
{
    std::vector<Point> points;
    for (int d = 0; d < days; ++d)
        points.push_back({start + d * day, cycles(d), health(d)});
    return points;
}

QDateTime dayFromStart(double days)
{
    // The time is cut to whole seconds, so it compares exactly with the forecast's dates.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(start + days * day), Qt::UTC);
}

TEST(QVWearForecast, SyntheticHistories)
{
    Noise noise;
    // A steady fall of 0.02 points a day from 95 reaches 80 on day 750, at 700 cycles.
    auto steady = [](int d) { return 95 - 0.02 * d; };
    const std::vector<Point> steadyClean = history(200, steady);
    std::vector<Point> noisy = history(200, [&](int d) { return steady(d) + 1.5 * noise(); });
    noisy[40].health = 40;   // a firmware that misreads now and then: outliers move a median fit little
    noisy[41].health = 120;
    noisy[150].health = 55;
    // Firmware that updates the full-charge capacity in steps, every 30 days.
    const std::vector<Point> steps = history(240, [&](int d) { return steady(d - d % 30); });
    // A fast fall more than a year ago, then none: the present rate is no wear.
    const std::vector<Point> oldWear = history(700, [](int d) { return d < 300 ? 100 - 0.05 * d : 85; });
    std::vector<Point> shuffled = steadyClean;
    // Two swaps put points out of date order, including the first and last points, and the
    // forecast must give the same result.
    std::swap(shuffled[3], shuffled[150]);
    std::swap(shuffled[0], shuffled[199]);

    const struct {
        const char* name;
        std::vector<Point> points;
        Status status;
        Reason reason;
        double trueDay;   // when the history's own line reaches 80 %, for Expected
        double trueCycles;
        bool inRange = true;   // the range holds the truth (not for steps: they lag, with no noise to widen it)
    } cases[] = {
        {"steady decline", steadyClean, Status::Expected, Reason::None, 750, 700},
        {"points in any order", shuffled, Status::Expected, Reason::None, 750, 700},
        {"noise and outliers", noisy, Status::Expected, Reason::None, 750, 700},
        {"stepwise capacity", steps, Status::Expected, Reason::None, 750, 700, false},
        {"flat with noise", history(120, [&](int) { return 93 + noise(); }), Status::NotEnoughHistory,
         Reason::NoDecline, 0, 0},
        {"rising (calibration)", history(90, [](int d) { return 85 + 0.05 * d; }), Status::NotEnoughHistory,
         Reason::NoDecline, 0, 0},
        {"wear only long ago", oldWear, Status::NotEnoughHistory, Reason::NoDecline, 0, 0},
        {"no history", {}, Status::NotEnoughHistory, Reason::TooFewDays, 0, 0},
        {"too short a span", history(20, steady), Status::NotEnoughHistory, Reason::TooShortSpan, 0, 0},
        {"too few days",
         {{start, 300, 95}, {start + 20 * day, 310, 94}, {start + 40 * day, 320, 93}, {start + 60 * day, 330, 92}},
         Status::NotEnoughHistory, Reason::TooFewDays, 0, 0},
        {"already below 80", history(3, [](int) { return 78; }), Status::AlreadyBelow, Reason::None, 0, 0},
        {"fit already below 80", history(60, [](int d) { return d < 57 ? 85 - 0.1 * d : 80.5; }),
         Status::AlreadyBelow, Reason::None, 0, 0},
        {"very slow wear", history(365, [](int d) { return 99 - 0.0005 * d; }), Status::BeyondHorizon, Reason::None, 0,
         0},
        {"not finite points are left out",
         [&] {
             std::vector<Point> points = steadyClean;
             // Each added point has an infinite, NaN or negative value, or a NaN date; the case
             // expects the same crossing as steadyClean.
             points.push_back({start + 3 * day, 100, INFINITY});
             points.push_back({start + 4 * day, 100, NAN});
             points.push_back({NAN, 100, 90});
             points.push_back({start + 5 * day, 100, -3});
             return points;
         }(),
         Status::Expected, Reason::None, 750, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVWearForecast forecast = QVWearForecast::forecastWithPoints(c.points);
        EXPECT_EQ(forecast.status(), c.status);
        EXPECT_EQ(forecast.reason(), c.reason);
        // Only an Expected status carries dates; every other status must leave them empty.
        const bool dated = c.status == Status::Expected;
        EXPECT_EQ(forecast.expectedDate().has_value(), dated);
        EXPECT_EQ(forecast.latestDate().has_value(), dated);
        if (!dated)
            continue;
        const QDateTime truth = dayFromStart(c.trueDay);
        // The last reading of a 200-day history; the earliest date must not fall before it.
        const QDateTime last = dayFromStart(199);
        ASSERT_TRUE(forecast.expectedCycles().has_value());
        if (c.inRange) {
            EXPECT_LE(*forecast.earliestDate(), truth);
            EXPECT_GE(*forecast.latestDate(), truth);
            EXPECT_LE(*forecast.earliestCycles(), c.trueCycles);
            EXPECT_GE(*forecast.latestCycles(), c.trueCycles);
        }
        EXPECT_LE(*forecast.earliestDate(), *forecast.expectedDate());
        EXPECT_LE(*forecast.expectedDate(), *forecast.latestDate());
        EXPECT_GE(*forecast.earliestDate(), last) << "never before the latest reading";
        // 75 days and 70 cycles of slack absorb the noise, the outliers and the lag of the stepped
        // history.
        EXPECT_LE(std::abs(forecast.expectedDate()->daysTo(truth)), 75) << forecast.expectedDate()->toString().toStdString();
        EXPECT_NEAR(*forecast.expectedCycles(), c.trueCycles, 70);
        // A fall of 0.02 a day is -0.02 × 365.25 = -7.305 points a year.
        EXPECT_NEAR(*forecast.healthPerYear(), -0.02 * 365.25, 1.5);
    }
}

TEST(QVWearForecast, ExactLineAndItsCycleFit)
{
    // Without noise the range closes on the line's own crossing.
    const QVWearForecast forecast = QVWearForecast::forecastWithPoints(history(100, [](int d) { return 90 - 0.05 * d; }));
    ASSERT_EQ(forecast.status(), Status::Expected);
    // 90 - 0.05·d reaches 80 at d = 200, and with no noise the earliest and latest dates meet it.
    EXPECT_EQ(*forecast.expectedDate(), dayFromStart(200));
    EXPECT_EQ(*forecast.earliestDate(), dayFromStart(200));
    EXPECT_EQ(*forecast.latestDate(), dayFromStart(200));
    EXPECT_EQ(*forecast.expectedCycles(), 260);   // 100 + 0.8 x 200
    // The expected current health is the line's value at day 96, not the last reading at day 99.
    EXPECT_DOUBLE_EQ(*forecast.currentHealth(), 90 - 0.05 * 96);
    // -0.05 health a day over 0.8 cycles a day gives -0.0625 health per cycle.
    EXPECT_NEAR(*forecast.healthPerCycle(), -0.0625, 1e-12);

    // A cycle count that never moves (a driver that reports a constant) gives the date alone.
    const QVWearForecast fixedCycles =
        QVWearForecast::forecastWithPoints(history(100, [](int d) { return 90 - 0.05 * d; }, [](int) { return 42; }));
    ASSERT_EQ(fixedCycles.status(), Status::Expected);
    EXPECT_FALSE(fixedCycles.expectedCycles().has_value());
    const QVWearForecast noCycles =
        QVWearForecast::forecastWithPoints(history(100, [](int d) { return 90 - 0.05 * d; }, [](int) { return NAN; }));
    EXPECT_EQ(noCycles.expectedDate(), forecast.expectedDate());
    EXPECT_FALSE(noCycles.expectedCycles().has_value());
}

TEST(QVWearForecast, DailyHealthLeavesRowsWithoutHealthOut)
{
    QVWearForecast::DailyHealth daily;
    // Rounding down to a whole number of days gives the UTC midnight of the start's day, so d0 +
    // day is the next day.
    const double d0 = std::floor(start / day) * day;   // a UTC midnight
    // Arguments are date, cycles, full-charge capacity and design capacity; health is full over
    // design × 100, so 4500/5000 gives 90.
    daily.add(d0 + 100, 50, 4500, 5000);
    daily.add(d0 + 200, 52, 4600, 5000);
    daily.add(d0 + 300, 0, 4000, 0);          // no design capacity: no health, never an infinite point
    daily.add(d0 + 400, 51, 0, 5000);         // no full-charge capacity
    daily.add(d0 + 500, 51, NAN, 5000);       // absent
    daily.add(d0 + 600, 51, 4500, NAN);
    daily.add(NAN, 51, 4500, 5000);
    daily.add(d0 + day + 10, 0, 4000, 5000);  // next day: cycle count 0 is no cycle count
    daily.add(d0 + 2 * day, 0, 4000, 0);      // a day with no health at all has no point
    // The first day keeps only its first two rows: dates 100 and 200 average to 150, cycles 50 and
    // 52 to 51, and health 90 and 92 to 91. The second day has one row, 4000/5000 = 80, with no
    // cycles.
    const std::vector<Point> points = daily.points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].date, d0 + 150);
    EXPECT_DOUBLE_EQ(points[0].cycles, 51);
    EXPECT_DOUBLE_EQ(points[0].health, 91);
    EXPECT_DOUBLE_EQ(points[1].date, d0 + day + 10);
    EXPECT_TRUE(std::isnan(points[1].cycles));
    EXPECT_DOUBLE_EQ(points[1].health, 80);
}

TEST(QVWearForecast, PointsFromTheStore)
{
    CalculatorStore store;
    ASSERT_TRUE(store.isOpen());
    // Two snapshots a day for 60 days; each day also has one row without a design capacity.
    for (int d = 0; d < 60; ++d) {
        for (int i = 0; i < 3; ++i) {
            QVSnapshot s = CalculatorStore::make(dayFromStart(d).addSecs(i * 60), CalculatorStore::OnBattery);
            s.maxCharge = 4800 - 4 * d;
            // Health is maxCharge over maxCapacity × 100: (4800 - 4·d)/50, which is 96 on day 0.
            // The third row's zero design capacity drops it, leaving one point per day.
            s.maxCapacity = i == 2 ? 0 : 5000;
            s.cycles = 200 + d;
            store.add(s);
        }
    }
    QString error;
    const std::vector<Point> points = QVWearForecast::pointsFromStore(store.store, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(points.size(), 60u);
    EXPECT_DOUBLE_EQ(points[59].health, (4800 - 4 * 59) / 50.0);
    const QVWearForecast forecast = QVWearForecast::forecastWithPoints(points);
    ASSERT_EQ(forecast.status(), Status::Expected);
    // 96 % falling 0.08 points a day reaches 80 % on day 200, at 400 cycles.
    EXPECT_EQ(forecast.expectedDate()->date(), dayFromStart(200).date());
    EXPECT_EQ(*forecast.expectedCycles(), 400);

    // A closed store is a failed read, not an empty history.
    store.store.close();
    EXPECT_TRUE(QVWearForecast::pointsFromStore(store.store, &error).empty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(QVWearForecast, Sentences)
{
    // A fixed pattern makes the expected strings independent of the locale's date format.
    const KZDateFormatter dates(QStringLiteral("yyyy-MM-dd"));
    auto text = [&](const std::vector<Point>& points) { return QVWearForecast::forecastWithPoints(points).text(dates); };
    // A range that collapses to a day and a cycle is not repeated.
    EXPECT_EQ(text(history(100, [](int d) { return 90 - 0.05 * d; })),
              "At the present rate of wear (18.3% a year), the battery is expected to reach 80% of its design "
              "capacity around " + dayFromStart(200).toLocalTime().toString("yyyy-MM-dd") + ", at about 260 cycles.");
    Noise noise;
    const QVWearForecast noisy =
        QVWearForecast::forecastWithPoints(history(200, [&](int d) { return 95 - 0.02 * d + 1.5 * noise(); }));
    ASSERT_EQ(noisy.status(), Status::Expected);
    auto day = [&](const QDateTime& date) { return dates.stringFromDate(date); };
    // The sentence is built from the forecast's own values, so this checks only its wording and
    // number formats, not the numbers.
    EXPECT_EQ(noisy.text(dates),
              QStringLiteral("At the present rate of wear (%1% a year), the battery is expected to reach 80% of its "
                             "design capacity around %2 (between %3 and %4), at about %5 cycles (%6 to %7).")
                  .arg(QString::number(-*noisy.healthPerYear(), 'f', 1), day(*noisy.expectedDate()),
                       day(*noisy.earliestDate()), day(*noisy.latestDate()))
                  .arg(*noisy.expectedCycles())
                  .arg(*noisy.earliestCycles())
                  .arg(*noisy.latestCycles()));
    // Three days of readings is below the seven needed.
    EXPECT_EQ(text(history(3, [](int) { return 90; })),
              "Not enough history yet for a wear forecast: it needs readings on at least 7 days (so far 3).");
    // Twelve daily points span 11 days, short of the 30-day span needed.
    EXPECT_EQ(text(history(12, [](int) { return 90; })),
              "Not enough history yet for a wear forecast: it needs readings spread over at least 30 days (so far 11).");
    // Forty flat days span 39, enough data but no fall.
    EXPECT_EQ(text(history(40, [](int) { return 90; })),
              "Not enough history yet for a wear forecast: the health has not clearly fallen over the last 39 days.");
    // 77.6 is shown rounded to a whole percent, 78.
    EXPECT_EQ(text(history(3, [](int) { return 77.6; })),
              "The battery has already worn to 80% of its design capacity or less (78% now).");
    // 0.0005 × 365.25 = 0.18 a year, shown as 0.2; falling the 19 points from 99 to 80 at that
    // rate takes more than 10 years.
    EXPECT_EQ(text(history(365, [](int d) { return 99 - 0.0005 * d; })),
              "At the present rate of wear (0.2% a year), the battery is not expected to reach 80% of its design "
              "capacity within 10 years.");
}

} // namespace
