/*
 * Fills a five-row table from the shared battery manager's reading and mirrors charge, health and
 * time left as custom rows in the settings menu. kz_viewDidLoad seeds placeholder rows, sizes the
 * table and calls update. Each update rebuilds the rows, reloads the table and calls updateMenu.
 * updateMenu tags its rows with kMenuRowTag and inserts them right after the action tagged
 * kMenuAnchorTag, deleting the previous refresh's tagged rows as it goes. m_menuRows keeps the row
 * controllers alive while their views sit in the menu, and the destructor removes the tagged rows
 * when the menu outlives the controller.
 */
#include "window/modules/QVChargeDetailsModuleViewController.h"

#include "ui_QVChargeDetailsModuleViewController.h"

#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "menubar/RWMenuItemController.h"
#include "window/gauges/QVTableView.h"

#include <QWidgetAction>

#include <iterator>

QVChargeDetailsModuleViewController::QVChargeDetailsModuleViewController(QObject* parent)
    : QVTableModuleViewController(parent)
    , ui(std::make_unique<Ui::QVChargeDetailsModuleViewController>())
{
}

QVChargeDetailsModuleViewController::~QVChargeDetailsModuleViewController()
{
    // The rows' views belong to their menu items; take them out of a menu that outlives us.
    if (m_settingsMenu) {
        for (QAction* item : m_settingsMenu->actions()) {
            if (item->data().toInt() == kMenuRowTag) {
                m_settingsMenu->removeAction(item);
                delete item;
            }
        }
    }
}

void QVChargeDetailsModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
    m_uiReady = true;
}

QWidget* QVChargeDetailsModuleViewController::headerView() const { return m_uiReady ? ui->headerView : nullptr; }
QVTableView* QVChargeDetailsModuleViewController::tableView() const { return m_uiReady ? ui->tableView : nullptr; }

void QVChargeDetailsModuleViewController::kz_viewDidLoad()
{
    // Every row starts as "---", so the five titles show even when update below finds no reading
    // and returns early.
    const QString na = QStringLiteral("---");
    setValuesArray({{tr("Current Charge"), na},
                    {tr("Current Max"), na},
                    {tr("Original Max"), na},
                    {tr("System Health Status"), na},
                    {tr("Time on Battery"), na}});
    // The 5 must match the five rows above: at 22 pixels a row the table is fixed at 110 pixels.
    configureTable(5, ui->helpButton,
                   tr("Current Charge is what the battery holds now, Current Max what it holds when full, and "
                      "Original Max what it held when new. Time on Battery counts from the moment the computer "
                      "last left its power adapter."));
    update();
    // This reads the table height that configureTable has just fixed, so it must stay after that
    // call.
    view()->setFixedHeight(height());
}

void QVChargeDetailsModuleViewController::update()
{
    const auto data = QVBatteryManager::sharedManager().data();
    // Without a reading both the table and the menu keep what they last showed.
    if (!data)
        return;
    const double sinceCharge = QVBatteryManager::sharedManager().timeSinceLastCharge();
    QString timeOnBattery;
    // -1 means no value and gives "N/A". Under a minute, say 45 seconds, gives "Calculating...".
    // From 60 on the interval is formatted.
    if (sinceCharge == -1)
        timeOnBattery = tr("N/A");
    else if (sinceCharge < 60)
        timeOnBattery = tr("Calculating...");
    else
        timeOnBattery = KZTimeFormatter().stringFromTimeInterval(sinceCharge);
    // Capacities are cast to qlonglong to match %lld. A missing health verdict reads "Unknown".
    setValuesArray({
        {tr("Current Charge"), QString::asprintf("%lld mAh", qlonglong(data->currentCharge()))},
        {tr("Current Max"), QString::asprintf("%lld mAh", qlonglong(data->maxCharge()))},
        {tr("Original Max"), QString::asprintf("%lld mAh", qlonglong(data->maxCapacity()))},
        {tr("System Health Status"), data->osxHealth().value_or(tr("Unknown"))},
        {tr("Time on Battery"), timeOnBattery},
    });
    reloadData();
    updateMenu();
}

QString QVChargeDetailsModuleViewController::timeRemainingString() const
{
    const auto data = QVBatteryManager::sharedManager().data();
    if (!data)
        return tr("Calculating...");
    // On power, a non-positive estimate, a full charge level or the fully-charged flag wins before
    // 65535 is checked, so a full battery reads "Fully Charged" even while the estimate is 65535.
    if (data->isConnectedToPowerSource()) {
        const double e = data->timeTilChargedEstimate();
        if (e <= 0 || data->chargeLevel() >= 1 || data->isFullyCharged())
            return tr("Fully Charged");
        if (e == 65535)
            return tr("Calculating...");
        return tr("%1 until charged").arg(m_timeFormatter.stringFromTimeInterval(e));
    }
    const double e = data->timeRemainingEstimate();
    // On battery, both -1 and -2 read as still calculating.
    if (e == -2 || e == -1)
        return tr("Calculating...");
    return m_timeFormatter.stringFromTimeInterval(e);
}

void QVChargeDetailsModuleViewController::updateMenu()
{
    QMenu* menu = m_settingsMenu;
    const auto data = QVBatteryManager::sharedManager().data();
    // There is nothing to do without a menu to fill or a reading to show.
    if (!menu || !data)
        return;
    struct MenuRow {
        QString title;
        QString value;
        QColor color;
    };
    const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); };
    // Charge and health are fractions printed as whole percents, so 0.873 gives "87%".
    const MenuRow rows[] = {
        {tr("Current Charge"), QString::asprintf("%0.0f%%", data->chargeLevel() * 100), rgb(0.298, 0.851, 0.3922)},
        {tr("Health"), QString::asprintf("%0.0f%%", data->health() * 100), rgb(1.0, 0.1765, 0.3333)},
        {tr("Time Remaining"), timeRemainingString(), rgb(0.1255, 0.5804, 0.9804)},
    };
    std::vector<std::shared_ptr<RWMenuItemController>> controllers;
    const QList<QAction*> items = menu->actions();
    // The loop runs over a copy of the action list taken before any change, so removing and
    // deleting rows inside it does not disturb the iteration.
    for (QAction* item : items) {
        // Rows from the previous refresh are deleted wherever they sit. Rows inserted in this pass
        // are not in the copy, so they survive.
        if (item->data().toInt() == kMenuRowTag) {
            menu->removeAction(item);
            delete item;
            continue;
        }
        if (item->data().toInt() != kMenuAnchorTag)
            continue;
        item->setVisible(true);
        const QList<QAction*> now = menu->actions();
        // The anchor's position is taken once. Each insertion below goes directly after it, so the
        // position stays valid.
        const qsizetype anchorIndex = now.indexOf(item);
        // Rows are inserted in reverse, each one right after the anchor. Time Remaining goes in
        // first and Current Charge last, so the menu reads Current Charge, Health, Time Remaining.
        for (int i = int(std::size(rows)) - 1; i >= 0; --i) {
            auto controller = KZViewController::controller<RWMenuItemController>();
            controller->setTitle(rows[i].title);
            controller->setValue(rows[i].value);
            controller->setColor(rows[i].color);
            auto* row = new QWidgetAction(menu);
            row->setDefaultWidget(controller->view());
            row->setData(kMenuRowTag);
            row->setText(rows[i].title + QStringLiteral(": ") + rows[i].value);
            const QList<QAction*> current = menu->actions();
            // When the anchor is the last action, a null target makes insertAction append at the
            // end.
            QAction* before = anchorIndex + 1 < current.size() ? current.at(anchorIndex + 1) : nullptr;
            menu->insertAction(before, row);
            controllers.push_back(std::move(controller));
        }
    }
    // The previous controllers are released only here, after their menu actions have already been
    // deleted above.
    m_menuRows = std::move(controllers);
}
