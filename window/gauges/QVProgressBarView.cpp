/*
 * Draws the ring gauge: painting moves the origin to the ring's centre, strokes a full background
 * ring, then strokes a clockwise arc whose length is m_strokeEnd. A new value goes through
 * updateProgress, which turns the background ring on and moves the arc end, gliding over 250 ms
 * when the view is visible. The colour and width setters only repaint.
 */
#include "window/gauges/QVProgressBarView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The platform's default timing of an implicit change.
constexpr int kGlideMilliseconds = 250;
}

QVProgressBarView::QVProgressBarView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    // The value is shown by the label next to the ring; the ring tells the same as a bar would.
    setAccessibleName(tr("Progress"));
    // Because this runs in the constructor, this class's updateProgress is the one called even for
    // a subclass, so the background ring is on from the start.
    setProgressValue(0);
}

void QVProgressBarView::setProgressValue(double progressValue)
{
    m_progressValue = progressValue;
    updateProgress();
}

void QVProgressBarView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void QVProgressBarView::setFillColor(const QColor& color)
{
    m_fillColor = color;
    update();
}

void QVProgressBarView::setBackgroundFillColor(const QColor& color)
{
    m_backgroundFillColor = color;
    update();
}

void QVProgressBarView::setLineWidth(double lineWidth)
{
    m_lineWidth = lineWidth;
    update();
}

QPointF QVProgressBarView::ringCenter() const
{
    // Flooring puts the centre on a whole pixel: a 41x41 view gives (20, 20).
    return QPointF(std::floor(width() * 0.5), std::floor(height() * 0.5));
}

QPainterPath QVProgressBarView::ringPath() const
{
    // Qt's angles grow counter-clockwise on the screen: a negative sweep runs clockwise.
    QPainterPath path;
    // The box is centred on the origin because drawRings has already translated the painter to the
    // ring's centre.
    const QRectF box(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius);
    path.arcMoveTo(box, 0);
    path.arcTo(box, 0, -359);
    return path;
}

void QVProgressBarView::addBackgroundCircle()
{
    m_hasBackgroundRing = true;
    update();
}

void QVProgressBarView::updateProgress()
{
    addBackgroundCircle();
    setStrokeEnd(m_progressValue, true);
}

void QVProgressBarView::setStrokeEnd(double end, bool animated)
{
    // NaN or infinity counts as 0, and the value is kept within 0-1, so 1.4 draws as a full arc.
    end = std::clamp(std::isfinite(end) ? end : 0.0, 0.0, 1.0);
    m_targetStrokeEnd = end;
    // Stopping the running glide keeps two animations from writing m_strokeEnd at once. The new
    // glide starts from wherever the old one stopped.
    if (m_glide)
        m_glide->stop();
    // A hidden view, an unanimated call or an unchanged end jumps straight to the target.
    if (!animated || !isVisible() || end == m_strokeEnd) {
        m_strokeEnd = end;
        update();
        return;
    }
    auto* glide = new QVariantAnimation(this);
    glide->setDuration(kGlideMilliseconds);
    glide->setEasingCurve(QEasingCurve::InOutQuad);
    glide->setStartValue(m_strokeEnd);
    glide->setEndValue(end);
    connect(glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_strokeEnd = value.toDouble();
        update();
    });
    m_glide = glide;
    // DeleteWhenStopped frees the animation when it finishes or is stopped, and the QPointer then
    // reads null.
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void QVProgressBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRings(painter);
}

void QVProgressBarView::drawRings(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent background colour skips the fill, so whatever lies behind the view shows
    // through.
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    painter.translate(ringCenter() + m_ringOffset);
    const QPainterPath ring = ringPath();
    QPen pen;
    pen.setWidthF(m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);
    if (m_hasBackgroundRing) {
        pen.setColor(m_backgroundFillColor);
        painter.setPen(pen);
        painter.drawPath(ring);
    }
    // The arc covers 359 * m_strokeEnd degrees, so 0.5 draws 179.5 degrees. At 0, no arc is drawn.
    if (m_strokeEnd > 0) {
        pen.setColor(m_fillColor);
        painter.setPen(pen);
        const QRectF box(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius);
        QPainterPath arc;
        arc.arcMoveTo(box, 0);
        arc.arcTo(box, 0, -359 * m_strokeEnd);
        painter.drawPath(arc);
    }
}
