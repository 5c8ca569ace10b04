/*
 * Finds a notifications settings page by looking up known desktop entry names in the XDG
 * applications folders, then starts that entry's Exec command detached. desktopEntryPath accepts
 * only an entry whose command yields at least one word, and open relies on that when it takes the
 * program from the front of the list.
 */
#include "platform/notify/NotificationSettings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

QStringList NotificationSettings::desktopEntryNames()
{
    return {
        QStringLiteral("gnome-notifications-panel.desktop"),
        QStringLiteral("kcm_notifications.desktop"),
        QStringLiteral("org.kde.kcm_notifications.desktop"),
    };
}

QString NotificationSettings::desktopEntryPath()
{
    for (const QString& name : desktopEntryNames()) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
        // A file that is found but has no usable Exec line is passed over, so the next name is
        // tried.
        if (!path.isEmpty() && !commandForDesktopEntry(path).isEmpty())
            return path;
    }
    return {};
}

QStringList NotificationSettings::commandForDesktopEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    QString exec;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header resets the flag, so an Exec line in a later group, such as an
            // action group, is ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inMainGroup && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    QStringList command;
    // For Exec=prog --page %u the result is prog and --page. Without an Exec line, exec stays
    // empty and so does the result.
    for (const QString& argument : QProcess::splitCommand(exec)) {
        // Field codes stand for files, addresses or the entry itself: a settings page takes none.
        if (argument.size() == 2 && argument.startsWith(QLatin1Char('%')))
            continue;
        command << argument;
    }
    return command;
}

bool NotificationSettings::open()
{
    const QString path = desktopEntryPath();
    if (path.isEmpty())
        return false;
    QStringList command = commandForDesktopEntry(path);
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}
