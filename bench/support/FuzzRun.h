#pragma once

// The long runs of the fuzz tests: a fixed number of cases from a fixed first seed (both can be set
// with VOLTARA_FUZZ_COUNT and VOLTARA_FUZZ_SEED), a progress line every so often on standard error,
// and a watchdog that names the case and aborts when one case takes longer than a minute (a hang).
#include "platform/dispatch/Background.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

inline std::int64_t fuzzSetting(const char* name, std::int64_t fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// Runs `check(seed)` (empty text: the case passed) for every case of one benchmark iteration.
inline void runFuzzCases(benchmark::State& state, const char* what, std::int64_t count,
                         const std::function<QString(std::uint64_t seed)>& check)
{
    const auto firstSeed = static_cast<std::uint64_t>(fuzzSetting("VOLTARA_FUZZ_SEED", 1));
    std::atomic<std::uint64_t> current{firstSeed};
    std::atomic<std::int64_t> finished{0};
    std::atomic<bool> running{true};
    BackgroundTask watchdog = runInBackground(QStringLiteral("fuzz-watchdog"), [&] {
        std::int64_t last = -1;
        int stalled = 0;
        while (running) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::int64_t now = finished.load();
            stalled = now == last ? stalled + 1 : 0;
            last = now;
            if (stalled >= 60) {
                std::fprintf(stderr, "%s: seed %llu has not finished within a minute\n", what,
                             static_cast<unsigned long long>(current.load()));
                std::abort();
            }
        }
    });
    std::int64_t faults = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
            current = seed;
            const QString fault = check(seed);
            finished = i + 1;
            if (!fault.isEmpty()) {
                ++faults;
                std::fprintf(stderr, "%s: FAULT at seed %llu: %s\n", what, static_cast<unsigned long long>(seed),
                             qPrintable(fault));
            }
            if ((i + 1) % 10000 == 0 || i + 1 == count) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(stderr, "%s: %lld of %lld, %lld faults, %.0f s, %.1f per second\n", what,
                             static_cast<long long>(i + 1), static_cast<long long>(count),
                             static_cast<long long>(faults), seconds, (i + 1) / seconds);
            }
        }
    }
    running = false;
    watchdog.wait();
    state.counters["cases"] = static_cast<double>(count);
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["cases/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
    if (faults > 0)
        state.SkipWithError("faults found (see standard error)");
}
