#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QVBatteryData;

// The battery reading as metrics for a fleet's monitoring, in two dialects of one text format:
//
// - OpenMetrics (`voltara status --openmetrics`): each family with # HELP, # TYPE and # UNIT, a
//   counter's family named without the "_total" of its sample, and "# EOF" at the end;
// - the Prometheus text format 0.0.4 that node_exporter's textfile collector parses (`voltara export`
//   and the tray application's minute write): the same samples, but # HELP and # TYPE name the sample
//   (a counter's TYPE line carries "_total", else the collector files the sample as untyped), and
//   neither # UNIT nor # EOF is written: that parser knows neither (it passes over them as
//   comments), and it refuses OpenMetrics-only types such as stateset, so the state is a gauge
//   with a state label in both dialects.
//
// Every sample carries the label battery="BAT0" (the folder name of the battery; several batteries,
// read as one, are joined by "+": "BAT0+BAT1"). A value the reading does not know leaves its sample
// out; without a battery there is no sample at all.
class OpenMetricsReport {
public:
    enum class Format { OpenMetrics, Textfile };

    // What the metrics say; none: not known, and the sample is left out.
    struct Values {
        QString battery;   // the label's value
        QString state;     // the state's name as `status --json` gives it; empty: no battery
        std::optional<double> chargeRatio;
        std::optional<double> healthRatio;
        std::optional<double> cycles;
        std::optional<double> energyJoules;
        std::optional<double> energyFullJoules;
        std::optional<double> energyFullDesignJoules;
        std::optional<double> powerWatts;
        std::optional<double> voltageVolts;
        std::optional<double> temperatureCelsius;
        std::optional<double> secondsToEmpty;
        std::optional<double> secondsToFull;
        // The level at which charging stops, where the battery has a charge limit.
        std::optional<double> chargeLimitRatio;
    };

    explicit OpenMetricsReport(Values values);
    // The report of a reading (`data` null: no battery), labelled with the batteries installed now;
    // without an installed battery (a UPS alone) it has no sample.
    static OpenMetricsReport ofReading(const QVBatteryData* data);

    // The values of a reading; `data` null: no battery. `battery` is the label's value (batteryLabel).
    static Values valuesOf(const QVBatteryData* data, const QString& battery);
    // The label for the batteries PowerSources::batteryNames() gives.
    static QString batteryLabel(const QStringList& batteryNames);

    const Values& values() const { return m_values; }
    QString text(Format format) const;

    // A label value as the text format writes it between its quotes: backslash, double quote and
    // line feed escaped.
    static QString escapedLabelValue(const QString& value);
    // A sample's value: the shortest text that reads back as the same double ("0.57", "321").
    static QString number(double value);

private:
    Values m_values;
};
