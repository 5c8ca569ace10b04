#include "app/QVAppDelegate.h"
#include "app/QVSingleInstance.h"
#include "charts/QVChartWindowController.h"
#include "cli/CommonOptions.h"
#include "menubar/StatusBarItem.h"
#include "platform/log/Log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void handleTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop like Quit does, so the process ends in order.
void quitOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = handleTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

const QString kDescription = QStringLiteral(
    "Voltara: the battery in the system tray.\n"
    "\n"
    "Without a command, starts the tray application (or brings the running one forward);\n"
    "with --history it also opens the history charts.\n"
    "Commands:\n"
    "  status [--json]                        the current battery reading\n"
    "  history power --range day|week|month|year [--page N] [--json|--csv]\n"
    "  history charge [--page N] [--json|--csv]\n"
    "  history health [--json|--csv]          the data the history charts show\n"
    "  import PATH                            import first-generation history\n"
    "Run 'voltara COMMAND --help' for the options of a command.");

// The tray application's own options.
QCommandLineOption touchBarOption()
{
    return QCommandLineOption(QStringLiteral("touch-bar"), QStringLiteral("Show the touch bar's rings in a strip window (of the running Voltara, if one runs)."));
}

QCommandLineOption preferencesOption()
{
    return QCommandLineOption(QStringLiteral("preferences"),
                              QStringLiteral("Open the preferences window (of the running Voltara, if one runs)."));
}

QCommandLineOption historyOption()
{
    return QCommandLineOption(QStringLiteral("history"),
                              QStringLiteral("Open the history charts (of the running Voltara, if one runs)."));
}

} // namespace

// Starts the tray application, or hands over to the one already running.
int runApplication(int argc, char** argv)
{
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version") {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("voltara"));
            QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARA_VERSION));
            QCommandLineParser parser;
            parser.setApplicationDescription(kDescription);
            addCommonOptions(parser);
            parser.addOption(touchBarOption());
            parser.addOption(preferencesOption());
            parser.addOption(historyOption());
            parser.process(core);   // prints and exits
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Voltara"));
    QApplication::setApplicationVersion(QStringLiteral(VOLTARA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.orlent.voltara"));
    // A tray application goes on when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    addCommonOptions(parser);   // with --help and --version
    parser.addOption(touchBarOption());
    parser.addOption(preferencesOption());
    parser.addOption(historyOption());
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "voltara: unexpected argument \"%s\"\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (const auto error = commonOptionsError(parser)) {
        std::fprintf(stderr, "voltara: %s\n", qPrintable(*error));
        return 2;
    }
    applyCommonOptions(parser);

    const bool touchBar = parser.isSet(QStringLiteral("touch-bar"));
    const bool preferences = parser.isSet(QStringLiteral("preferences"));
    const bool history = parser.isSet(QStringLiteral("history"));
    QVSingleInstance instance;
    if (!instance.becomePrimary()) {
        using Request = QVSingleInstance::Request;
        const Request request = preferences ? Request::Preferences
                                : history   ? Request::History
                                : touchBar  ? Request::TouchBar
                                            : Request::Reopen;
        if (instance.notifyPrimary(3000, request))
            return 0;
        std::fprintf(stderr, "voltara: another Voltara is running but does not answer\n");
        return 1;
    }

    quitOnTerminationSignals(app);
    if (!StatusBarItem::isAvailable())
        QVLog(QStringLiteral("No system tray is available yet; the battery shows once one starts"));

    QVAppDelegate delegate;
    // The history charts opened by --history (here or from a later launch): one window, kept and
    // brought forward again.
    std::shared_ptr<QVChartWindowController> charts;
    auto showHistory = [&charts] {
        if (charts)
            charts->refresh();
        else
            charts = KZWindowController::controller<QVChartWindowController>();
        charts->showWindow();
    };
    QObject::connect(&instance, &QVSingleInstance::requested, &delegate, [&delegate, showHistory](QVSingleInstance::Request request) {
        switch (request) {
        case QVSingleInstance::Request::Reopen: delegate.applicationShouldHandleReopen(false); break;
        case QVSingleInstance::Request::Preferences: delegate.openPreferences(); break;
        case QVSingleInstance::Request::History: showHistory(); break;
        case QVSingleInstance::Request::TouchBar: delegate.showTouchBarStrip(); break;
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
        delegate.applicationWillTerminate();
    });
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate, showHistory, touchBar, preferences, history] {
        delegate.applicationDidFinishLaunching();
        if (touchBar)
            delegate.showTouchBarStrip();
        if (preferences)
            delegate.openPreferences();
        if (history)
            showHistory();
    });
    return app.exec();
}
