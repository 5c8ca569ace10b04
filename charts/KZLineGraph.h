#pragma once

#include "charts/KZNotFound.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class KZLineGraph;
class QLabel;
class QVariantAnimation;

// What a line graph shows. The optional operations answer std::nullopt when the data source does
// not provide them (the graph then shows no labels of that kind).
class KZLineGraphDataSource {
public:
    virtual ~KZLineGraphDataSource() = default;
    virtual qint64 numberOfPointsInLineGraph(KZLineGraph* graph) = 0;
    // The value of point i (read as a single-precision float).
    virtual double valueForPointAtIndex(KZLineGraph* graph, qint64 index) = 0;
    virtual std::optional<QString> titleForXLabelAtIndex(KZLineGraph*, qint64) { return std::nullopt; }
    virtual std::optional<QString> titleForYLabelWithValue(KZLineGraph*, double) { return std::nullopt; }
};

class KZLineGraphDelegate {
public:
    virtual ~KZLineGraphDelegate() = default;
    // The mouse is over point `index`, or over none (KZNotFound, also when it left the graph).
    // Called on every mouse move.
    virtual void didHoverOverPointAtIndex(KZLineGraph* graph, qint64 index)
    {
        Q_UNUSED(graph);
        Q_UNUSED(index);
    }
};

// A smoothed line through a series of values, with optional category labels under the plot (a
// 20-point band) and five value labels along the left edge (a 45-point band). The plot runs from
// the smaller of 50 and the lowest value up to the highest value (or customMaxValue), with
// maxValuePadding of the height kept free above it. When the top and the bottom of the scale are
// equal, the line runs along the middle of the plot. A reload can reveal the line from its first
// point to its last (animated); a resize redraws once, 0.1 s after the last change, without it.
//
// Graph coordinates (pointDict, path) have their origin at the bottom left, y up;
// rectForItemAtIndex() answers in widget coordinates, for anchoring popovers.
class KZLineGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr double xLabelBand = 20;
    static constexpr double yLabelBand = 45;

    explicit KZLineGraph(QWidget* parent = nullptr);
    ~KZLineGraph() override;

    KZLineGraphDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(KZLineGraphDataSource* dataSource) { m_dataSource = dataSource; }
    KZLineGraphDelegate* delegate() const { return m_delegate; }
    void setDelegate(KZLineGraphDelegate* delegate) { m_delegate = delegate; }

    bool animated() const { return m_animated; }
    void setAnimated(bool animated) { m_animated = animated; }
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    bool showsXLabels() const { return m_showsXLabels; }
    void setShowsXLabels(bool shows) { m_showsXLabels = shows; }
    bool showsYLabels() const { return m_showsYLabels; }
    void setShowsYLabels(bool shows) { m_showsYLabels = shows; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    double margin() const { return m_margin; }
    void setMargin(double margin) { m_margin = margin; }
    double customMaxValue() const { return m_customMaxValue; }
    void setCustomMaxValue(double value) { m_customMaxValue = value; }
    // Kept for callers; the scale does not read it.
    double customMinValue() const { return m_customMinValue; }
    void setCustomMinValue(double value) { m_customMinValue = value; }
    double maxValuePadding() const { return m_maxValuePadding; }
    void setMaxValuePadding(double padding) { m_maxValuePadding = padding; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& color) { m_strokeColor = color; }
    std::optional<QColor> labelColor() const { return m_labelColor; }
    void setLabelColor(const std::optional<QColor>& color) { m_labelColor = color; }
    std::optional<QFont> labelFont() const { return m_labelFont; }
    void setLabelFont(const std::optional<QFont>& font) { m_labelFont = font; }

    double maxValue() const { return m_maxValue; }
    double minValue() const { return m_minValue; }
    double graphWidth() const;
    double graphHeight() const;
    QMap<qint64, QPointF> pointDict() const { return m_pointDict; }
    QPainterPath bezierPath() const { return m_bezierPath; }
    // One slot per point: its label, or null for a point without one.
    QList<QLabel*> xLabels() const;
    QList<QLabel*> yLabels() const;

    void reload();
    // The same as reload(); the flag is not consulted (the animated property decides).
    void reloadAnimated(bool animated);
    // The column of point i in widget coordinates, for anchoring a popover.
    QRect rectForItemAtIndex(qint64 index) const;
    // The point under `point` (widget coordinates), as a hover reports it.
    qint64 indexAtPoint(const QPointF& point) const;

    // True while a redraw after a resize is pending.
    bool isRedrawPending() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void resetLabels();
    void computeScale();
    void layoutPoints(bool allowAnimation);
    void createXLabels();
    void positionXLabels();
    void createYLabels();
    void positionYLabels();
    QLabel* makeLabel(Qt::Alignment alignment);
    void redrawAfterResize();

    KZLineGraphDataSource* m_dataSource = nullptr;
    KZLineGraphDelegate* m_delegate = nullptr;
    bool m_animated = true;
    double m_animationDuration = 0.5;
    bool m_showsXLabels = true;
    bool m_showsYLabels = false;
    double m_lineWidth = 3;
    double m_margin = 0;
    double m_customMaxValue = -1;
    double m_customMinValue = -1;
    double m_maxValuePadding = 0.05;
    QColor m_strokeColor = Qt::black;
    std::optional<QColor> m_labelColor;
    std::optional<QFont> m_labelFont;

    double m_maxValue = 0;
    double m_minValue = 50;
    qint64 m_count = 0;
    QHash<qint64, float> m_valueCache;
    QMap<qint64, QPointF> m_pointDict;
    QList<QPointer<QLabel>> m_xLabels;
    QList<QPointer<QLabel>> m_yLabels;
    bool m_hasLabels = false;
    QHash<qint64, QString> m_xLabelCache;
    QHash<qint64, QString> m_yLabelCache;
    QPainterPath m_bezierPath;
    QColor m_installedStrokeColor;
    double m_installedLineWidth = 0;
    bool m_hasStrokeLayer = false;
    double m_strokeEnd = 1;
    QPointer<QVariantAnimation> m_animation;
    QTimer m_redrawDelayTimer;   // the redraw 0.1 s after the last resize
};
