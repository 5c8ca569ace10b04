// The history calculators over a year of snapshots (one a minute, 525,600 rows), next to a bare SQLite
// scan of the columns the power history reads over the same rows.
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calendar/QVDateRange.h"
#include "history/store/QVHistoryStore.h"
#include "history/store/QVPrivateContext.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "history/calculators/QVWearForecast.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/timezone.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <limits>
#include <memory>
#include <random>

namespace {

// One row per minute for 365 days: 365 × 24 × 60 = 525,600.
constexpr int rowCount = 525'600;

// `store` is a reference into `shared` and is initialised in declaration order. If it were
// declared before `shared`, it would bind through a still-null pointer.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<QVHistoryStore> shared = std::make_shared<QVHistoryStore>();
    QVHistoryStore& store = *shared;
    QDateTime now;   // noon on the last day of the year
    QDateTime firstRow;
};

// Set in main only after the store is filled, and cleared after the runs. Every benchmark
// dereferences it, so they are valid only in between.
Fixture* fixture = nullptr;

// A laptop's year: stretches on battery, charging back to full, hours on external power at 100 %,
// now and then held below full on external power.
void fillStore(Fixture& f)
{
    // Both times are built in one named zone and converted to UTC. The first row therefore falls
    // at that zone's midnight.
    const QTimeZone berlin("Europe/Berlin");
    f.firstRow = QDateTime(QDate(2025, 1, 1), QTime(0, 0), berlin).toUTC();
    f.now = QDateTime(QDate(2025, 12, 31), QTime(12, 0), berlin).toUTC();
    const double start = double(f.firstRow.toSecsSinceEpoch());
    f.store.saveInBackground(
        [start](QVPrivateContext& context) {
            // The fixed seed gives the same sequence of rows on every run of the same build.
            std::mt19937 random(42);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            // Starts in Full with 300 minutes left. counts[] is indexed by the state and records
            // how many rows each state produced.
            enum { Battery, Charging, Full, Held } state = Full;
            long long counts[4] = {};
            double level = 100;
            int left = 300;
            for (int i = 0; i < rowCount; ++i) {
                switch (state) {
                case Battery:
                    // On battery the level drops 0.15 to 0.5 per minute. Charging starts when the
                    // minutes run out or the level falls below 8, and `left` is not reset on this
                    // switch.
                    level -= 0.15 + 0.35 * uniform(random);
                    if (--left <= 0 || level < 8) {
                        state = Charging;
                    }
                    break;
                case Charging:
                    // Charging adds 0.5 to 1.2 per minute, capped at 100. Reaching 100 starts a
                    // full stretch of 30 to 899 minutes, since int(870 × u) is at most 869 for u <
                    // 1.
                    level = std::min(100.0, level + 0.5 + 0.7 * uniform(random));
                    if (level >= 100) {
                        state = Full;
                        left = 30 + int(870 * uniform(random));
                    }
                    break;
                case Full:
                case Held:
                    // Full and Held share the countdown. When it ends, a battery stretch of 30 to
                    // 299 minutes begins. Only from Full, a 0.0005 chance per minute moves to Held
                    // at level 80, which then keeps Full's remaining minutes.
                    if (--left <= 0) {
                        state = Battery;
                        left = 30 + int(270 * uniform(random));
                    } else if (state == Full && uniform(random) < 0.0005) {
                        state = Held;
                        level = 80;
                    }
                    break;
                }
                ++counts[state];
                QVSnapshot s;
                // Up to half a second of jitter, so dates are not exact multiples of 60.
                s.date = start + 60.0 * i + uniform(random) * 0.5;
                s.chargeLevel = level;
                // At level 100 this gives 4700, equal to maxCharge.
                s.currentCharge = std::uint64_t(level * 47);
                s.maxCharge = 4700;
                s.maxCapacity = 5000;
                s.cycles = 100 + i / 2000;
                s.isConnectedToPowerSource = state != Battery;
                s.isCharging = state == Charging;
                s.isFullyCharged = state == Full;
                s.osxHealth = QString();
                // The wattage is 6 to 10 W on battery and 0 otherwise. The time estimate is level
                // × 90 on battery (level 50 gives 4500 s) and -2 on external power.
                s.powerUsageWatts = state == Battery ? 6 + 4 * uniform(random) : 0;
                s.temperature = 30 + 5 * uniform(random);
                s.timeRemainingEstimate = state == Battery ? level * 90 : -2;
                context.insertSnapshot(s);
            }
            // Written to stderr, so the mix of states in the fixture can be checked alongside the
            // results.
            std::fprintf(stderr, "rows on battery %lld, charging %lld, full %lld, held on AC %lld\n", counts[Battery],
                         counts[Charging], counts[Full], counts[Held]);
        },
        {});
    // Blocks until every row is written, so the store's count and all benchmarks see the full
    // year.
    f.store.waitUntilWritten();
}

void bareScan(benchmark::State& state)
{
    const QVDateRange year = QVDateRange::dateRangeForYearWithOffset(0, fixture->now);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fixture->store.path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT date, isConnectedToPowerSource, isCharging, chargeLevel, isFullyCharged "
                       "FROM QVSnapshot WHERE date >= ? AND date <= ? ORDER BY date",
                       -1, &statement, nullptr);
    std::int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_reset(statement);
        sqlite3_bind_double(statement, 1, double(year.startDate().toMSecsSinceEpoch()) / 1000.0);
        sqlite3_bind_double(statement, 2, double(year.endDate().toMSecsSinceEpoch()) / 1000.0);
        double sum = 0;
        rows = 0;
        // All five columns are added into `sum` so the reads cannot be optimised away. `rows`
        // keeps the count from the last iteration for the counter.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c)
                sum += sqlite3_column_double(statement, c);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The same scan, keeping every value with its absence (NaN) in one flat vector, as a fetch into
// memory must.
void bareScanIntoMemory(benchmark::State& state)
{
    const QVDateRange year = QVDateRange::dateRangeForYearWithOffset(0, fixture->now);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fixture->store.path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT date, isConnectedToPowerSource, isCharging, chargeLevel, isFullyCharged "
                       "FROM QVSnapshot WHERE date >= ? AND date <= ? ORDER BY date",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_reset(statement);
        sqlite3_bind_double(statement, 1, double(year.startDate().toMSecsSinceEpoch()) / 1000.0);
        sqlite3_bind_double(statement, 2, double(year.endDate().toMSecsSinceEpoch()) / 1000.0);
        // A new vector each iteration, grown by push_back without reserve, so its allocations are
        // part of the timing.
        std::vector<double> values;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c) {
                // The column type is checked before reading. A NULL becomes NaN, so an absent
                // value stays distinct from 0.
                values.push_back(sqlite3_column_type(statement, c) == SQLITE_NULL
                                     ? std::numeric_limits<double>::quiet_NaN()
                                     : sqlite3_column_double(statement, c));
            }
        }
        benchmark::DoNotOptimize(values.data());
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The store's own fetch of the same columns, the part of the year page that is not the calculation.
void storeFetch(benchmark::State& state)
{
    const QVDateRange year = QVDateRange::dateRangeForYearWithOffset(0, fixture->now);
    size_t values = 0;
    for (auto _ : state) {
        values = fixture->store
                     .fetchValues(QVSnapshotFilter::dateRange(year.startDate(), year.endDate()),
                                  {"date", "isConnectedToPowerSource", "isCharging", "chargeLevel", "isFullyCharged"})
                     .size();
    }
    // The fetch returns five values per row in one flat container. For example, 2,628,000 values
    // give 525,600 rows.
    state.counters["rows"] = double(values / 5);
}

// The store's streaming fetch of the same columns: each row handed over as it is read.
void storeVisit(benchmark::State& state)
{
    const QVDateRange year = QVDateRange::dateRangeForYearWithOffset(0, fixture->now);
    std::int64_t rows = 0;
    for (auto _ : state) {
        double sum = 0;
        rows = 0;
        fixture->store.visitValues(QVSnapshotFilter::dateRange(year.startDate(), year.endDate()),
                                   {"date", "isConnectedToPowerSource", "isCharging", "chargeLevel", "isFullyCharged"},
                                   [&](const double* values) {
                                       for (int c = 0; c < 5; ++c)
                                           sum += values[c];
                                       ++rows;
                                   });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

// `page` picks the day, month or year range at offset 0 relative to the fixture's `now`, and
// `unit` is the interval. The registrations pair year with Month, month with Day and day with
// Hour.
void powerHistory(benchmark::State& state, QVDateRange (*page)(qint64, const QDateTime&), int unit)
{
    QVSnapshotCalculator calculator(fixture->shared);
    calculator.setDateRange(page(0, fixture->now));
    calculator.setSnapshotInterval(unit);
    qsizetype items = 0;
    for (auto _ : state)
        items = calculator.calculateData().size();
    // The counter holds the result size from the last iteration.
    state.counters["items"] = double(items);
}

void chargeHistoryDay(benchmark::State& state)
{
    // The charge history on the day page at minute intervals, with its calculator built once
    // outside the loop.
    QVChargeDataCalculator calculator(fixture->shared);
    calculator.setDateRange(QVDateRange::dateRangeForDayWithOffset(0, fixture->now));
    calculator.setSnapshotInterval(QVSnapshotCalculator::Minute);
    qsizetype items = 0;
    for (auto _ : state)
        items = calculator.calculateData().size();
    state.counters["items"] = double(items);
}

// The health view's two reads of the whole store: its grouped average and the wear forecast's daily
// health; then the forecast's fit alone on a year of noisy days (66,430 slopes twice).
void healthAverage(benchmark::State& state)
{
    std::size_t groups = 0;
    for (auto _ : state)
        groups = fixture->store.averageMaxChargeByCycles().size();
    state.counters["groups"] = double(groups);
}

void wearForecastRead(benchmark::State& state)
{
    std::size_t days = 0;
    for (auto _ : state)
        days = QVWearForecast::pointsFromStore(fixture->store).size();
    state.counters["days"] = double(days);
}

void wearForecastFit(benchmark::State& state)
{
    // Fixed seeds and synthetic points make every run fit the same data. Each point is a day apart
    // from 1.7e9 s, with one value rising 0.8 per day from 100 and one falling 0.02 per day from
    // 95 plus ±1.5 of noise. For example, d = 100 gives 180 and 93 ± 1.5.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.5, 1.5);
    std::vector<QVWearForecast::Point> points;
    for (int d = 0; d < 365; ++d)
        points.push_back({1.7e9 + d * 86400.0, 100 + 0.8 * d, 95 - 0.02 * d + noise(random)});
    int status = 0;
    for (auto _ : state)
        status = int(QVWearForecast::forecastWithPoints(points).status());
    // The forecast's status enum from the last call, stored as an integer.
    state.counters["status"] = status;
}

} // namespace

// MinTime(2) keeps each whole-store read running for at least 2 s. The registrations without it
// use the library's default.
BENCHMARK(healthAverage)->Name("HealthAverage/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(wearForecastRead)->Name("WearForecastRead/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(wearForecastFit)->Name("WearForecastFit/365days")->Unit(benchmark::kMillisecond);
BENCHMARK(bareScan)->Name("BareScan/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(bareScanIntoMemory)->Name("BareScanIntoMemory/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(storeFetch)->Name("StoreFetch/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(storeVisit)->Name("StoreVisit/year")->Unit(benchmark::kMillisecond)->MinTime(2);
// BENCHMARK_CAPTURE passes the range function and interval through to powerHistory.
BENCHMARK_CAPTURE(powerHistory, year, &QVDateRange::dateRangeForYearWithOffset, QVSnapshotCalculator::Month)
    ->Name("PowerHistory/year")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(powerHistory, month, &QVDateRange::dateRangeForMonthWithOffset, QVSnapshotCalculator::Day)
    ->Name("PowerHistory/month")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(powerHistory, day, &QVDateRange::dateRangeForDayWithOffset, QVSnapshotCalculator::Hour)
    ->Name("PowerHistory/day")->Unit(benchmark::kMillisecond);
BENCHMARK(chargeHistoryDay)->Name("ChargeHistory/day")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // ICU's default zone is set to the zone the fixture's times are built in, before any benchmark
    // or fixture code runs.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // Benchmark flags are parsed first. An unknown flag ends the run with status 1 before the
    // store is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    auto f = std::make_unique<Fixture>();
    // Exits with status 1 if the temporary directory or the store cannot be opened.
    if (!f->dir.isValid() || !f->store.openAtPath(f->dir.filePath(QStringLiteral("Voltara.sqlite"))))
        return 1;
    // The timer measures only the fill, and its time is printed next to the store's row count.
    QElapsedTimer timer;
    timer.start();
    fillStore(*f);
    std::fprintf(stderr, "store of %lld rows built in %.1f s\n", static_cast<long long>(f->store.count()),
                 double(timer.elapsed()) / 1000.0);
    // Published only after the fill. After Shutdown it is cleared, and the unique_ptr destroys the
    // fixture and its directory on return.
    fixture = f.get();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
