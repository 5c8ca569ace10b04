/*
 * Drives the main window's list of modules. setupUi builds the settings menu. kz_viewDidLoad sets
 * up the status item, the preference and power-source observers and the refresh timer. The module
 * table is made only by loadModulesIfNeeded. Each refresh reads the battery once, updates the
 * modules unless in background mode, and then refreshes the status item and the touch bar view.
 * The charge details controller is shared between the menu's rows and the table.
 */
#include "window/QVModuleListViewController.h"

#include "ui_QVModuleListViewController.h"

#include "companion/KZCore.h"
#include "settings/QVUserDefaults.h"
#include "battery/KZTimer.h"
#include "battery/QVBatteryManager.h"
#include "menubar/RWStatusItemController.h"
#include "platform/notifications/NotificationCenter.h"
#include "window/modules/QVBatteryDetailsModuleViewController.h"
#include "window/modules/QVChargeDetailsModuleViewController.h"
#include "window/modules/QVNoBatteryModuleViewController.h"
#include "window/modules/QVPowerHistoryModuleViewController.h"
#include "window/modules/QVTimeRemainingModuleViewController.h"
#include "window/modules/QVValuesModuleViewController.h"
#include "window/touchbar/CustomTouchBarItem.h"
#include "window/touchbar/QVTouchBarViewController.h"
#include "window/touchbar/TouchBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QUrl>

#include <algorithm>

QVModuleListViewController::QVModuleListViewController(QObject* parent)
    : KZViewController(parent)
    , ui(std::make_unique<Ui::QVModuleListViewController>())
{
}

QVModuleListViewController::~QVModuleListViewController()
{
    // Clears the delegate only if the touch bar still points at this list, so a later delegate is
    // left alone.
    if (m_touchBar && m_touchBar->delegate() == this)
        m_touchBar->setDelegate(nullptr);
    // The timer's callback captures this, so the timer is invalidated before the list goes.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    QVUserDefaults::standardUserDefaults().removeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVModuleListViewController::setupUi(QWidget*)
{
    // The scroll view and the table are made with the modules (loadModulesIfNeeded).
    makeSettingsMenu();
}

void QVModuleListViewController::makeSettingsMenu()
{
    m_settingsMenu = std::make_unique<QMenu>();
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    // The anchor of the charge, health and time rows (shown once they are there).
    QAction* anchor = m_settingsMenu->addAction(tr("Battery"));
    // A hidden, disabled entry that carries the charge details' anchor tag as its data.
    anchor->setObjectName(QStringLiteral("batteryRowsAnchor"));
    anchor->setData(QVChargeDetailsModuleViewController::kMenuAnchorTag);
    anchor->setEnabled(false);
    anchor->setVisible(false);
    // Each entry calls its member function through a pointer-to-member captured in the lambda.
    const auto add = [this](const QString& title, const char* name, void (QVModuleListViewController::*action)()) {
        QAction* item = m_settingsMenu->addAction(title);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
        return item;
    };
    add(tr("Preferences…"), "openPreferences", &QVModuleListViewController::openPreferences);
    add(tr("Reset Window Position"), "resetAppWindow", &QVModuleListViewController::resetAppWindow);
    m_settingsMenu->addSeparator();
    add(tr("Customer Support…"), "openCustomerSupport", &QVModuleListViewController::openCustomerSupport);
    add(tr("Rate Voltara…"), "rateApp", &QVModuleListViewController::rateApp);
    add(tr("Voltara News…"), "openMailingList", &QVModuleListViewController::openMailingList);
    m_settingsMenu->addSeparator();
    add(tr("Quit Voltara"), "quit", &QVModuleListViewController::quit);
    // The charge, health and time rows show the reading of the moment the menu opens.
    connect(m_settingsMenu.get(), &QMenu::aboutToShow, this, &QVModuleListViewController::updateMenuRows);
}

QScrollArea* QVModuleListViewController::scrollView() const
{
    // Until loadModulesIfNeeded has filled the view from the form, both accessors give null, and
    // reloadTable then does nothing.
    return m_uiReady ? ui->scrollView : nullptr;
}

QWidget* QVModuleListViewController::tableView() const
{
    return m_uiReady ? ui->tableView : nullptr;
}

void QVModuleListViewController::kz_viewDidLoad()
{
    // 1. The status item, whose right click opens the settings menu.
    m_statusItemController = KZViewController::controller<RWStatusItemController>();
    // The menu that setupUi made becomes the status item's menu.
    m_statusItemController->setStatusMenu(m_settingsMenu.get());

    // 2. Observations.
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    // Registered with this as the context; the destructor removes both kinds of observer.
    defaults.addObserver(QLatin1String(QVUserDefaults::kRefreshInterval), [this](const QVariant&) { setupTimer(); },
                         this);
    defaults.addObserver(QLatin1String(QVUserDefaults::kMenuBarDisplay), [this](const QVariant&) { updateModules(); },
                         this);
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVNotificationPowerSourceDidChange"), nullptr,
        [this](const Notification&) { updateModules(); }, this);

    // 3. A first refresh: the reading and the status item. The modules are made when the window
    // first shows (loadModulesIfNeeded): a tray application whose window stays closed never needs them.
    updateModules();
    // 4. The periodic refresh (which refreshes once more at once).
    setupTimer();
    // 5.
    if (m_touchBar)
        m_touchBar->setDelegate(this);
}

void QVModuleListViewController::loadModulesIfNeeded()
{
    if (m_modulesLoaded)
        return;
    // Set first, so a call made during setup returns at once.
    m_modulesLoaded = true;
    // view() loads the view if needed; the form then fills it with the scroll view and the table.
    ui->setupUi(view());
    m_uiReady = true;
    makeModules();
    autoAdjustHeight();
    // In the background the refresh that brings the list forward (startUpdating) comes next.
    if (!m_isBackground) {
        for (const auto& module : m_modulesArray)
            module->update();
    }
}

const std::shared_ptr<QVChargeDetailsModuleViewController>& QVModuleListViewController::chargeDetails()
{
    // Made without its view: the settings menu's rows need only the reading.
    if (!m_chargeDetails) {
        m_chargeDetails = std::make_shared<QVChargeDetailsModuleViewController>();
        m_chargeDetails->setSettingsMenu(m_settingsMenu.get());
    }
    return m_chargeDetails;
}

void QVModuleListViewController::updateMenuRows()
{
    // Without a battery, the charge controller is never made just for the menu.
    if (QVBatteryManager::sharedManager().hasBatteryInstalled())
        chargeDetails()->updateMenu();
}

void QVModuleListViewController::makeModules()
{
    m_modulesArray.clear();
    // The module set is chosen from whether a battery is installed at this moment.
    if (QVBatteryManager::sharedManager().hasBatteryInstalled()) {
        auto values = KZViewController::controller<QVValuesModuleViewController>();
        values->setSettingsMenu(m_settingsMenu.get());
        std::shared_ptr<QVChargeDetailsModuleViewController> chargeDetails = this->chargeDetails();
        // The shared controller may have been made without a view for the menu, so its view is
        // loaded before it goes in the table.
        chargeDetails->loadViewIfNeeded();
        m_modulesArray = {values, chargeDetails, KZViewController::controller<QVBatteryDetailsModuleViewController>(),
                          KZViewController::controller<QVTimeRemainingModuleViewController>(),
                          KZViewController::controller<QVPowerHistoryModuleViewController>()};
    } else {
        auto noBattery = KZViewController::controller<QVNoBatteryModuleViewController>();
        noBattery->setSettingsMenu(m_settingsMenu.get());
        m_modulesArray = {noBattery};
    }
    // New modules take the list's current background flag.
    for (const auto& module : m_modulesArray)
        module->setIsBackground(m_isBackground);
    reloadTable();
}

int QVModuleListViewController::heightOfRow(int row) const
{
    if (row < 0 || row >= int(m_modulesArray.size()))
        return 0;
    // A row is as high as its module's view.
    return m_modulesArray.at(size_t(row))->view()->height();
}

void QVModuleListViewController::reloadTable()
{
    QWidget* table = tableView();
    if (!table)
        return;
    auto* rows = static_cast<QVBoxLayout*>(table->layout());
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        QWidget* moduleView = m_modulesArray.at(size_t(row))->view();
        // Each view is pinned to its current height. It is moved only if the layout holds it at
        // another index, so a table already in order is left alone.
        moduleView->setFixedHeight(heightOfRow(row));
        if (rows->indexOf(moduleView) != row) {
            rows->removeWidget(moduleView);
            rows->insertWidget(row, moduleView);
        }
    }
}

void QVModuleListViewController::setTouchBar(TouchBar* touchBar)
{
    if (m_touchBar && m_touchBar->delegate() == this)
        m_touchBar->setDelegate(nullptr);
    m_touchBar = touchBar;
    // Before the view loads, the delegate is set later, in kz_viewDidLoad.
    if (m_touchBar && kz_viewHasLoaded())
        m_touchBar->setDelegate(this);
}

std::shared_ptr<CustomTouchBarItem> QVModuleListViewController::makeItemForIdentifier(TouchBar&, const QString& identifier)
{
    // Any other identifier gets no item.
    if (identifier != QLatin1String(kStatsItemIdentifier))
        return nullptr;
    auto item = std::make_shared<CustomTouchBarItem>(identifier);
    // Kept so that updateStatusItems refreshes it on every refresh.
    m_touchBarViewController = KZViewController::controller<QVTouchBarViewController>();
    item->setViewController(m_touchBarViewController);
    item->setCustomizationLabel(QStringLiteral("Voltara 2"));
    m_touchBarItem = item;
    return item;
}

void QVModuleListViewController::setIsBackground(bool isBackground)
{
    m_isBackground = isBackground;
    for (const auto& module : m_modulesArray)
        module->setIsBackground(isBackground);
}

void QVModuleListViewController::stopUpdating()
{
    setIsBackground(true);
}

void QVModuleListViewController::startUpdating()
{
    // Only a switch out of background mode triggers a refresh, so the modules catch up on the
    // readings they skipped while hidden.
    const bool wasBackground = m_isBackground;
    setIsBackground(false);
    if (wasBackground)
        updateModules();
}

void QVModuleListViewController::setupTimer()
{
    // With no battery there is no periodic refresh, and the old timer is not touched.
    if (!QVBatteryManager::sharedManager().hasBatteryInstalled())
        return;
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // A stored interval below 1, including 0 or a negative value, becomes 1.
    const double interval = std::max(1.0, QVUserDefaults::standardUserDefaults().refreshInterval());
    m_updateTimer = KZTimer::timerWithInterval(interval, true, [this](KZTimer&) { updateModules(); });
    // Refreshes at once instead of waiting a full interval. At view load this follows the refresh
    // kz_viewDidLoad has just made, so with a battery the reading is taken twice.
    updateModules();
}

void QVModuleListViewController::updateModules()
{
    // 1. The one periodic reading of the battery.
    QVBatteryManager::sharedManager().update();
    // 2. The modules, unless the window is hidden.
    if (!m_isBackground) {
        for (const auto& module : m_modulesArray)
            module->update();
    }
    // 3.
    updateStatusItems();
}

void QVModuleListViewController::updateStatusItems()
{
    if (m_statusItemController)
        m_statusItemController->update();
    if (m_touchBarViewController)
        m_touchBarViewController->update();
}

void QVModuleListViewController::autoAdjustHeight()
{
    QWidget* list = view();
    int height = 0;
    // Each module view takes the list's width, and the list becomes as tall as the modules
    // together. Modules of 80, 120 and 60 give 260.
    for (const auto& module : m_modulesArray) {
        QWidget* moduleView = module->view();
        moduleView->resize(list->width(), moduleView->height());
        height += moduleView->height();
    }
    // Re-pins each row to its height and order after the widths changed.
    reloadTable();
    list->resize(list->width(), height);
}

void QVModuleListViewController::openPreferences()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification.openPreferences"));
}

QString QVModuleListViewController::customerSupportAddress()
{
    // The address comes from a macro set at build time.
    return QStringLiteral(VOLTARA_SUPPORT_URL);
}

void QVModuleListViewController::openCustomerSupport()
{
    QDesktopServices::openUrl(QUrl(customerSupportAddress()));
}

void QVModuleListViewController::rateApp()
{
    KZCore::sharedInstance().rateApp();
}

void QVModuleListViewController::openMailingList()
{
    KZCore::sharedInstance().showWindow();
}

void QVModuleListViewController::quit()
{
    // Ends the event loop; the application then finishes in order (aboutToQuit and the exit code 0).
    QCoreApplication::exit(0);
}

void QVModuleListViewController::resetAppWindow()
{
    QWidget* window = parentWindow();
    if (!window)
        return;
    // Falls back to the primary screen when the window has none. With no screen at all, nothing
    // moves.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // Centres the whole frame, decorations included, in the screen's available area.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
