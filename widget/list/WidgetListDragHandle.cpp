/*
 * A small focusable grip that turns a left-button press and move into drag signals carrying global
 * positions. It also turns the Up, Down and Escape keys into step and cancel signals. A press only
 * arms it. Moves emit nothing until the pointer has gone the platform's start-drag distance; after
 * that every move emits dragMoved, and the release emits dragFinished.
 */
#include "widget/list/WidgetListDragHandle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

WidgetListDragHandle::WidgetListDragHandle(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
    // Strong focus lets a click or Tab give it the keyboard, which the arrow keys and the
    // focus-coloured lines need.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize WidgetListDragHandle::sizeHint() const
{
    return {22, 22};
}

void WidgetListDragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal cx = width() / 2.0;
    const qreal cy = height() / 2.0;
    for (int i = -1; i <= 1; ++i)
        painter.drawLine(QPointF(cx - 6, cy + i * 4), QPointF(cx + 6, cy + i * 4));
}

void WidgetListDragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->globalPosition().toPoint();
}

void WidgetListDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint pos = event->globalPosition().toPoint();
    // Below the threshold, a small jitter is not a drag. With a start distance of 10, a move of 3
    // right and 4 down (Manhattan length 7) is ignored. Once dragging has begun, every move
    // passes.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    emit dragMoved(pos);
}

void WidgetListDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A click without movement releases silently, so no row moves.
    if (m_dragging) {
        m_dragging = false;
        emit dragFinished(event->globalPosition().toPoint());
    }
}

void WidgetListDragHandle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        emit stepRequested(-1);
    else if (event->key() == Qt::Key_Down)
        emit stepRequested(1);
    else if (event->key() == Qt::Key_Escape && m_pressed) {
        // Escape only cancels an armed press; at any other time it goes to the base class.
        m_pressed = m_dragging = false;
        emit dragCancelled();
    } else
        QWidget::keyPressEvent(event);
}
