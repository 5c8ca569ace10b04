/*
 * Tests OpenMetricsReport, which turns a Values record of optional battery figures into text in an
 * OpenMetrics dialect and a textfile dialect, and whose valuesOf builds such a record from a
 * QVBatteryData reading. everyValue gives a fully filled record; the tests start from it and
 * change one field at a time. They pin the exact output, the dropping of unknown families, label
 * escaping and shortest round-trip numbers. They also pin how reading fields map to values,
 * including the ones the reading marks as not reported.
 */
#include "battery/QVBatteryData.h"
#include "cli/OpenMetricsReport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

using Format = OpenMetricsReport::Format;
using Values = OpenMetricsReport::Values;

// The full and design energies equal 4500 and 5000 mAh × 11.4 V × 3.6, the same capacities
// TakesTheReadingsValues uses.
Values everyValue()
{
    Values v;
    v.battery = QStringLiteral("BAT0");
    v.state = QStringLiteral("charging");
    v.chargeRatio = 0.57;
    v.healthRatio = 0.9;
    v.cycles = 321;
    v.energyJoules = 105264;
    v.energyFullJoules = 184680;
    v.energyFullDesignJoules = 205200;
    v.powerWatts = 17.1;
    v.voltageVolts = 11.4;
    v.temperatureCelsius = 30.5;
    // While charging only the time to full is set, so the time-to-empty family is absent from the
    // expected text.
    v.secondsToEmpty = std::nullopt;   // charging
    v.secondsToFull = 5400;
    v.chargeLimitRatio = 0.8;
    return v;
}

} // namespace

// The whole text of both dialects for one reading with every value: the OpenMetrics one with UNIT
// lines, a counter family without "_total" and the closing EOF; the textfile one as node_exporter's
// parser wants it.
TEST(OpenMetricsReport, WritesBothDialects)
{
    // Families come in a fixed order with the state family last. It has one sample per known
    // state, with 1 only for the current one.
    const OpenMetricsReport report(everyValue());
    EXPECT_EQ(report.text(Format::OpenMetrics).toStdString(),
              "# HELP voltara_battery_charge_ratio Charge of the battery as a fraction of its full charge.\n"
              "# TYPE voltara_battery_charge_ratio gauge\n"
              "# UNIT voltara_battery_charge_ratio ratio\n"
              "voltara_battery_charge_ratio{battery=\"BAT0\"} 0.57\n"
              "# HELP voltara_battery_health_ratio Full-charge capacity as a fraction of the design capacity (above 1 "
              "when it holds more than designed).\n"
              "# TYPE voltara_battery_health_ratio gauge\n"
              "# UNIT voltara_battery_health_ratio ratio\n"
              "voltara_battery_health_ratio{battery=\"BAT0\"} 0.9\n"
              "# HELP voltara_battery_cycles Charge cycles the battery has counted.\n"
              "# TYPE voltara_battery_cycles counter\n"
              "voltara_battery_cycles_total{battery=\"BAT0\"} 321\n"
              "# HELP voltara_battery_energy_joules Energy the battery holds now (its charge at its present voltage).\n"
              "# TYPE voltara_battery_energy_joules gauge\n"
              "# UNIT voltara_battery_energy_joules joules\n"
              "voltara_battery_energy_joules{battery=\"BAT0\"} 105264\n"
              "# HELP voltara_battery_energy_full_joules Energy the battery holds when full (its full-charge capacity "
              "at its present voltage).\n"
              "# TYPE voltara_battery_energy_full_joules gauge\n"
              "# UNIT voltara_battery_energy_full_joules joules\n"
              "voltara_battery_energy_full_joules{battery=\"BAT0\"} 184680\n"
              "# HELP voltara_battery_energy_full_design_joules Energy the battery was designed to hold (its design "
              "capacity at its present voltage).\n"
              "# TYPE voltara_battery_energy_full_design_joules gauge\n"
              "# UNIT voltara_battery_energy_full_design_joules joules\n"
              "voltara_battery_energy_full_design_joules{battery=\"BAT0\"} 205200\n"
              "# HELP voltara_battery_power_watts Power flowing out of the battery while it discharges, or into it "
              "while it charges.\n"
              "# TYPE voltara_battery_power_watts gauge\n"
              "# UNIT voltara_battery_power_watts watts\n"
              "voltara_battery_power_watts{battery=\"BAT0\"} 17.1\n"
              "# HELP voltara_battery_voltage_volts Voltage of the battery.\n"
              "# TYPE voltara_battery_voltage_volts gauge\n"
              "# UNIT voltara_battery_voltage_volts volts\n"
              "voltara_battery_voltage_volts{battery=\"BAT0\"} 11.4\n"
              "# HELP voltara_battery_temperature_celsius Temperature of the battery (the hottest of several).\n"
              "# TYPE voltara_battery_temperature_celsius gauge\n"
              "# UNIT voltara_battery_temperature_celsius celsius\n"
              "voltara_battery_temperature_celsius{battery=\"BAT0\"} 30.5\n"
              "# HELP voltara_battery_time_to_full_seconds Estimated time until the battery is full, while it "
              "charges.\n"
              "# TYPE voltara_battery_time_to_full_seconds gauge\n"
              "# UNIT voltara_battery_time_to_full_seconds seconds\n"
              "voltara_battery_time_to_full_seconds{battery=\"BAT0\"} 5400\n"
              "# HELP voltara_battery_charge_limit_ratio Charge level at which charging stops, as a fraction of the "
              "full charge.\n"
              "# TYPE voltara_battery_charge_limit_ratio gauge\n"
              "# UNIT voltara_battery_charge_limit_ratio ratio\n"
              "voltara_battery_charge_limit_ratio{battery=\"BAT0\"} 0.8\n"
              "# HELP voltara_battery_state 1 for the state the battery is in (label state), 0 for the others.\n"
              "# TYPE voltara_battery_state gauge\n"
              "voltara_battery_state{battery=\"BAT0\",state=\"charging\"} 1\n"
              "voltara_battery_state{battery=\"BAT0\",state=\"discharging\"} 0\n"
              "voltara_battery_state{battery=\"BAT0\",state=\"full\"} 0\n"
              "voltara_battery_state{battery=\"BAT0\",state=\"heldAtLimit\"} 0\n"
              "voltara_battery_state{battery=\"BAT0\",state=\"notCharging\"} 0\n"
              "# EOF\n");

    // The textfile dialect: the same samples; the counter's HELP and TYPE name its sample, no UNIT, no EOF.
    QString expected = report.text(Format::OpenMetrics);
    // The textfile expectation is derived from the OpenMetrics text, so the exact text above pins
    // both dialects at once.
    expected.replace("# HELP voltara_battery_cycles ", "# HELP voltara_battery_cycles_total ");
    expected.replace("# TYPE voltara_battery_cycles counter", "# TYPE voltara_battery_cycles_total counter");
    // Removes every UNIT line together with its line feed.
    expected.remove(QRegularExpression("# UNIT [^\n]*\n"));
    expected.remove("# EOF\n");
    EXPECT_EQ(report.text(Format::Textfile).toStdString(), expected.toStdString());
}

// A value that is not known leaves its whole family out (never a marker such as 0, -1 or NaN); without
// a battery nothing but the dialect's end is written.
TEST(OpenMetricsReport, LeavesOutWhatIsNotKnown)
{
    // Pointers to members let one loop clear each optional field in turn on a fresh copy of
    // everyValue.
    const struct {
        std::optional<double> Values::*field;
        const char* family;
    } cases[] = {
        {&Values::chargeRatio, "voltara_battery_charge_ratio"},
        {&Values::healthRatio, "voltara_battery_health_ratio"},
        {&Values::cycles, "voltara_battery_cycles"},
        {&Values::energyJoules, "voltara_battery_energy_joules"},
        {&Values::powerWatts, "voltara_battery_power_watts"},
        {&Values::temperatureCelsius, "voltara_battery_temperature_celsius"},
        {&Values::secondsToFull, "voltara_battery_time_to_full_seconds"},
        {&Values::chargeLimitRatio, "voltara_battery_charge_limit_ratio"},
    };
    for (const auto& c : cases) {
        // Each field is tried both empty and as NaN; either must drop the family.
        for (const std::optional<double> absent : {std::optional<double>(), std::optional(std::nan(""))}) {
            Values v = everyValue();
            v.*c.field = absent;
            for (const Format format : {Format::OpenMetrics, Format::Textfile}) {
                const QString text = OpenMetricsReport(v).text(format);
                // A family name followed by a space matches its HELP, TYPE and UNIT lines;
                // followed by a brace, it matches its samples.
                EXPECT_FALSE(text.contains(QLatin1String(c.family) + ' ')) << c.family;
                EXPECT_FALSE(text.contains(QLatin1String(c.family) + '{')) << c.family;
                EXPECT_FALSE(text.contains("nan", Qt::CaseInsensitive)) << c.family;
                // The state family must remain, so dropping one family leaves the rest of the
                // report in place.
                EXPECT_TRUE(text.contains("voltara_battery_state{")) << c.family;
            }
        }
    }

    // Only the battery is set: every figure is empty and the state is empty. OpenMetrics then
    // writes just its closing EOF, and the textfile dialect writes nothing.
    Values none;
    none.battery = QStringLiteral("BAT0");
    EXPECT_EQ(OpenMetricsReport(none).text(Format::OpenMetrics), "# EOF\n");
    EXPECT_EQ(OpenMetricsReport(none).text(Format::Textfile), "");
    // Without a reading, valuesOf gives no state.
    EXPECT_TRUE(OpenMetricsReport::valuesOf(nullptr, QString()).state.isEmpty());
}

// Label values keep whatever a folder name holds: backslash, double quote and line feed are escaped,
// everything else (other controls, non-ASCII) passes as it is. Sample values read back exactly.
TEST(OpenMetricsReport, EscapesLabelValuesAndWritesShortestNumbers)
{
    const struct {
        QString value;
        QString escaped;
    } labels[] = {
        {"BAT0", "BAT0"},
        {"BAT0+BAT1", "BAT0+BAT1"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\nb"},
        {"\\n", "\\\\n"},
        {"tab\there", "tab\there"},
        {"Akku-\u00e4", "Akku-\u00e4"},
    };
    // Each label is checked directly, and inside the charge-ratio sample of the textfile output,
    // which carries everyValue's 0.57.
    for (const auto& label : labels) {
        EXPECT_EQ(OpenMetricsReport::escapedLabelValue(label.value), label.escaped) << label.value.toStdString();
        Values v = everyValue();
        v.battery = label.value;
        EXPECT_TRUE(OpenMetricsReport(v).text(Format::Textfile).contains("{battery=\"" + label.escaped + "\"} 0.57\n"))
            << label.value.toStdString();
    }
    // A state outside the known ones is written as its own sample with value 1, its quote escaped.
    Values odd = everyValue();
    odd.state = QStringLiteral("held\"at");
    EXPECT_TRUE(OpenMetricsReport(odd).text(Format::OpenMetrics).contains("state=\"held\\\"at\"} 1\n"))
        << "a state outside the known ones is still written, escaped";

    // Numbers round-trip with the fewest digits: 0.1 + 0.2 needs 17 significant digits, and 1e21
    // is written in exponent form.
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {0.57, "0.57"}, {321, "321"}, {0, "0"}, {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"},
        {-2.5, "-2.5"}, {184680, "184680"}, {1e21, "1e+21"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(OpenMetricsReport::number(n.value).toStdString(), n.text);
}

// What a reading gives: the figures the reading keeps as 0 for "not reported" are left out, energy
// is charge × present voltage, and the state and time estimates are those of `status`.
TEST(OpenMetricsReport, TakesTheReadingsValues)
{
    // 2565 / 4500 gives the 0.57 charge, 4500 / 5000 gives the 0.9 health, and the voltage of
    // 11400 reads back as 11.4 V.
    const std::shared_ptr<QVBatteryData> r = QVBatteryData::blankReading();
    r->setMaxCapacity(5000);
    r->setMaxCharge(4500);
    r->setCurrentCharge(2565);
    r->setVoltage(11400);
    r->setCycles(321);
    r->setPowerUsageWatts(17.1);
    r->setTemperatureCelsius(30.5);
    r->setTimeRemainingEstimate(6120);
    Values v = OpenMetricsReport::valuesOf(r.get(), QStringLiteral("BAT0"));
    EXPECT_EQ(v.battery, "BAT0");
    // A reading that is neither charging nor connected counts as discharging.
    EXPECT_EQ(v.state, "discharging");
    EXPECT_DOUBLE_EQ(v.chargeRatio.value(), 0.57);
    EXPECT_DOUBLE_EQ(v.healthRatio.value(), 0.9);
    EXPECT_EQ(v.cycles, 321);
    EXPECT_DOUBLE_EQ(v.voltageVolts.value(), 11.4);
    // Energy is charge × voltage × 3.6, which turns mAh × V into joules: 2565 × 11.4 × 3.6 =
    // 105267.6.
    EXPECT_NEAR(v.energyJoules.value(), 2565 * 11.4 * 3.6, 1e-6);
    EXPECT_NEAR(v.energyFullJoules.value(), 4500 * 11.4 * 3.6, 1e-6);
    EXPECT_NEAR(v.energyFullDesignJoules.value(), 5000 * 11.4 * 3.6, 1e-6);
    EXPECT_DOUBLE_EQ(v.powerWatts.value(), 17.1);
    EXPECT_DOUBLE_EQ(v.temperatureCelsius.value(), 30.5);
    EXPECT_EQ(v.secondsToEmpty, 6120);
    EXPECT_EQ(v.secondsToFull, std::nullopt);
    EXPECT_EQ(v.chargeLimitRatio, std::nullopt);

    // Charging: the time until full instead of the time remaining.
    r->setIsCharging(true);
    r->setIsConnectedToPowerSource(true);
    // When charging, the time until full is used, and the negative remaining estimate must not
    // turn into a time to empty.
    r->setTimeRemainingEstimate(-2);
    r->setTimeTilChargedEstimate(5400);
    v = OpenMetricsReport::valuesOf(r.get(), QStringLiteral("BAT0"));
    EXPECT_EQ(v.state, "charging");
    EXPECT_EQ(v.secondsToEmpty, std::nullopt);
    EXPECT_EQ(v.secondsToFull, 5400);

    // Under a charge limit: its level as a ratio, and a battery kept there is held, not charging.
    r->setChargeEndThreshold(80);
    // Connected but not charging at 80 % of full charge with a limit of 80 makes the state
    // heldAtLimit.
    r->setIsCharging(false);
    r->setCurrentCharge(3600);   // 80 % of the full charge
    v = OpenMetricsReport::valuesOf(r.get(), QStringLiteral("BAT0"));
    // The threshold of 80 becomes the ratio 0.8.
    EXPECT_DOUBLE_EQ(v.chargeLimitRatio.value(), 0.8);
    EXPECT_EQ(v.state, "heldAtLimit");
    r->setChargeEndThreshold(std::nullopt);

    // A battery that reports almost nothing: no cycles, voltage, power, temperature or capacities.
    const std::shared_ptr<QVBatteryData> bare = QVBatteryData::blankReading();
    // Remaining -1 and until-charged 65535 both count as no estimate here, so both times come out
    // empty.
    bare->setTimeRemainingEstimate(-1);
    bare->setTimeTilChargedEstimate(65535);
    v = OpenMetricsReport::valuesOf(bare.get(), QStringLiteral("BAT0"));
    // With nothing set, a blank reading is discharging.
    EXPECT_EQ(v.state, "discharging");
    for (const auto field : {&Values::chargeRatio, &Values::healthRatio, &Values::cycles, &Values::energyJoules,
                             &Values::energyFullJoules, &Values::energyFullDesignJoules, &Values::powerWatts,
                             &Values::voltageVolts, &Values::temperatureCelsius, &Values::secondsToEmpty,
                             &Values::secondsToFull})
        EXPECT_EQ(v.*field, std::nullopt);
    // The battery's own percentage is a charge even without the capacities.
    bare->setBatteryPercent(42);
    // 42 % gives 0.42 even without capacities and with an empty battery name.
    EXPECT_DOUBLE_EQ(OpenMetricsReport::valuesOf(bare.get(), QString()).chargeRatio.value(), 0.42);

    // Battery names are joined with "+", and an empty list gives an empty label.
    EXPECT_EQ(OpenMetricsReport::batteryLabel({}), "");
    EXPECT_EQ(OpenMetricsReport::batteryLabel({"BAT0"}), "BAT0");
    EXPECT_EQ(OpenMetricsReport::batteryLabel({"BAT0", "BAT1"}), "BAT0+BAT1");
}
