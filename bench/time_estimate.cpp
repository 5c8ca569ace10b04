#include "support/BatteryTrace.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// The time to empty on made-up recorded-style traces (a 50 Wh battery from 80 %, read every 5 s or
// every 30 s, the refresh a new installation has; a gauge that moves every 15 s by 10 mWh; a bursty load whose draw spreads by 25 % from second to
// second), as the estimator gives it and as energy_now ÷ power_now, the figure of the moment, gives
// it. Counters: the mean error against the true time to empty and the largest change from one
// refresh to the next, both over the readings at least 5 minutes after the start or the wake, in
// percent; for the load step, the seconds after the step from which on the figure stays within
// 10 % (-1: never); the readings after those 5 minutes without a figure.
namespace {

using Phases = std::vector<BatteryTrace::Phase>;

const std::map<std::string, std::pair<Phases, int>>& traces()
{
    static const std::map<std::string, std::pair<Phases, int>> all{
        // One steady load for an hour.
        {"steady", {{{3600, 8}}, -1}},
        // 6 W for 20 minutes, then 18 W.
        {"step", {{{1200, 6}, {1200, 18}}, 1}},
        // 8 W for 20 minutes, half an hour asleep at 0.3 W, then 12 W.
        {"suspend", {{{1200, 8}, {1800, 0.3, true}, {1200, 12}}, 2}},
    };
    return all;
}

void BM_TimeToEmpty(benchmark::State& state, const std::string& trace, bool estimator, double refresh)
{
    const auto& [phases, followPhase] = traces().at(trace);
    BatteryTrace::Options options;
    options.refreshSeconds = refresh;
    double meanError = 0, maxJump = 0, follow = 0, missing = 0;
    int runs = 0;
    for (auto _ : state) {
        // Each run its own noise, so the figures are means over several draws of the load.
        options.seed = static_cast<unsigned>(runs + 1);
        const auto readings = BatteryTrace::run(phases, options);
        const auto figures = estimator ? BatteryTrace::estimates(readings) : BatteryTrace::instantaneous(readings);
        const BatteryTrace::Score score = BatteryTrace::score(readings, figures, 300, followPhase);
        meanError += score.meanError;
        maxJump = std::max(maxJump, score.maxJump);
        follow = std::max(follow, score.followSeconds < 0 ? 1e9 : score.followSeconds);
        missing += score.missing;
        ++runs;
    }
    state.counters["mean_error_pct"] = meanError / runs * 100;
    state.counters["max_jump_pct"] = maxJump * 100;   // the largest over all runs
    if (followPhase >= 0)
        state.counters["follow_s"] = follow >= 1e9 ? -1 : follow;   // the slowest run
    state.counters["missing"] = missing / runs;
}

const bool registered = [] {
    for (const char* trace : {"steady", "step", "suspend"})
        for (double refresh : {5.0, 30.0})
            for (bool estimator : {true, false}) {
                const std::string name = std::string("BM_TimeToEmpty/") + trace + "/refresh_" + std::to_string(int(refresh))
                    + (estimator ? "s/estimator" : "s/instantaneous");
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    BM_TimeToEmpty(state, trace, estimator, refresh);
                })->Iterations(20)->Unit(benchmark::kMillisecond);
            }
    return true;
}();

} // namespace
