/*
 * Builds chart fonts from the application's font with the size rounded to whole pixels; the bold
 * one starts from the regular one.
 */
#include "charts/KZChartFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont KZSystemFont(double size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(size));
    font.setBold(false);
    return font;
}

QFont KZBoldSystemFont(double size)
{
    QFont font = KZSystemFont(size);
    font.setBold(true);
    return font;
}
