#pragma once

#include "window/touchbar/KZTouchBarButtonCell.h"

// A touch bar button in red; pressed, the same at 0.8 opacity; white titles.
class KZRedTouchBarButtonCell : public KZTouchBarButtonCell {
public:
    QColor titleColor() const override { return Qt::white; }
    QColor titleColorPressed() const override { return Qt::white; }
    QColor backgroundColor() const override { return QColor::fromRgbF(1.0f, 0.2863f, 0.4f, 1.0f); }
    QColor backgroundColorPressed() const override { return QColor::fromRgbF(1.0f, 0.2863f, 0.4f, 0.8f); }
};
