/*
 * Tests importing first-generation stores into the history store, both in-process through
 * QVImportService and through the command-line binary run as a child process. SetUp opens a fresh
 * QVHistoryStore inside a temporary directory for each test. The import helper turns the
 * callback-based importFile into a blocking call. storeWithRows builds stores of sound rows in
 * which chosen columns carry raw SQL literals, so each case changes a single value. The checks
 * compare the found, incomplete, duplicate and imported counts, what the history store holds
 * afterwards, and the command's exit code and printed text.
 */
#include "history/import/QVImportService.h"
#include "history/store/QVHistoryStore.h"

#include "support/DamagedStore.h"
#include "support/FirstGenerationStore.h"
#include "support/StoreFuzzer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/locid.h>

#include <sys/stat.h>

namespace {

// Added to a ZDATE value to give a history date, so row 2 of storeWithRows (ZDATE 600000120)
// matches a snapshot dated kReferenceDate + 600000120.
constexpr double kReferenceDate = 978307200.0;   // 2001-01-01 in seconds since 1970

class ImportServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before any case runs against a store that did not open.
        ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
        UErrorCode status = U_ZERO_ERROR;
        // Fixes ICU's default locale for the whole test process, so ICU-based formatting does not
        // follow the machine's settings.
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }

    // Returns only after the callback has fired and the store has finished writing, so callers can
    // check both the result and store.count().
    QVImportResult import(const QString& file)
    {
        QVImportResult result;
        QEventLoop loop;
        // The callback captures result and loop by reference; both outlive it because loop.exec()
        // below does not return until the callback has quit it.
        QVImportService::importFile(file, store, {}, [&](const QVImportResult& r) {
            result = r;
            loop.quit();
        });
        loop.exec();
        // Waits for pending writes, so counts taken straight after the import include its rows.
        store.waitUntilWritten();
        return result;
    }

    // `voltara import PATH` into a store of its own; the exit code, what it printed on standard output.
    int runCommand(const QString& path, QString* out, const QString& target)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process is given an English UTF-8 locale, so text checks such as "Found 10
        // snapshots\n" match exactly.
        env.insert("LC_ALL", "en_US.UTF-8");
        process.setProcessEnvironment(env);
        process.start(VOLTARA_BINARY, {"import", path, "--store", target});
        // Waits at most 60 seconds for the command to finish.
        process.waitForFinished(60000);
        *out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    }

    // A first-generation store with one row per entry; each entry gives SQL values for some columns
    // (the rest are those of a sound snapshot), the date one minute after the previous row.
    QString storeWithRows(const QString& name, const std::vector<std::map<QString, QString>>& rows)
    {
        // The store is created with no rows of its own; the loop below adds every row.
        const QString path = makeFirstGenerationStore(dir.filePath(name), 0, 0, false);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Defaults for a sound snapshot; ZOSXHEALTH is quoted because each value is pasted
            // into SQL as a literal.
            std::map<QString, QString> values = {
                {"ZCYCLES", "312"},         {"ZISCHARGING", "0"},      {"ZISCONNECTEDTOPOWERSOURCE", "0"},
                {"ZISFULLYCHARGED", "0"},   {"ZCURRENTCHARGE", "3000"}, {"ZMAXCAPACITY", "6330"},
                {"ZMAXCHARGE", "5800"},     {"ZCHARGELEVEL", "51.5"},  {"ZPOWERUSAGEWATTS", "11.5"},
                {"ZTEMPERATURE", "30.25"},  {"ZTIMEREMAININGESTIMATE", "-1"}, {"ZOSXHEALTH", "'Good'"},
                {"ZDATE", QString::number(600000000 + 60 * static_cast<int>(i))}};
            // A case's values replace the defaults column by column; "NULL" leaves that column
            // empty.
            for (const auto& [column, value] : rows[i])
                values[column] = value;
            QStringList columns, literals;
            // std::map iterates in key order, so the column list and the value list stay in step.
            for (const auto& [column, value] : values) {
                columns << column;
                literals << value;
            }
            // Literals are not bound as parameters, so SQLite evaluates expressions such as
            // x'3537', 1e999 or printf(...) as written.
            const QByteArray sql = QStringLiteral("INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, %1) VALUES (1, 1, %2)")
                                       .arg(columns.join(", "), literals.join(", "))
                                       .toUtf8();
            // On failure the message shows the exact statement that SQLite rejected.
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
        }
        sqlite3_close(db);
        return path;
    }

    // Declared before store, so it is destroyed after it and the store's file is removed only once
    // the store is gone.
    QTemporaryDir dir;
    QVHistoryStore store;
};

} // namespace

TEST_F(ImportServiceTest, AStoreWhoseRowsCannotBeReadIsAFailureThatStoresNothing)
{
    // counts says whether countItemsInStore can still read a count from a store with this damage.
    struct Case {
        StoreDamage damage;
        bool counts;
    };
    // Rows damage leaves the count readable but not the rows; RowsAndIndex damage also makes the
    // count fail.
    for (const Case c : {Case{StoreDamage::Rows, true}, Case{StoreDamage::RowsAndIndex, false}}) {
        const QString name = c.counts ? "rows" : "all";
        const QString path = makeDamagedFirstGenerationStore(dir.filePath(name), 200, c.damage);
        const std::optional<std::int64_t> counted = QVImportService::countItemsInStore(path);
        EXPECT_EQ(counted.has_value(), c.counts) << name.toStdString();
        // An import is only attempted when a count was found; in both cases the history store must
        // stay empty.
        if (counted) {
            EXPECT_EQ(*counted, 200);
            const QVImportResult result = import(path);
            EXPECT_EQ(result.error, "Could not read the old database data.");
            EXPECT_EQ(result.imported, 0);
        }
        EXPECT_EQ(store.count(), 0) << name.toStdString();

        QString out;
        // The command must exit with 1 and report the failure, with no success or empty-store
        // message.
        EXPECT_EQ(runCommand(path, &out, dir.filePath(name + "-cli.sqlite")), 1) << out.toStdString();
        EXPECT_TRUE(out.contains("Import Failed: Could not read the old database data.")) << out.toStdString();
        EXPECT_FALSE(out.contains("Successfully")) << out.toStdString();
        EXPECT_FALSE(out.contains("No Items Found")) << out.toStdString();
    }
}

TEST_F(ImportServiceTest, AStoreThatIsNoRegularFileFailsWithoutWaiting)
{
    // A FIFO would block a reader until a writer comes; its -wal as well.
    const QString fifo = dir.filePath("fifo.sqlite");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    // A FIFO has to be rejected without being opened for reading, or the call would block.
    EXPECT_FALSE(QVImportService::countItemsInStore(fifo, &error).has_value());
    // A path that is no regular file is treated as a folder, and the old store's location is
    // looked for beneath it.
    EXPECT_EQ(QVImportService::oldStorePathForLocation(fifo), dir.filePath("fifo.sqlite/Data/Library/Application Support/Voltara/Voltara.sqlite"));
    const QString path = makeFirstGenerationStore(dir.filePath("fifo-log"), 3, 0, false);
    // A FIFO takes the place of the -wal log beside a real three-row store; counting must still
    // return 3 rather than wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + "-wal").constData(), 0600), 0);
    EXPECT_EQ(QVImportService::countItemsInStore(path), 3);
    QString out;
    EXPECT_EQ(runCommand(fifo, &out, dir.filePath("fifo-cli.sqlite")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("could not locate the Voltara database")) << out.toStdString();
}

TEST_F(ImportServiceTest, SuccessCountsTheRowsStoredNotTheRowsFound)
{
    // Ten rows: three lack a value, two are already in the history; five are stored.
    std::vector<std::map<QString, QString>> rows(10);
    rows[1] = {{"ZOSXHEALTH", "NULL"}};
    rows[4] = {{"ZTEMPERATURE", "NULL"}};
    // SQLite reads 1e999 as infinity, which is no charge level, so this row counts as incomplete.
    rows[7] = {{"ZCHARGELEVEL", "1e999"}};
    const QString path = storeWithRows("counts", rows);
    // These dates match rows 2 and 3 of the old store, so those two rows are duplicates.
    for (const int already : {2, 3}) {
        QVSnapshot present;
        present.date = kReferenceDate + 600000000 + 60 * already;
        store.saveSnapshot(present);
    }
    store.waitUntilWritten();
    const QVImportResult result = import(path);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.found, 10);
    EXPECT_EQ(result.incomplete, 3);
    EXPECT_EQ(result.duplicates, 2);
    EXPECT_EQ(result.imported, 5);
    // The two snapshots already present plus the five imported give 7.
    EXPECT_EQ(store.count(), 7);

    QString out;
    const QString target = dir.filePath("counts-cli.sqlite");
    {
        QVHistoryStore cli;
        ASSERT_TRUE(cli.openAtPath(target));
        QVSnapshot present;
        present.date = kReferenceDate + 600000000 + 60 * 2;
        cli.saveSnapshot(present);
    }
    EXPECT_EQ(runCommand(path, &out, target), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Found 10 snapshots\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Successfully imported 6 items\n")) << out.toStdString();
}

TEST_F(ImportServiceTest, ValuesNoBatteryCouldHaveAreSkippedAsIncomplete)
{
    struct Case {
        const char* column;
        const char* value;
        bool stored;
    };
    // Each case is a one-row store in which one column differs from a sound row; stored says
    // whether the row must be kept.
    const Case cases[] = {
        {"ZCHARGELEVEL", "57.5", true},
        {"ZCHARGELEVEL", "0", true},
        {"ZCHARGELEVEL", "100", true},
        {"ZCHARGELEVEL", "1e308", false},
        {"ZCHARGELEVEL", "1e999", false},   // infinity
        {"ZCHARGELEVEL", "-1e999", false},
        {"ZCHARGELEVEL", "100.5", false},
        {"ZCHARGELEVEL", "-0.5", false},
        {"ZCHARGELEVEL", "'abc'", false},
        {"ZCHARGELEVEL", "x'3537'", false},   // a blob
        {"ZMAXCHARGE", "1e308", false},
        {"ZMAXCHARGE", "-5800", false},       // never read as 0
        {"ZMAXCHARGE", "5800.5", false},
        {"ZMAXCHARGE", "5800.0", true},
        {"ZMAXCHARGE", "2000000", false},
        {"ZCYCLES", "9223372036854775807", false},
        {"ZDATE", "1e999", false},
        {"ZDATE", "'2020-06-01 12:00:00'", false},   // never its numeric prefix, 2020 s after 2001
        {"ZDATE", "-978307201", false},               // before 1970
        {"ZDATE", "4000000000", false},               // after 2100
        {"ZDATE", "-978307200", true},                // a clock that lost its time: 1970
        {"ZISCHARGING", "2", false},
        {"ZISCHARGING", "'yes'", false},
        {"ZOSXHEALTH", "42", true},                   // a number in a text column is stored as text
        {"ZOSXHEALTH", "x'476f6f64'", false},         // a blob is no text
        {"ZOSXHEALTH", "printf('%.*c', 300, 'x')", false},
        {"ZPOWERUSAGEWATTS", "-11.5", false},
        {"ZPOWERUSAGEWATTS", "1e6", false},
        {"ZTEMPERATURE", "-40", true},
        {"ZTEMPERATURE", "1000", false},
        {"ZTIMEREMAININGESTIMATE", "-2", true},
        {"ZTIMEREMAININGESTIMATE", "-1.5", false},
        {"ZTIMEREMAININGESTIMATE", "1e308", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString label = QStringLiteral("%1 = %2").arg(c.column, c.value);
        const QString path = storeWithRows(QStringLiteral("value-%1").arg(n++), {{{c.column, c.value}}});
        const std::int64_t before = store.count();
        const QVImportResult result = import(path);
        EXPECT_TRUE(result.error.isEmpty()) << label.toStdString();
        // Each one-row store dates its row at ZDATE 600000000 unless the case sets ZDATE, so after
        // the first stored case the next ones arrive as duplicates; imported + duplicates counts
        // them both.
        EXPECT_EQ(result.imported + result.duplicates, c.stored ? 1 : 0) << label.toStdString();
        EXPECT_EQ(result.incomplete, c.stored ? 0 : 1) << label.toStdString();
        // The history store grows by exactly the number reported as imported.
        EXPECT_EQ(store.count() - before, result.imported) << label.toStdString();
    }
    // An empty string from checkStoredRows means every stored row passed its checks.
    EXPECT_EQ(StoreFuzzer::checkStoredRows(store), QString());
}

// Byte-flipped stores and stores of strange values, a fixed seed: failures are failures, the
// counts add up, what is stored is sound, the old store never changes. bench/fuzz_import runs the
// same for a hundred thousand stores.
TEST_F(ImportServiceTest, FuzzedStoresImportSoundlyOrFail)
{
    // The fuzzed files go into a directory of their own, apart from the fixture's store.
    QTemporaryDir work;
    StoreFuzzer fuzzer(work.path());
    // Seeds 1 to 150 are fixed, so any failure repeats with the same seed.
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        const QString file = fuzzer.writeStore(seed);
        const QString fault = StoreFuzzer::checkImport(file, store);
        // ASSERT stops at the first fault and reports its seed.
        ASSERT_TRUE(fault.isEmpty()) << "seed " << seed << ": " << fault.toStdString();
    }
    EXPECT_EQ(StoreFuzzer::checkStoredRows(store), QString());
    // At least some of the fuzzed stores must have yielded stored rows.
    EXPECT_GT(store.count(), 0);
}
