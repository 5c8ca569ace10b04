/*
 * Picks which items along a graph's x-axis get a label and places those labels along the graph's
 * bottom edge. KZChartLabelledItems asks a nice labeler once and tests each index through
 * KZChartIsLabelledIndex. KZChartPlaceXLabels then fills the titles through a cache the caller
 * owns, so each index's title is asked at most once until the caller clears the cache.
 */
#include "charts/KZChartLabeling.h"

#include "charts/KZChartNiceLabeler.h"
#include "toolkit/StringSize.h"

#include <QLabel>

#include <limits>

bool KZChartIsLabelledIndex(const QList<qint64>& niceLabels, qsizetype index)
{
    // Index 0 is checked against position 0, every later index against the next position up: index
    // 3 is labelled only when 4 is among the positions, and position 1 is never consulted.
    const qint64 position = index == 0 ? 0 : qint64(index) + 1;
    return niceLabels.contains(position);
}

QList<bool> KZChartLabelledItems(qsizetype itemCount)
{
    QList<bool> labelled;
    if (itemCount <= 0)
        return labelled;
    const QList<qint64> positions = KZChartNiceLabeler::labelerWithMin(0, itemCount, 8).niceLabels();
    labelled.reserve(itemCount);
    for (qsizetype i = 0; i < itemCount; ++i)
        labelled.append(KZChartIsLabelledIndex(positions, i));
    return labelled;
}

void KZChartPlaceXLabels(QWidget* graph, const QList<QPointer<QLabel>>& labels, QHash<qint64, QString>& cache,
                         const std::function<std::optional<QString>(qsizetype)>& titleAtIndex,
                         const std::function<double(qsizetype)>& centreAtIndex, double inset, double rightLimit)
{
    QRect lastPlaced;
    const double h = graph->height();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        if (!label)
            continue;
        // A missing title is cached as empty text, so it is not asked again either.
        if (!cache.contains(i))
            cache.insert(i, titleAtIndex(i).value_or(QString()));
        label->setText(cache.value(i));
        const QSizeF size = kz_sizeWithWidth(label->text(), std::numeric_limits<float>::max(), label->font(), 0);
        double x = centreAtIndex(i) - size.width() / 2;
        // Once set, the left alignment is not reset by later calls on the same label.
        if (x < 0) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            x = 0;
        }
        x += inset;
        // Overflow moves the label so it ends at the graph's right edge, regardless of the inset.
        if (x + size.width() > rightLimit)
            x = graph->width() - size.width();
        const QRect frame = QRectF(x, h - size.height(), size.width(), size.height()).toAlignedRect();
        label->setGeometry(frame);
        // Overlap is tested only against the last label shown, so a hidden label never blocks the
        // ones after it.
        if (lastPlaced.isNull() || !lastPlaced.intersects(frame)) {
            label->show();
            lastPlaced = frame;
        }
    }
}
