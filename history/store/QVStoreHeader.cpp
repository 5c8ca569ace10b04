#include "history/store/QVStoreHeader.h"

#include "history/store/QVStoreSchema.h"

#include <QByteArray>
#include <QFile>

namespace {

// Reads a big-endian 32-bit field of the SQLite file header.
quint32 headerField(const QByteArray& header, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(header.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// True when `path`-journal is the rollback journal of a transaction that began on an empty file:
// rolling it back leaves nothing, so the file is only an uncommitted creation.
bool isUncommittedCreation(const QString& path)
{
    QFile journal(path + "-journal");
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = journal.read(28);
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return header.size() == 28 && header.startsWith(magic) && headerField(header, 16) == 0;
}

} // namespace

QString QVStoreHeader::refusal(const QString& path, QVStoreRefusal::Kind* kind)
{
    QVStoreRefusal::Kind ignored;
    QVStoreRefusal::Kind& verdict = kind ? *kind : ignored;
    verdict = QVStoreRefusal::Kind::Unusable;
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QByteArray header = file.read(100);
    QString reason;
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        reason = QStringLiteral("not a Voltara history store (not a SQLite database)");
    else if (headerField(header, 68) != static_cast<quint32>(QVStoreSchema::applicationID))
        reason = QStringLiteral("not a Voltara history store");
    if (!reason.isEmpty())
        verdict = QVStoreRefusal::Kind::Foreign;
    else if (headerField(header, 60) > static_cast<quint32>(QVStoreSchema::version))
        return QStringLiteral("written by a newer version of Voltara (store version %1)").arg(headerField(header, 60));
    if (!reason.isEmpty() && isUncommittedCreation(path))
        return {};
    return reason;
}
