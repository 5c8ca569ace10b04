// The header is read by hand before SQLite may open a file for writing: only a store of ours, an
// empty file or a creation that never committed passes; a journal beside a file never lets a file of
// another kind or of a newer layout through.
#include "history/store/QVStoreHeader.h"
#include "history/store/QVStoreSchema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The first `size` bytes of a SQLite file whose header names `applicationID` and `version`.
QByteArray sqliteHeader(quint32 applicationID, quint32 version, int size = 100)
{
    QByteArray header(100, '\0');
    header.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    qToBigEndian(version, header.data() + 60);
    qToBigEndian(applicationID, header.data() + 68);
    return header.left(size);
}

// The start of a rollback journal whose transaction began on a file of `pagesBefore` pages.
QByteArray journalHeader(quint32 pagesBefore)
{
    QByteArray header(28, '\0');
    header.replace(0, 8, QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8));
    qToBigEndian(pagesBefore, header.data() + 16);
    return header;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(QVStoreHeader, OnlyOurStoresEmptyFilesAndUncommittedCreationsPass)
{
    constexpr quint32 ours = QVStoreSchema::applicationID;
    constexpr quint32 current = QVStoreSchema::version;
    const QByteArray text("These are my notes, not a database.\n");
    const QString notSQLite = "not a Voltara history store (not a SQLite database)";
    const QString newer = QStringLiteral("written by a newer version of Voltara (store version %1)").arg(current + 1);
    const struct {
        const char* name;
        QByteArray file;      // null: no file
        QByteArray journal;   // null: no journal
        QString refusal;
    } cases[] = {
        {"missing", QByteArray(), QByteArray(), ""},
        {"empty", QByteArray(""), QByteArray(), ""},
        {"current", sqliteHeader(ours, current), QByteArray(), ""},
        {"older", sqliteHeader(ours, 1), QByteArray(), ""},
        {"newer", sqliteHeader(ours, current + 1), QByteArray(), newer},
        {"foreign", sqliteHeader(0, 0), QByteArray(), "not a Voltara history store"},
        {"cut short", sqliteHeader(ours, current, 60), QByteArray(), notSQLite},
        {"text", text, QByteArray(), notSQLite},
        // A killed creation: whatever the file holds, rolling the journal back leaves nothing.
        {"text, creation journal", text, journalHeader(0), ""},
        {"foreign, creation journal", sqliteHeader(0, 0), journalHeader(0), ""},
        // A journal of a transaction on a file that had pages: the file stays what it is.
        {"text, journal of a change", text, journalHeader(3), notSQLite},
        {"foreign, journal of a change", sqliteHeader(0, 0), journalHeader(3), "not a Voltara history store"},
        {"text, torn journal", text, journalHeader(0).left(20), notSQLite},
        // A newer store is never taken for a creation.
        {"newer, creation journal", sqliteHeader(ours, current + 1), journalHeader(0), newer},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.sqlite");
        if (!c.file.isNull())
            write(path, c.file);
        if (!c.journal.isNull())
            write(path + "-journal", c.journal);
        EXPECT_EQ(QVStoreHeader::refusal(path), c.refusal) << c.name;
    }
}
