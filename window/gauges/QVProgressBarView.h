#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

// A ring gauge: a full ring in `backgroundFillColor` with the progress arc in `fillColor` over it,
// both stroked `lineWidth` wide with round caps, about the centre of the view. The ring runs
// clockwise from the positive x axis through 359 degrees; `progressValue` 0-1 is the part of it the
// arc covers (above 1 draws as 1). A new value glides from the previous arc end to the new one.
class QVProgressBarView : public QWidget {
    Q_OBJECT
public:
    explicit QVProgressBarView(QWidget* parent = nullptr);

    double progressValue() const { return m_progressValue; }
    void setProgressValue(double progressValue);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);
    QColor backgroundFillColor() const { return m_backgroundFillColor; }
    void setBackgroundFillColor(const QColor& color);
    // A plain store: the next update uses it.
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    double lineWidth() const { return m_lineWidth; }
    virtual void setLineWidth(double lineWidth);

    virtual void updateProgress();
    void addBackgroundCircle();

    // The ring's centre: (floor(width / 2), floor(height / 2)).
    QPointF ringCenter() const;
    // The ring about the origin: an arc of 359 degrees, clockwise from the positive x axis.
    QPainterPath ringPath() const;
    // Where the progress arc ends now (0-1), and where it is heading.
    double strokeEnd() const { return m_strokeEnd; }
    double targetStrokeEnd() const { return m_targetStrokeEnd; }
    // Whether the full ring is drawn (false until the first update).
    bool hasBackgroundRing() const { return m_hasBackgroundRing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawRings(QPainter& painter);
    // Moves the arc end to `end`, gliding when `animated`.
    void setStrokeEnd(double end, bool animated);

    double m_progressValue = 0;
    QColor m_backgroundColor = Qt::transparent;
    QColor m_fillColor = Qt::white;
    QColor m_backgroundFillColor = QColor(0, 0, 0, 26);
    double m_radius = 10;
    double m_lineWidth = 3;
    double m_strokeEnd = 0;
    double m_targetStrokeEnd = 0;
    bool m_hasBackgroundRing = false;
    // Where the rings are drawn, relative to the centre (moved far away to hide them).
    QPointF m_ringOffset;
    QPointer<QVariantAnimation> m_glide;
};
