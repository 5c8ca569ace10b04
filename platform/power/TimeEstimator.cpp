#include "platform/power/TimeEstimator.h"

#include <algorithm>
#include <cmath>

#include <time.h>

namespace {

constexpr double kMsecsPerHour = 3'600'000.0;

// The clocks are read one after the other, so their difference wavers by a little; only a
// difference that grew by more than this is a sleep.
constexpr qint64 kSleepTolerance = 1000;

// The gauge's moves must lie this far apart before their fall counts at all, and this far apart for
// it to count alone, without the rate of the moment.
constexpr qint64 kShortestSpan = 20'000;
constexpr qint64 kTrustedSpan = 90'000;

qint64 msecs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Another battery (one was added or taken out, or the tree is another one) has another full amount.
bool sameBattery(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::fabs(*a - *b) <= 0.01 * std::max(std::fabs(*a), std::fabs(*b));
}

} // namespace

TimeEstimator::Instant TimeEstimator::systemNow()
{
    const qint64 awake = msecs(CLOCK_MONOTONIC);
    const qint64 boot = msecs(CLOCK_BOOTTIME);
    return {awake, std::max<qint64>(0, boot - awake)};
}

TimeEstimator::TimeEstimator(Clock clock) : m_clock(clock ? std::move(clock) : Clock(systemNow)) {}

void TimeEstimator::restart()
{
    m_running = false;
    m_points.clear();
}

void TimeEstimator::addSample(const Sample& sample)
{
    const Instant now = m_clock();
    const bool newRun = !m_running || now.awakeMsecs < m_lastAwake
        || std::abs(now.asleepMsecs - m_lastAsleep) > kSleepTolerance
        || sample.onExternalPower != m_last.onExternalPower || sample.charging != m_last.charging
        || !sameBattery(sample.amountFull, m_last.amountFull);
    if (newRun) {
        m_points.clear();
        m_running = true;
        m_runStart = now.awakeMsecs;
    }
    m_lastAwake = now.awakeMsecs;
    m_lastAsleep = now.asleepMsecs;
    m_last = sample;
    m_points.push_back({now.awakeMsecs, sample.amount, sample.rate});
    // The window, and the one point before it that tells whether its first point was a move.
    while (m_points.size() > 2 && m_points[1].msecs < now.awakeMsecs - kWindowMsecs)
        m_points.pop_front();
}

std::optional<double> TimeEstimator::averageRate() const
{
    if (m_points.empty())
        return std::nullopt;
    const qint64 windowStart = m_points.back().msecs - kWindowMsecs;

    // The moves of the gauge inside the window (the points whose amount differs from the one
    // before), fitted with a straight line: the gauge rounds each value, and the fit spreads that
    // rounding over all of them instead of resting on the first and the last.
    const qint64 origin = m_points.back().msecs;
    double n = 0, sumT = 0, sumA = 0, sumTT = 0, sumTA = 0;
    qint64 firstMove = 0, lastMove = 0;
    double rates = 0;
    int rateCount = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Point& p = m_points[i];
        if (p.msecs < windowStart)
            continue;
        if (p.rate) {
            rates += *p.rate;
            ++rateCount;
        }
        if (i > 0 && p.amount && m_points[i - 1].amount && *p.amount != *m_points[i - 1].amount) {
            if (n == 0)
                firstMove = p.msecs;
            lastMove = p.msecs;
            const double t = static_cast<double>(p.msecs - origin) / kMsecsPerHour;
            n += 1;
            sumT += t;
            sumA += *p.amount;
            sumTT += t * t;
            sumTA += t * *p.amount;
        }
    }

    std::optional<double> moved;
    const qint64 span = lastMove - firstMove;
    if (n >= 2 && span >= kShortestSpan) {
        const double slope = (n * sumTA - sumT * sumA) / (n * sumTT - sumT * sumT);   // per hour
        const double change = m_last.charging ? slope : -slope;
        if (change > 0)
            moved = change;
    }
    const std::optional<double> reported =
        rateCount > 0 ? std::optional<double>(rates / rateCount) : std::nullopt;

    if (moved && reported) {
        // The gauge's fall counts the more the longer it is measured over.
        const double weight = std::min(1.0, static_cast<double>(span) / static_cast<double>(kTrustedSpan));
        return weight * *moved + (1 - weight) * *reported;
    }
    return moved ? moved : reported;
}

TimeEstimator::Estimate TimeEstimator::estimate() const
{
    Estimate e;
    if (!m_running || m_lastAwake - m_runStart < kSettleMsecs) {
        e.calculating = true;
        return e;
    }
    const std::optional<double> rate = averageRate();
    if (!rate || !(*rate > 0))
        return e;
    const auto bounded = [](double seconds) {
        return std::isfinite(seconds) && seconds <= kLongestSeconds ? std::optional<double>(seconds) : std::nullopt;
    };
    if (!m_last.onExternalPower && m_last.amount)
        e.secondsToEmpty = bounded(*m_last.amount / *rate * 3600.0);
    if (m_last.charging && m_last.amount && m_last.amountFull) {
        const double toGo = std::max(0.0, m_last.targetLevel * *m_last.amountFull - *m_last.amount);
        e.secondsToFull = bounded(toGo / *rate * 3600.0);
    }
    return e;
}
