/*
 * Turns one battery reading into metrics text in two dialects: OpenMetrics and the textfile
 * format. ofReading and valuesOf fill a Values struct of optional figures from a QVBatteryData,
 * leaving empty every figure the battery does not report. text() walks the kFamilies table through
 * its member pointers, writing each present, finite value as a header plus one sample labelled
 * with the battery. It then writes the state family with one sample per state. Only the
 * OpenMetrics dialect ends with "# EOF".
 */
#include "cli/OpenMetricsReport.h"

#include "battery/QVBatteryData.h"
#include "cli/StatusReport.h"
#include "platform/power/PowerSources.h"

#include <charconv>
#include <cmath>

namespace {

using Values = OpenMetricsReport::Values;
using Format = OpenMetricsReport::Format;

// One table row: the metric's name, type, unit and help text, and where its value lives in Values.
struct Family {
    const char* name;   // the family's name; a counter's sample adds "_total"
    const char* type;   // "gauge" or "counter"
    const char* unit;   // the name's unit suffix, or "" for none
    const char* help;
    // A pointer to a member of Values; text() reads it from m_values, so adding a figure needs
    // only a field and a row here.
    std::optional<double> Values::*value;
};

// The families in the order they are written; the state follows them.
const Family kFamilies[] = {
    {"voltara_battery_charge_ratio", "gauge", "ratio", "Charge of the battery as a fraction of its full charge.",
     &Values::chargeRatio},
    {"voltara_battery_health_ratio", "gauge", "ratio",
     "Full-charge capacity as a fraction of the design capacity (above 1 when it holds more than designed).",
     &Values::healthRatio},
    {"voltara_battery_cycles", "counter", "", "Charge cycles the battery has counted.", &Values::cycles},
    {"voltara_battery_energy_joules", "gauge", "joules", "Energy the battery holds now (its charge at its present voltage).",
     &Values::energyJoules},
    {"voltara_battery_energy_full_joules", "gauge", "joules",
     "Energy the battery holds when full (its full-charge capacity at its present voltage).", &Values::energyFullJoules},
    {"voltara_battery_energy_full_design_joules", "gauge", "joules",
     "Energy the battery was designed to hold (its design capacity at its present voltage).",
     &Values::energyFullDesignJoules},
    {"voltara_battery_power_watts", "gauge", "watts",
     "Power flowing out of the battery while it discharges, or into it while it charges.", &Values::powerWatts},
    {"voltara_battery_voltage_volts", "gauge", "volts", "Voltage of the battery.", &Values::voltageVolts},
    {"voltara_battery_temperature_celsius", "gauge", "celsius", "Temperature of the battery (the hottest of several).",
     &Values::temperatureCelsius},
    {"voltara_battery_time_to_empty_seconds", "gauge", "seconds",
     "Estimated time until the battery is empty, while it runs the computer.", &Values::secondsToEmpty},
    {"voltara_battery_time_to_full_seconds", "gauge", "seconds", "Estimated time until the battery is full, while it charges.",
     &Values::secondsToFull},
    {"voltara_battery_charge_limit_ratio", "gauge", "ratio",
     "Charge level at which charging stops, as a fraction of the full charge.", &Values::chargeLimitRatio},
};

const char* const kStateFamily = "voltara_battery_state";
const char* const kStateHelp = "1 for the state the battery is in (label state), 0 for the others.";

// HELP text: backslash and line feed escaped in both dialects, the double quote in OpenMetrics too.
QString escapedHelp(const QString& text, Format format)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('"') && format == Format::OpenMetrics)
            out += QLatin1String("\\\"");
        else
            out += c;
    }
    return out;
}

void writeHeader(QString& out, Format format, const QString& family, const char* type, const char* unit,
                 const char* help)
{
    // The 0.0.4 parser ties HELP and TYPE to the sample's own name.
    const QString named =
        format == Format::Textfile && qstrcmp(type, "counter") == 0 ? family + QLatin1String("_total") : family;
    out += QStringLiteral("# HELP %1 %2\n").arg(named, escapedHelp(QString::fromUtf8(help), format));
    out += QStringLiteral("# TYPE %1 %2\n").arg(named, QLatin1String(type));
    // A family with an empty unit, such as cycles, gets no UNIT line.
    if (format == Format::OpenMetrics && *unit)
        out += QStringLiteral("# UNIT %1 %2\n").arg(named, QLatin1String(unit));
}

// The seconds and levels of a reading are finite; anything else would not be a value.
std::optional<double> finite(std::optional<double> value)
{
    // NaN and infinities become empty, so text() skips the family instead of writing them.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

} // namespace

OpenMetricsReport::OpenMetricsReport(Values values) : m_values(std::move(values)) {}

OpenMetricsReport OpenMetricsReport::ofReading(const QVBatteryData* data)
{
    // A reading of a UPS alone has no battery to describe.
    const QStringList names = data ? PowerSources::batteryNames() : QStringList();
    return OpenMetricsReport(valuesOf(names.isEmpty() ? nullptr : data, batteryLabel(names)));
}

QString OpenMetricsReport::batteryLabel(const QStringList& batteryNames)
{
    // For example, {"BAT0", "BAT1"} gives "BAT0+BAT1", and an empty list gives an empty label.
    return batteryNames.join(QLatin1Char('+'));
}

OpenMetricsReport::Values OpenMetricsReport::valuesOf(const QVBatteryData* data, const QString& battery)
{
    Values v;
    v.battery = battery;
    // Only the label is set here. An empty state makes text() write nothing but the OpenMetrics "#
    // EOF".
    if (!data)
        return v;
    const QVBatteryData& d = *data;
    v.state = StatusReport::stateName(d);
    // The reading keeps 0 for a figure the battery does not report: such a figure is left out, as the
    // status rows leave it out. A cycle count of 0 is what drivers report when they count none.
    if (d.batteryPercent() || (d.currentCharge() > 0 && d.maxCharge() > 0))
        v.chargeRatio = d.chargeLevel();
    if (d.maxCharge() > 0 && d.maxCapacity() > 0)
        v.healthRatio = d.health();
    if (d.cycles() > 0)
        v.cycles = static_cast<double>(d.cycles());
    if (d.voltage() > 0) {
        // The reading holds millivolts; for example, 12600 becomes 12.6 V.
        const double volts = static_cast<double>(d.voltage()) / 1000.0;
        v.voltageVolts = volts;
        // mAh at V: 1 mAh × 1 V = 3.6 J.
        const auto joules = [volts](quint64 milliampereHours) { return static_cast<double>(milliampereHours) * volts * 3.6; };
        // Both energies need a known full charge; a current charge of 0 then gives 0 J, not an
        // empty value.
        if (d.maxCharge() > 0) {
            v.energyJoules = joules(d.currentCharge());
            v.energyFullJoules = joules(d.maxCharge());
        }
        if (d.maxCapacity() > 0)
            v.energyFullDesignJoules = joules(d.maxCapacity());
    }
    // Zero power counts as not reported and is left out.
    if (d.powerUsageWatts() > 0)
        v.powerWatts = d.powerUsageWatts();
    if (d.hasTemperature())
        v.temperatureCelsius = d.temperatureCelsius();
    // These may be empty; finite() in text() also drops any non-finite value.
    v.secondsToEmpty = StatusReport::secondsRemaining(d);
    v.secondsToFull = StatusReport::secondsUntilFull(d);
    if (const std::optional<qint64> limit = d.chargeLimit())
        v.chargeLimitRatio = static_cast<double>(*limit) / 100.0;
    return v;
}

QString OpenMetricsReport::escapedLabelValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString OpenMetricsReport::number(double value)
{
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back to the same double; for
    // example, 0.8 gives "0.8" and 226800 gives "226800". The longest such text is about 24
    // characters, within the 32-character buffer.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString OpenMetricsReport::text(Format format) const
{
    QString out;
    // Without a state the report has no samples at all: an empty string in the textfile dialect,
    // and only "# EOF" in OpenMetrics.
    if (!m_values.state.isEmpty()) {
        // The same battery label goes on every sample of the report.
        const QString labels = QStringLiteral("battery=\"%1\"").arg(escapedLabelValue(m_values.battery));
        for (const Family& family : kFamilies) {
            const std::optional<double> value = finite(m_values.*family.value);
            if (!value)
                continue;
            const QString name = QString::fromLatin1(family.name);
            writeHeader(out, format, name, family.type, family.unit, family.help);
            // Counter samples end in _total in both dialects; only the header names differ.
            const QString sample = qstrcmp(family.type, "counter") == 0 ? name + QLatin1String("_total") : name;
            out += QStringLiteral("%1{%2} %3\n").arg(sample, labels, number(*value));
        }
        // One sample per state, so a query for any state finds a series whichever the battery is in.
        QStringList states = StatusReport::stateNames();
        // A state that is not on the known list is still added, so the battery's own state always
        // has a sample set to 1.
        if (!states.contains(m_values.state))
            states << m_values.state;
        // One header covers all the state samples that follow.
        writeHeader(out, format, QString::fromLatin1(kStateFamily), "gauge", "", kStateHelp);
        for (const QString& state : states) {
            out += QStringLiteral("%1{%2,state=\"%3\"} %4\n")
                       .arg(QLatin1String(kStateFamily), labels, escapedLabelValue(state),
                            QLatin1String(state == m_values.state ? "1" : "0"));
        }
    }
    // OpenMetrics requires the closing "# EOF"; the textfile dialect has none.
    if (format == Format::OpenMetrics)
        out += QLatin1String("# EOF\n");
    return out;
}
