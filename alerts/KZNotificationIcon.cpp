/*
 * Picks the notification picture: the theme icon named after the desktop entry, else the theme's
 * battery icon, with own windows preferring the window icon.
 */
#include "alerts/KZNotificationIcon.h"

#include <QGuiApplication>

QString KZNotificationIcon::themeName()
{
    const QString application = QString::fromLatin1(kDesktopEntry);
    return QIcon::hasThemeIcon(application) ? application : QStringLiteral("battery");
}

QIcon KZNotificationIcon::icon()
{
    const QIcon window = QGuiApplication::windowIcon();
    return window.isNull() ? QIcon::fromTheme(themeName()) : window;
}
