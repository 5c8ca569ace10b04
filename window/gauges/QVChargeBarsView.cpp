/*
 * Turns the data source's values into clamped fill fractions and colours on each reload, then
 * paints each bar as a rounded background with its fraction filled from the bottom. Painting reads
 * only the lists cached by reloadData, so a change in the source shows only after the next reload.
 */
#include "window/gauges/QVChargeBarsView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QVChargeBarsView::QVChargeBarsView(QWidget* parent)
    : QWidget(parent)
{
}

void QVChargeBarsView::reloadData()
{
    m_fractions.clear();
    m_backgrounds.clear();
    m_foregrounds.clear();
    // With no data source the lists stay empty and paintEvent draws nothing.
    const int count = m_dataSource ? m_dataSource->numberOfBars() : 0;
    for (int i = 0; i < count; ++i) {
        const double value = m_dataSource->valueForBar(i);
        // A maximum of zero or below, or a NaN or infinite value, gives an empty bar. For example,
        // 1.5 against a maximum of 1.0 gives 1.5, which is clamped to a full bar.
        const double fraction = m_customMaxValue > 0 && std::isfinite(value) ? value / m_customMaxValue : 0;
        m_fractions.append(std::clamp(fraction, 0.0, 1.0));
        m_backgrounds.append(m_dataSource->backgroundColorForBar(i));
        m_foregrounds.append(m_dataSource->foregroundColorForBar(i));
    }
    update();
}

void QVChargeBarsView::paintEvent(QPaintEvent*)
{
    const int count = int(m_fractions.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The width left after the count-1 margins is split evenly: a view 105 wide with 3 bars and a
    // margin of 5 gives bars about 31.7 wide.
    const double barWidth = (width() - m_barMargin * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        const QRectF bar(i * (barWidth + m_barMargin), 0, barWidth, height());
        QPainterPath shape;
        shape.addRoundedRect(bar, m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, m_backgrounds.at(i));
        if (m_fractions.at(i) <= 0)
            continue;
        painter.save();
        // Clipping to the rounded shape keeps the square fill inside the bar's corners.
        painter.setClipPath(shape);
        const double filled = bar.height() * m_fractions.at(i);
        painter.fillRect(QRectF(bar.left(), bar.bottom() - filled, bar.width(), filled), m_foregrounds.at(i));
        painter.restore();
    }
}
