#include "platform/power/TimeEstimator.h"

#include "support/BatteryTrace.h"

#include <gtest/gtest.h>

namespace {

using Phases = std::vector<BatteryTrace::Phase>;

// An estimator on a clock the test moves.
struct Driven {
    TimeEstimator::Instant now{5'000'000, 0};
    TimeEstimator estimator{[this] { return now; }};

    TimeEstimator::Estimate feed(double amount, double rate, bool external = false, bool charging = false,
                                 double target = 1.0)
    {
        TimeEstimator::Sample s;
        s.amount = amount;
        s.amountFull = 50e6;
        s.rate = rate;
        s.onExternalPower = external;
        s.charging = charging;
        s.targetLevel = target;
        estimator.addSample(s);
        return estimator.estimate();
    }
    void pass(double seconds) { now.awakeMsecs += static_cast<qint64>(seconds * 1000); }
};

} // namespace

TEST(TimeEstimator, SteadyNoisyLoadGivesASteadyCloseFigure)
{
    // Several draws of the noise, and a slow refresh (30 s) beside the usual one.
    for (double refresh : {5.0, 30.0}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            BatteryTrace::Options o;
            o.seed = seed;
            o.refreshSeconds = refresh;
            const auto readings = BatteryTrace::run({{3600, 8}}, o);
            const auto figures = BatteryTrace::estimates(readings);
            const BatteryTrace::Score estimated = BatteryTrace::score(readings, figures);
            EXPECT_LE(estimated.meanError, 0.10) << "refresh " << refresh << " seed " << seed;
            EXPECT_LE(estimated.maxJump, 0.05) << "refresh " << refresh << " seed " << seed;
            EXPECT_EQ(estimated.missing, 0);
            // The figure of the moment jumps by far more on the same trace.
            EXPECT_GT(BatteryTrace::score(readings, BatteryTrace::instantaneous(readings)).maxJump, 0.2);

            // Nothing for the first minute from the first reading, a figure from then on.
            for (size_t i = 0; i < readings.size(); ++i) {
                if (readings[i].secondsIntoRun - refresh < TimeEstimator::kSettleMsecs / 1000)
                    EXPECT_FALSE(figures[i].has_value()) << readings[i].secondsIntoRun;
                else
                    EXPECT_TRUE(figures[i].has_value()) << readings[i].secondsIntoRun;
            }
        }
    }
}

TEST(TimeEstimator, LoadStepIsFollowedWithinThreeMinutes)
{
    for (const Phases& phases : {Phases{{1200, 6}, {1200, 18}}, Phases{{1200, 18}, {1200, 6}}}) {
        const auto readings = BatteryTrace::run(phases, {});
        const BatteryTrace::Score s = BatteryTrace::score(readings, BatteryTrace::estimates(readings), 300, 1);
        EXPECT_GE(s.followSeconds, 0) << phases[1].watts;
        EXPECT_LE(s.followSeconds, 180) << phases[1].watts;
    }
}

TEST(TimeEstimator, SleepStartsANewRunAndItsDrainIsNoDraw)
{
    // Asleep for half an hour at 0.3 W: counted as draw, that slow fall would lengthen the figure;
    // counted on the awake clock, the sudden fall would shorten it.
    const auto readings = BatteryTrace::run({{1200, 8}, {1800, 0.3, true}, {1200, 12}}, {});
    const auto figures = BatteryTrace::estimates(readings);
    for (size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].phase != 2)
            continue;
        if (readings[i].secondsIntoPhase - 5 < 60)   // the first reading after the wake is at 5 s
            EXPECT_FALSE(figures[i].has_value()) << readings[i].secondsIntoPhase;
        else
            EXPECT_TRUE(figures[i].has_value()) << readings[i].secondsIntoPhase;
    }
    const BatteryTrace::Score s = BatteryTrace::score(readings, figures, 300, 2);
    EXPECT_LE(s.meanError, 0.10);
    EXPECT_GE(s.followSeconds, 0);
    EXPECT_LE(s.followSeconds, 180);

    // A caller that learns of a wake some other way starts the run over too.
    Driven d;
    for (int i = 0; i <= 24; ++i, d.pass(5))
        d.feed(40e6 - i * 10e3, 7.2e6);
    ASSERT_TRUE(d.estimator.estimate().secondsToEmpty);
    d.estimator.restart();
    EXPECT_TRUE(d.feed(39.7e6, 7.2e6).calculating);
}

TEST(TimeEstimator, EveryChangeOfRunSaysCalculatingForAMinute)
{
    struct Case {
        const char* name;
        std::function<void(Driven&)> change;   // made before the next sample
        bool external = false;
        bool charging = false;
        double full = 50e6;
    };
    const Case cases[] = {
        {"plugged in", [](Driven&) {}, true, true},
        {"plugged in, not charging", [](Driven&) {}, true, false},
        {"woke", [](Driven& d) { d.now.asleepMsecs += 600'000; }},
        {"clock went back", [](Driven& d) { d.now.awakeMsecs -= 3'600'000; }},
        {"another battery", [](Driven&) {}, false, false, 90e6},
    };
    for (const Case& c : cases) {
        Driven d;
        EXPECT_TRUE(d.feed(40e6, 7.2e6).calculating) << "launch";
        for (int i = 1; i <= 24; ++i) {
            d.pass(5);
            d.feed(40e6 - i * 10e3, 7.2e6);
        }
        ASSERT_FALSE(d.estimator.estimate().calculating) << c.name;
        ASSERT_TRUE(d.estimator.estimate().secondsToEmpty) << c.name;

        c.change(d);
        d.pass(5);
        TimeEstimator::Sample s;
        s.amount = 39.7e6;
        s.amountFull = c.full;
        s.rate = 7.2e6;
        s.onExternalPower = c.external;
        s.charging = c.charging;
        for (int i = 0; i < 12; ++i, d.pass(5)) {
            d.estimator.addSample(s);
            EXPECT_TRUE(d.estimator.estimate().calculating) << c.name << " after " << i * 5 << " s";
        }
        d.estimator.addSample(s);
        EXPECT_FALSE(d.estimator.estimate().calculating) << c.name;
        // A tremor of the two clocks' difference is no sleep.
        d.now.asleepMsecs += 3;
        d.pass(5);
        d.estimator.addSample(s);
        EXPECT_FALSE(d.estimator.estimate().calculating) << c.name;
    }
}

TEST(TimeEstimator, TimeUntilFullAimsAtTheTargetLevel)
{
    for (double target : {1.0, 0.8}) {
        Driven d;
        // Charging at 20 W from 30 Wh: the gauge rises by 20 mWh every 3.6 s.
        std::optional<double> toFull;
        for (int i = 0; i <= 40; ++i, d.pass(3.6)) {
            const TimeEstimator::Estimate e = d.feed(30e6 + i * 20e3, 20e6, true, true, target);
            EXPECT_FALSE(e.secondsToEmpty.has_value());   // on external power
            toFull = e.secondsToFull;
        }
        ASSERT_TRUE(toFull) << target;
        const double left = target * 50e6 - (30e6 + 40 * 20e3);
        EXPECT_NEAR(*toFull, left / 20e6 * 3600, 60) << target;
    }
    // At or past the target there is nothing left to charge.
    Driven d;
    for (int i = 0; i <= 20; ++i, d.pass(5))
        d.feed(41e6 + i * 5e3, 3.6e6, true, true, 0.8);
    ASSERT_TRUE(d.estimator.estimate().secondsToFull);
    EXPECT_EQ(*d.estimator.estimate().secondsToFull, 0);
}

TEST(TimeEstimator, FiguresNeedADrawAndStayWithinSevenDays)
{
    struct Case {
        const char* name;
        std::optional<double> rate;
        double fallPerSample;   // of the amount, every 5 s
        bool expected;
    };
    const Case cases[] = {
        {"the gauge's fall alone", std::nullopt, 10e3, true},
        {"the reported rate alone, the gauge standing", 7.2e6, 0, true},
        {"neither", std::nullopt, 0, false},
        {"no draw at all", 0.0, 0, false},
        {"a trickle: 1 µW", 1.0, 0, false},
        {"a gauge that rises while discharging", std::nullopt, -10e3, false},
    };
    for (const Case& c : cases) {
        Driven d;
        TimeEstimator::Sample s;
        s.amountFull = 50e6;
        s.rate = c.rate;
        for (int i = 0; i <= 40; ++i, d.pass(5)) {
            s.amount = 40e6 - i * c.fallPerSample;
            d.estimator.addSample(s);
        }
        const TimeEstimator::Estimate e = d.estimator.estimate();
        EXPECT_FALSE(e.calculating) << c.name;
        EXPECT_EQ(e.secondsToEmpty.has_value(), c.expected) << c.name;
        if (e.secondsToEmpty) {
            EXPECT_NEAR(*e.secondsToEmpty, 39.6e6 / 7.2e6 * 3600, 0.05 * 39.6e6 / 7.2e6 * 3600) << c.name;
        }
    }
}
