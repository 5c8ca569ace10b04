/*
 * Checks a collector folder, writes voltara.prom into it atomically with QSaveFile, and removes
 * it. write checks the folder through folderError first. Each method returns an error text, or
 * nothing on success.
 */
#include "cli/MetricsTextfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::optional<QString> MetricsTextfile::folderError(const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("no folder given");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    // access() answers for this process as it is: its user, groups, ACLs and a read-only mount.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 is not writable: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

std::optional<QString> MetricsTextfile::write(const QString& folder, const QByteArray& content)
{
    if (const auto error = folderError(folder))
        return error;
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    // QSaveFile writes to a temporary file and renames it only on commit(); if it is never
    // committed, the temporary file is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("could not write %1: %2").arg(path, file.errorString());
    // The collector runs as a user of its own: the file is for everyone to read, whatever the umask.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    // A short write counts as a failure, and commit() runs only after a full write, so the old
    // file stays in place.
    if (file.write(content) != content.size() || !file.commit())
        return QStringLiteral("could not write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

std::optional<QString> MetricsTextfile::remove(const QString& folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    QFile file(path);
    // A missing file counts as success, so removing twice is not an error.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return QStringLiteral("could not remove %1: %2").arg(path, file.errorString());
}
