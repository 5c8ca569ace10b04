#pragma once

#include "window/touchbar/KZTouchBarButtonCell.h"

// A touch bar button in the control colour of the dark bar; pressed, the selected-control colour; white titles.
class KZNormalTouchBarButtonCell : public KZTouchBarButtonCell {
public:
    QColor titleColor() const override { return Qt::white; }
    QColor titleColorPressed() const override { return Qt::white; }
    QColor backgroundColor() const override { return QColor(0x4A, 0x4A, 0x4A); }
    QColor backgroundColorPressed() const override { return QColor(0x6A, 0x6A, 0x6A); }
};
