#pragma once

#include "platform/power/TimeEstimator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

// A battery run through a made-up load, second by second, and read at every refresh as a laptop's
// driver shows it: energy_now from a gauge that moves in steps (every few seconds, by a few mWh),
// power_now as the draw of that second, which a bursty load makes noisy. While asleep the awake
// clock stands still, the sleep clock runs and the battery drains slowly. The estimator tests and
// bench/time_estimate run the same traces.
class BatteryTrace {
public:
    struct Phase {
        double seconds;
        double watts;          // the mean draw (a charge rate while charging)
        bool asleep = false;
        bool charging = false;
    };
    struct Options {
        double fullWh = 50;
        double startLevel = 0.8;
        double refreshSeconds = 5;
        double gaugeSeconds = 15;          // how often energy_now moves
        double gaugeResolutionWh = 0.01;
        double loadNoise = 0.25;           // spread of one second's draw around the mean
        double targetLevel = 1.0;
        unsigned seed = 1;
    };
    struct Reading {
        TimeEstimator::Instant at;
        TimeEstimator::Sample sample;      // µWh and µW
        int phase = 0;
        double secondsIntoPhase = 0;
        double secondsIntoRun = 0;         // since the start, or since the computer woke
        // At the phase's mean draw: what a perfect estimate would say.
        double trueSecondsToEmpty = 0;
        double trueSecondsToFull = 0;
        // energy_now ÷ power_now: the figure of the moment.
        double instantaneousSeconds = 0;
    };

    static std::vector<Reading> run(const std::vector<Phase>& phases, const Options& o)
    {
        std::mt19937 random(o.seed);
        std::normal_distribution<double> noise(0.0, o.loadNoise);
        const double full = o.fullWh * 1e6;
        double energy = full * o.startLevel;
        double gauge = gaugeValue(energy, o);
        TimeEstimator::Instant clock{1'000'000, 0};
        double sinceGauge = 0, sinceRefresh = 0, sinceWake = 0;
        std::vector<Reading> readings;
        for (int p = 0; p < static_cast<int>(phases.size()); ++p) {
            const Phase& phase = phases[p];
            for (int s = 1; s <= static_cast<int>(phase.seconds); ++s) {
                if (phase.asleep) {
                    clock.asleepMsecs += 1000;
                    energy -= phase.watts * 1e6 / 3600.0;
                    sinceWake = 0;
                    continue;
                }
                clock.awakeMsecs += 1000;
                ++sinceWake;
                const double draw = phase.watts * 1e6 * std::max(0.1, 1.0 + noise(random));
                energy = std::clamp(energy + (phase.charging ? draw : -draw) / 3600.0, 0.0, full);
                if (++sinceGauge >= o.gaugeSeconds) {
                    sinceGauge = 0;
                    gauge = gaugeValue(energy, o);
                }
                if (++sinceRefresh < o.refreshSeconds)
                    continue;
                sinceRefresh = 0;
                Reading r;
                r.at = clock;
                r.sample.amount = gauge;
                r.sample.amountFull = full;
                r.sample.rate = draw;
                r.sample.onExternalPower = phase.charging;
                r.sample.charging = phase.charging;
                r.sample.targetLevel = o.targetLevel;
                r.phase = p;
                r.secondsIntoPhase = s;
                r.secondsIntoRun = sinceWake;
                const double mean = phase.watts * 1e6;
                r.trueSecondsToEmpty = energy / mean * 3600.0;
                r.trueSecondsToFull = std::max(0.0, o.targetLevel * full - energy) / mean * 3600.0;
                r.instantaneousSeconds = (phase.charging ? std::max(0.0, o.targetLevel * full - gauge) : gauge) / draw * 3600.0;
                readings.push_back(r);
            }
        }
        return readings;
    }

    // The figures a TimeEstimator gives for the readings, on a clock that follows the trace: the time
    // to empty, or while charging the time to full.
    static std::vector<std::optional<double>> estimates(const std::vector<Reading>& readings)
    {
        TimeEstimator::Instant now;
        TimeEstimator estimator([&now] { return now; });
        std::vector<std::optional<double>> figures;
        for (const Reading& r : readings) {
            now = r.at;
            estimator.addSample(r.sample);
            const TimeEstimator::Estimate e = estimator.estimate();
            figures.push_back(r.sample.charging ? e.secondsToFull : e.secondsToEmpty);
        }
        return figures;
    }

    static std::vector<std::optional<double>> instantaneous(const std::vector<Reading>& readings)
    {
        std::vector<std::optional<double>> figures;
        for (const Reading& r : readings)
            figures.push_back(r.instantaneousSeconds);
        return figures;
    }

    struct Score {
        double meanError = 0;     // relative, over the readings at least `settled` seconds into a run
        double maxJump = 0;       // the largest relative change from one refresh to the next, the same
        int missing = 0;          // settled readings without a figure
        // Seconds into `phase` from which on every figure lies within 10 % of the truth; -1 for never.
        double followSeconds = -1;
    };

    static Score score(const std::vector<Reading>& readings, const std::vector<std::optional<double>>& figures,
                       double settled = 300, int phase = -1)
    {
        Score score;
        double errors = 0;
        int counted = 0;
        const auto truth = [](const Reading& r) { return r.sample.charging ? r.trueSecondsToFull : r.trueSecondsToEmpty; };
        for (size_t i = 0; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            if (r.secondsIntoRun < settled)
                continue;
            if (!figures[i]) {
                ++score.missing;
                continue;
            }
            errors += std::fabs(*figures[i] - truth(r)) / truth(r);
            ++counted;
            if (i > 0 && figures[i - 1] && readings[i - 1].secondsIntoRun >= settled)
                score.maxJump = std::max(score.maxJump, std::fabs(*figures[i] - *figures[i - 1]) / *figures[i - 1]);
        }
        score.meanError = counted ? errors / counted : 0;
        for (size_t i = 0; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            if (r.phase != phase)
                continue;
            const bool within = figures[i] && std::fabs(*figures[i] - truth(r)) <= 0.1 * truth(r);
            if (!within)
                score.followSeconds = -1;
            else if (score.followSeconds < 0)
                score.followSeconds = r.secondsIntoPhase;
        }
        return score;
    }

private:
    static double gaugeValue(double energy, const Options& o)
    {
        const double step = o.gaugeResolutionWh * 1e6;
        return std::floor(energy / step) * step;
    }
};
