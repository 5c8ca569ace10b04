// A store that cannot be used is never used silently and never abandoned silently: the application's
// open moves a damaged store aside, reads every row it can into a new one and says so; a foreign
// file in the documents folder is left alone; a file that may be sound is never moved.
#include "history/store/QVHistoryStore.h"
#include "support/DamagedStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

// An unreadable or missing file gives an empty result, which never equals a 32-byte SHA-256
// digest.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A store of ours with `rows` snapshots (dates 1...rows), closed cleanly.
void writeStore(const QString& path, int rows)
{
    QVHistoryStore store;
    ASSERT_TRUE(store.openAtPath(path));
    for (int i = 1; i <= rows; ++i) {
        QVSnapshot s;
        // Dates 1, 2, 3 and so on give each row its own date.
        s.date = i;
        s.chargeLevel = 50;
        s.powerUsageWatts = 8.5;
        s.isConnectedToPowerSource = false;
        store.saveSnapshot(s);
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so files can be put in the data and Documents folders
    // before the application has made them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class StoreRescueTest : public ::testing::Test {
protected:
    // HOME and the XDG folders are redirected into the temporary folder, so the application's own
    // open() looks for its stores there. The explicit-store variable is cleared so the default
    // locations apply. The previous values are saved for TearDown.
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "VOLTARA_STORE"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qunsetenv("VOLTARA_STORE");
        QDir().mkpath(documents());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            // A null saved value means the variable was not set before, so it is unset rather than
            // set to an empty string.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString dataStore() const { return dir.filePath("data/Voltara/Voltara.sqlite"); }
    QString documents() const { return dir.filePath("Documents"); }
    // The rescue name in `folder` carries today's ISO date and an optional suffix such as "-2",
    // used when the plain name is taken.
    QString damagedName(const QString& folder, const char* suffix = "") const
    {
        return QDir(folder).filePath(
            QStringLiteral("Voltara-damaged-%1%2.sqlite").arg(QDate::currentDate().toString(Qt::ISODate), suffix));
    }

    // Opens the application's store and waits for the rescue report to be complete.
    struct Opened {
        bool open = false;
        int told = 0;
        QVStoreRescueReport report;
    };
    // The rescue can finish after open() returns. The loop waits only while a rescue report is
    // pending and the callback has not yet been called, for at most 20 seconds. waitUntilWritten
    // and one more event pass then let queued writes and signals land before the test checks
    // anything.
    Opened open(QVHistoryStore& store)
    {
        Opened opened;
        opened.open = store.open([&](const QVStoreRescueReport& report) {
            ++opened.told;
            opened.report = report;
        });
        QDeadlineTimer deadline(20000);
        while (store.rescueReport() && opened.told == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        store.waitUntilWritten();
        QCoreApplication::processEvents();
        return opened;
    }

    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(StoreRescueTest, ADamagedStoreIsMovedAsideAndEveryReadableRowGoesOnInANewStore)
{
    // 3000 rows spread the table over many pages, so damaging one leaf page loses only the rows on
    // that page (`lost`) and leaves the rest readable.
    constexpr int rows = 3000;
    writeStore(dataStore(), rows);
    const qint64 lost = damageOneLeafPage(dataStore());
    ASSERT_GT(lost, 0);
    // Hashed before opening, so the test can show that the file moved aside is byte for byte the
    // damaged one.
    const QByteArray damaged = fileHash(dataStore());

    QVHistoryStore store;
    const Opened opened = open(store);
    ASSERT_TRUE(opened.open);
    EXPECT_EQ(store.path(), dataStore());
    EXPECT_EQ(opened.told, 1);
    EXPECT_EQ(opened.report.kind, QVStoreRescueReport::Kind::MovedAside);
    EXPECT_EQ(opened.report.movedTo, damagedName(QFileInfo(dataStore()).path()));
    EXPECT_EQ(fileHash(opened.report.movedTo), damaged) << "the damaged file is kept as it was";
    EXPECT_EQ(opened.report.recovered, rows - lost);
    EXPECT_EQ(store.count(), rows - lost);
    EXPECT_TRUE(opened.report.reason.startsWith("the store is damaged")) << opened.report.reason.toStdString();
    EXPECT_TRUE(opened.report.message().contains(opened.report.movedTo));
    EXPECT_TRUE(opened.report.message().contains(QLocale().toString(qlonglong(rows - lost)) + " snapshots were recovered"))
        << opened.report.message().toStdString();
    // The reason is kept to one line, so it can sit inside the longer message.
    EXPECT_FALSE(opened.report.reason.contains('\n'));

    // Recording goes on.
    QVSnapshot next;
    // The next date follows the last one written, so the count rises by exactly one.
    next.date = rows + 1;
    store.saveSnapshot(next);
    EXPECT_EQ(store.count(), rows - lost + 1);
}

TEST_F(StoreRescueTest, WhatIsMovedAsideAndWhatIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool opens;
        QString storePath;            // where the history is kept afterwards (when it opens)
        QString untouched;            // a file that must keep its bytes and its place
        std::optional<QVStoreRescueReport::Kind> told;
        QString failure;              // the start of openFailure() when it does not open
    };
    const QString foreignInDocuments = QDir(documents()).filePath("Voltara.sqlite");
    // Builds a well-formed SQLite database with a table of its own: it is sound but foreign, which
    // is different from damaged bytes.
    const auto foreignFile = [](const QString& path) {
        sqlite3* db = nullptr;
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const Case cases[] = {
        {"garbage over the store", [&] { writeFile(dataStore(), QByteArray(8192, 'X')); }, true, dataStore(), {},
         QVStoreRescueReport::Kind::MovedAside, {}},
        {"another application's file in the documents folder", [&] { foreignFile(foreignInDocuments); }, true,
         dataStore(), foreignInDocuments, QVStoreRescueReport::Kind::LeftAlone, {}},
        {"a file named by --store that is not a store", [&] {
             const QString named = dir.filePath("data/mine.sqlite");
             writeFile(named, "my notes");
             // The variable names an explicit store file, so open() must use that file or fail,
             // not fall back to another location.
             qputenv("VOLTARA_STORE", QFile::encodeName(named));
         }, false, {}, dir.filePath("data/mine.sqlite"), std::nullopt, "not a Voltara history store"},
        {"a store of a newer version", [&] {
             writeStore(dataStore(), 1);
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(dataStore()).constData(), &db);
             // A user_version above the current schema version marks the file as written by a
             // newer build, so it is refused and not rescued.
             sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }, false, {}, dataStore(), std::nullopt, "written by a newer version of Voltara"},
        {"a FIFO in the place of the log", [&] {
             writeStore(dataStore(), 1);
             // A FIFO at the write-ahead log's path; open() must fail with a message naming that
             // file, and the store itself stays in place.
             ASSERT_EQ(mkfifo(QFile::encodeName(dataStore() + "-wal").constData(), 0600), 0);
         }, false, {}, dataStore(), std::nullopt, "Voltara.sqlite-wal is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty data and Documents folders with no explicit store, so files
        // from an earlier case cannot change the outcome.
        QDir(dir.filePath("data")).removeRecursively();
        QDir(documents()).removeRecursively();
        QDir().mkpath(documents());
        qunsetenv("VOLTARA_STORE");
        c.setUp();
        const QByteArray before = c.untouched.isEmpty() ? QByteArray() : fileHash(c.untouched);
        QVHistoryStore store;
        const Opened opened = open(store);
        EXPECT_EQ(opened.open, c.opens);
        // A report is expected exactly once when the case names a kind, and never otherwise.
        EXPECT_EQ(opened.told, c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(opened.report.kind, *c.told);
        }
        if (c.opens) {
            EXPECT_EQ(store.path(), c.storePath);
            EXPECT_EQ(store.count(), 0);
        } else {
            EXPECT_TRUE(store.openFailure().startsWith(c.failure)) << store.openFailure().toStdString();
            QString error;
            // A store that did not open answers -1 and fills `error`, so an unusable store is
            // never mistaken for an empty history.
            EXPECT_EQ(store.count({}, &error), -1);
            EXPECT_TRUE(error.contains(c.failure)) << "the readers say why: " << error.toStdString();
            // A refused file must never be renamed into the rescue name.
            EXPECT_FALSE(QFileInfo::exists(damagedName(QFileInfo(dataStore()).path()))) << "nothing was moved";
        }
        if (!c.untouched.isEmpty()) {
            EXPECT_EQ(fileHash(c.untouched), before);
        }
        // Cleared again so a named store cannot carry into the next case.
        qunsetenv("VOLTARA_STORE");
    }
}

TEST_F(StoreRescueTest, ADamagedStoreInTheDocumentsFolderIsRescuedThereAndATakenNameIsNotOverwritten)
{
    const QString inDocuments = QDir(documents()).filePath("Voltara.sqlite");
    writeStore(inDocuments, 500);
    ASSERT_GT(damageOneLeafPage(inDocuments), 0);
    // Takes the first rescue name in advance, so the rescue must choose the "-2" name and leave
    // this file's bytes alone.
    writeFile(damagedName(documents()), "an earlier rescue");

    QVHistoryStore store;
    const Opened opened = open(store);
    ASSERT_TRUE(opened.open);
    EXPECT_EQ(store.path(), inDocuments);
    EXPECT_EQ(opened.report.movedTo, damagedName(documents(), "-2"));
    QFile earlier(damagedName(documents()));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "an earlier rescue");
    EXPECT_GT(opened.report.recovered, 0);
    EXPECT_EQ(store.count(), opened.report.recovered);
}

} // namespace
