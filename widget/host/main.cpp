/*
 * Starts the desktop widget. Help and version requests are answered without a display. Otherwise
 * it parses the options and exports the power-supply root for the plug-in. It then finds and loads
 * the plug-in and hands the provider it makes to a host window that runs the event loop. Failures
 * go to standard error and, when no terminal is attached, to a message box.
 */
#include "widget/host/WidgetHostWindow.h"
#include "widget/host/WidgetPluginLoader.h"
#include "widget/list/WidgetProvider.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void setUpParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        "The Voltara desktop widget: a small window on the desktop that lists the battery values you choose\n"
        "(charge, time remaining, health and more), refreshed every 30 seconds. Edit adds, removes and\n"
        "reorders the values. It reads the battery itself and keeps its choice in\n"
        "$XDG_CONFIG_HOME/Voltara/VoltaraWidget.conf, apart from the Voltara application's settings.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"power-supply-root", "Read the power supplies from DIR instead of /sys/class/power_supply.",
                      "DIR"});
    parser.addOption({"widget-plugin", "Load the widget plug-in from FILE instead of looking for VoltaraWidget.so.", "FILE"});
}

bool asksOnlyForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-?", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "voltara-widget: %s\n", qPrintable(message));
    // Started from a desktop menu, nobody reads standard error: say it on screen as well.
    if (!isatty(STDERR_FILENO) && QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Voltara Widget"), message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksOnlyForInformation(argc, argv)) {
        // --help and --version answer without a display.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName("voltara-widget");
        QCoreApplication::setApplicationVersion(VOLTARA_VERSION);
        QCommandLineParser parser;
        setUpParser(parser);
        parser.process(app);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("voltara-widget");
    QApplication::setApplicationVersion(VOLTARA_VERSION);
    QApplication::setApplicationDisplayName("Voltara Widget");
    QCommandLineParser parser;
    setUpParser(parser);
    parser.process(app);

    if (parser.isSet("power-supply-root"))
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", QDir(parser.value("power-supply-root")).absolutePath().toUtf8());

    QString path = parser.value("widget-plugin");
    if (path.isEmpty()) {
        path = WidgetPluginLoader::findPlugin(QCoreApplication::applicationDirPath());
        if (path.isEmpty())
            return fail(QStringLiteral("the widget plug-in VoltaraWidget.so was not found (looked in: %1)")
                            .arg(WidgetPluginLoader::candidatePaths(QCoreApplication::applicationDirPath()).join(", ")));
    }
    // Declared before the window, so it is destroyed after it and the provider is deleted while
    // its loader still exists.
    WidgetPluginLoader loader;
    QString error;
    WidgetProvider* provider = loader.load(path, &error);
    if (!provider)
        return fail(QStringLiteral("cannot load the widget plug-in: %1").arg(error));

    // The window takes ownership of the provider from here on.
    WidgetHostWindow window(provider, WidgetHostWindow::standardPlaceFile());
    window.show();
    return app.exec();
}
