/*
 * Fills the whole view with a colour chosen by the parity of the row, and repaints when the row
 * changes.
 */
#include "window/gauges/RWAlternatingRowView.h"

#include <QPainter>

RWAlternatingRowView::RWAlternatingRowView(QWidget* parent)
    : QWidget(parent)
{
}

void RWAlternatingRowView::setRow(qint64 row)
{
    m_row = row;
    update();
}

QColor RWAlternatingRowView::fillColor() const
{
    // In C++ a negative odd row gives -1 here, so it is white like a positive odd row.
    return m_row % 2 == 0 ? QColor::fromRgbF(0.97f, 0.97f, 0.97f, 1.0f) : QColor(Qt::white);
}

void RWAlternatingRowView::drawRect(QPainter& painter, const QRect& bounds) const
{
    painter.fillRect(bounds, fillColor());
}

void RWAlternatingRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter, rect());
}
