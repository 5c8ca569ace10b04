#pragma once

#include "window/touchbar/KZTouchBarButtonCell.h"

// A touch bar button in blue; pressed, the same at 0.8 opacity; white titles.
class KZBlueTouchBarButtonCell : public KZTouchBarButtonCell {
public:
    QColor titleColor() const override { return Qt::white; }
    QColor titleColorPressed() const override { return Qt::white; }
    QColor backgroundColor() const override { return QColor::fromRgbF(0.0f, 0.5686f, 1.0f, 1.0f); }
    QColor backgroundColorPressed() const override { return QColor::fromRgbF(0.0f, 0.5686f, 1.0f, 0.8f); }
};
