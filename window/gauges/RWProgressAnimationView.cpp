/*
 * Extends the ring gauge: small values jump without gliding, the rings can be pushed out of view
 * by an offset, and clearFromPoint grows a circular clip from a point over half a second. Until
 * the first reveal, painting falls through to the base gauge.
 */
#include "window/gauges/RWProgressAnimationView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

RWProgressAnimationView::RWProgressAnimationView(QWidget* parent)
    : QVProgressBarView(parent)
{
}

void RWProgressAnimationView::updateProgress()
{
    // 0.1f widened to double is slightly above 0.1, so a value of exactly 0.1 also jumps.
    if (m_progressValue <= double(0.1f)) {
        addBackgroundCircle();
        setStrokeEnd(m_progressValue, false);
        return;
    }
    // This branch does not switch the background ring on; it stays as earlier updates left it.
    setStrokeEnd(m_progressValue, true);
}

void RWProgressAnimationView::setLineWidth(double lineWidth)
{
    m_lineWidth = lineWidth;
}

void RWProgressAnimationView::hideProgressBar()
{
    // Shifts the rings up by the centre's height plus 1000 pixels, which puts them above the view.
    m_ringOffset = QPointF(0, -1000 - ringCenter().y());
    update();
}

double RWProgressAnimationView::finalMaskRadius() const
{
    // This is 2.5 times half the larger side: a 100x60 view gives 125.
    return std::floor(std::max(width(), height()) * 0.5 * 2.5);
}

void RWProgressAnimationView::clearFromPoint(QPointF point)
{
    const QRectF frame = geometry();
    // The point is in parent coordinates, like geometry().
    if (!frame.contains(point)) {
        point.setX(point.x() >= frame.left() ? frame.right() : 0);
        point.setY(point.y() >= frame.top() ? frame.bottom() : 0);
    }
    m_hasMask = true;
    m_maskCenter = point;
    m_maskRadius = 0;
    if (m_reveal)
        m_reveal->stop();
    auto* reveal = new QVariantAnimation(this);
    reveal->setObjectName(QStringLiteral("animatePath"));
    reveal->setDuration(500);
    reveal->setEasingCurve(QEasingCurve::OutCubic);
    reveal->setStartValue(0.0);
    reveal->setEndValue(finalMaskRadius());
    connect(reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_maskRadius = value.toDouble();
        update();
    });
    m_reveal = reveal;
    reveal->start(QAbstractAnimation::DeleteWhenStopped);
}

void RWProgressAnimationView::paintEvent(QPaintEvent* event)
{
    if (!m_hasMask) {
        QVProgressBarView::paintEvent(event);
        return;
    }
    // Only the circle uncovered so far shows.
    QPainter painter(this);
    QPainterPath mask;
    // Subtracting pos() turns the centre from parent coordinates into the view's own coordinates.
    mask.addEllipse(m_maskCenter - pos(), m_maskRadius, m_maskRadius);
    painter.setClipPath(mask);
    drawRings(painter);
}
