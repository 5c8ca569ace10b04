#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

// The labelled-index rule of the graphs: for a run of `itemCount` items, asks a labeler with
// min 0, max itemCount and maxTicks 8 once; item 0 is labelled when 0 is among the positions,
// item i >= 1 when i + 1 is. Returns one flag per item, in index order.
QList<bool> KZChartLabelledItems(qsizetype itemCount);

// The same rule for one index against positions already read from a labeler.
bool KZChartIsLabelledIndex(const QList<qint64>& niceLabels, qsizetype index);

// Places the x-axis labels of a graph along its bottom edge: each label (null = not labelled) gets
// its title (asked once through `titleAtIndex` and kept in `cache`) and is centred on
// `centreAtIndex`, moved right by `inset`, kept inside the graph (left-aligned at the left edge,
// pulled in when it passes `rightLimit`), and shown only when it does not overlap the label last
// shown.
void KZChartPlaceXLabels(QWidget* graph, const QList<QPointer<QLabel>>& labels, QHash<qint64, QString>& cache,
                         const std::function<std::optional<QString>(qsizetype)>& titleAtIndex,
                         const std::function<double(qsizetype)>& centreAtIndex, double inset, double rightLimit);
