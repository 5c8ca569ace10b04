/*
 * Shows the time-remaining title and a five-bar charge graph, acting as the graph's data source.
 * kz_viewDidLoad sets the graph's geometry, background and starting bar colour, and hooks up the
 * data source. update reads the shared manager's reading, sets the upper-cased title from timeText
 * and picks the bar colour from the colour state. It then calls calculateValues, which recomputes
 * the bar values and reloads the graph.
 */
#include "window/modules/QVTimeRemainingModuleViewController.h"

#include "ui_QVTimeRemainingModuleViewController.h"

#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "window/AccessibleLabel.h"
#include "menubar/QVColorStateManager.h"
#include "menubar/ThemeColors.h"

#include <algorithm>

QVTimeRemainingModuleViewController::QVTimeRemainingModuleViewController(QObject* parent)
    : QVModuleViewController(parent)
    , ui(std::make_unique<Ui::QVTimeRemainingModuleViewController>())
{
}

QVTimeRemainingModuleViewController::~QVTimeRemainingModuleViewController() = default;

void QVTimeRemainingModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
}

QLabel* QVTimeRemainingModuleViewController::titleLabel() const { return ui->titleLabel; }
QVChargeBarsView* QVTimeRemainingModuleViewController::graph() const { return ui->graph; }

void QVTimeRemainingModuleViewController::kz_viewDidLoad()
{
    m_backgroundColor = QColor::fromRgbF(0.9216f, 0.9176f, 0.9098f, 1.0f);
    m_currentColor = rw_greenColor();
    ui->graph->setBarMargin(5);
    ui->graph->setCustomMaxValue(1.0);
    ui->graph->setCornerRadius(5);
    ui->graph->setDataSource(this);
}

void QVTimeRemainingModuleViewController::update()
{
    const auto data = QVBatteryManager::sharedManager().data();
    // Without a reading, the title, colour and bars keep their last state.
    if (!data)
        return;
    kz_setValueText(ui->titleLabel, timeText(*data, m_timeFormatter).toUpper());
    m_currentColor = QVColorStateManager::colorForState(QVColorStateManager().colorState());
    calculateValues();
}

QString QVTimeRemainingModuleViewController::timeText(const QVBatteryData& data, const KZTimeFormatter& formatter)
{
    // A battery held at its charge limit shows the limit text before any estimate is looked at.
    if (data.isHeldAtChargeLimit())
        return data.heldAtChargeLimitText();
    if (data.isConnectedToPowerSource()) {
        const double e = data.timeTilChargedEstimate();
        // A full battery wins over the 65535 "still estimating" value below.
        if (e <= 0 || data.chargeLevel() >= 1 || data.isFullyCharged())
            return tr("Fully Charged");
        if (e == 65535)
            return tr("Calculating time until full");
        // When the reading names a charge target, it replaces the generic "charged".
        if (const auto target = data.chargeTargetText())
            return tr("%1 until %2").arg(formatter.stringFromTimeInterval(e), *target);
        return tr("%1 until charged").arg(formatter.stringFromTimeInterval(e));
    }
    const double e = data.timeRemainingEstimate();
    // On battery, -1 and -2 both mean the estimate is not ready.
    if (e == -2 || e == -1)
        return tr("Calculating time remaining");
    return tr("%1 remaining").arg(formatter.stringFromTimeInterval(e));
}

QList<double> QVTimeRemainingModuleViewController::valuesForCharge(double chargeLevel)
{
    QList<double> values;
    // Each bar gets the charge left after the bars before it, in fifths, never below zero. A
    // charge of 0.5 yields 2.5, 1.5, 0.5, 0, 0.
    double c = chargeLevel;
    for (int i = 0; i < 5; ++i) {
        values.append(std::max(0.0, c / 0.2));
        c -= 0.2;
    }
    return values;
}

void QVTimeRemainingModuleViewController::calculateValues()
{
    const auto data = QVBatteryManager::sharedManager().data();
    // Without a reading all five bars are zero.
    m_values = valuesForCharge(data ? data->chargeLevel() : 0);
    ui->graph->reloadData();
    // The description is the rounded percentage: 0.873 gives "87%", and no reading gives "0%".
    ui->graph->setAccessibleDescription(QStringLiteral("%1%").arg(qRound((data ? data->chargeLevel() : 0) * 100)));
}
