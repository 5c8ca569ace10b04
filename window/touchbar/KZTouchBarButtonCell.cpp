/*
 * Paints a button in two passes: first the bezel (background fill, optional gradient, optional
 * 1-pixel stroke), then the title. Each pass picks normal or pressed colours from the virtual
 * getters according to mouseDown, so subclasses only change colours and never the drawing.
 */
#include "window/touchbar/KZTouchBarButtonCell.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

void KZTouchBarButtonCell::drawBezelWithFrame(QPainter& painter, const QRectF& frame) const
{
    const std::optional<QColor> stroke = m_mouseDown ? strokeColorPressed() : strokeColor();
    const QColor background = m_mouseDown ? backgroundColorPressed() : backgroundColor();
    const std::optional<QLinearGradient> gradient = m_mouseDown ? backgroundGradientPressed() : backgroundGradient();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel stroke wholly inside the frame instead of clipped at
    // its edges.
    path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(path, background);
    if (gradient) {
        // Bottom to top, as an angle of 90 degrees runs.
        QLinearGradient upwards(*gradient);
        upwards.setStart(frame.center().x(), frame.bottom());
        upwards.setFinalStop(frame.center().x(), frame.top());
        painter.fillPath(path, upwards);
    }
    if (stroke) {
        painter.setPen(QPen(*stroke, 1));
        painter.drawPath(path);
    }
    painter.restore();
}

void KZTouchBarButtonCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QString& title) const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    QRectF textFrame = frame;
    // Centres one text line vertically. For a 30-pixel frame and a line height of 16, floor(15 -
    // 8) + 1 = 8.
    textFrame.moveTop(std::floor(frame.height() * 0.5 - metrics.height() * 0.5) + 1);
    painter.save();
    painter.setFont(font);
    painter.setPen(m_mouseDown ? titleColorPressed() : titleColor());
    painter.drawText(QRectF(textFrame.x(), textFrame.y(), textFrame.width(), metrics.height()), Qt::AlignHCenter, title);
    painter.restore();
}
