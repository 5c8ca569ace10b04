#pragma once

#include "menubar/TraySquarePicture.h"

#include <QIconEngine>

// The tray's square icon: draws its picture at the size a host asks for when it asks, and keeps no
// pixels in between. Hosts learn the offered sizes from availableSizes() (each of
// TraySquarePicture::sizes() at ratios 1 and 2).
class TraySquareIconEngine : public QIconEngine {
public:
    explicit TraySquareIconEngine(const TraySquarePicture& picture);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    TraySquarePicture m_picture;
};
