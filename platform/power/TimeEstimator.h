#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>

// The time the battery has left, and the time until it is full, as a steady figure: what is left
// over the average draw of the last few minutes, not over the draw of the moment. It says nothing
// ("calculating") until a minute has passed since it started, since external power came or went, or
// since the computer woke, so the first figure already rests on a minute of draw.
//
// The draw is the fall (or, while charging, the rise) of the battery's content across the window,
// measured between the moments the battery's gauge moved, so a gauge that updates in steps is read
// at its steps; the rate the driver reports for the moment stands in while that span is short, with
// a weight that shrinks as the span grows.
//
// Samples carry no time of their own: the estimator stamps each from its clock, which tests replace.
class TimeEstimator {
public:
    // One reading of the batteries, taken as one. Amounts and rates are in one unit of the caller's
    // choosing, the rate per hour of the amount (µWh and µW, or µAh and µA).
    struct Sample {
        std::optional<double> amount;       // in the batteries now
        std::optional<double> amountFull;   // in the batteries when full
        std::optional<double> rate;         // flowing now, in or out (a magnitude)
        bool onExternalPower = false;
        bool charging = false;
        // The level charging stops at, as a fraction of full: the time until full aims at it.
        double targetLevel = 1.0;
    };

    // A moment on the clock: milliseconds the computer has been awake, and milliseconds it has
    // slept (suspended or hibernated), both since some fixed start. A change of the second between
    // two samples is a sleep.
    struct Instant {
        qint64 awakeMsecs = 0;
        qint64 asleepMsecs = 0;
    };
    using Clock = std::function<Instant()>;

    struct Estimate {
        // Seconds until empty while on battery power; none without an estimate.
        std::optional<double> secondsToEmpty;
        // Seconds until the target level while charging; none without an estimate.
        std::optional<double> secondsToFull;
        // No figure yet: the first minute of a run has not passed.
        bool calculating = false;
    };

    // How long a run says "calculating", the window the draw is averaged over, and the longest
    // figure that is an estimate at all.
    static constexpr qint64 kSettleMsecs = 60'000;
    static constexpr qint64 kWindowMsecs = 150'000;
    static constexpr double kLongestSeconds = 7 * 24 * 3600.0;

    // The system's monotonic clock, and its sleep time (the boot-time clock less the monotonic one).
    static Instant systemNow();

    explicit TimeEstimator(Clock clock = systemNow);

    // Takes one reading; a change of external power or charging, a sleep since the last reading, a
    // clock that went back or a different battery (another full amount) starts a new run.
    void addSample(const Sample& sample);
    // Starts a new run: the draw before now is no guide to the draw after it.
    void restart();
    // The figures as of the last sample.
    Estimate estimate() const;

    void setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(systemNow); }

private:
    struct Point {
        qint64 msecs;
        std::optional<double> amount;
        std::optional<double> rate;
    };

    // The averaged rate per hour over the window; none when neither the amounts nor the rates tell.
    std::optional<double> averageRate() const;

    Clock m_clock;
    bool m_running = false;
    qint64 m_runStart = 0;
    qint64 m_lastAsleep = 0;
    qint64 m_lastAwake = 0;
    Sample m_last;
    std::deque<Point> m_points;
};
