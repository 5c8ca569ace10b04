#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// One bar of a stacked bar graph: its values stacked from the bottom, each segment in its colour,
// over the bar's background. A full bar is `maxValue`. Segment j covers the band from the top of
// segment j - 1 to its own top; a negative value draws nothing of its own. Redrawing can grow the
// segments from the bottom (animated).
//
// Geometry inside the bar (rects, indexOfSegmentWithPoint) has its origin at the bottom left, y up.
class KZStackedBar : public QWidget {
    Q_OBJECT
public:
    explicit KZStackedBar(QWidget* parent = nullptr);

    QList<double> values() const { return m_values; }
    void setValues(const QList<double>& values);
    void setValues(const QList<double>& values, bool animated);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double maxValue) { m_maxValue = maxValue; }
    bool animated() const { return m_animated; }
    void setAnimated(bool animated) { m_animated = animated; }
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // The empty part of the bar; none = no fill.
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor>& color);
    // Colour of segment j; black for a segment without one.
    QList<QColor> foregroundColors() const { return m_foregroundColors; }
    void setForegroundColors(const QList<QColor>& colors);

    // Each segment's hit rectangle, (0, 0, width, top of the segment), bottom-left origin.
    QMap<qint64, QRectF> rects() const { return m_rects; }

    // Holds redraws back until commitAnimated(), which redraws once.
    void begin() { m_shouldUpdate = false; }
    void commitAnimated(bool animated);

    // The lowest segment whose band lies under `point` (bar coordinates, bottom-left origin);
    // KZNotFound above the last segment or outside the bar.
    qint64 indexOfSegmentWithPoint(const QPointF& point) const;

    // True while the grow animation runs.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw(bool animated);

    QList<double> m_values;
    double m_maxValue = 1;
    bool m_animated = true;
    double m_animationDuration = 0.3;
    double m_cornerRadius = 0;
    std::optional<QColor> m_backgroundColor = QColor(Qt::gray);
    QList<QColor> m_foregroundColors {Qt::red, Qt::green, Qt::blue};
    QMap<qint64, QRectF> m_rects;
    QList<double> m_tops;   // the top of each segment, as drawn
    double m_lastY = 0;
    bool m_shouldUpdate = false;
    double m_progress = 1;   // share of each segment drawn (the grow animation)
    QPointer<QVariantAnimation> m_animation;
};
