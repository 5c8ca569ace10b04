/*
 * Feeds the touch bar's three rings and captions from the shared battery manager's data. update
 * pushes charge, health and time text, then recolours the charge ring only when the colour state
 * differs from the last one seen. kz_viewDidLoad sizes and colours the rings, resets that cached
 * state, creates the time formatter and shows the normal view. update and updateTimeRemaining use
 * that formatter, so they need the load to have run. setCurrentView swaps the visible subview,
 * fading it in when one was already shown.
 */
#include "window/touchbar/QVTouchBarViewController.h"

#include "ui_QVTouchBarViewController.h"

#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "window/AccessibleLabel.h"
#include "menubar/QVColorStateManager.h"
#include "window/gauges/QVProgressBarView.h"
#include "window/modules/QVTimeRemainingModuleViewController.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include <algorithm>

namespace {

// fromRgbF expects each component in the range 0 to 1.
QColor rgb(double r, double g, double b, double alpha = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

// The colour is taken by value, so the caller's copy keeps its alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QVTouchBarViewController::QVTouchBarViewController(QObject* parent)
    : KZViewController(parent)
    , ui(std::make_unique<Ui::QVTouchBarViewController>())
{
}

QVTouchBarViewController::~QVTouchBarViewController() = default;

void QVTouchBarViewController::setupUi(QWidget* view)
{
    ui->setupUi(view);
}

QWidget* QVTouchBarViewController::normalView() const { return ui->normalView; }
QVProgressBarView* QVTouchBarViewController::chargeProgressView() const { return ui->chargeProgressView; }
QVProgressBarView* QVTouchBarViewController::healthProgressView() const { return ui->healthProgressView; }
QVProgressBarView* QVTouchBarViewController::timeRemainingProgress() const { return ui->timeRemainingProgress; }
QLabel* QVTouchBarViewController::chargeLabel() const { return ui->chargeLabel; }
QLabel* QVTouchBarViewController::healthLabel() const { return ui->healthLabel; }
QLabel* QVTouchBarViewController::timeLabel() const { return ui->timeLabel; }

void QVTouchBarViewController::kz_viewDidLoad()
{
    // With -1 cached, the first update applies the colour state unless that state is itself -1.
    m_lastColorState = -1;
    m_timeFormatter = std::make_unique<KZTimeFormatter>();
    setCurrentView(ui->normalView);
    for (QVProgressBarView* ring : {ui->chargeProgressView, ui->healthProgressView, ui->timeRemainingProgress}) {
        ring->setRadius(10);
        ring->setLineWidth(3);
    }
    const QColor charge = rgb(0.298, 0.851, 0.3922);
    ui->chargeProgressView->setFillColor(charge);
    // The unfilled track is the same hue at 30% alpha, like the other two rings.
    ui->chargeProgressView->setBackgroundFillColor(withAlpha(charge, 0.3));
    ui->chargeProgressView->setProgressValue(0);
    const QColor health = rgb(1.0, 0.1765, 0.3333);
    ui->healthProgressView->setFillColor(health);
    ui->healthProgressView->setBackgroundFillColor(withAlpha(health, 0.3));
    ui->healthProgressView->setProgressValue(0);
    const QColor time = rgb(0.1255, 0.5804, 0.9804);
    ui->timeRemainingProgress->setFillColor(time);
    ui->timeRemainingProgress->setBackgroundFillColor(withAlpha(time, 0.3));
    // The time ring starts full while charge and health start empty.
    ui->timeRemainingProgress->setProgressValue(1);
    update();
}

void QVTouchBarViewController::update()
{
    const auto data = QVBatteryManager::sharedManager().data();
    // Without battery data every ring and caption keeps its current value.
    if (!data)
        return;
    setChargeValue(data->chargeLevel());
    setHealthValue(data->health());
    updateTimeRemaining();
    const qint64 state = QVColorStateManager().colorState();
    // An unchanged state skips the recolour, so refreshes touch the charge ring's colours only on
    // a change.
    if (state == m_lastColorState)
        return;
    m_lastColorState = state;
    const QColor color = QVColorStateManager::colorForState(state);
    ui->chargeProgressView->setFillColor(color);
    ui->chargeProgressView->setBackgroundFillColor(withAlpha(color, 0.3));
}

void QVTouchBarViewController::setChargeValue(double value)
{
    // The ring is capped at 1.0, but the caption is not. 1.05 shows as "105% charged", while
    // negative values print as 0%.
    ui->chargeProgressView->setProgressValue(std::min(1.0, value));
    kz_setValueText(ui->chargeLabel, tr("%1% charged").arg(QString::asprintf("%0.0f", std::max(0.0, value * 100))));
}

void QVTouchBarViewController::setHealthValue(double value)
{
    ui->healthProgressView->setProgressValue(std::min(1.0, value));
    // Same formatting as charge but with no lower bound. 0.873 prints as "87% healthy".
    kz_setValueText(ui->healthLabel, tr("%1% healthy").arg(QString::asprintf("%0.0f", value * 100)));
}

void QVTouchBarViewController::updateTimeRemaining()
{
    const auto data = QVBatteryManager::sharedManager().data();
    if (!data)
        return;
    // Uses the time-remaining module's text helper with m_timeFormatter, which exists only after
    // kz_viewDidLoad.
    kz_setValueText(ui->timeLabel, QVTimeRemainingModuleViewController::timeText(*data, *m_timeFormatter));
}

void QVTouchBarViewController::setCurrentView(QWidget* newView, bool animated)
{
    QWidget* container = view();
    // A null view or the current view is ignored, so repeated calls do not restart the fade.
    if (!newView || newView == m_currentView)
        return;
    newView->setParent(container);
    newView->setGeometry(0, 0, container->width(), container->height());
    // The first view appears without a fade, since nothing was shown before it.
    if (m_currentView && animated) {
        auto* fade = new QGraphicsOpacityEffect(newView);
        newView->setGraphicsEffect(fade);
        // The animation is parented to the view and deleted when it stops, through
        // DeleteWhenStopped.
        auto* animation = new QPropertyAnimation(fade, "opacity", newView);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Clearing the effect after the fade deletes it, and the view paints without it from then
        // on.
        connect(animation, &QPropertyAnimation::finished, newView, [newView] { newView->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The old view is hidden at once, so the new one fades in over the container's background.
    if (m_currentView)
        m_currentView->hide();
    newView->show();
    m_currentView = newView;
}
