#include "platform/chargelimit/ChargeThresholds.h"
#include "platform/chargelimit/UPowerChargeLimit.h"
#include "platform/power/PowerSources.h"
#include "platform/power/PowerSupplySnapshot.h"

#include "platform/PowerSupplyTreeBuilder.h"
#include "support/PrivateBus.h"
#include "support/UPowerStandIn.h"

#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points the readers at a checked-in fixture tree for as long as it lives; the destructor unsets
// the variable, so the next test does not see the tree.
struct UseFixture {
    explicit UseFixture(const char* name)
    {
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", QByteArray(VOLTARA_FIXTURES "/power_supply/") + name);
    }
    ~UseFixture() { qunsetenv("VOLTARA_POWER_SUPPLY_ROOT"); }
};

} // namespace

TEST(ChargeLimitReading, ThresholdsBehaviourAndTypeFromTheDriver)
{
    {
        // With a start threshold, behaviour and type.
        UseFixture fixture("charge_limit_held");
        // This fixture has all four attributes: the start threshold appears beside the end
        // threshold, and the bracketed choices show up as single words.
        const BatteryDescription b = PowerSources::describe().battery.value();
        EXPECT_EQ(b.chargeEndThreshold, 80);
        EXPECT_EQ(b.chargeStartThreshold, 75);
        EXPECT_EQ(b.chargeBehaviour, "auto");
        EXPECT_EQ(b.chargeType, "Long_Life");
    }
    {
        // The end threshold alone.
        UseFixture fixture("charge_limit_charging");
        // With only the end threshold written, the start and behaviour stay unset rather than
        // taking a default.
        const BatteryDescription b = PowerSources::describe().battery.value();
        EXPECT_EQ(b.chargeEndThreshold, 80);
        EXPECT_EQ(b.chargeStartThreshold, std::nullopt);
        EXPECT_EQ(b.chargeBehaviour, std::nullopt);
    }
    {
        // A driver without a limit.
        UseFixture fixture("not_charging");
        EXPECT_EQ(PowerSources::describe().battery.value().chargeEndThreshold, std::nullopt);
        // ChargeThresholds::first comes back false when no battery exposes an end threshold.
        EXPECT_FALSE(ChargeThresholds::first());
    }
}

TEST(ChargeLimitReading, WritableAndReadOnlyThresholdsAndGarbage)
{
    PowerSupplyTreeBuilder tree;
    // Only BAT0 and BAT1 are expected back. BAT2 (value past 100) and BAT3 (value with a trailing
    // sign) are dropped whole. The mouse is left out because its scope is Device, even though its
    // threshold is a good number.
    tree.supply("BAT0", {{"type", "Battery"}, {"charge_control_start_threshold", "40"},
                         {"charge_control_end_threshold", "60"}});
    tree.supply("BAT1", {{"type", "Battery"}, {"charge_control_end_threshold", "90"}});
    tree.supply("BAT2", {{"type", "Battery"}, {"charge_control_end_threshold", "180"}});   // out of range
    tree.supply("BAT3", {{"type", "Battery"}, {"charge_control_end_threshold", "80%"}});   // not a number
    tree.supply("mouse", {{"type", "Battery"}, {"scope", "Device"}, {"charge_control_end_threshold", "50"}});
    // BAT1's driver shows its limit but takes no value.
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path() + "/BAT1/charge_control_end_threshold").constData(), 0444), 0);

    // The two batteries come back in name order, each with the values and the writable flags taken
    // from its own files.
    const auto batteries = ChargeThresholds::read();
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_EQ(batteries[0].name, "BAT0");
    EXPECT_EQ(batteries[0].start, 40);
    EXPECT_EQ(batteries[0].end, 60);
    EXPECT_TRUE(batteries[0].startWritable);
    EXPECT_TRUE(batteries[0].endWritable);
    EXPECT_EQ(batteries[1].name, "BAT1");
    EXPECT_EQ(batteries[1].end, 90);
    EXPECT_FALSE(batteries[1].endWritable);
    // BAT1 has no start file, so its start is empty rather than zero.
    EXPECT_FALSE(batteries[1].start);
    // The composite battery shows the first battery's limit.
    EXPECT_EQ(PowerSources::describe().battery.value().chargeEndThreshold, 60);
}

TEST(ChargeLimitReading, SelectedChoiceOfAListAttribute)
{
    // The choice is the word in brackets. A lone word with no brackets counts as chosen. No
    // brackets among several words, empty brackets, a bracketed string that is not a plain word,
    // or no text at all each give no choice.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {"[auto] inhibit-charge force-discharge", "auto"},
        {"auto [inhibit-charge] force-discharge", "inhibit-charge"},
        {"Fast [Standard] Long_Life", "Standard"},
        {"Standard", "Standard"},                 // a list of one
        {"Fast Standard", std::nullopt},          // nothing selected
        {"[] auto", std::nullopt},
        {"[a/b] c", std::nullopt},                // not a word
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("(none)").toStdString());
        EXPECT_EQ(PowerSupplySnapshot::selectedChoice(text), expected);
    }
}

TEST(UPowerChargeLimit, ReadsAndSetsTheLimitThroughTheDaemon)
{
    PrivateBus bus;
    // The test is skipped, not failed, on machines without dbus-daemon.
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    UPowerStandIn daemon;
    ASSERT_TRUE(daemon.serve(bus.connect(), UPowerChargeLimit::devicePath("BAT0")));
    UPowerChargeLimit upower(bus.connect());
    EXPECT_EQ(UPowerChargeLimit::devicePath("BAT0"), "/org/freedesktop/UPower/devices/battery_BAT0");
    // A hyphen in the supply name turns into an underscore in the object path.
    EXPECT_EQ(UPowerChargeLimit::devicePath("macsmc-battery"), "/org/freedesktop/UPower/devices/battery_macsmc_battery");

    // The outer optional is set once the callback has run. The inner one is empty when the daemon
    // gave no state for the device.
    std::optional<std::optional<UPowerChargeLimit::State>> state;
    upower.query("BAT0", [&](const std::optional<UPowerChargeLimit::State>& s) { state = s; });
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running, so the reply can arrive, for up to 10
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(state.has_value(), 10000);
    ASSERT_TRUE(*state);
    EXPECT_TRUE((*state)->supported);
    EXPECT_FALSE((*state)->enabled);
    EXPECT_EQ((*state)->start, 75);
    EXPECT_EQ((*state)->end, 80);

    // Enabling: the daemon's levels come back.
    std::optional<ChargeLimitResult> result;
    upower.setEnabled("BAT0", true, [&](const ChargeLimitResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->end, 80);
    EXPECT_TRUE(daemon.enabled);

    // A refusal is said in words.
    daemon.onEnable = [](bool) { return QStringLiteral("org.freedesktop.UPower.PermissionDenied.NotAuthorized"); };
    result.reset();
    upower.setEnabled("BAT0", false, [&](const ChargeLimitResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->message, "No permission to change the charge limit (Not authorized).");
    EXPECT_TRUE(daemon.enabled);

    // No such device: no state.
    state.reset();
    upower.query("BAT7", [&](const std::optional<UPowerChargeLimit::State>& s) { state = s; });
    QTRY_VERIFY_WITH_TIMEOUT(state.has_value(), 10000);
    EXPECT_FALSE(*state);
}
