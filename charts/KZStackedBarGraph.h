#pragma once

#include "charts/KZNotFound.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class KZStackedBar;
class KZStackedBarGraph;
class QLabel;

// What a stacked bar graph shows. The optional operations answer std::nullopt when the data source
// does not provide them (the graph then does without: no background, black segments, no labels, the
// graph's own animation duration).
class KZStackedBarGraphDataSource {
public:
    virtual ~KZStackedBarGraphDataSource() = default;
    virtual qint64 numberOfBarsInBarGraph(KZStackedBarGraph* graph) = 0;
    // The segment amounts of bar i, bottom first.
    virtual QList<double> valuesForBarAtIndex(KZStackedBarGraph* graph, qint64 index) = 0;
    virtual std::optional<QColor> backgroundColorForBarAtIndex(KZStackedBarGraph*, qint64) { return std::nullopt; }
    virtual std::optional<QColor> foregroundColorForBarAtIndex(KZStackedBarGraph*, qint64, qint64 withItem)
    {
        Q_UNUSED(withItem);
        return std::nullopt;
    }
    virtual std::optional<QString> titleForBarAtIndex(KZStackedBarGraph*, qint64) { return std::nullopt; }
    virtual std::optional<double> animationDurationForBarAtIndex(KZStackedBarGraph*, qint64) { return std::nullopt; }
    // What assistive technology reads for bar i (its details), besides its title.
    virtual std::optional<QString> accessibleDescriptionForBarAtIndex(KZStackedBarGraph*, qint64)
    {
        return std::nullopt;
    }
};

class KZStackedBarGraphDelegate {
public:
    virtual ~KZStackedBarGraphDelegate() = default;
    // The mouse is over bar `index` and segment `valueIndex`; each is KZNotFound when there is none,
    // both when the mouse has left the graph. Called on every mouse move.
    virtual void didHoverOverBarAtIndex(KZStackedBarGraph* graph, qint64 index, qint64 valueIndex)
    {
        Q_UNUSED(graph);
        Q_UNUSED(index);
        Q_UNUSED(valueIndex);
    }
};

// A bar chart: one bar per item, each made of stacked segments (KZStackedBar), an optional row of
// category labels in a 20-point band under the bars, and hover reports of the bar and segment under
// the mouse.
//
// Bars share the width evenly (at least 2 points), `barMargin` apart, centred as a row; a bar is as
// tall as the graph above the label band, and a total of `maxValue` fills it exactly. Graph
// coordinates (barRects) have their origin at the bottom left, y up; rectForBarAtIndex() answers in
// widget coordinates, for anchoring popovers.
class KZStackedBarGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr double labelBand = 20;

    explicit KZStackedBarGraph(QWidget* parent = nullptr);
    ~KZStackedBarGraph() override;

    KZStackedBarGraphDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(KZStackedBarGraphDataSource* dataSource) { m_dataSource = dataSource; }
    KZStackedBarGraphDelegate* delegate() const { return m_delegate; }
    void setDelegate(KZStackedBarGraphDelegate* delegate) { m_delegate = delegate; }

    bool animated() const { return m_animated; }
    void setAnimated(bool animated);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    double barMargin() const { return m_barMargin; }
    void setBarMargin(double margin) { m_barMargin = margin; }
    double maxValuePadding() const { return m_maxValuePadding; }
    void setMaxValuePadding(double padding) { m_maxValuePadding = padding; }
    double customMaxValue() const { return m_customMaxValue; }
    void setCustomMaxValue(double value) { m_customMaxValue = value; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    bool showsLabels() const { return m_showsLabels; }
    void setShowsLabels(bool showsLabels);

    double maxValue() const { return m_maxValue; }
    const QList<KZStackedBar*>& barViews() const { return m_barViews; }
    // One slot per bar: its label, or null for a bar without one.
    QList<QLabel*> labels() const;
    QMap<qint64, QRectF> barRects() const { return m_barRects; }

    void reload();
    void reloadAnimated(bool animated);
    // Bar i's frame in widget coordinates; a null rectangle outside the bars.
    QRect rectForBarAtIndex(qint64 index) const;

    // The bar and segment under `point` (widget coordinates), as a hover reports them.
    std::pair<qint64, qint64> indexesAtPoint(const QPointF& point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void resetBars();
    void resetLabels();
    void computeScale();
    void positionBars();
    void createLabels();
    void positionLabels();
    void drawBars(bool animated);
    QFont labelFont() const;

    KZStackedBarGraphDataSource* m_dataSource = nullptr;
    KZStackedBarGraphDelegate* m_delegate = nullptr;
    bool m_animated = true;
    double m_animationDuration = 0.3;
    double m_barMargin = 2;
    double m_maxValuePadding = 0.1;
    double m_customMaxValue = -1;
    double m_cornerRadius = 0;
    bool m_showsLabels = true;

    double m_maxValue = 0;
    QList<KZStackedBar*> m_barViews;
    QList<QPointer<QLabel>> m_labels;
    bool m_hasLabels = false;
    QHash<qint64, QList<double>> m_valueCache;
    QHash<qint64, QList<QColor>> m_foregroundColorCache;
    QHash<qint64, QString> m_labelCache;
    QMap<qint64, QRectF> m_barRects;
};
