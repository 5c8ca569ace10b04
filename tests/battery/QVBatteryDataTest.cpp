/*
 * Tests QVBatteryData readings from three kinds of input: power_supply fixture directories chosen
 * through VOLTARA_POWER_SUPPLY_ROOT, trees written on the spot with PowerSupplyTreeBuilder, and
 * blank readings whose fields are set directly. The fixture pins the clock's now to one instant,
 * so age texts such as "9.7 years" come out the same on every run. After each test it puts back
 * the default clock and drops the root variable, so no test's tree or time reaches the next. The
 * cases cover the twelve display rows, the marker values for absent estimates, charge level and
 * health arithmetic, the estimator's first-minute phase, change notifications and charge-limit
 * handling.
 */
#include "battery/BatteryRounding.h"
#include "battery/QVBatteryClock.h"
#include "battery/QVBatteryData.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/power/TimeEstimator.h"

#include "platform/PowerSupplyTreeBuilder.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a QString in a failure message as quoted UTF-8 text, so a mismatched row value
// shows readably.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// VOLTARA_FIXTURES comes from the build; the trailing slash lets a fixture name be appended
// directly.
const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");
const QDateTime kNow(QDate(2026, 12, 11), QTime(12, 0));

class QVBatteryDataTest : public ::testing::Test {
protected:
    // Installed before each test, so that any age computed from manufacture dates uses kNow.
    void SetUp() override { QVBatteryClock::setNowProvider([] { return kNow; }); }
    // The empty provider restores the normal clock. Unsetting the root keeps a later reading from
    // silently reading this test's fixture.
    void TearDown() override
    {
        QVBatteryClock::setNowProvider({});
        qunsetenv("VOLTARA_POWER_SUPPLY_ROOT");
    }
    // Constructing the reading reads the tree at once, as the assertions straight after each call
    // rely on, so the variable must be set first.
    static std::shared_ptr<QVBatteryData> readFixture(const char* name)
    {
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", (kFixtures + name).toUtf8());
        return std::make_shared<QVBatteryData>();
    }
};

// Keeps only each row's "value", in row order: capacity first and power last, as ValueRows checks.
QStringList rowValues(const QVBatteryData& data)
{
    QStringList values;
    for (const QVariantMap& row : data.valuesArray())
        values << row.value("value").toString();
    return values;
}

} // namespace

// The rows of every fixture tree, computed by hand from its files.
TEST_F(QVBatteryDataTest, FixtureTreesGiveTheirRows)
{
    // values holds the twelve row texts in display order. powerTitle is the last row's title,
    // which depends on whether external power is connected.
    struct Case {
        const char* fixture;
        QStringList values;
        const char* powerTitle;
    };
    // Worked from the files: in charge_discharging, 2565 of 4500 mAh is 57%, and 4500 of the 5000
    // mAh design is 90% health.
    const Case cases[] = {
        {"charge_discharging",
         {"2565 / 4500 mAh", "57%", "4500 mAh", "5000 mAh", "90%", "Good", "1h 42m", "321", "9.7 years", "Mar 14, 2017",
          "30.5°C / 86.9°F", "17.1 Watts"},
         "Power Usage"},
        {"energy_charging",
         {"2500 / 4500 mAh", "55%", "4500 mAh", "5000 mAh", "90%", "Unknown", "---", "42", "", "Unknown", "Unknown",
          "24.0 Watts"},
         "Charging With"},
        {"full_ac",
         {"5400 / 5400 mAh", "100%", "5400 mAh", "6000 mAh", "90%", "Good", "---", "100", "5.1 years", "Nov 2, 2021",
          "28°C / 82.4°F", "0.0 Watts"},
         "Charging With"},
        {"not_charging",
         {"3200 / 4000 mAh", "80%", "4000 mAh", "5000 mAh", "80%", "Good", "---", "512", "", "Unknown",
          "26.5°C / 79.7°F", "0.0 Watts"},
         "Charging With"},
        {"two_batteries",
         {"4140 / 5400 mAh", "77%", "5400 mAh", "6000 mAh", "90%", "Good", "4h 8m", "150", "7.5 years", "Jun 1, 2019",
          "31°C / 87.8°F", "11.6 Watts"},
         "Power Usage"},
        // A UPS is a power source but no internal battery: every battery value is empty.
        {"ups",
         {"0 / 0 mAh", "0%", "0 mAh", "0 mAh", "0%", "Good", "---", "0", "", "Unknown", "Unknown", "0.0 Watts"},
         "Power Usage"},
        {"broken_files",
         {"0 / 0 mAh", "0%", "0 mAh", "0 mAh", "0%", "Unknown", "---", "0", "", "Unknown", "Unknown", "0.0 Watts"},
         "Power Usage"},
    };
    // Each fixture gets a fresh reading; the failure message names the fixture, since one loop
    // covers them all.
    for (const Case& c : cases) {
        const auto data = readFixture(c.fixture);
        EXPECT_EQ(rowValues(*data), c.values) << c.fixture;
        EXPECT_EQ(data->valuesArray().last().value("title").toString(), c.powerTitle) << c.fixture;
    }
}

// Checks raw accessors against the charge_discharging and energy_charging fixtures, one reading
// each.
TEST_F(QVBatteryDataTest, ReadingFromTheRegistryValues)
{
    auto d = readFixture("charge_discharging");
    EXPECT_FALSE(d->isCharging());
    EXPECT_FALSE(d->isConnectedToPowerSource());
    // 2565 mAh / 1500 mA = 1.71 h = 6156 s.
    EXPECT_DOUBLE_EQ(d->timeRemainingEstimate(), 6156);   // 2565 mAh at 1500 mA
    EXPECT_EQ(d->timeTilChargedEstimate(), 65535);        // "no estimate" stays unscaled
    EXPECT_EQ(d->voltage(), 11400);
    // 1.5 A × 11.4 V = 17.1 W.
    EXPECT_DOUBLE_EQ(d->powerUsageWatts(), 17.1);   // 1500 mA at 11400 mV
    EXPECT_DOUBLE_EQ(d->powerUsageRealtime(), -1500);
    EXPECT_TRUE(d->hasTemperature());
    EXPECT_EQ(d->temperatureCelsius(), 30.5);
    // 1.8 is a single-precision constant.
    EXPECT_EQ(d->temperatureFahrenheit(), 30.5 * static_cast<double>(1.8f) + 32);
    // Proves the constant's width: the same formula with a double 1.8 gives a different value.
    EXPECT_NE(d->temperatureFahrenheit(), 30.5 * 1.8 + 32);
    ASSERT_TRUE(d->manufactureDate().has_value());
    EXPECT_EQ(*d->manufactureDate(), QDateTime(QDate(2017, 3, 14), QTime(0, 0)));   // local midnight
    EXPECT_EQ(d->adapterWatts(), 0);   // only updateAdapterProperties reads the adapter

    d = readFixture("energy_charging");
    // 57 minutes, the charging time the charge-limit test works out as 22.8 Wh at 24 W.
    EXPECT_EQ(d->timeTilChargedEstimate(), 57 * 60);
    // −2 is the marker for "on external power", not a time.
    EXPECT_EQ(d->timeRemainingEstimate(), -2);
    EXPECT_FALSE(d->hasTemperature());
    EXPECT_EQ(d->temperatureCelsius(), 0);   // kept at 0 for stored snapshots
    EXPECT_EQ(d->temperatureFahrenheit(), 0);
    // energy_charging's battery gives no health text, so the verdict is absent rather than empty.
    EXPECT_FALSE(d->osxHealth().has_value());
    d->updateAdapterProperties();
    EXPECT_DOUBLE_EQ(d->adapterWatts(), 65);
    EXPECT_FALSE(d->adapterSerialNumber().has_value());
}

// Drives a shared TimeEstimator with a hand-set clock to show readings say "Calculating..." for
// the first minute and then use the averaged fall of the gauge.
TEST_F(QVBatteryDataTest, ReadingsWithAnEstimatorCalculateForAMinuteThenAverage)
{
    // awakeMsecs starts at 1,000,000 ms; only differences between readings matter.
    TimeEstimator::Instant now{1'000'000, 0};
    // The estimator asks the lambda for the time, so assigning to now moves its clock.
    TimeEstimator estimator([&now] { return now; });
    PowerSupplyTreeBuilder tree;
    tree.supply("AC", {{"type", "Mains"}, {"online", "0"}});
    // 2565 mAh at 1.5 A: 6156 s at the present draw.
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_full", "4500000"},
                         {"charge_now", "2565000"}, {"current_now", "1500000"}, {"voltage_now", "11400000"}});
    // Every reading is built on the same estimator, so the readings at 0, 30 and 60 s add to one
    // history.
    const auto read = [&](qint64 atSeconds) {
        now.awakeMsecs = 1'000'000 + atSeconds * 1000;
        return std::make_shared<QVBatteryData>(estimator);
    };
    auto d = read(0);
    // −1 is the "no estimate yet" marker, which the time row shows as "Calculating...".
    EXPECT_EQ(d->timeRemainingEstimate(), -1);
    EXPECT_EQ(d->timeRemainingString(), "Calculating...");
    // A reading built without the estimator has no history, so it answers from the present draw:
    // 2565 mAh at 1.5 A.
    EXPECT_EQ(QVBatteryData().timeRemainingEstimate(), 6156);   // a lone reading: the present draw

    // The draw of the moment wanders (2 A, then 1 A); the gauge falls by 1.5 A all along.
    tree.supply("BAT0", {{"charge_now", "2552500"}, {"current_now", "2000000"}});
    // At 30 s the gauge has fallen 12.5 mAh, which is 1.5 A, though current_now says 2 A; still
    // under a minute, so still −1.
    d = read(30);
    EXPECT_EQ(d->timeRemainingEstimate(), -1);
    tree.supply("BAT0", {{"charge_now", "2540000"}, {"current_now", "1000000"}});
    d = read(60);
    // At 60 s: 2540 mAh at the averaged 1.5 A is about 6096 s, whereas 1 A alone would give 2540 /
    // 1 × 3600 = 9144 s.
    EXPECT_NEAR(d->timeRemainingEstimate(), 2540000 / 1.5e6 * 3600, 60);   // not 9144 s at 1 A
    EXPECT_EQ(QVBatteryData().timeRemainingEstimate(), 9144);

    // Plugged in: on external power at once, the time until full calculating for a minute.
    tree.supply("AC", {{"online", "1"}});
    tree.supply("BAT0", {{"status", "Charging"}, {"current_now", "3000000"}});
    // The remaining time turns to −2 at once on plugging in, while the time until full gives the
    // 65535 "no estimate" until the charging history is long enough.
    d = read(70);
    EXPECT_EQ(d->timeRemainingEstimate(), -2);
    EXPECT_EQ(d->timeTilChargedEstimate(), 65535);
    tree.supply("BAT0", {{"charge_now", "2565000"}});
    d = read(100);
    tree.supply("BAT0", {{"charge_now", "2590000"}});
    // The gauge rose 25 mAh per 30 s, i.e. 3 A, so 1910 mAh to go takes 2292 s.
    d = read(130);
    // 1.91 Ah to go at 3 A.
    EXPECT_NEAR(d->timeTilChargedEstimate(), (4500000 - 2590000) / 3e6 * 3600, 60);
}

// Without battery registry data, the connection flag follows which supplies are present and
// online, not a battery's own fields.
TEST_F(QVBatteryDataTest, ConnectionFollowsTheEstimateWithoutRegistry)
{
    PowerSupplyTreeBuilder tree;
    // A UPS alone counts as no external power, and its time_to_empty_now becomes the remaining
    // time.
    tree.supply("ups", {{"type", "UPS"}, {"status", "Discharging"}, {"time_to_empty_now", "600"}});
    QVBatteryData onUps;
    EXPECT_FALSE(onUps.isConnectedToPowerSource());
    EXPECT_EQ(onUps.timeRemainingEstimate(), 600);
    // 0 rather than 65535: there is no battery to charge.
    EXPECT_EQ(onUps.timeTilChargedEstimate(), 0);

    tree.supply("AC", {{"type", "Mains"}, {"online", "1"}});
    QVBatteryData onMains;
    EXPECT_TRUE(onMains.isConnectedToPowerSource());
    // Mains online makes the reading connected, but with no battery current the realtime usage is
    // 0.
    EXPECT_EQ(onMains.powerUsageRealtime(), 0);   // no registry: no current
}

// What the power sources do not tell becomes the reading's markers: −2 on external power, −1 without
// an estimate; 65535 for a battery that cannot say when it is full, 0 without a battery.
TEST_F(QVBatteryDataTest, AbsentValuesBecomeTheMarkers)
{
    // An empty attribute set means that supply is left out of the tree entirely.
    struct Case {
        const char* name;
        PowerSupplyTreeBuilder::Attributes line, battery, ups;
        double remaining, tilCharged;
    };
    // The pattern across cases: −2 whenever external power is online, −1 when discharging without
    // a rate, 65535 for a battery with no time to full, and 0 when there is no battery.
    const Case cases[] = {
        {"discharging, no rate yet", {{"online", "0"}}, {{"status", "Discharging"}, {"charge_now", "1000000"}}, {}, -1,
         65535},
        {"discharging", {{"online", "0"}}, {{"status", "Discharging"}, {"time_to_empty_now", "600"}}, {}, 600, 65535},
        {"charging", {{"online", "1"}}, {{"status", "Charging"}, {"time_to_full_now", "600"}}, {}, -2, 600},
        {"charging without an estimate", {{"online", "1"}}, {{"status", "Charging"}}, {}, -2, 65535},
        {"a UPS alone", {{"online", "0"}}, {}, {{"status", "Discharging"}, {"time_to_empty_now", "900"}}, 900, 0},
        {"nothing at all", {}, {}, {}, -1, 0},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        // Each supply is written with its type first and then the case's attributes under the same
        // name.
        if (!std::empty(c.line))
            tree.supply("AC", {{"type", "Mains"}}).supply("AC", c.line);
        if (!std::empty(c.battery))
            tree.supply("BAT0", {{"type", "Battery"}}).supply("BAT0", c.battery);
        if (!std::empty(c.ups))
            tree.supply("ups", {{"type", "UPS"}}).supply("ups", c.ups);
        QVBatteryData data;
        EXPECT_EQ(data.timeRemainingEstimate(), c.remaining) << c.name;
        EXPECT_EQ(data.timeTilChargedEstimate(), c.tilCharged) << c.name;
        // Connection is checked through the marker, since −2 appears exactly in the online cases.
        EXPECT_EQ(data.isConnectedToPowerSource(), c.remaining == -2) << c.name;
        // None of these trees gives a date, a temperature or a capacity, so all three must read as
        // absent.
        EXPECT_FALSE(data.manufactureDate().has_value()) << c.name;
        EXPECT_FALSE(data.hasTemperature()) << c.name;
        EXPECT_FALSE(data.batteryPercent().has_value()) << c.name;
    }
}

// A reading read again after its battery went sees no battery: nothing of the old one stays.
TEST_F(QVBatteryDataTest, ReadingAgainForgetsABatteryThatWent)
{
    // capacity 40 and charge 1000 / 4000 disagree on purpose.
    PowerSupplyTreeBuilder tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "40"}, {"health", "Overheat"},
                         {"charge_now", "1000000"}, {"charge_full", "4000000"}});
    QVBatteryData data;
    EXPECT_EQ(data.batteryPercent(), 40);
    EXPECT_EQ(data.osxHealth(), QString("Overheat"));
    // 0.4, not 0.25: the battery's own percentage wins over the charge ratio.
    EXPECT_DOUBLE_EQ(data.chargeLevel(), 0.4);

    // present=0 marks the battery gone; updateBatteryProperties rereads into the same object, so
    // any field it did not clear would show here.
    tree.supply("BAT0", {{"present", "0"}});
    data.updateBatteryProperties();
    EXPECT_FALSE(data.batteryPercent().has_value());
    EXPECT_FALSE(data.osxHealth().has_value());
    EXPECT_EQ(data.chargeLevel(), 0);
}

// A reading announces itself each time it reads: once when constructed and again on each update.
TEST_F(QVBatteryDataTest, ConstructionPostsTheNewReading)
{
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", (kFixtures + "full_ac").toUtf8());
    QList<QObject*> posted;
    QObject owner;
    // The observer records the object of every QVValuesDidChangeNotification; the null sender
    // accepts any sender, and owner is passed as the observer's context.
    NotificationCenter::defaultCenter().addObserver(
        "QVValuesDidChangeNotification", nullptr, [&](const Notification& n) { posted << n.object; }, &owner);
    auto data = std::make_shared<QVBatteryData>();
    ASSERT_EQ(posted.size(), 1);
    // The posted object is the reading itself, so observers can read values straight from it.
    EXPECT_EQ(posted.first(), data.get());
    data->updateBatteryProperties();
    EXPECT_EQ(posted.size(), 2);
}

// powerUsageRealtime rereads current_now on each call: the tree is rewritten under one reading
// with no update call in between.
TEST_F(QVBatteryDataTest, PowerUsageRealtimeReadsTheCurrentAfresh)
{
    PowerSupplyTreeBuilder tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"current_now", "1000000"}});
    QVBatteryData data;
    struct Case {
        const char* currentNow;
        const char* status;
        double expected;
    };
    // Charging currents above 60000 mA are read as 65535 minus the value (65535 − 60001 = 5534,
    // 65535 − 65000 = 535). Discharging is negative whatever its sign in the file, and an
    // unparsable value gives 0.
    const Case cases[] = {
        {"60000000", "Charging", 60000},
        {"60001000", "Charging", 5534},   // above 60000: a 16-bit negative reading turned into a magnitude
        {"65000000", "Charging", 535},
        {"1500000", "Discharging", -1500},
        {"-1500000", "Discharging", -1500},
        {"garbage", "Discharging", 0},
    };
    for (const Case& c : cases) {
        tree.supply("BAT0", {{"current_now", c.currentNow}, {"status", c.status}});
        EXPECT_EQ(data.powerUsageRealtime(), c.expected) << c.currentNow;
    }
}

// chargeLevel from a blank reading, taking the battery percentage or else current / max charge.
TEST(QVBatteryData, ChargeLevel)
{
    struct Case {
        std::optional<qint64> percent;   // the battery's own percentage
        quint64 current, max;
        bool charging;
        double expected;
    };
    // Full while charging gives the single-precision 0.99, not 1.0. Percentages clamp to 0–1 (150
    // → 1.0, −5 → 0). A zero max gives 0 rather than a division.
    const Case cases[] = {
        {std::nullopt, 4000, 4000, true, static_cast<double>(0.99f)},
        {std::nullopt, 4000, 4000, false, 1.0},
        {std::nullopt, 1000, 4000, false, 0.25},
        {std::nullopt, 0, 4000, false, 0},
        {std::nullopt, 1000, 0, false, 0},
        {57, 1000, 4000, false, 0.57},
        {57, 4000, 4000, true, 0.57},
        // A charge counter above the full-charge capacity (calibration drift) still means full.
        {std::nullopt, 5000, 4000, false, 1.0},
        {std::nullopt, 5000, 4000, true, static_cast<double>(0.99f)},
        {150, 1000, 4000, false, 1.0},
        {-5, 1000, 4000, false, 0.0},
    };
    for (const Case& c : cases) {
        auto d = QVBatteryData::blankReading();
        d->setBatteryPercent(c.percent);
        d->setCurrentCharge(c.current);
        d->setMaxCharge(c.max);
        d->setIsCharging(c.charging);
        EXPECT_EQ(d->chargeLevel(), c.expected) << c.current << "/" << c.max;
    }
    // The exact double that 0.99f widens to, which is why the cases build the constant the same
    // way.
    EXPECT_EQ(static_cast<double>(0.99f), 0.9900000095367432);
}

// charge_now 5000 over charge_full 4000 caps the level at 1.0, while health is charge_full over
// design, 4000 / 3200 = 1.25, with no cap.
TEST_F(QVBatteryDataTest, ChargeAboveTheFullChargeCapacityReadsAsFullButHealthMayExceedTheDesign)
{
    PowerSupplyTreeBuilder tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_now", "5000000"},
                         {"charge_full", "4000000"}, {"charge_full_design", "3200000"}});
    QVBatteryData data;
    EXPECT_EQ(data.chargeLevel(), 1.0);
    EXPECT_DOUBLE_EQ(data.health(), 1.25);
    const QStringList values = rowValues(data);
    // Row 1 is Current Charge and row 4 is Health; value() returns an empty string if rows are
    // missing, so the check fails instead of crashing.
    EXPECT_EQ(values.value(1), "100%");   // Current Charge
    EXPECT_EQ(values.value(4), "125%");   // Health
}

// health is max charge over max capacity: 5500 / 5000 = 1.1. A zero capacity gives 0.
TEST(QVBatteryData, HealthIsNotClamped)
{
    auto d = QVBatteryData::blankReading();
    d->setMaxCapacity(5000);
    d->setMaxCharge(5500);
    EXPECT_DOUBLE_EQ(d->health(), 1.1);
    d->setMaxCapacity(0);
    EXPECT_EQ(d->health(), 0);
}

// Ages are counted back from kNow and shown in tenths of the largest unit. Under an hour, or a
// future date, gives no text, and a few hours gives "Brand new".
TEST_F(QVBatteryDataTest, AgeText)
{
    struct Case {
        QDateTime date;
        std::optional<QString> expected;
    };
    // Worked carries: 1 month 29 days is 1.97 months, shown as 2.0, and 2 days 23 h 50 min is 2.99
    // days, shown as 3.0.
    const Case cases[] = {
        {kNow.addYears(-2).addMonths(-4), "2.3 years"},
        {QDateTime(QDate(2026, 10, 12), QTime(12, 0)), "2.0 months"},   // 1 month 29 days: the tenths carry
        {kNow.addYears(-1).addMonths(-11), "1.9 years"},   // 1 year 11 months: 9.2 tenths stay below 10
        {kNow.addDays(-2).addSecs(-23 * 3600 - 50 * 60), "3.0 days"},   // 2 days 23 hours: 9.6 tenths carry
        {kNow.addDays(-3).addSecs(-12 * 3600), "3.5 days"},
        {kNow.addDays(-1), "1.0 days"},
        {kNow.addSecs(-5 * 3600), "Brand new"},
        {kNow.addSecs(-30 * 60), std::nullopt},
        {kNow.addDays(2), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVBatteryData::timeStringFromDate(c.date).value_or("none"), c.expected.value_or("none"))
            << c.date.toString().toStdString();
    // No date gives no text rather than an empty one.
    EXPECT_EQ(QVBatteryData::timeStringFromDate(std::nullopt), std::nullopt);
}

// The value is snapped to a nearby step; here 0 and −20 go to 1, 100 goes to 99, and 7.4 goes to
// 5.
TEST(QVBatteryData, NearestBatteryValue)
{
    const std::pair<double, double> cases[] = {{3, 5},   {15, 20}, {44, 40}, {95, 99}, {0, 1},
                                               {100, 99}, {10, 10}, {1, 1},   {-20, 1}, {7.4, 5}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(kz_nearestBatteryValue(x), expected) << x;
}

// Covers minute formatting and the cases where the time row shows a marker instead of a time.
TEST(QVBatteryData, TimeTexts)
{
    // Exactly 0 prints as a bare "0" while 0.5 gives "0h 0m". Fractions are dropped (125.5 → 2h
    // 5m), and a day part appears from 1440 minutes on.
    const std::pair<double, const char*> minutes[] = {
        {0, "0"}, {0.5, "0h 0m"}, {125.5, "2h 5m"}, {1500, "1d 1h 0m"}, {1439, "23h 59m"}, {2941, "2d 1h 1m"}};
    for (const auto& [m, expected] : minutes)
        EXPECT_EQ(QVBatteryData::timeStringWithMinutes(m), expected) << m;

    struct Case {
        quint64 currentCharge;
        bool charging;
        double estimate;
        const char* expected;
    };
    // −1 gives "Calculating...". −2, charging or an empty battery give "---". 6156 s is 102.6
    // minutes, shown as "1h 42m".
    const Case cases[] = {
        {1000, false, -1, "Calculating..."},
        {1000, false, -2, "---"},
        {1000, true, 3600, "---"},
        {0, false, 3600, "---"},
        {1000, false, 6156, "1h 42m"},
    };
    for (const Case& c : cases) {
        auto d = QVBatteryData::blankReading();
        d->setCurrentCharge(c.currentCharge);
        d->setIsCharging(c.charging);
        d->setTimeRemainingEstimate(c.estimate);
        EXPECT_EQ(d->timeRemainingString(), c.expected) << c.estimate;
    }
}

// Builds every row from set fields, so the titles, keys and formatting are checked without any
// tree.
TEST(QVBatteryData, ValueRows)
{
    auto d = QVBatteryData::blankReading();
    d->setCurrentCharge(2565);
    d->setMaxCharge(4500);
    d->setMaxCapacity(5000);
    d->setCycles(7);
    d->setTimeRemainingEstimate(-1);
    d->setManufactureDate(QDateTime(QDate(2017, 3, 14), QTime(0, 0)));
    d->setAgeTimeString(QStringLiteral("9.7 years"));
    d->setOsxHealth(QStringLiteral("Check Battery"));
    d->setTemperatureCelsius(30.55);
    d->setTemperatureFahrenheit(30);
    d->setPowerUsageWatts(17.14);

    // Each row is a map of exactly title, value and key.
    const QList<QVariantMap> rows = d->valuesArray();
    const QStringList titles = {"Capacity",           "Current Charge", "Current Max", "Original Max",
                                "Health",             "System Health Status", "Time Remaining", "Cycles",
                                "Age",                "Manufacture Date", "Temperature", "Power Usage"};
    const QStringList keys = {"capacity",  "currentcharge", "currentmax", "originalmax",     "health",      "osxstatus",
                              "timeremaining", "cycles",    "age",        "manufacturedate", "temperature", "power"};
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rows[i].size(), 3);
        EXPECT_EQ(rows[i].value("title").toString(), titles[i]);
        EXPECT_EQ(rows[i].value("key").toString(), keys[i]);
    }
    // Fahrenheit shows as set (30), not derived from 30.55 °C, which rounds to 30.6. 17.14 W shows
    // as 17.1, and the age row uses the set text.
    EXPECT_EQ(rowValues(*d), (QStringList{"2565 / 4500 mAh", "57%", "4500 mAh", "5000 mAh", "90%", "Check Battery",
                                          "Calculating...", "7", "9.7 years", "Mar 14, 2017", "30.6°C / 30°F",
                                          "17.1 Watts"}));

    // The title of the power row follows the connection; its key stays.
    d->setIsConnectedToPowerSource(true);
    // Only the title changes with the connection; the key stays "power", so code that looks rows
    // up by key keeps working.
    EXPECT_EQ(d->valuesArray().last().value("title").toString(), "Charging With");
    EXPECT_EQ(d->valuesArray().last().value("key").toString(), "power");

    // Absent values: no verdict and no temperature say "Unknown" instead of "(null)" and "0°C / 32°F".
    auto blank = QVBatteryData::blankReading();
    // Setting Fahrenheit to 32 alone still shows "Unknown": the row depends on having a
    // temperature, not on the stored numbers.
    blank->setTemperatureFahrenheit(32);
    const QStringList values = rowValues(*blank);
    EXPECT_EQ(values[5], "Unknown");
    // Row 8 is Age: with no age text its value is empty, not "Unknown".
    EXPECT_EQ(values[8], "");
    EXPECT_EQ(values[9], "Unknown");
    EXPECT_EQ(values[10], "Unknown");
    EXPECT_EQ(blank->temperatureCelsiusString(), "Unknown");

    // A missing value becomes an empty string in the map, not an absent entry.
    EXPECT_EQ(QVBatteryData::valueDictWithTitle("Age", std::nullopt, "age"),
              (QVariantMap{{"title", "Age"}, {"value", ""}, {"key", "age"}}));
}

// Fixtures with charge thresholds: one battery sitting at its end threshold, one charging towards
// it.
TEST_F(QVBatteryDataTest, ChargeLimitHoldsTheBatteryAndAimsTheTimeUntilFull)
{
    // Held at its end threshold, between the start and the end.
    auto held = readFixture("charge_limit_held");
    EXPECT_EQ(held->chargeLimit(), 80);
    EXPECT_EQ(held->chargeStartThreshold(), 75);
    EXPECT_EQ(held->chargeBehaviour(), "auto");
    EXPECT_EQ(held->chargeType(), "Long_Life");
    // Held: on external power, not charging, and at 80% between the thresholds of 75 and 80.
    EXPECT_TRUE(held->isHeldAtChargeLimit());
    EXPECT_EQ(held->heldAtChargeLimitText(), "Held at 80% (charge limit)");

    // Charging towards a limit of 80% from 55%: 22.8 Wh to full at 24 W is 57 minutes; 25 of the
    // 45 points still to go is 31.7 minutes.
    auto charging = readFixture("charge_limit_charging");
    EXPECT_FALSE(charging->isHeldAtChargeLimit());
    EXPECT_EQ(charging->chargeTargetText(), "80%");
    // 57 min × 25 / 45 = 1900 s: the time until full, scaled to the share of points up to the
    // limit.
    EXPECT_NEAR(charging->timeTilChargedEstimate(), 57 * 60.0 * 25 / 45, 1);
    // Without a limit the same battery aims at full.
    EXPECT_EQ(readFixture("energy_charging")->timeTilChargedEstimate(), 57 * 60.0);
    EXPECT_FALSE(readFixture("energy_charging")->chargeTargetText());
    // A plain "Not charging" battery without a limit is not held.
    EXPECT_FALSE(readFixture("not_charging")->isHeldAtChargeLimit());
}

// Held only on external power, not charging, with an end threshold below 100, and a level from the
// start threshold up to just above the end.
TEST(QVBatteryData, HeldAtTheLimitOnlyWithinItsBand)
{
    struct Case {
        std::optional<qint64> end, start;
        qint64 percent;
        bool external, charging, held;
    };
    // A missing start threshold still gives a band below the end: 76 is held, 74 is not.
    const Case cases[] = {
        {80, 75, 80, true, false, true},
        {80, 75, 75, true, false, true},
        {80, 75, 74, true, false, false},    // below the start: it would charge, it is not held there
        {80, 75, 81, true, false, true},     // the driver stops at the level it sees
        {80, 75, 95, true, false, false},    // far above: not what the limit does
        {80, std::nullopt, 76, true, false, true},
        {80, std::nullopt, 74, true, false, false},
        {80, 75, 80, false, false, false},   // on battery
        {80, 75, 78, true, true, false},     // charging
        {100, 95, 97, true, false, false},   // no limit
        {std::nullopt, std::nullopt, 80, true, false, false},
    };
    // The trace names the thresholds and level, since one loop covers every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end.value_or(-1) << "/" << c.start.value_or(-1) << " at " << c.percent);
        auto data = QVBatteryData::blankReading();
        data->setChargeEndThreshold(c.end);
        data->setChargeStartThreshold(c.start);
        data->setBatteryPercent(c.percent);
        data->setIsConnectedToPowerSource(c.external);
        data->setIsCharging(c.charging);
        EXPECT_EQ(data->isHeldAtChargeLimit(), c.held);
    }

    // The time until the target, from the time until full at the same rate.
    EXPECT_DOUBLE_EQ(QVBatteryData::secondsUntilChargeTarget(3600, 60, 80), 1800);
    EXPECT_DOUBLE_EQ(QVBatteryData::secondsUntilChargeTarget(3600, 60, std::nullopt), 3600);
    // At or past the target, the result is the 65535 "no estimate" marker, not 0 or a negative
    // time.
    EXPECT_DOUBLE_EQ(QVBatteryData::secondsUntilChargeTarget(3600, 85, 80), 65535);   // already there
}
