#pragma once

#include <QString>
#include <QVariantMap>

// One notification for the desktop's notification service: what the service shows, plus the
// caller's data. The service fills `identifier` once the server has accepted it (0 before).
struct DesktopNotification {
    // The freedesktop urgency levels, as the "urgency" hint carries them.
    enum class Urgency : quint8 { Low = 0, Normal = 1, Critical = 2 };

    QString title;
    QString subtitle;
    QString informativeText;
    QString actionButtonTitle;   // empty: the service's default
    QString otherButtonTitle;    // empty: the service's default
    QString soundName;
    // A name of the icon theme (or a file URI); empty: none.
    QString iconName;
    // The desktop entry the notification belongs to, without ".desktop"; empty: none.
    QString desktopEntry;
    // A critical notification stays until the user dismisses it.
    Urgency urgency = Urgency::Normal;
    bool hasActionButton = true;
    QVariantMap userInfo;
    quint32 identifier = 0;
};
