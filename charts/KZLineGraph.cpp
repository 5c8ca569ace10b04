/*
 * Draws a data source's values as a smoothed line, with optional x labels under the plot and y
 * labels along the left edge. reload() drives everything in order: it drops the caches and labels,
 * reads every value once into m_valueCache through computeScale, turns them into graph-coordinate
 * points and a path in layoutPoints, then builds labels whose positions come from those points.
 * Painting and hit testing read only the stored points and path. A resize restarts a single-shot
 * timer, and only its timeout lays the points and labels out again.
 */
#include "charts/KZLineGraph.h"

#include "charts/KZChartFonts.h"
#include "charts/KZChartLabeling.h"
#include "toolkit/BezierPathAdditions.h"
#include "toolkit/StringSize.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

KZLineGraph::KZLineGraph(QWidget* parent)
    : QWidget(parent)
{
    // Without mouse tracking, move events arrive only while a button is held, and hover would not
    // be reported.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Line chart"));
    m_redrawDelayTimer.setSingleShot(true);
    m_redrawDelayTimer.setInterval(100);
    connect(&m_redrawDelayTimer, &QTimer::timeout, this, &KZLineGraph::redrawAfterResize);
}

KZLineGraph::~KZLineGraph() = default;

double KZLineGraph::graphWidth() const
{
    // Only one margin is subtracted per side; the y-label band is taken off once when y labels are
    // shown.
    return width() - 2 * m_margin - (m_showsYLabels ? yLabelBand : 0);
}

double KZLineGraph::graphHeight() const
{
    return (height() - (m_showsXLabels ? xLabelBand : 0)) * (1 - m_maxValuePadding);
}

QList<QLabel*> KZLineGraph::xLabels() const
{
    QList<QLabel*> result;
    for (const auto& label : m_xLabels)
        result.append(label.data());
    return result;
}

QList<QLabel*> KZLineGraph::yLabels() const
{
    QList<QLabel*> result;
    for (const auto& label : m_yLabels)
        result.append(label.data());
    return result;
}

void KZLineGraph::reload()
{
    m_valueCache.clear();
    m_bezierPath = QPainterPath();
    // The first reload fixes the line's colour and width.
    if (!m_hasStrokeLayer) {
        m_hasStrokeLayer = true;
        m_installedStrokeColor = m_strokeColor;
        m_installedLineWidth = m_lineWidth;
    }
    // Old labels are deleted before new ones are made, so repeated reloads do not stack labels.
    if (m_hasLabels)
        resetLabels();
    // computeScale must run first: layoutPoints reads only m_valueCache and the scale it sets, and
    // the x labels are centred on the points layoutPoints stores.
    computeScale();
    layoutPoints(true);
    if (m_showsXLabels)
        createXLabels();
    if (m_showsYLabels)
        createYLabels();
}

void KZLineGraph::reloadAnimated(bool animated)
{
    // The animated property alone decides whether the reveal runs.
    Q_UNUSED(animated);
    reload();
}

void KZLineGraph::resetLabels()
{
    m_xLabelCache.clear();
    m_yLabelCache.clear();
    for (const auto& label : m_xLabels)
        delete label.data();
    for (const auto& label : m_yLabels)
        delete label.data();
    m_xLabels.clear();
    m_yLabels.clear();
    m_hasLabels = false;
}

void KZLineGraph::computeScale()
{
    // A negative count from the data source is treated as no points.
    m_count = m_dataSource ? qMax<qint64>(0, m_dataSource->numberOfPointsInLineGraph(this)) : 0;
    float largest = 0;
    // Starting at 2^63 lets any real value lower it; with no points it stays there and the minimum
    // below falls back to 50.
    float smallest = static_cast<float>(std::ldexp(1.0, 63));
    for (qint64 i = 0; i < m_count; ++i) {
        const float value = static_cast<float>(m_dataSource->valueForPointAtIndex(this, i));
        m_valueCache.insert(i, value);
        largest = qMax(largest, value);
        smallest = qMin(smallest, value);
    }
    // The bottom of the scale never exceeds 50: values from 60 to 80 give 50, values from 20 to 80
    // give 20.
    m_minValue = qMin(50.0, static_cast<double>(smallest));
    // -1 means no custom maximum.
    m_maxValue = m_customMaxValue != -1 ? m_customMaxValue : static_cast<double>(largest);
}

void KZLineGraph::layoutPoints(bool allowAnimation)
{
    m_pointDict.clear();
    QList<QPointF> points;
    const double xBand = m_showsXLabels ? xLabelBand : 0;
    const double yBand = m_showsYLabels ? yLabelBand : 0;
    const double plotHeight = graphHeight();
    const double span = m_maxValue - m_minValue;
    const qint64 n = m_count;
    for (qint64 i = 0; i < n; ++i) {
        const double v = m_valueCache.value(i);
        // A scale without height puts the line along the middle of the plot.
        const float share = span != 0 ? static_cast<float>((v - m_minValue) / span) : 0.5f;
        // Example: plot height 100, scale 50 to 100, value 75 gives share 0.5, y = 50, plus a
        // 20-point x band gives 70.
        const double y = std::floor(static_cast<float>(share * plotHeight)) + xBand;
        // Each point gets an equal share of the width, starting at its left edge: width 300 with 3
        // points puts them at 0, 100 and 200, before the band and margin.
        const double x = i * (graphWidth() / n) + yBand + m_margin;
        m_pointDict.insert(i, QPointF(x, y));
        points.append(QPointF(x, y));
    }
    m_bezierPath = points.isEmpty() ? QPainterPath() : KZBezierPath::smoothedPath(points, 2);

    // A running reveal is stopped so two animations never write m_strokeEnd at once.
    if (m_animation)
        m_animation->stop();
    m_strokeEnd = 1;
    if (allowAnimation && m_animated && m_animationDuration > 0 && !points.isEmpty()) {
        m_strokeEnd = 0;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The duration is kept in seconds and the animation wants milliseconds.
        animation->setDuration(static_cast<int>(m_animationDuration * 1000));
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_strokeEnd = value.toDouble();
            update();
        });
        m_animation = animation;
        // The animation deletes itself when done, and the guarded m_animation then reads null.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

QLabel* KZLineGraph::makeLabel(Qt::Alignment alignment)
{
    auto* label = new QLabel(this);
    // Labels stay hidden until placement shows those that do not overlap, and they let mouse
    // events through so hover still reaches the graph.
    label->hide();
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(m_labelFont.value_or(KZBoldSystemFont(12)));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, m_labelColor.value_or(QColor(Qt::black)));
    label->setPalette(p);
    return label;
}

void KZLineGraph::createXLabels()
{
    m_hasLabels = true;
    if (!m_dataSource || m_count == 0)
        return;
    // The title for index 0 serves as a probe: without it no x labels are made, and the answer is
    // cached so placement does not ask again.
    const std::optional<QString> first = m_dataSource->titleForXLabelAtIndex(this, 0);
    if (!first)
        return;
    m_xLabelCache.insert(0, *first);
    const QList<bool> labelled = KZChartLabelledItems(m_count);
    for (qint64 i = 0; i < m_count; ++i)
        m_xLabels.append(labelled.at(i) ? makeLabel(Qt::AlignHCenter) : nullptr);
    positionXLabels();
}

void KZLineGraph::positionXLabels()
{
    KZChartPlaceXLabels(
        this, m_xLabels, m_xLabelCache,
        [this](qsizetype i) { return m_dataSource ? m_dataSource->titleForXLabelAtIndex(this, i) : std::nullopt; },
        [this](qsizetype i) { return m_pointDict.value(i).x(); }, m_showsYLabels ? 25 : 0, graphWidth());
}

void KZLineGraph::createYLabels()
{
    m_hasLabels = true;
    if (!m_dataSource)
        return;
    // Five values at 0, 25, 50, 75 and 100 % of the scale: 50 to 150 gives 50, 75, 100, 125 and
    // 150, printed without decimals.
    for (int i = 0; i < 5; ++i) {
        QLabel* label = makeLabel(Qt::AlignLeft);
        label->setText(QString::asprintf("%0.0f", m_minValue + (m_maxValue - m_minValue) * 0.25 * i));
        m_yLabels.append(label);
    }
    // Only a data source that gives titles gets labels.
    if (!m_dataSource->titleForYLabelWithValue(this, m_yLabels.first()->text().toDouble())) {
        for (const auto& label : m_yLabels)
            delete label.data();
        m_yLabels.clear();
        return;
    }
    positionYLabels();
}

void KZLineGraph::positionYLabels()
{
    if (m_yLabels.isEmpty())
        return;
    // Four equal gaps, rounded up: a plot height of 190 gives steps of 48.
    const double step = std::ceil(graphHeight() / (m_yLabels.size() - 1));
    const double xBand = m_showsXLabels ? xLabelBand : 0;
    const double h = height();
    QRect lastPlaced;
    for (qsizetype i = 0; i < m_yLabels.size(); ++i) {
        QLabel* label = m_yLabels.at(i);
        if (!label)
            continue;
        if (!m_yLabelCache.contains(i)) {
            const std::optional<QString> title = m_dataSource ? m_dataSource->titleForYLabelWithValue(this, label->text().toDouble())
                                                              : std::nullopt;
            // Without a title, the label keeps its number.
            m_yLabelCache.insert(i, title.value_or(label->text()));
        }
        label->setText(m_yLabelCache.value(i));
        const QSizeF size = kz_sizeWithWidth(label->text(), std::numeric_limits<float>::max(), label->font(), 0);
        // The label's top edge sits at the height of its value.
        const double top = i * step + xBand;
        // Offsets are measured up from the bottom, so h - top turns them into the widget's
        // top-down y.
        const QRect frame = QRectF(0, h - top, size.width(), size.height()).toAlignedRect();
        label->setGeometry(frame);
        if (lastPlaced.isNull() || !lastPlaced.intersects(frame)) {
            label->show();
            lastPlaced = frame;
        }
    }
}

void KZLineGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize restarts the timer, so a drag redraws once, 0.1 s after it stops.
    m_redrawDelayTimer.start();
}

bool KZLineGraph::isRedrawPending() const
{
    return m_redrawDelayTimer.isActive();
}

void KZLineGraph::redrawAfterResize()
{
    // A resize lays the points out again without replaying the reveal.
    layoutPoints(false);
    positionXLabels();
    positionYLabels();
}

void KZLineGraph::paintEvent(QPaintEvent*)
{
    // Nothing is drawn before the first reload, and then in the colour and width that reload
    // recorded.
    if (!m_hasStrokeLayer || m_bezierPath.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_installedStrokeColor, m_installedLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Graph coordinates have y up.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height()));
    if (m_strokeEnd >= 1) {
        painter.drawPath(m_bezierPath);
        return;
    }
    // Part of the line, from its first point, as far as the animation has come.
    QPolygonF line;
    // The path is flattened into one polyline and its length measured; the walk then takes whole
    // segments until the animated share is used up. Segments of 30 and 70 with m_strokeEnd 0.5
    // leave 50: the first is drawn whole, and the line stops 20/70 of the way along the second.
    for (const QPolygonF& polygon : m_bezierPath.toSubpathPolygons())
        line += polygon;
    double length = 0;
    for (qsizetype i = 1; i < line.size(); ++i)
        length += QLineF(line.at(i - 1), line.at(i)).length();
    double remaining = length * m_strokeEnd;
    QPolygonF shown;
    if (!line.isEmpty())
        shown.append(line.first());
    for (qsizetype i = 1; i < line.size() && remaining > 0; ++i) {
        const QLineF segment(line.at(i - 1), line.at(i));
        if (segment.length() <= remaining) {
            shown.append(line.at(i));
            remaining -= segment.length();
        } else {
            shown.append(segment.pointAt(remaining / segment.length()));
            remaining = 0;
        }
    }
    painter.drawPolyline(shown);
}

QRect KZLineGraph::rectForItemAtIndex(qint64 index) const
{
    // The result is empty for an index without a point.
    if (!m_pointDict.contains(index) || m_pointDict.isEmpty())
        return {};
    const double yBand = m_showsYLabels ? yLabelBand : 0;
    const double xBand = m_showsXLabels ? xLabelBand : 0;
    // Example: width 320, margin 0, a 45-point band and 5 points give columns of 55.
    const double w = std::ceil((width() - m_margin - yBand) / m_pointDict.size());
    const double x = m_pointDict.value(index).x() - w / 2;
    // The column starts the x band's height below the widget's top and reaches its bottom edge.
    return QRectF(x, xBand, w, height() - xBand).toAlignedRect();
}

qint64 KZLineGraph::indexAtPoint(const QPointF& point) const
{
    if (m_pointDict.isEmpty())
        return KZNotFound;
    // The widget's y runs down, so it is flipped to match the graph coordinates.
    const QPointF location(point.x(), height() - point.y());
    const double column = std::ceil(graphWidth() / m_pointDict.size());
    const double columnHeight = graphHeight();
    for (auto it = m_pointDict.constBegin(); it != m_pointDict.constEnd(); ++it) {
        const double x = it.value().x();
        // Each column begins at its point's x and runs one column width to the right; the first
        // match in index order wins.
        if (location.x() >= x && location.x() < x + column && location.y() >= 0 && location.y() < columnHeight)
            return it.key();
    }
    return KZNotFound;
}

void KZLineGraph::mouseMoveEvent(QMouseEvent* event)
{
    // The delegate hears every move, even when the index has not changed.
    const qint64 index = indexAtPoint(event->position());
    if (m_delegate)
        m_delegate->didHoverOverPointAtIndex(this, index);
    QWidget::mouseMoveEvent(event);
}

void KZLineGraph::leaveEvent(QEvent* event)
{
    if (m_delegate)
        m_delegate->didHoverOverPointAtIndex(this, KZNotFound);
    QWidget::leaveEvent(event);
}
