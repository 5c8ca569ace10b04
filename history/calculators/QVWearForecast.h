#pragma once

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class KZDateFormatter;
class QVHistoryStore;

// When the battery is expected to hold only 80 % of its design capacity, at the rate its health has
// been falling lately.
//
// The history is one point per day (health in percent = full-charge capacity / design capacity,
// averaged over the day's snapshots; the day's mean cycle count). The fit looks at the last 365 days
// before the latest point ("the present rate") and fits health against the date, and separately
// against the cycle count, with the Theil-Sen estimator (the median of the slopes between every two
// points), whose 95 % confidence interval comes from Kendall's rank statistic. See
// docs/architecture/history-calculators.md for why.
//
// The verdict, in this order:
//   - no points at all, or the recent health (the median of the last 7 days) already below 80 %, or
//     the fitted line below 80 % at the latest day: AlreadyBelow (with no points: NotEnoughHistory);
//   - fewer than 7 days with readings, or less than 30 days from the first to the last:
//     NotEnoughHistory (TooFewDays, TooShortSpan);
//   - a trend that does not fall with confidence (the interval's upper slope is 0 or more):
//     NotEnoughHistory (NoDecline);
//   - an expected date more than 10 years after the latest day: BeyondHorizon;
//   - otherwise Expected: the date, and the range that the slope's interval gives.
// The cycle count at 80 % is added when the cycle fit has enough points of its own (readings at 5
// cycle counts at least 10 apart) and falls with confidence; otherwise its fields are absent.
//
// Pure: forecastWithPoints() reads nothing but its arguments. pointsFromStore() reads the store.
class QVWearForecast
{
public:
    static constexpr double threshold = 80.0;          // percent of the design capacity
    static constexpr double windowDays = 365.0;         // the part of the history that sets the rate
    static constexpr int minimumDays = 7;               // days with readings in the window
    static constexpr double minimumSpanDays = 30.0;     // from the first to the last of them
    static constexpr int recentDays = 7;                // the days whose median health is "now"
    static constexpr int minimumCycleCounts = 5;        // distinct cycle counts for the cycle fit
    static constexpr double minimumCycleSpan = 10.0;    // from the lowest to the highest of them
    static constexpr double horizonYears = 10.0;        // no date further than this is stated
    static constexpr double confidence = 0.95;

    // One day of health history. `date` is seconds since 1970; `cycles` is NaN when the day has no
    // cycle count; `health` is in percent.
    struct Point {
        double date = 0;
        double cycles = NAN;
        double health = 0;
    };

    // Builds the daily points from snapshot values (NaN = absent). A row without a design capacity
    // or without a full-charge capacity (absent or 0) has no health and is left out; a cycle count of
    // 0 or absent does not count towards the day's cycles. Days are UTC days.
    class DailyHealth
    {
    public:
        void add(double date, double cycles, double maxCharge, double maxCapacity);
        std::vector<Point> points() const;   // in date order

    private:
        struct Day {
            double dates = 0, health = 0, cycles = 0;
            std::int64_t rows = 0, cycleRows = 0;
        };
        std::map<std::int64_t, Day> m_days;
    };

    enum class Status { NotEnoughHistory, AlreadyBelow, Expected, BeyondHorizon };
    enum class Reason { None, TooFewDays, TooShortSpan, NoDecline };

    // The forecast for these points (any order; points with a health that is not a positive finite
    // number are left out). Meant for one point a day (DailyHealth): the fit takes every pair of the
    // window's points, so its cost grows with the square of their number.
    static QVWearForecast forecastWithPoints(std::vector<Point> points);
    // The daily points of the store's whole history; empty with `error` set when the read fails.
    static std::vector<Point> pointsFromStore(const QVHistoryStore& store, QString* error = nullptr);

    Status status() const { return m_status; }
    Reason reason() const { return m_reason; }
    int days() const { return m_days; }                                // days with readings in the window
    double spanDays() const { return m_spanDays; }
    std::optional<double> currentHealth() const { return m_currentHealth; }   // percent, the recent median
    std::optional<double> healthPerYear() const { return m_healthPerYear; }   // percent per year (negative: wear)
    std::optional<double> healthPerCycle() const { return m_healthPerCycle; }

    // Expected and BeyondHorizon only (BeyondHorizon has no date but may have an earliest one).
    std::optional<QDateTime> expectedDate() const { return m_expectedDate; }
    std::optional<QDateTime> earliestDate() const { return m_earliestDate; }
    std::optional<QDateTime> latestDate() const { return m_latestDate; }   // absent: beyond the horizon
    // Expected only, when the cycle fit holds.
    std::optional<double> expectedCycles() const { return m_expectedCycles; }
    std::optional<double> earliestCycles() const { return m_earliestCycles; }
    std::optional<double> latestCycles() const { return m_latestCycles; }

    // One sentence for people, the dates in `dates`' pattern: "Expected to reach 80 % of its design
    // capacity around 14 Mar 2028 (between ... and ...), at about 820 cycles (760 to 900), at the
    // present rate.", "Not enough history yet for a wear forecast: ...", ...
    QString text(const KZDateFormatter& dates) const;
    // "expected", "not-enough-history", "already-below", "beyond-horizon"; and for NotEnoughHistory
    // "too-few-days", "too-short-span", "no-decline" (empty otherwise).
    QString statusName() const;
    QString reasonName() const;

private:
    Status m_status = Status::NotEnoughHistory;
    Reason m_reason = Reason::TooFewDays;
    int m_days = 0;
    double m_spanDays = 0;
    std::optional<double> m_currentHealth, m_healthPerYear, m_healthPerCycle;
    std::optional<QDateTime> m_expectedDate, m_earliestDate, m_latestDate;
    std::optional<double> m_expectedCycles, m_earliestCycles, m_latestCycles;
};
