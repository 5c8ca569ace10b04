#include "app/QVAppDelegate.h"

#include "alerts/KZUserNotification.h"
#include "alerts/KZUserNotificationCenter.h"
#include "alerts/QVBatteryNotifications.h"
#include "app/QVChargeLimitController.h"
#include "companion/KZCConfig.h"
#include "companion/KZCHappinessManager.h"
#include "companion/KZCWelcomeNotifications.h"
#include "companion/KZCore.h"
#include "settings/QVUserDefaults.h"
#include "importui/QVHistoryDataImporter.h"
#include "app/QVMetricsExporter.h"
#include "app/preferences/KZPreferencesWindowController.h"
#include "history/store/QVHistoryStore.h"
#include "history/recorder/QVSnapshotRecorder.h"
#include "menubar/RWStatusItemController.h"
#include "platform/dispatch/MainThread.h"
#include "platform/log/Log.h"
#include "window/QVMainWindowController.h"
#include "window/QVModuleListViewController.h"
#include "window/touchbar/TouchBar.h"
#include "window/touchbar/TouchBarStripWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

namespace {

bool isApplicationWindow(const QWidget* widget)
{
    if (!widget || !widget->isWindow() || widget->parentWidget())
        return false;
    // Windows outside the window manager's care (such as the tray icon's own) keep their kind.
    if (widget->windowFlags() & Qt::BypassWindowManagerHint)
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Tool;
}

} // namespace

QVAppDelegate::QVAppDelegate(QObject* parent)
    : QObject(parent)
    , m_touchBar(new TouchBar(this))
{
    m_touchBar->setDefaultItemIdentifiers({QLatin1String(QVModuleListViewController::kStatsItemIdentifier)});
}

QVAppDelegate::~QVAppDelegate()
{
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_touchBarStrip.data();
    m_mainWindowController.reset();
    QVUserDefaults::standardUserDefaults().removeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Launch

void QVAppDelegate::applicationWillFinishLaunching()
{
    // The taskbar mode is set before any window shows; windows made later follow it when shown.
    qApp->installEventFilter(this);
    showHideDockIcon();
}

void QVAppDelegate::applicationDidFinishLaunching()
{
    setupCoreData();
    startSnapshotRecorder();
    // Metrics for node_exporter, once a minute while the user has them on (Extras).
    QVMetricsExporter::sharedInstance().start();
    startAlertEngine();
    addNotificationObservers();
    addKZCNotificationObservers();
    makeMainWindowController();
    configureCompanion();
    if (KZCore::sharedInstance().canShowMainWindow()) {
        showOrHideMainWindowAtLaunch();
        startHistoryImporter();
    }
    // Otherwise the companion's welcome window is up: the main window shows when it closes, and
    // the importer waits for the next launch.
}

void QVAppDelegate::setupCoreData()
{
    // A store that cannot be opened is logged by the store; Voltara runs on without history. A
    // damaged store is moved aside and read into a new one, and the user is told once (here, and in
    // the Extras pane for as long as Voltara runs).
    QVHistoryStore::sharedStore()->open([](const QVStoreRescueReport& report) {
        auto notification = std::make_shared<KZUserNotification>();
        notification->setTitle(QStringLiteral("Voltara"));
        notification->setSubtitle(report.title());
        notification->setInformativeText(report.message());
        notification->setHasActionButton(false);
        KZUserNotificationCenter::defaultNotificationCenter().deliverNotification(notification);
    });
}

void QVAppDelegate::startSnapshotRecorder()
{
    QVSnapshotRecorder::sharedInstance().start();
}

void QVAppDelegate::startAlertEngine()
{
    QVBatteryNotifications::sharedNotificationCenter().start();
    // The charge limit set here is set again when a resume reset it.
    QVChargeLimitController::sharedController().watchResume();
}

void QVAppDelegate::addNotificationObservers()
{
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    defaults.addObserver(
        QLatin1String(QVUserDefaults::kShowDockIcon),
        [this](const QVariant&) { dispatchToMainThread(this, [this] { showHideDockIcon(); }); }, this);
    defaults.addObserver(
        QLatin1String(QVUserDefaults::kStartAtLogin),
        [this](const QVariant&) { dispatchToMainThread(this, [this] { updateKZCRunAtLogin(); }); }, this);
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notification.openPreferences"), nullptr, [this](const Notification&) { openPreferences(); },
        this);
}

void QVAppDelegate::addKZCNotificationObservers()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const KZCWelcomeNotificationNames& names = KZCWelcomeNotifications();
    center.addObserver(names.didOpen, nullptr, [this](const Notification&) { welcomeWindowDidOpen(); }, this);
    m_welcomeDidCloseToken =
        center.addObserver(names.didClose, nullptr, [this](const Notification&) { welcomeWindowDidClose(); }, this);
    center.addObserver(names.didToggleRunAtLogin, nullptr,
                       [this](const Notification& note) { didToggleRunAtLogin(note); }, this);
}

void QVAppDelegate::makeMainWindowController()
{
    // The window's module list brings the status item and the refresh; the window controller
    // becomes the status item's delegate.
    m_mainWindowController = KZWindowController::controller<QVMainWindowController>(m_touchBar);
    m_window = m_mainWindowController->window();
}

void QVAppDelegate::configureCompanion()
{
    auto* config = new KZCConfig(this);
    config->setAppStoreID(QString::fromLatin1(kAppStoreID));
    config->setShowsRunAtLoginButton(true);
    config->setAppRunsAtLogin(QVUserDefaults::standardUserDefaults().startAtLogin());
    KZCHappinessManager::sharedInstance().setMainWindow(m_window);
    KZCore::sharedInstance().applicationDidLaunchWithConfig(config);
}

void QVAppDelegate::showOrHideMainWindowAtLaunch()
{
    if (QVUserDefaults::standardUserDefaults().hideWindowAtStartup())
        hideMainWindow(false);
    else
        showMainWindow(true);
}

void QVAppDelegate::startHistoryImporter()
{
    QVHistoryDataImporter::sharedInstance().start();
}

void QVAppDelegate::showMainWindow(bool animated)
{
    if (m_mainWindowController)
        m_mainWindowController->actuallyShowWindow(animated);
}

void QVAppDelegate::hideMainWindow(bool animated)
{
    if (m_mainWindowController)
        m_mainWindowController->actuallyHideWindow(animated);
}

QVModuleListViewController* QVAppDelegate::moduleListViewController() const
{
    return m_mainWindowController ? m_mainWindowController->moduleListViewController() : nullptr;
}

void QVAppDelegate::showTouchBarStrip()
{
    if (!m_touchBarStrip) {
        m_touchBarStrip = new TouchBarStripWindow;
        for (const QString& identifier : m_touchBar->defaultItemIdentifiers())
            m_touchBarStrip->addItem(m_touchBar->itemForIdentifier(identifier));
    }
    m_touchBarStrip->show();
    m_touchBarStrip->raise();
}

// Reopen and terminate

bool QVAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    KZCore& core = KZCore::sharedInstance();
    if (core.canShowMainWindow())
        showMainWindow(true);
    else
        core.showWindow();
    core.showAnyVisibleWindows();
    return false;
}

void QVAppDelegate::applicationWillTerminate()
{
    // Quit, SIGTERM and SIGINT all come here: what was handed to the store (a queued snapshot, a
    // running import) is written and the file closed, so only the store file is left. Past the bound
    // the unfinished transaction is dropped whole and the store is left for the next run.
    QVHistoryStore::sharedStore()->close(8000);
    if (m_welcomeDidCloseToken) {
        NotificationCenter::defaultCenter().removeObserver(m_welcomeDidCloseToken);
        m_welcomeDidCloseToken = 0;
    }
}

// Companion notifications

void QVAppDelegate::welcomeWindowDidOpen()
{
    hideMainWindow(true);
}

void QVAppDelegate::welcomeWindowDidClose()
{
    showMainWindow(true);
}

void QVAppDelegate::didToggleRunAtLogin(const Notification& notification)
{
    QVUserDefaults::standardUserDefaults().setStartAtLogin(
        notification.userInfo.value(QStringLiteral("enabled")).toBool());
}

void QVAppDelegate::updateKZCRunAtLogin()
{
    if (KZCConfig* config = KZCore::sharedInstance().config())
        config->setAppRunsAtLogin(QVUserDefaults::standardUserDefaults().startAtLogin());
}

// Taskbar mode

void QVAppDelegate::showHideDockIcon()
{
    m_showDockIcon = QVUserDefaults::standardUserDefaults().showDockIcon();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isApplicationWindow(widget))
            applyDockMode(widget, m_showDockIcon);
    }
    if (!m_showDockIcon) {
        // Turning windows into tool windows can cost them the focus: take it back shortly after.
        dispatchAfter(0.1, [] {
            QWidget* window = QApplication::activeWindow();
            if (!window) {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (isApplicationWindow(widget) && widget->isVisible()) {
                        window = widget;
                        break;
                    }
                }
            }
            if (window) {
                window->raise();
                window->activateWindow();
            }
        });
    }
}

void QVAppDelegate::applyDockMode(QWidget* window, bool showDockIcon)
{
    const Qt::WindowType wanted = showDockIcon ? Qt::Window : Qt::Tool;
    if (!window || window->windowType() == wanted)
        return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | wanted);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

bool QVAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType wanted = m_showDockIcon ? Qt::Window : Qt::Tool;
        if (isApplicationWindow(widget) && widget->windowType() != wanted) {
            QPointer<QWidget> target(widget);
            const bool mode = m_showDockIcon;
            dispatchToMainThread([target, mode] {
                if (target)
                    applyDockMode(target, mode);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

// Actions

void QVAppDelegate::makePreferencesControllerIfNeeded()
{
    if (m_preferencesWindowController)
        return;
    m_preferencesWindowController = KZWindowController::controller<KZPreferencesWindowController>();
    connect(m_preferencesWindowController.get(), &KZPreferencesWindowController::windowWillClose, this,
            &QVAppDelegate::preferenceWindowDidClose);
    // The main window shows behind the preferences while they are open.
    if (m_mainWindowController)
        m_mainWindowController->setPreferencesWindowController(m_preferencesWindowController);
}

void QVAppDelegate::preferenceWindowDidClose()
{
    if (!m_preferencesWindowController)
        return;
    m_preferencesWindowController->disconnect(this);
    if (m_mainWindowController)
        m_mainWindowController->setPreferencesWindowController(nullptr);
    // The window is still inside its close event: let it go on the next turn.
    std::shared_ptr<KZPreferencesWindowController> closing = std::move(m_preferencesWindowController);
    dispatchToMainThread([closing] {});
}

void QVAppDelegate::openPreferences()
{
    makePreferencesControllerIfNeeded();
    m_preferencesWindowController->openGeneral();
    m_preferencesWindowController->showWindow();
}

void QVAppDelegate::openAbout()
{
    makePreferencesControllerIfNeeded();
    KZPreferencesWindowController& controller = *m_preferencesWindowController;
    if (controller.window()->isVisible()) {
        controller.openAbout(true);
    } else {
        controller.window()->hide();
        controller.openAbout(false);
    }
    controller.showWindow();
}

QString QVAppDelegate::helpAddress()
{
    return QStringLiteral(VOLTARA_HELP_URL);
}

void QVAppDelegate::openHelp()
{
    QDesktopServices::openUrl(QUrl(helpAddress()));
}
