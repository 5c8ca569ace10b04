#include "window/gauges/QVTableView.h"

#include <QMouseEvent>
#include <QWindow>

QVTableView::QVTableView(QWidget* parent)
    : QTableWidget(parent)
{
}

void QVTableView::mousePressEvent(QMouseEvent* event)
{
    QWidget* top = window();
    // The window says whether it may be moved (a docked window may not).
    const QVariant movable = top->property("kz_movableByWindowBackground");
    if (event->button() == Qt::LeftButton && mouseDownCanMoveWindow() && movable.toBool() && top->windowHandle()
        && top->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}
