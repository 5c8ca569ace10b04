/*
 * Reads the command line before any display is opened, so usage errors, --help and --version are
 * answered without a GUI, and checks that a graphical session can be reached before it builds the
 * QApplication. It then tries to become the single primary instance. A later launch instead sends
 * one request (preferences, history, touch bar or reopen) to the running instance and exits. In
 * the primary, SIGTERM and SIGINT become an orderly quit through a socket pair that the event loop
 * watches. The delegate's launch callbacks then run: will-finish at once, and did-finish plus the
 * windows asked for by options on the loop's first turn.
 */
#include "app/QVAppDelegate.h"
#include "app/QVSingleInstance.h"
#include "charts/QVChartWindowController.h"
#include "cli/CommonOptions.h"
#include "menubar/StatusBarItem.h"
#include "platform/log/Log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 1 and a QSocketNotifier watches end 0; both stay -1 until the
// socket pair exists.
int g_signalPipe[2] = {-1, -1};

// The handler only writes one byte, because write may be called from a signal handler while
// calling into Qt may not; a failed write is ignored since the handler has no way to act on it.
void handleTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop like Quit does, so the process ends in order.
void quitOnTerminationSignals(QApplication& app)
{
    // If the pair cannot be made, no handlers are installed, so the signals keep their default
    // action and end the process without aboutToQuit.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // Disabled after the first signal so that a second one does not call quit again; any later
        // bytes stay unread.
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = handleTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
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
    "  status [--json|--openmetrics]          the current battery reading\n"
    "  history power --range day|week|month|year [--page N] [--json|--csv]\n"
    "  history charge [--page N] [--json|--csv]\n"
    "  history health [--json|--csv]          the data the history charts show\n"
    "  import PATH                            import first-generation history\n"
    "  export --textfile-dir DIR              metrics for node_exporter's textfile collector\n"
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

const char* const kUsage = "Usage: voltara [options]                         the tray application\n"
                           "       voltara status|history|import|export ...  a command; voltara COMMAND --help for its options\n"
                           "Run 'voltara --help' for more.\n";

// The tray application's options, for --help and for the parse made before any display is opened.
void addApplicationOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(kDescription);
    addCommonOptions(parser);   // with --help and --version
    parser.addOption(touchBarOption());
    parser.addOption(preferencesOption());
    parser.addOption(historyOption());
}

// The options that Qt's application object takes for itself (-platform, -style, ...): the parse made
// before it exists lets them pass, hidden from --help.
void addToolkitOptions(QCommandLineParser& parser)
{
    // With ParseAsLongOptions, "-platform xcb" is read as the long option platform rather than as
    // the flags -p -l -a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);   // -platform, not -p -l ...
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "stylesheet", "style", "display", "geometry", "session",
                             "name", "title", "visual"}) {
        // These take a value so that, for example, "xcb" after -platform is consumed by the parse
        // instead of being left as a positional argument, which is refused below.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "sync", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

bool isSocket(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether a graphical session is there to show the tray icon in: a Wayland socket, an X display
// (a local one must have its socket), or a platform chosen by hand. Without one, Qt would abort.
bool hasGraphicalSession(const QCommandLineParser& parser)
{
    // A platform or display chosen by hand is left for Qt to reach, with no check here.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || parser.isSet(QStringLiteral("platform"))
        || parser.isSet(QStringLiteral("display")))
        return true;
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty()) {
        // A relative WAYLAND_DISPLAY such as "wayland-0" names a socket in $XDG_RUNTIME_DIR; an
        // absolute one is the socket path itself.
        const QString path = wayland.startsWith('/') ? wayland : qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + wayland;
        if (isSocket(path))
            return true;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return false;
    // ":0", ":0.0", "unix:0": a local display, whose server listens on /tmp/.X11-unix/X<n>; any other
    // form (host:0, a launchd-style path) is left for Qt to reach.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    if (!match.hasMatch())
        return true;
    // For DISPLAY ":1.0" the capture is "1", so the check is for /tmp/.X11-unix/X1; without that
    // socket there is no local server to reach.
    return isSocket(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1));
}

} // namespace

// Starts the tray application, or hands over to the one already running.
int runApplication(int argc, char** argv)
{
    // The options are read before any display is opened: mistakes, --help and --version answer
    // without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    addApplicationOptions(parser);
    addToolkitOptions(parser);
    // Unknown options and missing values end here with status 2, like the other usage errors
    // below.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "voltara: %s\n%s", qPrintable(parser.errorText()), kUsage);
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"))) {
        // QCommandLineParser::process needs an application object; a QCoreApplication provides one
        // without opening a display.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("voltara"));
        QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARA_VERSION));
        QCommandLineParser helpParser;
        addApplicationOptions(helpParser);
        addToolkitOptions(helpParser);
        // process prints the help or version text and ends the process itself, so the return below
        // is not reached in these cases.
        helpParser.process(core);   // prints and exits
        return 0;
    }
    // The tray application takes no positional arguments; the first one left over is reported.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "voltara: unexpected argument \"%s\"\n%s", qPrintable(parser.positionalArguments().first()),
                     kUsage);
        return 2;
    }
    if (const auto error = commonOptionsError(parser)) {
        std::fprintf(stderr, "voltara: %s\n", qPrintable(*error));
        return 2;
    }
    // Checked before QApplication is constructed, since Qt cannot start without a platform; the
    // user gets a message and status 1 instead of an abort.
    if (!hasGraphicalSession(parser)) {
        std::fprintf(stderr,
                     "voltara: the tray application needs a desktop session, and none was found (no DISPLAY or "
                     "WAYLAND_DISPLAY to reach).\n"
                     "Without one, 'voltara status' shows the battery and 'voltara history' its history.\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Voltara"));
    QApplication::setApplicationVersion(QStringLiteral(VOLTARA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.orlent.voltara"));
    // A tray application goes on when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    applyCommonOptions(parser);

    const bool touchBar = parser.isSet(QStringLiteral("touch-bar"));
    const bool preferences = parser.isSet(QStringLiteral("preferences"));
    const bool history = parser.isSet(QStringLiteral("history"));
    QVSingleInstance instance;
    // becomePrimary returns false in two cases. A non-empty problem means no usable runtime folder
    // was found, so there is nothing to notify. An empty one means another instance holds the
    // lock.
    if (!instance.becomePrimary()) {
        if (!instance.problem().isEmpty()) {
            std::fprintf(stderr, "voltara: %s\n", qPrintable(instance.problem()));
            return 1;
        }
        using Request = QVSingleInstance::Request;
        // Only one request is sent even when several options are given: preferences wins over
        // history, history over touch bar, and no option becomes Reopen.
        const Request request = preferences ? Request::Preferences
                                : history   ? Request::History
                                : touchBar  ? Request::TouchBar
                                            : Request::Reopen;
        // Waits up to 3000 ms for the running instance's acknowledgement.
        if (instance.notifyPrimary(3000, request))
            return 0;
        std::fprintf(stderr, "voltara: another Voltara is running but does not answer\n");
        return 1;
    }

    // Installed only in the primary instance; a launch that hands over keeps the default signal
    // behaviour.
    quitOnTerminationSignals(app);
    if (!StatusBarItem::isAvailable())
        QVLog(QStringLiteral("No system tray is available yet; the battery shows once one starts"));

    // The lambdas below capture the delegate by reference; this works because app.exec() runs
    // inside this frame.
    QVAppDelegate delegate;
    // The history charts opened by --history (here or from a later launch): one window, kept and
    // brought forward again.
    std::shared_ptr<QVChartWindowController> charts;
    // Later history requests refresh and show the same controller; only the first makes it,
    // through KZWindowController::controller.
    auto showHistory = [&charts] {
        if (charts)
            charts->refresh();
        else
            charts = KZWindowController::controller<QVChartWindowController>();
        charts->showWindow();
    };
    // Each request from a later launch runs the same action its option would run here; Reopen is
    // treated as a reopen with no visible windows.
    QObject::connect(&instance, &QVSingleInstance::requested, &delegate, [&delegate, showHistory](QVSingleInstance::Request request) {
        switch (request) {
        case QVSingleInstance::Request::Reopen: delegate.applicationShouldHandleReopen(false); break;
        case QVSingleInstance::Request::Preferences: delegate.openPreferences(); break;
        case QVSingleInstance::Request::History: showHistory(); break;
        case QVSingleInstance::Request::TouchBar: delegate.showTouchBarStrip(); break;
        }
    });
    // Termination signals end the loop through quit, so aboutToQuit, and with it the terminate
    // step, also runs for SIGTERM and SIGINT.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
        delegate.applicationWillTerminate();
    });
    delegate.applicationWillFinishLaunching();
    // A zero-delay timer fires once the event loop runs, so did-finish comes after will-finish and
    // inside the loop; windows asked for by options open only after it.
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
