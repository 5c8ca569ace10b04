/*
 * Serves a QIcon by drawing the held TraySquarePicture afresh for every request instead of storing
 * pixmaps. pixmap() draws a square of the smaller requested side, paint() reaches the same drawing
 * through pixmap(), and clone() copies the picture, so each icon copy keeps an engine of its own.
 */
#include "menubar/TraySquareIconEngine.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

TraySquareIconEngine::TraySquareIconEngine(const TraySquarePicture& picture)
    : m_picture(picture)
{
}

QPixmap TraySquareIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    if (side <= 0)
        return QPixmap();
    // A fresh image, so the paint engine that drew it is not kept alive by the pixmap.
    return QPixmap::fromImage(m_picture.image(side).copy());
}

// Works in device pixels: a 22 × 22 rectangle on a ratio-2 device asks pixmap() for 44 × 44, then
// draws it back at 22 × 22 logical size so it stays sharp.
void TraySquareIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = int(std::lround(std::min(rect.width(), rect.height()) * ratio));
    QPixmap picture = pixmap(QSize(side, side), mode, state);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(ratio);
    const QSizeF drawn = QSizeF(picture.size()) / ratio;
    painter->drawPixmap(QRectF(QPointF(rect.center()) - QPointF(drawn.width(), drawn.height()) / 2 + QPointF(0.5, 0.5),
                               drawn),
                        picture, QRectF(picture.rect()));
}

QList<QSize> TraySquareIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    // Twelve sizes in all: 16 to 64 at ratio 1, then 32 to 128.
    for (int ratio : {1, 2}) {
        for (int size : TraySquarePicture::sizes())
            sizes.append(QSize(size * ratio, size * ratio));
    }
    return sizes;
}

QIconEngine* TraySquareIconEngine::clone() const
{
    return new TraySquareIconEngine(m_picture);
}
