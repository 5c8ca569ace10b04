/*
 * Drives the widget's main screen, a stacked widget that holds the value list and, while rows are
 * being added, the add screen. On load it checks for a battery. With one, it copies the manager's
 * rows into m_modulesArray and puts the ones named in "Modules" into m_activeModulesArray, or the
 * default keys when that list is empty. It then subscribes to value changes, to module changes and
 * to a timer. The list controller calls back for row controllers and for edits; reordering and
 * removing change m_activeModulesArray and write its keys back to "Modules".
 */
#include "widget/QVTodayViewController.h"

#include "battery/KZTimer.h"
#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "platform/notifications/NotificationCenter.h"
#include "widget/QVAddViewController.h"
#include "widget/QVErrorViewController.h"
#include "widget/QVListViewController.h"
#include "widget/QVWidgetUserDefaults.h"
#include "widget/list/WidgetListViewController.h"

#include "ui_QVTodayViewController.h"

#include <QStackedWidget>

namespace {

const QString kModules = QStringLiteral("Modules");
constexpr double kRefreshInterval = 30;

} // namespace

std::unique_ptr<QVTodayViewController> QVTodayViewController::controller()
{
    // Registering the defaults first means "Modules" gives the three default keys until a list is
    // stored.
    registerDefaults();
    return std::make_unique<QVTodayViewController>();
}

QVTodayViewController::QVTodayViewController()
    : m_listViewController(std::make_unique<WidgetListViewController>())
{
    m_listViewController->setDelegate(this);
}

QVTodayViewController::~QVTodayViewController()
{
    // The timer and the observers are stopped first because their callbacks capture this.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    NotificationCenter::defaultCenter().removeObserver(this);
    m_listViewController->setDelegate(nullptr);
    m_addViewController.reset();
    // Nothing of the widget outlives its controller, even when the host still shows the view.
    if (isViewLoaded())
        delete view();
}

void QVTodayViewController::registerDefaults()
{
    QVWidgetUserDefaults::standardUserDefaults().registerDefaults({{kModules, defaultModules()}});
}

QStringList QVTodayViewController::defaultModules()
{
    return {QStringLiteral("currentcharge"), QStringLiteral("timeremaining"), QStringLiteral("health")};
}

void QVTodayViewController::setupUi(QWidget* view)
{
    Ui::QVTodayViewController ui;
    ui.setupUi(view);
    m_screens = ui.screens;
    // The list's view is added to the stack; dismissAddViewController switches back to it.
    m_screens->addWidget(m_listViewController->view());
}

void QVTodayViewController::viewDidLoad()
{
    // The first use of the manager also starts its power-source change events.
    if (QVBatteryManager::sharedManager().hasBatteryInstalled())
        configure();
    else
        configureNoBattery();
}

void QVTodayViewController::configureNoBattery()
{
    m_hasBatteryInstalled = false;
    // The single "NoBattery" entry gives one row, which viewControllerForRow turns into a message.
    m_listViewController->setContents({QStringLiteral("NoBattery")});
}

void QVTodayViewController::configure()
{
    m_hasBatteryInstalled = true;
    // With no reading, the previous m_modulesArray stays; on the first load it is empty, so the
    // list is empty too.
    if (const std::shared_ptr<QVBatteryData> reading = QVBatteryManager::sharedManager().data())
        m_modulesArray = reading->valuesArray();
    updateActiveModulesArray();
    m_listViewController->setMinimumVisibleRowCount(5);
    m_listViewController->setContents(activeContents());

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The carried object is cast to battery data; when the cast gives null, batteryValuesDidChange
    // falls back to the manager's reading. Both observers are registered with this as owner, so
    // the destructor's removeObserver drops them.
    center.addObserver(
        QStringLiteral("QVValuesDidChangeNotification"), nullptr,
        [this](const Notification& note) { batteryValuesDidChange(qobject_cast<QVBatteryData*>(note.object)); },
        this);
    center.addObserver(
        QStringLiteral("ModulesDidChange"), nullptr, [this](const Notification&) { activeModulesDidChange(); }, this);

    // A second configure replaces the timer instead of adding another one.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // The timer passes no reading, so the manager's current reading is shown.
    m_updateTimer = KZTimer::timerWithInterval(kRefreshInterval, true, [this](KZTimer&) { batteryValuesDidChange(); });
}

QMap<QString, QVariantMap> QVTodayViewController::moduleDictionary() const
{
    QMap<QString, QVariantMap> byKey;
    // insert overwrites, so a later row with the same key replaces an earlier one.
    for (const QVariantMap& row : m_modulesArray)
        byKey.insert(row.value(QStringLiteral("key")).toString(), row);
    return byKey;
}

void QVTodayViewController::updateActiveModulesArray()
{
    QStringList keys = QVWidgetUserDefaults::standardUserDefaults().stringArrayForKey(kModules);
    // An empty stored list falls back to the defaults for display only; nothing is written back.
    if (keys.isEmpty())
        keys = defaultModules();
    const QMap<QString, QVariantMap> byKey = moduleDictionary();
    m_activeModulesArray.clear();
    // The stored keys set the order, and keys missing from the reading are dropped; for example,
    // stored [health, currentcharge] with both present gives that order.
    for (const QString& key : std::as_const(keys)) {
        const auto row = byKey.constFind(key);
        if (row != byKey.constEnd())
            m_activeModulesArray.append(*row);
    }
}

void QVTodayViewController::flushActiveModulesToDefaults()
{
    QStringList keys;
    for (const QVariantMap& row : std::as_const(m_activeModulesArray))
        keys.append(row.value(QStringLiteral("key")).toString());
    QVWidgetUserDefaults& defaults = QVWidgetUserDefaults::standardUserDefaults();
    defaults.setObject(keys, kModules);
    // Writes only the keys, in on-screen order, and synchronizes at once.
    defaults.synchronize();
}

void QVTodayViewController::batteryValuesDidChange(const QVBatteryData* reading)
{
    // A change notification is delivered before the manager keeps the new reading, so the reading
    // it carries is the one to show; the timer shows the manager's.
    std::shared_ptr<QVBatteryData> current;
    if (!reading) {
        current = QVBatteryManager::sharedManager().data();
        reading = current.get();
    }
    if (!reading)
        return;   // the battery went away; the last values stay until the next load
    m_modulesArray = reading->valuesArray();
    updateActiveModulesArray();

    // Texts change in place, in one repaint, without rebuilding the list.
    QWidget* listView = m_listViewController->view();
    listView->setUpdatesEnabled(false);
    // Rows are matched to m_activeModulesArray by index; a row whose controller is not a value-row
    // controller is skipped.
    for (int row = 0; row < m_activeModulesArray.size(); ++row) {
        auto* rowController = qobject_cast<QVListViewController*>(m_listViewController->viewControllerAtRow(row, true));
        if (!rowController)
            continue;
        rowController->setValueDict(m_activeModulesArray.at(row));
        rowController->updateUI();
    }
    listView->setUpdatesEnabled(true);
}

void QVTodayViewController::activeModulesDidChange()
{
    updateActiveModulesArray();
    m_listViewController->setContents(activeContents());
}

QVariantList QVTodayViewController::activeContents() const
{
    QVariantList contents;
    for (const QVariantMap& row : m_activeModulesArray)
        contents.append(row);
    return contents;
}

// Always reports NoData and returns true; the timer and the notifications keep the values current.
bool QVTodayViewController::widgetPerformUpdateWithCompletionHandler(const UpdateCompletion& completionHandler)
{
    // The list refreshes itself.
    if (completionHandler)
        completionHandler(WidgetUpdateResult::NoData);
    return true;
}

std::optional<QMargins> QVTodayViewController::widgetMarginInsetsForProposedMarginInsets(const QMargins&)
{
    // Zero margins on every side, whatever the host proposes.
    return QMargins(0, 0, 0, 0);
}

void QVTodayViewController::widgetDidBeginEditing()
{
    m_listViewController->setEditing(true);
}

void QVTodayViewController::widgetDidEndEditing()
{
    // An empty list falls back to the defaults on screen; "Modules" itself stays empty. A refresh
    // during editing may already have filled activeModulesArray with the defaults while the list
    // still shows nothing, so the list counts too.
    if (m_hasBatteryInstalled && (m_activeModulesArray.isEmpty() || m_listViewController->contents().isEmpty())) {
        updateActiveModulesArray();
        m_listViewController->setContents(activeContents());
    }
    // Leaving edit mode also takes an open add screen off the stack and destroys it.
    dismissAddViewController();
    m_addViewController.reset();
    m_listViewController->setEditing(false);
}

std::shared_ptr<WidgetViewController> QVTodayViewController::viewControllerForRow(WidgetListViewController&, int row)
{
    // Without a battery, every row is the message.
    if (!m_hasBatteryInstalled) {
        auto message = std::make_shared<QVErrorViewController>();
        message->setErrorString(QStringLiteral("No Battery Installed"));
        return message;
    }
    // A row out of range gives no controller.
    if (row < 0 || row >= m_activeModulesArray.size())
        return nullptr;
    auto rowController = std::make_shared<QVListViewController>();
    rowController->setValueDict(m_activeModulesArray.at(row));
    return rowController;
}

void QVTodayViewController::widgetListPerformAddAction(WidgetListViewController&)
{
    if (!m_hasBatteryInstalled)
        return;
    // Any earlier add screen is taken off the stack; the assignment below then destroys it.
    dismissAddViewController();
    m_addViewController = std::make_unique<QVAddViewController>();
    // The add screen's commit only switches pages here; the new modules reach the list through the
    // ModulesDidChange observer.
    m_addViewController->setDismissHandler([this] { dismissAddViewController(); });
    m_screens->addWidget(m_addViewController->view());
    m_screens->setCurrentWidget(m_addViewController->view());
}

void QVTodayViewController::dismissAddViewController()
{
    // Does nothing unless an add screen with a loaded view is in the stack.
    if (!m_addViewController || !m_addViewController->isViewLoaded() || !m_screens)
        return;
    QWidget* addView = m_addViewController->view();
    if (m_screens->indexOf(addView) < 0)
        return;
    // Switching to the list first makes sure it is the page left showing once the add view is
    // removed.
    m_screens->setCurrentWidget(m_listViewController->view());
    m_screens->removeWidget(addView);
    addView->hide();
    // Handed back to the add screen, which deletes it when it goes.
    addView->setParent(nullptr);
}

std::optional<bool> QVTodayViewController::shouldReorderRow(WidgetListViewController&, int)
{
    // Rows can be moved or removed only while a battery is installed.
    return m_hasBatteryInstalled;
}

void QVTodayViewController::didReorderRow(WidgetListViewController&, int row, int toRow)
{
    // Both indices must be in range, or nothing changes.
    if (row < 0 || row >= m_activeModulesArray.size() || toRow < 0 || toRow >= m_activeModulesArray.size())
        return;
    // QList::move shifts the rows in between; for example, move(0, 2) on [a, b, c] gives [b, c,
    // a].
    m_activeModulesArray.move(row, toRow);
    m_listViewController->setContents(activeContents());
    // The list is rebuilt in the new order before the keys are written.
    flushActiveModulesToDefaults();
}

std::optional<bool> QVTodayViewController::shouldRemoveRow(WidgetListViewController&, int)
{
    return m_hasBatteryInstalled;
}

void QVTodayViewController::didRemoveRow(WidgetListViewController&, int row)
{
    if (row < 0 || row >= m_activeModulesArray.size())
        return;
    // Removing the last row stores an empty list; the screen falls back to the defaults when
    // editing ends.
    m_activeModulesArray.removeAt(row);
    m_listViewController->setContents(activeContents());
    flushActiveModulesToDefaults();
}
