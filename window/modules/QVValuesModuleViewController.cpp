/*
 * Drives the values pane: charge and health rings with percentage labels over a gradient
 * background, plus a settings button that pops the settings menu up at the cursor. loadView makes
 * a gradient view the controller's view before setupUi runs, so backgroundView can cast view()
 * back to it. update refreshes the gradient, then the rings and labels from the shared battery
 * reading.
 */
#include "window/modules/QVValuesModuleViewController.h"

#include "ui_QVValuesModuleViewController.h"

#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "window/AccessibleLabel.h"
#include "window/gauges/QVGradientBackgroundView.h"
#include "window/gauges/QVProgressBarView.h"

#include <QCursor>

#include <algorithm>

QVValuesModuleViewController::QVValuesModuleViewController(QObject* parent)
    : QVModuleViewController(parent)
    , ui(std::make_unique<Ui::QVValuesModuleViewController>())
{
}

QVValuesModuleViewController::~QVValuesModuleViewController() = default;

void QVValuesModuleViewController::loadView()
{
    auto* view = new QVGradientBackgroundView;
    view->setObjectName(QStringLiteral("QVValuesModuleViewController"));
    setView(view);
    setupUi(view);
}

void QVValuesModuleViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
    connect(ui->settingsButton, &QToolButton::clicked, this, [this] { showSettings(); });
}

QVProgressBarView* QVValuesModuleViewController::chargeProgressView() const { return ui->chargeProgressView; }
QVProgressBarView* QVValuesModuleViewController::healthProgressView() const { return ui->healthProgressView; }
QLabel* QVValuesModuleViewController::chargeLabel() const { return ui->chargeLabel; }
QLabel* QVValuesModuleViewController::healthLabel() const { return ui->healthLabel; }

QVGradientBackgroundView* QVValuesModuleViewController::backgroundView() const
{
    // view() is not const, hence the const_cast. The cast yields null if the view is not a
    // gradient view.
    return qobject_cast<QVGradientBackgroundView*>(const_cast<QVValuesModuleViewController*>(this)->view());
}

void QVValuesModuleViewController::kz_viewDidLoad()
{
    // Both rings share one style and start empty until the first update.
    for (QVProgressBarView* ring : {ui->chargeProgressView, ui->healthProgressView}) {
        ring->setRadius(45);
        ring->setLineWidth(3);
        ring->setFillColor(Qt::white);
        ring->setBackgroundFillColor(QColor::fromRgbF(0, 0, 0, 0.1f));
        ring->setProgressValue(0);
    }
}

void QVValuesModuleViewController::update()
{
    // The background is refreshed even when no reading is available.
    if (QVGradientBackgroundView* background = backgroundView())
        background->updateBackgroundColor();
    const auto data = QVBatteryManager::sharedManager().data();
    if (!data)
        return;
    setChargeValue(data->chargeLevel());
    setHealthValue(data->health());
}

void QVValuesModuleViewController::setChargeValue(double value)
{
    // The ring stops at full while the label keeps the raw value, so 1.03 shows a full ring and
    // "103%". The label never goes below zero: -0.02 gives "0%".
    ui->chargeProgressView->setProgressValue(std::min(1.0, value));
    kz_setValueText(ui->chargeLabel, QString::asprintf("%0.0f%%", std::max(0.0, value * 100)));
}

void QVValuesModuleViewController::setHealthValue(double value)
{
    ui->healthProgressView->setProgressValue(std::min(1.0, value));
    // Unlike the charge label, the health label has no lower bound.
    kz_setValueText(ui->healthLabel, QString::asprintf("%0.0f%%", value * 100));
}

void QVValuesModuleViewController::showSettings()
{
    // Nothing happens when no menu has been set or the menu is gone.
    if (m_settingsMenu)
        m_settingsMenu->popup(QCursor::pos());
}
