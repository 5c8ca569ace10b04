/*
 * Turns a list of values into stacked bands and paints them. redraw computes each segment's
 * cumulative top from the values, the max value and the current height, and stores both the tops
 * and the hit rectangles. paintEvent fills the bands from the bottom, each scaled by m_progress,
 * which a QVariantAnimation moves from 0 to 1. The value and colour setters redraw only while
 * m_shouldUpdate is on: begin() turns it off and commitAnimated() turns it back on and redraws
 * once. A resize redraws at once without animation.
 */
#include "charts/KZStackedBar.h"

#include "charts/KZNotFound.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

KZStackedBar::KZStackedBar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);   // the graph does the hover tracking
}

void KZStackedBar::setValues(const QList<double>& values)
{
    // Uses the bar's own animated flag.
    setValues(values, m_animated);
}

void KZStackedBar::setValues(const QList<double>& values, bool animated)
{
    m_values = values;
    // While redraws are held back, the values are only stored; commitAnimated later draws them.
    if (m_shouldUpdate)
        redraw(animated);
}

void KZStackedBar::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void KZStackedBar::setBackgroundColor(const std::optional<QColor>& color)
{
    m_backgroundColor = color;
    update();
}

void KZStackedBar::setForegroundColors(const QList<QColor>& colors)
{
    m_foregroundColors = colors;
    if (m_shouldUpdate)
        redraw(m_animated);
}

void KZStackedBar::commitAnimated(bool animated)
{
    m_shouldUpdate = true;
    redraw(animated);
}

void KZStackedBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_shouldUpdate)
        redraw(false);
}

bool KZStackedBar::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void KZStackedBar::redraw(bool animated)
{
    m_rects.clear();
    m_tops.clear();
    const double h = height();
    const double w = width();
    const float maximum = static_cast<float>(m_maxValue);
    for (qsizetype j = 0; j < m_values.size(); ++j) {
        const double v = m_values.at(j);
        // A zero value, or a zero maximum, gives a zero fraction, which avoids dividing by zero.
        const double fraction = (v == 0 || maximum == 0) ? 0.0 : v / maximum;
        // Tops add up from the bottom, e.g. max 10, height 100 and values 3, 5 give heights 30, 50
        // and tops 30, 80; a negative value lowers the next top.
        const double segmentHeight = std::round(fraction * h);
        const double top = m_lastY + segmentHeight;
        m_lastY = top;
        // Each hit rectangle runs from the bar's bottom to the segment's top, so a later segment's
        // rectangle contains the earlier ones; indexOfSegmentWithPoint walks keys in ascending
        // order and returns the lowest match, e.g. y 50 with tops 30, 80 gives segment 1.
        m_rects.insert(j, QRectF(0, 0, w, top));
        m_tops.append(top);
    }
    // The running top is reset so that the next redraw starts again from the bottom.
    m_lastY = 0;

    // The animation deletes itself when stopped, and the QPointer then reads null.
    if (m_animation)
        m_animation->stop();
    // Without animation, with a duration of 0 or less, or with no values, the bands show at full
    // height at once.
    if (animated && m_animationDuration > 0 && !m_values.isEmpty()) {
        m_progress = 0;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Seconds become milliseconds, e.g. 0.3 gives 300.
        animation->setDuration(static_cast<int>(m_animationDuration * 1000));
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toDouble();
            update();
        });
        m_animation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_progress = 1;
    }
    update();
}

qint64 KZStackedBar::indexOfSegmentWithPoint(const QPointF& point) const
{
    for (auto it = m_rects.constBegin(); it != m_rects.constEnd(); ++it) {
        const QRectF& r = it.value();
        // Edges are half-open, so a point on a top edge belongs to the segment above.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return it.key();
    }
    return KZNotFound;
}

void KZStackedBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // The rounded clip trims the background and every band to the bar's corners.
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    if (m_backgroundColor)
        painter.fillRect(bounds, *m_backgroundColor);
    const double h = height();
    // Later segments go under earlier ones: each is drawn from the bottom to its own top, and the
    // ones before it cover the part below its band.
    for (qsizetype j = m_tops.size() - 1; j >= 0; --j) {
        // During the grow animation each top is scaled, e.g. a top of 80 at progress 0.5 is drawn
        // at 40.
        const double top = m_tops.at(j) * m_progress;
        // A band with a zero or negative top has nothing to fill.
        if (top <= 0)
            continue;
        const QColor color = j < m_foregroundColors.size() ? m_foregroundColors.at(j) : QColor(Qt::black);
        // Bar coordinates have y up, but the painter has y down, so a band of height top starts at
        // h - top.
        painter.fillRect(QRectF(0, h - top, width(), top), color);
    }
}
