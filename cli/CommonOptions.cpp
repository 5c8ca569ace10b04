/*
 * Declares the shared --store and --power-supply-root options on a parser, checks them after
 * parsing, and passes those given on through environment variables read by the battery and store
 * code.
 */
#include "cli/CommonOptions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether the option was given; safe for options the parser does not define.
bool given(const QCommandLineParser& parser, const QString& name)
{
    // optionNames lists only the options found on the command line, so an option that merely has a
    // default does not count as given.
    return parser.optionNames().contains(name);
}

} // namespace

void addCommonOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addVersionOption();
    addStoreOption(parser);
    addPowerSupplyRootOption(parser);
}

void addStoreOption(QCommandLineParser& parser)
{
    parser.addOption({"store", "Use FILE as the history store instead of the default one.", "FILE"});
}

void addPowerSupplyRootOption(QCommandLineParser& parser)
{
    parser.addOption({"power-supply-root", "Read the power supplies from DIR instead of /sys/class/power_supply.",
                      "DIR"});
}

std::optional<QString> commonOptionsError(const QCommandLineParser& parser)
{
    // Only the power supply folder is checked here; a store path that does not exist yet is not an
    // error at this point.
    if (given(parser, "power-supply-root") && !QFileInfo(parser.value("power-supply-root")).isDir())
        return QStringLiteral("no such folder: %1").arg(parser.value("power-supply-root"));
    return std::nullopt;
}

void applyCommonOptions(const QCommandLineParser& parser)
{
    // Both paths are made absolute against the current directory, so a relative path keeps its
    // meaning for whoever reads the variable later.
    if (given(parser, "power-supply-root"))
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", QDir(parser.value("power-supply-root")).absolutePath().toUtf8());
    if (given(parser, "store"))
        qputenv("VOLTARA_STORE", QDir::current().absoluteFilePath(parser.value("store")).toUtf8());
}
