#pragma once

#include <QIcon>
#include <QString>

// The picture every Voltara notification carries, on the desktop's service and in the own windows
// alike: the application's icon, found in the icon theme under the name of its desktop entry, else
// the theme's battery icon.
class KZNotificationIcon {
public:
    // The application's desktop entry (without ".desktop"), which is also its icon's name.
    static constexpr const char* kDesktopEntry = "com.orlent.voltara";

    // The icon theme name to hand to the desktop's service.
    static QString themeName();
    // The picture for an own window: the application's window icon when one is set, else the
    // theme's icon of themeName(); null when the theme has neither.
    static QIcon icon();
};
