/*
 * Forecasts battery wear from snapshot history. Each row's maxCharge/maxCapacity becomes a health
 * percentage, and rows are averaged into one point per UTC calendar day. forecastWithPoints keeps
 * the last windowDays of points and fits a Theil-Sen line of health against days. If its whole
 * slope interval is negative, it projects when health crosses threshold, giving expected, earliest
 * and latest dates within the horizon; the same is done against cycle counts when there are
 * enough. text() and the name methods turn the resulting status, reason and optional fields into
 * sentences and identifiers.
 */
#include "history/calculators/QVWearForecast.h"

#include "history/calendar/KZDateFormatter.h"
#include "history/store/QVHistoryStore.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double secondsPerDay = 86400.0;
constexpr double daysPerYear = 365.25;
// No battery of a portable computer lives this many cycles: a cycle bound beyond it is not stated.
constexpr double cycleHorizon = 10000.0;
// The two-sided 95 % point of the normal distribution.
constexpr double z95 = 1.959963984540054;

// Works on its own copy because nth_element reorders. Callers pass non-empty lists.
double median(std::vector<double> values)
{
    const size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return *middle;
    // For an even count nth_element leaves only smaller or equal values before middle, so their
    // maximum is the lower middle. Example: {4,1,3,2} gives 3 and 2, so 2.5.
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// A Theil-Sen line: the median of the slopes between every two points with different x, the level
// at the median x (where the line is surest), and the slope's confidence interval from the
// distribution of Kendall's S under no trend (ties not corrected, which widens the interval a little).
struct Line {
    double slope = 0, lower = 0, upper = 0;
    double x0 = 0, level0 = 0;   // the line passes through (x0, level0)

    double at(double x) const { return level0 + slope * (x - x0); }
    // Where a line through (x0, level0) with the given slope reaches `y`.
    double crossing(double y, double withSlope) const { return x0 + (y - level0) / withSlope; }
};

// Takes (x, y) pairs and returns nothing when every pair shares one x and no slope exists.
std::optional<Line> theilSen(const std::vector<std::pair<double, double>>& xy)
{
    std::vector<double> slopes;
    // With n points there are at most n(n-1)/2 slopes; pairs with equal x are left out.
    slopes.reserve(xy.size() * (xy.size() - 1) / 2);
    for (size_t i = 0; i < xy.size(); ++i) {
        for (size_t j = i + 1; j < xy.size(); ++j) {
            const double dx = xy[j].first - xy[i].first;
            if (dx != 0)
                slopes.push_back((xy[j].second - xy[i].second) / dx);
        }
    }
    if (slopes.empty())
        return std::nullopt;
    // The slopes are sorted because the interval bounds below are read by rank.
    std::sort(slopes.begin(), slopes.end());
    Line line;
    line.slope = median(slopes);

    std::vector<double> xs, offsets;
    for (const auto& [x, y] : xy) {
        xs.push_back(x);
        offsets.push_back(y - line.slope * x);
    }
    line.x0 = median(xs);
    // The intercept is the median of y - slope*x, carried over to the median x so that at() pivots
    // on (x0, level0).
    line.level0 = median(offsets) + line.slope * line.x0;

    const double n = static_cast<double>(xy.size());
    const double bigN = static_cast<double>(slopes.size());
    // C is z95 times the standard deviation of Kendall's S for n points, with the point count and
    // not the slope count. Example: n = 10 gives sqrt(10*9*25/18) = 11.18 and C = 21.91.
    const double c = z95 * std::sqrt(n * (n - 1) * (2 * n + 5) / 18);
    // The (N - C)/2-th and ((N + C)/2 + 1)-th smallest slopes (counted from 1), rounded outwards.
    const auto lowerIndex = static_cast<std::ptrdiff_t>(std::floor((bigN - c) / 2)) - 1;
    const auto upperIndex = static_cast<std::ptrdiff_t>(std::ceil((bigN + c) / 2));
    const auto last = static_cast<std::ptrdiff_t>(slopes.size()) - 1;
    // Continuing n = 10 with N = 45, the lower index is floor(11.54) - 1 = 10 and the upper is
    // ceil(33.45) = 34, both zero-based. The clamp keeps the ranks inside the list when C exceeds
    // N for few points.
    line.lower = slopes[static_cast<size_t>(std::clamp<std::ptrdiff_t>(lowerIndex, 0, last))];
    line.upper = slopes[static_cast<size_t>(std::clamp<std::ptrdiff_t>(upperIndex, 0, last))];
    return line;
}

// Maps a day offset from the first point back to a UTC instant, rounded to milliseconds.
QDateTime dateAtDay(double firstDate, double day)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround((firstDate + day * secondsPerDay) * 1000), Qt::UTC);
}

QString percent(double value)
{
    // Zero decimals, so 79.6 shows as "80%".
    return QString::number(value, 'f', 0) + QLatin1Char('%');
}

QString wholeNumber(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

// Rows with a non-finite date, or a missing or non-positive charge or capacity, give no health and
// are dropped.
void QVWearForecast::DailyHealth::add(double date, double cycles, double maxCharge, double maxCapacity)
{
    if (!std::isfinite(date) || !std::isfinite(maxCharge) || !std::isfinite(maxCapacity) || maxCharge <= 0
        || maxCapacity <= 0)
        return;
    // The day index is whole UTC days since the epoch: 90000 seconds falls on day 1.
    Day& day = m_days[static_cast<std::int64_t>(std::floor(date / secondsPerDay))];
    day.dates += date;
    day.health += maxCharge / maxCapacity * 100;
    ++day.rows;
    // Cycles have their own row count, so a day keeps its health when some or all of its rows lack
    // a cycle count.
    if (std::isfinite(cycles) && cycles > 0) {
        day.cycles += cycles;
        ++day.cycleRows;
    }
}

std::vector<QVWearForecast::Point> QVWearForecast::DailyHealth::points() const
{
    std::vector<Point> points;
    points.reserve(m_days.size());
    for (const auto& [key, day] : m_days) {
        const double rows = static_cast<double>(day.rows);
        // Each point is the day's mean date, mean cycles (NaN when no row had any) and mean
        // health.
        points.push_back({day.dates / rows, day.cycleRows > 0 ? day.cycles / static_cast<double>(day.cycleRows) : NAN,
                          day.health / rows});
    }
    return points;
}

std::vector<QVWearForecast::Point> QVWearForecast::pointsFromStore(const QVHistoryStore& store, QString* error)
{
    DailyHealth daily;
    const bool read = store.visitValues(
        QVSnapshotFilter(), {QStringLiteral("date"), QStringLiteral("cycles"), QStringLiteral("maxCharge"),
                             QStringLiteral("maxCapacity")},
        [&daily](const double* v) { daily.add(v[0], v[1], v[2], v[3]); }, error);
    // A failed read gives no points at all, so the forecast reports too little history rather than
    // a partial one. The reason is left in error.
    return read ? daily.points() : std::vector<Point>();
}

QVWearForecast QVWearForecast::forecastWithPoints(std::vector<Point> points)
{
    QVWearForecast forecast;
    // Points without a usable date or positive health cannot be fitted.
    std::erase_if(points, [](const Point& p) { return !std::isfinite(p.date) || !std::isfinite(p.health) || p.health <= 0; });
    if (points.empty())
        return forecast;   // NotEnoughHistory, TooFewDays
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.date < b.date; });

    // The present rate: the last year of the history.
    const double lastDate = points.back().date;
    // Only points within windowDays of the latest one are kept, so an old, different rate of wear
    // does not bend the line.
    std::erase_if(points, [&](const Point& p) { return p.date < lastDate - windowDays * secondsPerDay; });
    const double firstDate = points.front().date;
    const double lastDay = (lastDate - firstDate) / secondsPerDay;
    // After the window, one point stands for one day, so this count is the number of days with
    // readings.
    forecast.m_days = static_cast<int>(points.size());
    forecast.m_spanDays = lastDay;

    std::vector<double> recent;
    for (auto p = points.rbegin(); p != points.rend() && recent.size() < static_cast<size_t>(recentDays); ++p)
        recent.push_back(p->health);
    // The median of up to recentDays latest healths gives the current health; one odd day does not
    // move it. At or below threshold ends the forecast whatever the amount of history.
    forecast.m_currentHealth = median(recent);
    if (*forecast.m_currentHealth <= threshold) {
        forecast.m_status = Status::AlreadyBelow;
        forecast.m_reason = Reason::None;
        return forecast;
    }
    // The reason keeps its default here, which text() reports as too few days.
    if (forecast.m_days < minimumDays)
        return forecast;   // TooFewDays
    if (lastDay < minimumSpanDays) {
        forecast.m_reason = Reason::TooShortSpan;
        return forecast;
    }

    std::vector<std::pair<double, double>> byDay;
    for (const Point& p : points)
        byDay.emplace_back((p.date - firstDate) / secondsPerDay, p.health);
    const std::optional<Line> line = theilSen(byDay);   // the span is at least 30 days: x differs somewhere
    // A slope of -0.01 per day is -3.65 % a year.
    forecast.m_healthPerYear = line->slope * daysPerYear;
    // A decline counts only when even the upper bound of the slope is negative. A flat or rising
    // bound leaves the forecast as not enough history.
    if (line->upper >= 0 || line->slope >= 0) {
        forecast.m_reason = Reason::NoDecline;
        return forecast;
    }
    forecast.m_reason = Reason::None;
    // The fitted line can be below threshold at the last day while the recent median is still
    // above it.
    if (line->at(lastDay) <= threshold) {
        forecast.m_status = Status::AlreadyBelow;
        return forecast;
    }

    // The line's own crossing; the interval's slopes turn the line about (x0, level0), where it is
    // surest. The earliest date is never before the latest reading.
    const double horizon = lastDay + horizonYears * daysPerYear;
    // Each slope is projected from (x0, level0). Example: x0 = 100, level0 = 90, threshold 80 and
    // slope -0.02 give day 600. The steeper lower bound -0.04 gives day 350, and the upper bound
    // -0.005 gives day 2100.
    const double expected = line->crossing(threshold, line->slope);
    const double earliest = std::max(lastDay, line->crossing(threshold, line->lower));
    const double latest = line->crossing(threshold, line->upper);
    // Level0 is above threshold here, so the lower bound's crossing is no later than the expected
    // one. An earliest date can be set even when the expected one falls beyond the horizon.
    if (earliest <= horizon)
        forecast.m_earliestDate = dateAtDay(firstDate, earliest);
    if (expected > horizon) {
        forecast.m_status = Status::BeyondHorizon;
        return forecast;
    }
    forecast.m_status = Status::Expected;
    forecast.m_expectedDate = dateAtDay(firstDate, expected);
    // A latest crossing past the horizon leaves the range open-ended.
    if (latest <= horizon)
        forecast.m_latestDate = dateAtDay(firstDate, latest);

    // The same over the cycle count, where the days have one.
    std::vector<std::pair<double, double>> byCycles;
    std::vector<double> counts;
    // Days without a cycle mean are left out of the cycle fit.
    for (const Point& p : points) {
        if (std::isfinite(p.cycles)) {
            byCycles.emplace_back(p.cycles, p.health);
            counts.push_back(p.cycles);
        }
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    // Enough distinct counts over a wide enough span are needed for a cycle line. Otherwise the
    // date forecast is returned without cycle figures.
    if (static_cast<int>(counts.size()) < minimumCycleCounts || counts.back() - counts.front() < minimumCycleSpan)
        return forecast;
    const std::optional<Line> cycleLine = theilSen(byCycles);
    forecast.m_healthPerCycle = cycleLine->slope;
    const double lastCycles = counts.back();
    // The same decline and already-below rules hold as for days, measured at the highest cycle
    // count.
    if (cycleLine->upper >= 0 || cycleLine->slope >= 0 || cycleLine->at(lastCycles) <= threshold)
        return forecast;
    const double cycles = cycleLine->crossing(threshold, cycleLine->slope);
    if (cycles > cycleHorizon)
        return forecast;
    forecast.m_expectedCycles = std::round(cycles);
    // The earliest cycle count is never below the count already reached.
    forecast.m_earliestCycles = std::round(std::max(lastCycles, cycleLine->crossing(threshold, cycleLine->lower)));
    const double latestCycles = cycleLine->crossing(threshold, cycleLine->upper);
    // Past cycleHorizon the upper bound is left unset and read as "at least".
    if (latestCycles <= cycleHorizon)
        forecast.m_latestCycles = std::round(latestCycles);
    return forecast;
}

// Machine-readable names of the status; a value outside the four cases gives an empty string.
QString QVWearForecast::statusName() const
{
    switch (m_status) {
    case Status::NotEnoughHistory:
        return QStringLiteral("not-enough-history");
    case Status::AlreadyBelow:
        return QStringLiteral("already-below");
    case Status::Expected:
        return QStringLiteral("expected");
    case Status::BeyondHorizon:
        return QStringLiteral("beyond-horizon");
    }
    return QString();
}

// Reason::None maps to an empty string, as does any value outside the cases.
QString QVWearForecast::reasonName() const
{
    switch (m_reason) {
    case Reason::None:
        return QString();
    case Reason::TooFewDays:
        return QStringLiteral("too-few-days");
    case Reason::TooShortSpan:
        return QStringLiteral("too-short-span");
    case Reason::NoDecline:
        return QStringLiteral("no-decline");
    }
    return QString();
}

QString QVWearForecast::text(const KZDateFormatter& dates) const
{
    const QString notEnough = QStringLiteral("Not enough history yet for a wear forecast: ");
    // The rate phrase is built only when a slope was fitted. It shows the loss as a positive
    // number with one decimal: -3.65 gives "3.7%".
    const QString rate = m_healthPerYear
                             ? QStringLiteral("At the present rate of wear (%1 a year), ")
                                   .arg(QString::number(-*m_healthPerYear, 'f', 1) + QLatin1Char('%'))
                             : QString();
    switch (m_status) {
    case Status::NotEnoughHistory:
        switch (m_reason) {
        case Reason::TooShortSpan:
            return notEnough + QStringLiteral("it needs readings spread over at least %1 days (so far %2).")
                                   .arg(minimumSpanDays)
                                   .arg(std::floor(m_spanDays));
        case Reason::NoDecline:
            return notEnough + QStringLiteral("the health has not clearly fallen over the last %1 days.")
                                   .arg(std::floor(m_spanDays));
        // Reason::None and TooFewDays both land here and give the day-count message.
        default:
            return notEnough + QStringLiteral("it needs readings on at least %1 days (so far %2).")
                                   .arg(minimumDays)
                                   .arg(m_days);
        }
    case Status::AlreadyBelow:
        return QStringLiteral("The battery has already worn to %1 of its design capacity or less (%2 now).")
            .arg(percent(threshold), percent(m_currentHealth.value_or(threshold)));
    case Status::BeyondHorizon:
        return rate + QStringLiteral("the battery is not expected to reach %1 of its design capacity within %2 years.")
                          .arg(percent(threshold))
                          .arg(horizonYears);
    case Status::Expected:
        break;
    }
    // In Expected status the expected and earliest dates are always set, since the earliest
    // crossing precedes the expected one within the horizon.
    QString sentence = rate + QStringLiteral("the battery is expected to reach %1 of its design capacity around %2")
                                  .arg(percent(threshold), dates.stringFromDate(*m_expectedDate));
    // A range that the text cannot tell from its middle (a day, a cycle) is left out.
    const QString earliest = dates.stringFromDate(*m_earliestDate);
    if (!m_latestDate)
        sentence += QStringLiteral(" (not before %1)").arg(earliest);
    else if (const QString latest = dates.stringFromDate(*m_latestDate); latest != earliest)
        sentence += QStringLiteral(" (between %1 and %2)").arg(earliest, latest);
    if (m_expectedCycles) {
        sentence += QStringLiteral(", at about %1 cycles").arg(wholeNumber(*m_expectedCycles));
        // Without a latest count the cycles are shown as a lower bound. Equal rounded bounds give
        // no range.
        if (!m_latestCycles)
            sentence += QStringLiteral(" (at least %1)").arg(wholeNumber(*m_earliestCycles));
        else if (*m_latestCycles != *m_earliestCycles)
            sentence += QStringLiteral(" (%1 to %2)").arg(wholeNumber(*m_earliestCycles), wholeNumber(*m_latestCycles));
    }
    return sentence + QLatin1Char('.');
}
