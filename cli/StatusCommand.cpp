/*
 * Runs the status subcommand. It parses its options and rejects bad or conflicting input with exit
 * code 2, then takes one battery reading and prints it in one of three forms. The metrics form
 * hands the reading straight to OpenMetricsReport. The line and JSON forms both go through a
 * StatusReport built from that same reading. Common options are checked and applied before the
 * reading is taken.
 */
#include "cli/Commands.h"

#include "cli/CommonOptions.h"
#include "cli/OpenMetricsReport.h"
#include "cli/StatusReport.h"

#include <QCommandLineParser>
#include <QJsonDocument>

#include <cstdio>

int runStatusCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the current battery reading as \"Title: value\" lines: first the state (Charging,\n"
        "Discharging, Full, Not charging, or No battery), then the value rows, the time until full\n"
        "after the time remaining. A value that is not known shows as \"—\".");
    parser.addOption({"json",
                      "Print one JSON object instead: hasBattery, the rows (title, value, key; value null when "
                      "not known) and the reading with every value under its own name (state, timeRemaining, "
                      "timeUntilFull, healthStatus, ...; dates in ISO 8601, values not known null, "
                      "temperatures to one decimal)."});
    parser.addOption({"openmetrics",
                      "Print the reading as metrics in the OpenMetrics text format (voltara_battery_charge_ratio, "
                      "voltara_battery_cycles_total, ...; a value not known has no sample), ending in \"# EOF\"."});
    parser.addHelpOption();
    parser.addVersionOption();
    addPowerSupplyRootOption(parser);
    // A parse failure, such as an unknown option, prints the parser's message and returns 2, the
    // code every usage error here returns.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "voltara status: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet("help")) {
        // The usage line names the command, not the path the program was started from.
        QString help = parser.helpText();
        // Only the first line, up to its newline, is replaced: "Usage: <program path> [options]"
        // becomes "Usage: voltara status [options]", and the option list after it stays.
        help.replace(0, help.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: voltara status [options]"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    // showVersion prints the version and ends the process, so nothing below runs.
    if (parser.isSet("version"))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "voltara status: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    // The two output forms exclude each other, and this is checked before any power supply is
    // read.
    if (parser.isSet("json") && parser.isSet("openmetrics")) {
        std::fprintf(stderr, "voltara status: --json and --openmetrics do not go together\n");
        return 2;
    }
    if (const auto error = commonOptionsError(parser)) {
        std::fprintf(stderr, "voltara status: %s\n", qPrintable(*error));
        return 2;
    }
    // Applied before the reading below, so the reading sees what the options set.
    applyCommonOptions(parser);

    // Null when no power source is found; both report kinds accept null.
    const std::shared_ptr<QVBatteryData> data = StatusReport::currentReading();
    if (parser.isSet("openmetrics")) {
        // The metrics path never builds a StatusReport or its rows.
        const OpenMetricsReport metrics = OpenMetricsReport::ofReading(data.get());
        std::fputs(metrics.text(OpenMetricsReport::Format::OpenMetrics).toUtf8().constData(), stdout);
        return 0;
    }
    const StatusReport report(data);

    if (parser.isSet("json")) {
        std::fputs(QJsonDocument(report.json()).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }
    std::fputs(report.text().toUtf8().constData(), stdout);
    return 0;
}
