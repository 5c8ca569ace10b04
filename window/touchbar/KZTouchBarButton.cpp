/*
 * Runs a button whose drawing and pressed look live in a swappable cell. Presses set the cell's
 * mouseDown flag and repaint. Releases clear it and emit clicked only inside the bounds. Enable
 * changes reset the paint opacity.
 */
#include "window/touchbar/KZTouchBarButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

KZTouchBarButton::KZTouchBarButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_cell(std::make_unique<KZTouchBarButtonCell>())
{
    setText(title);
    setAccessibleName(title);
    updateEnabled();
}

KZTouchBarButton::~KZTouchBarButton() = default;

void KZTouchBarButton::setCell(std::unique_ptr<KZTouchBarButtonCell> cell)
{
    m_cell = std::move(cell);
    update();
}

void KZTouchBarButton::setEnabled(bool enabled)
{
    QAbstractButton::setEnabled(enabled);
    updateEnabled();
}

void KZTouchBarButton::updateEnabled()
{
    // Called from setEnabled and from changeEvent, so the opacity follows enablement however it
    // changes, such as when a parent is disabled.
    m_alphaValue = isEnabled() ? 1.0 : 0.8;
    update();
}

void KZTouchBarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        updateEnabled();
    QAbstractButton::changeEvent(event);
}

QSize KZTouchBarButton::sizeHint() const
{
    // The text width plus 12 pixels on each side, and 30 pixels high, which is the strip's bar
    // height.
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 30);
}

void KZTouchBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_alphaValue);
    // Without a cell nothing is drawn at all.
    if (!m_cell)
        return;
    m_cell->drawBezelWithFrame(painter, rect());
    m_cell->drawInteriorWithFrame(painter, rect(), text());
}

void KZTouchBarButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (m_cell) {
        m_cell->setMouseDown(true);
        update();
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void KZTouchBarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_cell) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    m_cell->setMouseDown(false);
    if (!isEnabled())
        return;
    update();
    event->accept();
    // A release outside the bounds cancels the click. The cell's pressed flag was already cleared
    // above either way.
    if (rect().contains(event->position().toPoint()))
        emit clicked(isChecked());
}
