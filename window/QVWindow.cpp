/*
 * A panel with no standard buttons. A press drags it from its background only while it is movable.
 */
#include "window/QVWindow.h"

#include <QMouseEvent>

QVWindow::QVWindow(QWidget* parent)
    : KZYosemitePanel(parent)
{
    setStandardButtons({});
}

void QVWindow::mousePressEvent(QMouseEvent* event)
{
    if (!isMovableByWindowBackground()) {
        QWidget::mousePressEvent(event);
        return;
    }
    KZYosemitePanel::mousePressEvent(event);
}
