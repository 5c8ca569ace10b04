#pragma once

#include <QString>
#include <QTemporaryDir>

// A private copy of a store file and its write-ahead log, in a temporary folder of its own that goes
// with the object. Reading the copy can never touch the original or its side files, and the rows
// still in the log are read too.
class QVStoreCopy {
public:
    enum class Result { Copied, NoFolder, StoreNotCopied, LogNotCopied };

    // Copies `path`, and `path`-wal when that is a file, as `fileName` (and its -wal) into the folder.
    // The copy belongs to its owner alone, who may write it.
    Result make(const QString& path, const QString& fileName);
    // The copied store file (empty before make()).
    QString path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};
