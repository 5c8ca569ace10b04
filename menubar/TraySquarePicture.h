#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// The status item as a picture for a square tray slot. A tray gives its icons a square (22 x 22
// through an XEmbed tray, the panel's icon size on a StatusNotifierItem host); the status item's
// wide picture (icon, then text) would be shrunk into it until nothing reads. This picture is made
// for the square: the battery outline fills the slot's width, the number (if any) is drawn across the
// battery in bold at the largest size that fits, and every shape has an edge in a contrasting colour,
// so it reads on light and dark panels alike.
//
// A plain value: the status item fills it from its state and hands icon() to the tray.
struct TraySquarePicture {
    enum class Kind {
        Battery,         // on battery: outline and charge bar
        ExternalPower,   // on external power: outline, charge bar and the plug
        NoBattery,       // no battery: crossed-out outline
    };

    Kind kind = Kind::Battery;
    // Charge, 0 to 1: the width of the bar.
    double level = 0;
    // The number drawn over the battery ("42", "1:30"); empty: the battery alone, larger.
    QString text;
    // Outline, text, plug and cross.
    QColor outlineColor;
    // The charge bar.
    QColor fillColor;
    // The contrasting edge around every shape and the battery's inside.
    QColor edgeColor;

    bool operator==(const TraySquarePicture&) const = default;

    // The sizes in the icon, in points; each also at device pixel ratio 2.
    static const QList<int>& sizes();

    // The picture `size` points square at `devicePixelRatio`.
    QImage image(int size, double devicePixelRatio = 1) const;
    // Every size of sizes() at ratios 1 and 2, so each host picks a sharp one; each is drawn when a
    // host asks for it (TraySquareIconEngine).
    QIcon icon() const;

    // The number of a status text: "42" of "42%", "1:30" of "01:30"; empty for a text that is not a
    // number ("Calculating...", "∞").
    static QString numberText(const QString& statusText);
};
