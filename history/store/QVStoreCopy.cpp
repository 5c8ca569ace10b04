#include "history/store/QVStoreCopy.h"

#include <QFile>
#include <QFileInfo>

QVStoreCopy::Result QVStoreCopy::make(const QString& path, const QString& fileName)
{
    if (!m_folder.isValid())
        return Result::NoFolder;
    m_path = m_folder.filePath(fileName);
    if (!QFile::copy(path, m_path))
        return Result::StoreNotCopied;
    // A log that is no regular file (a FIFO would block the copy) is left out.
    if (QFileInfo(path + "-wal").isFile() && !QFile::copy(path + "-wal", m_path + "-wal"))
        return Result::LogNotCopied;
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    return Result::Copied;
}
