/*
 * Lays out and drives a row of KZStackedBar children from a data source. reloadAnimated deletes
 * the old bars and labels and creates one hidden bar per item. computeScale then fetches and
 * caches each bar's values and sets the shared maximum, positionBars places the bars, createLabels
 * adds the label row, and drawBars pushes values, colours and titles into every bar. The caches
 * are keyed by bar index and cleared only by resetBars and resetLabels, so a resize reuses them.
 * Mouse moves are mapped to a bar and a segment and reported to the delegate.
 */
#include "charts/KZStackedBarGraph.h"

#include "charts/KZChartLabeling.h"
#include "charts/KZChartFonts.h"
#include "charts/KZStackedBar.h"
#include "toolkit/StringSize.h"

#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <limits>

KZStackedBarGraph::KZStackedBarGraph(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Bar chart"));
}

KZStackedBarGraph::~KZStackedBarGraph() = default;

void KZStackedBarGraph::setAnimated(bool animated)
{
    m_animated = animated;
    // Existing bars follow the new flag; bars created later get it in reloadAnimated.
    for (KZStackedBar* bar : m_barViews)
        bar->setAnimated(animated);
}

void KZStackedBarGraph::setAnimationDuration(double seconds)
{
    m_animationDuration = seconds;
    for (KZStackedBar* bar : m_barViews)
        bar->setAnimationDuration(seconds);
}

QList<QLabel*> KZStackedBarGraph::labels() const
{
    QList<QLabel*> result;
    for (const auto& label : m_labels)
        result.append(label.data());
    return result;
}

void KZStackedBarGraph::setShowsLabels(bool showsLabels)
{
    // The label band changes the bars' height, so the labels are removed, the bars repositioned,
    // the labels rebuilt if wanted, and everything redrawn without animation.
    m_showsLabels = showsLabels;
    resetLabels();
    positionBars();
    if (m_showsLabels)
        createLabels();
    drawBars(false);
}

void KZStackedBarGraph::reload()
{
    reloadAnimated(m_animated);
}

void KZStackedBarGraph::reloadAnimated(bool animated)
{
    // resetBars also clears the value, colour and rectangle caches, so a reload asks the data
    // source again.
    if (!m_barViews.isEmpty())
        resetBars();
    if (m_hasLabels)
        resetLabels();
    // With no data source there are no bars, and a negative count is treated as zero.
    const qint64 count = m_dataSource ? qMax<qint64>(0, m_dataSource->numberOfBarsInBarGraph(this)) : 0;
    for (qint64 i = 0; i < count; ++i) {
        auto* bar = new KZStackedBar(this);
        // Each bar stays hidden with an empty frame until positionBars gives it a frame and shows
        // it.
        bar->hide();
        bar->setGeometry(0, 0, 0, 0);
        bar->setCornerRadius(m_cornerRadius);
        bar->setAnimated(m_animated);
        // A per-bar duration from the data source overrides the graph's own duration.
        const std::optional<double> duration = m_dataSource->animationDurationForBarAtIndex(this, i);
        bar->setAnimationDuration(duration ? *duration : m_animationDuration);
        m_barViews.append(bar);
    }
    computeScale();
    positionBars();
    if (m_showsLabels)
        createLabels();
    drawBars(animated);
}

void KZStackedBarGraph::resetBars()
{
    m_valueCache.clear();
    m_barRects.clear();
    m_foregroundColorCache.clear();
    for (KZStackedBar* bar : m_barViews)
        delete bar;
    m_barViews.clear();
}

void KZStackedBarGraph::resetLabels()
{
    m_labelCache.clear();
    // Slots of unlabelled bars are null, and deleting null does nothing.
    for (const auto& label : m_labels)
        delete label.data();
    m_labels.clear();
    m_hasLabels = false;
}

void KZStackedBarGraph::computeScale()
{
    // The sum is kept in float, and largest stays 0 when there are no bars or every total is
    // negative.
    float largest = 0;
    for (qsizetype i = 0; i < m_barViews.size(); ++i) {
        const QList<double> values = m_dataSource->valuesForBarAtIndex(this, i);
        m_valueCache.insert(i, values);
        float sum = 0;
        for (double v : values)
            sum += static_cast<float>(v);
        largest = qMax(largest, sum);
    }
    // -1 means no custom maximum; otherwise the largest total is padded, e.g. 50 with padding 0.1
    // gives 55.
    m_maxValue = m_customMaxValue != -1 ? m_customMaxValue : largest * (1 + m_maxValuePadding);
}

void KZStackedBarGraph::positionBars()
{
    m_barRects.clear();
    const qsizetype n = m_barViews.size();
    if (n == 0)
        return;
    const double m = m_barMargin;
    const double w = width();
    const double h = height();
    // Worked example: width 100, margin 2 and 4 bars give a bar width of floor(92 / 4) = 23, a row
    // width of 25 * 4 - 2 = 98 and a start x of 1.
    const double b = qMax(2.0, std::floor((w - m * n) / n));
    const double total = (m + b) * n - m;
    const double x0 = w / 2 - total / 2;
    const double band = m_showsLabels ? labelBand : 0;
    // A bar fills the height above the label band, so a full bar ends at the graph's top edge.
    const double barHeight = qMax(0.0, h - band);
    for (qsizetype i = 0; i < n; ++i) {
        KZStackedBar* bar = m_barViews.at(i);
        bar->setMaxValue(m_maxValue);
        // Frames are in graph coordinates with y up, so y = band puts the bar on top of the label
        // band.
        const QRectF frame(x0 + (b + m) * i, band, b, barHeight);
        m_barRects.insert(i, frame);
        // In widget coordinates the bar starts at the top edge and ends at h - band, leaving the
        // label row at the bottom; x is floored to whole pixels.
        bar->setGeometry(static_cast<int>(std::floor(frame.x())), 0, static_cast<int>(b), static_cast<int>(barHeight));
        if (bar->isHidden())
            bar->show();
    }
}

QFont KZStackedBarGraph::labelFont() const
{
    return KZBoldSystemFont(12);
}

void KZStackedBarGraph::createLabels()
{
    // The flag is set even when no labels are made, so the next reload still resets the label
    // state.
    m_hasLabels = true;
    const qsizetype n = m_barViews.size();
    if (!m_dataSource || n == 0)
        return;
    // Only a data source that gives titles gets labels.
    const std::optional<QString> first = m_dataSource->titleForBarAtIndex(this, 0);
    if (!first)
        return;
    m_labelCache.insert(0, *first);
    // Only items flagged by KZChartLabelledItems get a label; the others keep a null slot, so
    // m_labels stays indexed by bar.
    const QList<bool> labelled = KZChartLabelledItems(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (!labelled.at(i)) {
            m_labels.append(nullptr);
            continue;
        }
        auto* label = new QLabel(this);
        label->hide();
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(labelFont());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        m_labels.append(label);
    }
    positionLabels();
}

void KZStackedBarGraph::positionLabels()
{
    // Hands the label slots, the title cache, a title lookup and each bar's centre x to
    // KZChartPlaceXLabels, across the graph's full width.
    KZChartPlaceXLabels(
        this, m_labels, m_labelCache,
        [this](qsizetype i) { return m_dataSource ? m_dataSource->titleForBarAtIndex(this, i) : std::nullopt; },
        [this](qsizetype i) { return m_barRects.value(i).center().x(); }, 0, width());
}

void KZStackedBarGraph::drawBars(bool animated)
{
    for (qsizetype i = 0; i < m_barViews.size(); ++i) {
        KZStackedBar* bar = m_barViews.at(i);
        // The bar holds its redraws during the setters below, so each bar redraws only once, at
        // commitAnimated.
        bar->begin();
        bar->setBackgroundColor(m_dataSource ? m_dataSource->backgroundColorForBarAtIndex(this, i) : std::nullopt);
        if (!m_valueCache.contains(i) && m_dataSource)
            m_valueCache.insert(i, m_dataSource->valuesForBarAtIndex(this, i));
        const QList<double> values = m_valueCache.value(i);
        bar->setValues(values, animated);
        // Colours are fetched once per bar. Missing ones become black, and when the data source
        // gives none at all, an empty list is cached so the bar paints every segment black.
        if (!m_foregroundColorCache.contains(i) && m_dataSource) {
            QList<QColor> colors;
            bool any = false;
            for (qsizetype j = 0; j < values.size(); ++j) {
                const std::optional<QColor> color = m_dataSource->foregroundColorForBarAtIndex(this, i, j);
                any = any || color.has_value();
                colors.append(color.value_or(QColor(Qt::black)));
            }
            m_foregroundColorCache.insert(i, any ? colors : QList<QColor>());
        }
        bar->setForegroundColors(m_foregroundColorCache.value(i));
        // A cached title is preferred; otherwise the data source is asked.
        const std::optional<QString> title =
            m_dataSource ? (m_labelCache.contains(i) ? std::optional<QString>(m_labelCache.value(i))
                                                     : m_dataSource->titleForBarAtIndex(this, i))
                         : std::nullopt;
        // Bars without a title are named from 1, e.g. index 0 reads "Bar 1".
        bar->setAccessibleName(title && !title->isEmpty() ? *title : QStringLiteral("Bar %1").arg(i + 1));
        if (m_dataSource) {
            if (const std::optional<QString> description = m_dataSource->accessibleDescriptionForBarAtIndex(this, i))
                bar->setAccessibleDescription(*description);
        }
        bar->commitAnimated(animated);
    }
}

QRect KZStackedBarGraph::rectForBarAtIndex(qint64 index) const
{
    // An index outside the bars gives a null rectangle.
    if (index < 0 || index >= m_barViews.size())
        return {};
    return m_barViews.at(index)->geometry();
}

std::pair<qint64, qint64> KZStackedBarGraph::indexesAtPoint(const QPointF& point) const
{
    // Flips y into graph coordinates, e.g. height 200 and y 150 give 50.
    const QPointF location(point.x(), height() - point.y());   // graph coordinates, y up
    const double m = m_barMargin;
    for (auto it = m_barRects.constBegin(); it != m_barRects.constEnd(); ++it) {
        // Each bar's hit area is grown by the margin on every side, so a point in a gap still
        // reports a bar; where two grown areas overlap, the lower index is found first.
        const QRectF grown = it.value().adjusted(-m, -m, m, m);
        if (location.x() < grown.left() || location.x() >= grown.right() || location.y() < grown.top()
            || location.y() >= grown.bottom())
            continue;
        const QRectF bar = it.value();
        // A segment is looked up only inside the bar itself, in the bar's bottom-left coordinates,
        // which are the ones KZStackedBar uses.
        const QPointF inBar(location.x() - bar.x(), location.y() - bar.y());
        qint64 segment = KZNotFound;
        if (inBar.x() >= 0 && inBar.x() < bar.width() && inBar.y() >= 0 && inBar.y() < bar.height())
            segment = m_barViews.at(it.key())->indexOfSegmentWithPoint(inBar);
        return {it.key(), segment};
    }
    return {KZNotFound, KZNotFound};
}

void KZStackedBarGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionBars();
    positionLabels();
    // Resizing reuses the cached values and redraws without animation.
    drawBars(false);
}

void KZStackedBarGraph::mouseMoveEvent(QMouseEvent* event)
{
    // The delegate hears about every move, even when the bar and segment under the mouse have not
    // changed.
    const auto [bar, segment] = indexesAtPoint(event->position());
    if (m_delegate)
        m_delegate->didHoverOverBarAtIndex(this, bar, segment);
    QWidget::mouseMoveEvent(event);
}

void KZStackedBarGraph::leaveEvent(QEvent* event)
{
    if (m_delegate)
        m_delegate->didHoverOverBarAtIndex(this, KZNotFound, KZNotFound);
    QWidget::leaveEvent(event);
}
