/*
 * Picks a top and bottom colour pair from the shared battery data and the colour state, caches it,
 * and paints it as a vertical gradient over the whole view. Painting only reads the cached pair,
 * so updateBackgroundColor must run when the battery changes.
 */
#include "window/gauges/QVGradientBackgroundView.h"

#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "menubar/QVColorStateManager.h"

#include <QLinearGradient>
#include <QPainter>

QVGradientBackgroundView::QVGradientBackgroundView(QWidget* parent)
    : KZView(parent)
{
    const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); };
    m_greenColors = {rgb(0.2039, 0.8784, 0.4863), rgb(0.0, 0.7294, 0.3059)};
    m_yellowColors = {rgb(1.0, 0.5843, 0.0), rgb(1.0, 0.3725, 0.2314)};
    m_redColors = {rgb(1.0, 0.2314, 0.1882), rgb(0.902, 0.2941, 0.2627)};
    m_blueColors = {rgb(0.1137, 0.3882, 0.9412), rgb(0.0753, 0.2188, 0.6961)};
    // Seeds the cached pair so that the first paint already has two colours.
    updateBackgroundColor();
}

QList<QColor> QVGradientBackgroundView::colors() const
{
    const auto data = QVBatteryManager::sharedManager().data();
    // External power takes precedence over the colour state whether or not the battery is
    // charging. With no reading, the colour state alone decides.
    if (data && (data->isCharging() || data->isConnectedToPowerSource()))
        return m_blueColors;
    // State 1 gives yellow and state 2 gives red. Any other value gives green.
    switch (QVColorStateManager().colorState()) {
    case 1:
        return m_yellowColors;
    case 2:
        return m_redColors;
    default:
        return m_greenColors;
    }
}

void QVGradientBackgroundView::updateBackgroundColor()
{
    const QList<QColor> wanted = colors();
    // Repaints only when the pair really changes.
    if (wanted == m_gradientColors)
        return;
    m_gradientColors = wanted;
    update();
}

void QVGradientBackgroundView::paintEvent(QPaintEvent*)
{
    if (m_gradientColors.size() < 2)
        return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_gradientColors.at(0));
    gradient.setColorAt(1, m_gradientColors.at(1));
    painter.fillRect(rect(), gradient);
}
