/*
 * Implements the export subcommand. It parses its own options and writes the current battery
 * reading as textfile-format metrics into the given folder. Bad usage gives exit code 2 and a
 * failed write gives 1.
 */
#include "cli/Commands.h"

#include "cli/StatusReport.h"
#include "cli/CommonOptions.h"
#include "cli/MetricsTextfile.h"
#include "cli/OpenMetricsReport.h"
#include "settings/QVUserDefaults.h"

#include <QCommandLineParser>

#include <cstdio>

int runExportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the current battery reading as metrics into a node_exporter textfile-collector folder\n"
        "(the file voltara.prom, replaced whole), for a systemd timer or cron. The tray application\n"
        "writes the same once a minute when \"Write metrics for node_exporter\" is on in Extras.");
    parser.addOption({"textfile-dir",
                      QStringLiteral("The collector's folder (node_exporter's --collector.textfile.directory; "
                                     "Debian's default is %1).")
                          .arg(QLatin1String(QVUserDefaults::kDefaultTextfileMetricsFolder)),
                      "DIR"});
    parser.addHelpOption();
    parser.addVersionOption();
    addPowerSupplyRootOption(parser);
    // A parse error, such as an unknown option or a missing value, is a usage error with exit code
    // 2, like every check below up to applyCommonOptions.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "voltara export: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet("help")) {
        QString help = parser.helpText();
        // Replaces Qt's generated first line of the help, its usage line, with one that names the
        // required --textfile-dir.
        help.replace(0, help.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: voltara export --textfile-dir DIR [options]"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    // showVersion prints the version and ends the process, so no return follows it.
    if (parser.isSet("version"))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "voltara export: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (!parser.isSet("textfile-dir")) {
        std::fprintf(stderr, "voltara export: --textfile-dir DIR is required\n");
        return 2;
    }
    if (const auto error = commonOptionsError(parser)) {
        std::fprintf(stderr, "voltara export: %s\n", qPrintable(*error));
        return 2;
    }
    // The power supply override must be in the environment before currentReading reads the
    // battery.
    applyCommonOptions(parser);

    const std::shared_ptr<QVBatteryData> data = StatusReport::currentReading();
    const QString text = OpenMetricsReport::ofReading(data.get()).text(OpenMetricsReport::Format::Textfile);
    // A failed write returns 1, so a timer or cron run can tell it apart from a usage error.
    if (const auto error = MetricsTextfile::write(parser.value("textfile-dir"), text.toUtf8())) {
        std::fprintf(stderr, "voltara export: %s\n", qPrintable(*error));
        return 1;
    }
    return 0;
}
