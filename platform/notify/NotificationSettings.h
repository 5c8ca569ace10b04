#pragma once

#include <QString>
#include <QStringList>

// The desktop's own settings page for notifications, found by its desktop entry in the XDG
// applications folders: GNOME Settings' notifications panel or KDE System Settings' notifications
// module. Desktops without one have none, and nothing is opened.
class NotificationSettings {
public:
    // The desktop entry names looked for, in order.
    static QStringList desktopEntryNames();
    // The path of the first entry found, or an empty string.
    static QString desktopEntryPath();
    static bool exists() { return !desktopEntryPath().isEmpty(); }
    // The entry's command line with its field codes (%u, %F, ...) left out; empty when the file has
    // no usable Exec line.
    static QStringList commandForDesktopEntry(const QString& path);
    // Starts the settings page without waiting for it. False when there is none or it cannot start.
    static bool open();
};
