#pragma once

// Damaged and strange old stores for the importer, and the checks every import of one must pass:
// a failure is reported as one and stores nothing, the counts add up, every stored value is one a
// battery can have, the old store is never changed. Shared by the importer's fuzz test and its
// long run under bench/.
#include "history/import/QVImportService.h"
#include "history/store/QVHistoryStore.h"
#include "support/FirstGenerationStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <sqlite3.h>

class StoreFuzzer {
public:
    // Stores are written below `workFolder`; the bases that get their bytes flipped are made once.
    explicit StoreFuzzer(QString workFolder) : m_work(std::move(workFolder))
    {
        m_bases << makeFirstGenerationStore(m_work + "/base-plain", 300, 7, false)
                << makeFirstGenerationStore(m_work + "/base-log", 120, 0, true);
        // With an index the rows can be counted from the index while the table itself is damaged.
        const QString indexed = makeFirstGenerationStore(m_work + "/base-indexed", 400, 0, false);
        exec(indexed, "CREATE INDEX ZQVSNAPSHOT_ZDATE ON ZQVSNAPSHOT (ZDATE)");
        m_bases << indexed << ownLayoutStore(m_work + "/base-own.sqlite");
        m_empty = makeFirstGenerationStore(m_work + "/base-empty", 0, 0, false);
    }

    // Writes the store for `seed` and returns its file.
    QString writeStore(std::uint64_t seed)
    {
        m_random.seed(seed);
        if (!m_current.isEmpty())   // the previous case
            QDir(m_current).removeRecursively();
        m_current = m_work + QStringLiteral("/store-%1").arg(seed);
        QDir().mkpath(m_current);
        const QString file = m_current + "/Voltara.sqlite";
        if (chance(35)) {
            strangeValues(file);
            return file;
        }
        const QString& base = m_bases[pick(m_bases.size())];
        QFile::copy(base, file);
        if (QFile::exists(base + "-wal"))
            QFile::copy(base + "-wal", file + "-wal");
        flipBytes(file);
        if (QFile::exists(file + "-wal") && chance(50))
            flipBytes(file + "-wal");
        return file;
    }

    // Every file of the store's folder, for telling that the import changed nothing.
    static QByteArray fingerprint(const QString& file)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QDir folder = QFileInfo(file).dir();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile f(folder.filePath(name));
            hash.addData(name.toUtf8());
            if (f.open(QIODevice::ReadOnly))
                hash.addData(f.readAll());
        }
        return hash.result();
    }

    // A stored row that no battery could have written, described; empty when it is sound.
    static QString faultOfStoredRow(const QVSnapshot& r)
    {
        if (!r.isComplete())
            return QStringLiteral("an incomplete row");
        const auto finite = [](const std::optional<double>& v) { return std::isfinite(*v); };
        if (!finite(r.date) || *r.date < 0 || *r.date > 4102444800.0)
            return QStringLiteral("date %1").arg(*r.date);
        if (!finite(r.chargeLevel) || *r.chargeLevel < 0 || *r.chargeLevel > 100)
            return QStringLiteral("chargeLevel %1").arg(*r.chargeLevel);
        for (const auto& mah : {r.currentCharge, r.maxCharge, r.maxCapacity})
            if (*mah > 1'000'000)
                return QStringLiteral("capacity %1").arg(*mah);
        if (*r.cycles > 1'000'000)
            return QStringLiteral("cycles %1").arg(*r.cycles);
        if (!finite(r.powerUsageWatts) || !finite(r.temperature) || !finite(r.timeRemainingEstimate))
            return QStringLiteral("a value that is not finite");
        return {};
    }

    // Imports `file` into `target` the way the import window and `voltara import` do, and checks
    // the run; returns what is wrong, or an empty text.
    static QString checkImport(const QString& file, QVHistoryStore& target)
    {
        const QByteArray before = fingerprint(file);
        const std::int64_t rowsBefore = target.count();
        QString error;
        const std::optional<std::int64_t> counted = QVImportService::countItemsInStore(file, &error);
        if (counted && *counted < 0)
            return QStringLiteral("a negative count");
        QVImportResult result;
        std::int64_t reports = 0;
        bool inOrder = true;
        if (counted) {
            QEventLoop loop;
            bool done = false;
            QVImportService::importFile(
                file, target,
                [&](std::int64_t index) {
                    inOrder = inOrder && index == reports;
                    ++reports;
                },
                [&](const QVImportResult& r) {
                    result = r;
                    done = true;
                    loop.quit();
                });
            if (!done)
                loop.exec();
            QCoreApplication::processEvents();
        }
        target.waitUntilWritten();
        const std::int64_t rowsAfter = target.count();
        if (fingerprint(file) != before)
            return QStringLiteral("the old store changed");
        if (!counted)
            return rowsAfter == rowsBefore ? QString() : QStringLiteral("rows stored after a failed count");
        const bool failed = !result.saved || !result.error.isEmpty();
        if (failed) {
            if (rowsAfter != rowsBefore || result.imported != 0)
                return QStringLiteral("a failed run stored %1 rows").arg(rowsAfter - rowsBefore);
            return {};
        }
        if (result.found != *counted)
            return QStringLiteral("found %1 of %2 counted").arg(result.found).arg(*counted);
        if (result.imported + result.incomplete + result.duplicates != result.found)
            return QStringLiteral("%1 imported + %2 incomplete + %3 duplicates != %4 found")
                .arg(result.imported)
                .arg(result.incomplete)
                .arg(result.duplicates)
                .arg(result.found);
        if (rowsAfter - rowsBefore != result.imported)
            return QStringLiteral("%1 rows stored, %2 reported").arg(rowsAfter - rowsBefore).arg(result.imported);
        if (reports != result.found || !inOrder)
            return QStringLiteral("progress for %1 of %2 rows").arg(reports).arg(result.found);
        return {};
    }

    // Checks every row of the history; returns the first fault, or an empty text.
    static QString checkStoredRows(const QVHistoryStore& target)
    {
        for (const QVSnapshot& row : target.fetchSnapshots({})) {
            const QString fault = faultOfStoredRow(row);
            if (!fault.isEmpty())
                return fault;
        }
        return {};
    }

private:
    int pick(qsizetype n) { return static_cast<int>(std::uniform_int_distribution<qsizetype>(0, n - 1)(m_random)); }
    bool chance(int percent) { return pick(100) < percent; }

    static void exec(const QString& file, const char* sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    static QString ownLayoutStore(const QString& file)
    {
        exec(file, "CREATE TABLE QVSnapshot (id INTEGER PRIMARY KEY, date REAL, chargeLevel REAL,"
                   " currentCharge INTEGER, maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER,"
                   " isCharging INTEGER, isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth TEXT,"
                   " powerUsageWatts REAL, temperature REAL, timeRemainingEstimate REAL);"
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)"
                   " INSERT INTO QVSnapshot (date, chargeLevel, currentCharge, maxCharge, maxCapacity, cycles,"
                   " isCharging, isConnectedToPowerSource, isFullyCharged, osxHealth, powerUsageWatts, temperature,"
                   " timeRemainingEstimate)"
                   " SELECT 1600000000 + i * 60, 40 + i % 60, 3000, 5000, 5200, 100, i % 2, i % 2, 0, 'Good', 9.5,"
                   " 31.5, 3600 FROM n;");
        return file;
    }

    // Flips, zeroes or cuts bytes: mostly a few, sometimes a whole stretch.
    void flipBytes(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            return;
        QByteArray bytes = f.readAll();
        if (bytes.isEmpty())
            return;
        const int edits = 1 + pick(chance(50) ? 4 : 40);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            // The first page holds the schema; hitting it often tells little, so aim past it mostly.
            const qsizetype at = chance(15) ? pick(std::min<qsizetype>(bytes.size(), 100))
                                            : pick(bytes.size());
            switch (pick(4)) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
                break;
            case 1:
                bytes[at] = static_cast<char>(pick(256));
                break;
            case 2: {
                const qsizetype length = std::min<qsizetype>(bytes.size() - at, 1 + pick(4096));
                for (qsizetype i = 0; i < length; ++i)
                    bytes[at + i] = chance(50) ? '\0' : static_cast<char>(pick(256));
                break;
            }
            default:
                if (chance(20))
                    bytes.truncate(at);
                break;
            }
        }
        f.resize(0);
        f.seek(0);
        f.write(bytes);
    }

    // A small first-generation store whose values are of every kind: texts, blobs, infinities,
    // huge and negative numbers, fractions in whole-number columns, flags other than 0 and 1.
    void strangeValues(const QString& file)
    {
        QFile::copy(m_empty, file);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        static const char* const columns[] = {"ZCYCLES", "ZISCHARGING", "ZISCONNECTEDTOPOWERSOURCE", "ZISFULLYCHARGED",
                                              "ZCURRENTCHARGE", "ZMAXCAPACITY", "ZMAXCHARGE", "ZCHARGELEVEL", "ZDATE",
                                              "ZPOWERUSAGEWATTS", "ZTEMPERATURE", "ZTIMEREMAININGESTIMATE", "ZOSXHEALTH"};
        static const char* const sane[] = {"312", "1", "1", "0", "3000", "6330", "5800", "57.5", "600000000",
                                           "11.5", "30.25", "-1", "'Good'"};
        static const char* const strange[] = {
            "NULL", "'2020-06-01 12:00:00'", "'57'", "'abc'", "x'00ff'", "1e999", "-1e999", "1e308", "-1e308",
            "-1", "-2", "0.5", "2", "9223372036854775807", "-9223372036854775808", "1e19", "''", "4102444801",
            "-978307201", "101", "-0.0", "1e-300", "zeroblob(10)", "printf('%.*c', 1000, 'x')"};
        const int rows = pick(40);
        for (int r = 0; r < rows; ++r) {
            QStringList values;
            for (std::size_t c = 0; c < std::size(columns); ++c) {
                if (chance(12))
                    values << strange[pick(std::size(strange))];
                else if (c == 8)
                    values << QString::number(600000000 + r * 60 + pick(30));
                else
                    values << sane[c];
            }
            QStringList names;
            for (const char* c : columns)
                names << c;
            const QByteArray sql = QStringLiteral("INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, %1) VALUES (1, 1, %2)")
                                       .arg(names.join(", "), values.join(", "))
                                       .toUtf8();
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QString m_work;
    QString m_current;
    QStringList m_bases;
    QString m_empty;
    std::mt19937_64 m_random;
};
