/*
 * Exercises the shared history importer, which finds a first-generation history store in a chosen
 * container folder, counts its rows and copies the complete ones into a history store. It reports
 * through an import window, alerts or a command-line run. The fixture wires the singleton to a
 * fresh store in a temporary folder, to alert and folder callbacks that record what they were
 * shown and answer from fixture fields, and to a recorder holding a closed store. TearDown undoes
 * each of these, because the singleton outlives every fixture. Tests check the texts, the stored
 * counts and that the old store's folder hashes the same afterwards.
 */
#include "importui/QVHistoryDataImporter.h"

#include "settings/QVUserDefaults.h"
#include "battery/QVBatteryManager.h"
#include "history/store/QVHistoryStore.h"
#include "importui/QVImportWindowController.h"
#include "history/store/QVReadOnlyStore.h"
#include "history/recorder/QVSnapshotRecorder.h"
#include "support/DamagedStore.h"
#include "support/FirstGenerationStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/locid.h>

namespace {

constexpr double kReferenceDate = 978307200.0;   // 2001-01-01 in seconds since 1970

// Spins the event loop in slices of at most 10 ms, so signals and timers from the import's
// background work get delivered, until the condition holds or the limit (20 s by default) has
// passed. The condition is checked once more on return, so one that turns true during the last
// slice still counts as met.
bool waitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Hashes each plain file of the folder in name order, name and then contents. An added, removed,
// renamed or rewritten file, the store's -wal side file included, changes the result. Subfolders
// are not entered.
QByteArray hashOfFolder(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result();
}

// store is declared after dir, so it is destroyed first and its file is closed before the
// temporary folder is removed.
class HistoryDataImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
        importer().setStore(&store);
        QVSnapshotRecorder::sharedInstance().setStore(&recorderStore);   // a closed store: keeps nothing
        // The battery manager reads its power supply tree from this variable, and the update gives
        // the shared manager a discharging reading before any test runs.
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", VOLTARA_FIXTURES "/power_supply/charge_discharging");
        QVBatteryManager::sharedManager().update();
        // Each alert is recorded as "title / message" with its buttons. The returned answer is
        // taken as the index of the button pressed: 0 is the first ("Import") and 1 the second
        // ("Not Now").
        importer().setAlertPresenter([this](const QString& title, const QString& message, const QStringList& buttons) {
            alerts << (title + " / " + message);
            alertButtons = buttons;
            return answer;
        });
        // Counts the panels shown and returns pickedFolder; an empty optional stands for a
        // cancelled panel.
        importer().setFolderPicker([this](QVHistoryDataImporter&) {
            ++panels;
            return pickedFolder;
        });
        // Defaults are reset, their file deleted, then reset again, so the object a test uses is
        // built from no file at all rather than from an earlier test's values.
        QVUserDefaults::resetStandardUserDefaults();
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        // Makes the old program appear installed, so start() would make its offer; tests that need
        // otherwise undo it.
        setInstalled(true);
        // A US locale makes the expected grouping separator a comma, as in "1,234".
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override
    {
        // Ends any run or open window the test left, so the singleton is idle before the next
        // test. The events pumped afterwards let queued work finish while the stores still exist.
        if (importer().isRunning() || importer().importWindowController())
            importer().finish();
        QCoreApplication::processEvents();
        QVSnapshotRecorder::sharedInstance().stop();
        // Both stores are fixture members about to be destroyed, so the shared recorder and
        // importer must let go of them here.
        QVSnapshotRecorder::sharedInstance().setStore(nullptr);
        importer().setStore(nullptr);
        importer().setAlertPresenter({});
        importer().setFolderPicker({});
        setInstalled(false);
    }
    static QVHistoryDataImporter& importer() { return QVHistoryDataImporter::sharedInstance(); }
    // Writes or removes a desktop entry under XDG_DATA_HOME/applications. The entry's contents,
    // not only its file name, decide whether the old program counts as installed, as
    // installThisProgram shows.
    static void setInstalled(bool installed)
    {
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QDir().mkpath(apps);
        QFile entry(apps + "/com.orlent.voltara.desktop");
        if (installed) {
            entry.open(QIODevice::WriteOnly);
            entry.write("[Desktop Entry]\nType=Application\nName=Voltara 1\nExec=voltara1\n");
        } else {
            entry.remove();
        }
    }
    // This program's own installed entry, which bears the same name.
    static void installThisProgram()
    {
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QDir().mkpath(apps);
        QFile::remove(apps + "/com.orlent.voltara.desktop");
        // Puts this program's real entry under the same file name, so voltaraInstalled must tell
        // the two apart by their contents.
        QFile::copy(VOLTARA_SOURCE_DIR "/resources/desktop/com.orlent.voltara.desktop",
                    apps + "/com.orlent.voltara.desktop");
    }
    // Runs the import window's whole flow for the folder; returns the controller's labels at the end.
    QVImportWindowController* openWindowFor(const QString& folder)
    {
        // Returns the shared importer's window controller, which may be null; callers assert it
        // before use.
        importer().setUrl(folder);
        importer().importData();
        return importer().importWindowController();
    }

    UErrorCode status = U_ZERO_ERROR;
    QTemporaryDir dir;
    QVHistoryStore store;
    QVHistoryStore recorderStore;
    QStringList alerts;
    QStringList alertButtons;
    int answer = 0;
    int panels = 0;
    std::optional<QString> pickedFolder;
};

} // namespace

TEST_F(HistoryDataImporterTest, ImportsTheCompleteRowsOfAFirstGenerationStoreOnce)
{
    const QString container = dir.filePath("com.orlent.voltara");
    const QString oldStore = makeFirstGenerationStore(container, 1234, 100);   // 13 rows lack osxHealth
    const QString oldFolder = QFileInfo(oldStore).absolutePath();
    // The store has a -wal side file, so the hash taken next covers it, and the later check proves
    // the side file is left unchanged too.
    ASSERT_TRUE(QFile::exists(oldStore + "-wal"));
    const QByteArray before = hashOfFolder(oldFolder);

    QVImportWindowController* window = openWindowFor(container);
    ASSERT_NE(window, nullptr);
    // The importer resolves the container folder to the store file inside it.
    EXPECT_EQ(importer().url(), oldStore);
    EXPECT_EQ(importer().foundItems(), 1234);
    EXPECT_EQ(window->currentView(), window->pendingView());
    // Before the run the done label already shows the found count; it is rewritten with the stored
    // count when the run ends.
    EXPECT_EQ(window->foundLabel()->text(), "Found 1,234 snapshots");
    EXPECT_EQ(window->doneLabel()->text(), "Successfully imported 1,234 items");
    // The bar runs over row indices, 0 to 1233 for 1234 rows, so its maximum is the found count
    // minus one.
    EXPECT_EQ(window->progressIndicator()->maximum(), 1233);

    std::vector<int> progress;
    QObject::connect(window->progressIndicator(), &QProgressBar::valueChanged,
                     [&](int value) { progress.push_back(value); });
    // Start switches to the progress view at once. The rows are then imported in the background,
    // and the done view appears only when all of them are handled.
    window->startButton()->click();
    EXPECT_EQ(window->currentView(), window->progressView());
    ASSERT_TRUE(waitUntil([&] { return window->currentView() == window->doneView(); }));
    // The label keeps the last index reached, 1,233, against the found count.
    EXPECT_EQ(window->progressLabel()->text(), "Importing 1,233 of 1,234");
    // 1,221 = 1,234 found − 13 incomplete rows.
    EXPECT_EQ(window->doneLabel()->text(), "Successfully imported 1,221 items");   // the rows stored
    ASSERT_EQ(progress.size(), 1234u);   // every row's index, skipped rows too
    for (int i = 0; i < 1234; ++i)
        ASSERT_EQ(progress[i], i);

    const auto rows = store.fetchSnapshots({});
    ASSERT_EQ(rows.size(), 1221u);
    // Old dates count seconds from the reference date. The first stored row is row 1, which the
    // fixture store dates 60 s after row 0.
    EXPECT_EQ(*rows.front().date, kReferenceDate + 500000000.125 + 60.0);   // row 0 lacked its health
    EXPECT_EQ(*rows.front().cycles, 312u);
    EXPECT_EQ(*rows.front().isCharging, true);
    EXPECT_EQ(*rows.front().osxHealth, "Good");
    EXPECT_EQ(*rows.front().timeRemainingEstimate, -1.0);
    EXPECT_EQ(hashOfFolder(oldFolder), before) << "the old store and its side files are never changed";

    // Closing the window ends the run; the recorder runs again.
    window->window()->close();
    // Closing the window ends the run synchronously, so these checks follow without waiting.
    EXPECT_FALSE(importer().isRunning());
    EXPECT_EQ(importer().importWindowController(), nullptr);
    EXPECT_TRUE(QVSnapshotRecorder::sharedInstance().isRecording());

    // A second import of the same store adds nothing.
    importer().setUrl(oldStore);
    std::optional<QVImportResult> second;
    // An empty progress callback is accepted; only the completion callback is needed to learn the
    // counts.
    importer().importWithProgressBlock(&importer(), {}, [&](const QVImportResult& r) { second = r; });
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    // Every row falls into exactly one outcome: 13 incomplete + 1,221 duplicates + 0 imported =
    // 1,234 found.
    EXPECT_EQ(second->found, 1234);
    EXPECT_EQ(second->incomplete, 13);
    EXPECT_EQ(second->duplicates, 1221);
    EXPECT_EQ(second->imported, 0);
    EXPECT_EQ(store.count(), 1221);
    EXPECT_EQ(hashOfFolder(oldFolder), before);
}

TEST_F(HistoryDataImporterTest, FoundNumberUsesTheUsersGroupingSeparator)
{
    struct Case {
        const char* locale;
        std::int64_t number;
        const char* text;
    };
    // Each case sets the ICU default locale before formatting, so the separator follows it: a
    // comma for en_US, a full stop for de_DE, and none below 1000.
    for (const Case c : {Case{"en_US", 1234, "1,234"}, Case{"de_DE", 1234567, "1.234.567"}, Case{"en_US", 999, "999"}}) {
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        EXPECT_EQ(QVImportService::formattedNumber(c.number), QString::fromUtf8(c.text)) << c.locale;
    }
}

TEST_F(HistoryDataImporterTest, AnEmptyOldStoreOffersOnlyClose)
{
    const QString container = dir.filePath("com.orlent.voltara");
    makeFirstGenerationStore(container, 0);
    QVImportWindowController* window = openWindowFor(container);
    ASSERT_NE(window, nullptr);
    // With no rows the window offers no import, and the start button becomes Close.
    EXPECT_EQ(window->foundLabel()->text(), "No Items Found");
    EXPECT_EQ(window->startButton()->text(), "Close");
    window->showWindow();
    // Clicking Close ends the run as closing the window does: no controller, the recorder back on
    // and nothing stored.
    window->startButton()->click();
    EXPECT_EQ(importer().importWindowController(), nullptr);
    EXPECT_TRUE(QVSnapshotRecorder::sharedInstance().isRecording());
    EXPECT_EQ(store.count(), 0);
}

TEST_F(HistoryDataImporterTest, UnreadableFoldersEndTheRunWithTheirAlert)
{
    const QString empty = dir.filePath("empty/com.orlent.voltara");
    QDir().mkpath(empty);
    const QString notAStore = dir.filePath("text/com.orlent.voltara");
    // The store file is looked for at this path under the container. The folders below differ only
    // in what sits there.
    QDir().mkpath(notAStore + "/Data/Library/Application Support/Voltara");
    {
        QFile f(notAStore + "/Data/Library/Application Support/Voltara/Voltara.sqlite");
        f.open(QIODevice::WriteOnly);
        // 8 KiB of text at the store's path: a file exists there, but it is not a database.
        f.write(QByteArray(8192, 'x'));
    }
    const QString otherDatabase = dir.filePath("other/com.orlent.voltara");
    QDir().mkpath(otherDatabase + "/Data/Library/Application Support/Voltara");
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(otherDatabase + "/Data/Library/Application Support/Voltara/Voltara.sqlite")
                         .constData(),
                     &db);
        // A valid database whose only table is unrelated, so the file opens but holds no snapshots
        // to read.
        sqlite3_exec(db, "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    struct Case {
        QString folder;
        QString alert;
    };
    const QString locate = "Import Failed / The import could not continue because I could not locate the Voltara database.";
    const QString unreadable = "Import Failed / Could not read the old database data.";
    const QString uncountable = dir.filePath("damaged/com.orlent.voltara");
    // Rows and index are both damaged, so even counting the rows fails.
    makeDamagedFirstGenerationStore(uncountable, 200, StoreDamage::RowsAndIndex);
    // Only the folder with no store file gets the locate alert; every other case fails while
    // reading and gets the unreadable one.
    for (const Case& c : {Case{empty, locate}, Case{notAStore, unreadable}, Case{otherDatabase, unreadable},
                          Case{uncountable, unreadable}}) {
        alerts.clear();
        pickedFolder = c.folder;
        // The picker callback returns the case's folder. The alert comes later, hence the wait.
        importer().selectFolder();
        ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); })) << c.folder.toStdString();
        EXPECT_EQ(alerts, QStringList{c.alert});
        // Failure alerts are shown with no button list.
        EXPECT_TRUE(alertButtons.isEmpty());
        EXPECT_EQ(importer().importWindowController(), nullptr);
        EXPECT_TRUE(QVSnapshotRecorder::sharedInstance().isRecording());
    }
}

TEST_F(HistoryDataImporterTest, LaunchOfferIsMadeOnceAndNotNowOrCancelEndsIt)
{
    // Not installed: no offer, the recorder runs on.
    setInstalled(false);
    importer().start();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(importer().isRunning());
    EXPECT_TRUE(QVSnapshotRecorder::sharedInstance().isRecording());
    // This program's own desktop entry bears the first generation's name, but is not it.
    installThisProgram();
    // The file name is the same as the old program's entry, but the contents differ, so it does
    // not count as installed and no offer is made.
    EXPECT_FALSE(importer().voltaraInstalled());
    importer().start();
    EXPECT_TRUE(alerts.isEmpty());
    setInstalled(true);

    // Installed and not asked yet: the offer; "Not Now" ends the run and remembers it.
    answer = 1;
    importer().start();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], "Import History from Voltara 1? / Would you like to import your battery history data from "
                         "Voltara 1?\n\nYou can also do this later through the Extras tab in the Preferences panel.");
    EXPECT_EQ(alertButtons, (QStringList{"Import", "Not Now"}));
    EXPECT_FALSE(importer().isRunning());
    // The asked flag is set by the offer itself and written to the defaults file, as the reset and
    // re-read below show.
    EXPECT_TRUE(QVUserDefaults::standardUserDefaults().askedToImportHistory());
    QVUserDefaults::resetStandardUserDefaults();   // a relaunch reads the file again
    EXPECT_TRUE(QVUserDefaults::standardUserDefaults().askedToImportHistory());
    // Once asked, start() makes no offer and shows no panel.
    importer().start();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(panels, 0);

    // "Import", then a cancelled panel: the recorder runs again at once.
    QVUserDefaults::standardUserDefaults().setAskedToImportHistory(false);
    // answer 0 picks "Import", and the empty pickedFolder makes the picker report a cancel.
    answer = 0;
    pickedFolder.reset();
    importer().start();
    // Right after start() the run is active and the recorder paused. The test waits for the panel
    // before checking the end state.
    EXPECT_TRUE(importer().isRunning());
    EXPECT_FALSE(QVSnapshotRecorder::sharedInstance().isRecording()) << "no snapshots while the offer is open";
    ASSERT_TRUE(waitUntil([&] { return panels == 1; }));
    EXPECT_FALSE(importer().isRunning());
    EXPECT_TRUE(QVSnapshotRecorder::sharedInstance().isRecording());
    // A cancelled panel still leaves the flag set, so the offer is not repeated.
    EXPECT_TRUE(QVUserDefaults::standardUserDefaults().askedToImportHistory());
}

TEST_F(HistoryDataImporterTest, FolderPanelEnablesOnlyTheFirstGenerationContainer)
{
    // panel() tells whether the dialog enables a path. The container folder qualifies with or
    // without a trailing slash; a folder whose name only begins the same does not, and neither
    // does its parent. The paths need not exist.
    EXPECT_TRUE(importer().panel(nullptr, "/home/u/Library/Containers/com.orlent.voltara"));
    EXPECT_TRUE(importer().panel(nullptr, "/home/u/Library/Containers/com.orlent.voltara/"));
    EXPECT_FALSE(importer().panel(nullptr, "/home/u/Library/Containers/com.orlent.voltara2"));
    EXPECT_FALSE(importer().panel(nullptr, "/home/u/Library/Containers"));
    EXPECT_EQ(QVHistoryDataImporter::defaultContainerPath(), QDir::homePath() + "/Library/Containers/com.orlent.voltara");
}

TEST_F(HistoryDataImporterTest, CommandLineImportPrintsTheWindowsMessagesAndExitCodes)
{
    const QString container = dir.filePath("com.orlent.voltara");
    const QString oldStore = makeFirstGenerationStore(container, 1234, 100);
    const QString target = dir.filePath("cli.sqlite");
    // Runs the built program's import subcommand as a child process under a US locale, so numbers
    // use commas. It allows up to 60 s and returns the exit code with both streams.
    const auto run = [&](const QStringList& arguments, QString* out, QString* err) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "en_US.UTF-8");
        process.setProcessEnvironment(env);
        process.start(VOLTARA_BINARY, QStringList{"import"} + arguments);
        process.waitForFinished(60000);
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    QString out, err;
    EXPECT_EQ(run({container, "--store", target}, &out, &err), 0) << err.toStdString();
    // stdout carries the window's two messages; the counts of skipped rows go to stderr.
    EXPECT_EQ(out, "Found 1,234 snapshots\nSuccessfully imported 1,221 items\n");
    EXPECT_TRUE(err.contains("skipped 13 incomplete and 0 already in the history")) << err.toStdString();

    // The store file itself is accepted as a source, and a second import into the same target adds
    // nothing.
    EXPECT_EQ(run({oldStore, "--store", target}, &out, &err), 0);   // the store file itself, again
    EXPECT_TRUE(err.contains("Imported 0 of 1234 snapshots; skipped 13 incomplete and 1221 already")) << err.toStdString();
    QVHistoryStore check;
    ASSERT_TRUE(check.openAtPath(target));
    EXPECT_EQ(check.count(), 1221);

    // A missing folder fails with a nonzero exit and the locate alert's text after "Import Failed:
    // ".
    EXPECT_NE(run({dir.filePath("nowhere"), "--store", target}, &out, &err), 0);
    EXPECT_TRUE(err.contains("Import Failed: The import could not continue because I could not locate the Voltara database."));
    const QString foreign = dir.filePath("foreign.sqlite");
    {
        QFile f(foreign);
        f.open(QIODevice::WriteOnly);
        f.write("plain text");
    }
    // The text file fails both as the target and as the source; as the source it gives the
    // unreadable message.
    EXPECT_NE(run({oldStore, "--store", foreign}, &out, &err), 0) << "a target that is not a store is refused";
    EXPECT_NE(run({foreign, "--store", target}, &out, &err), 0);
    EXPECT_TRUE(err.contains("Import Failed: Could not read the old database data."));
}

TEST_F(HistoryDataImporterTest, AStoreOfOurOwnLayoutIsImportedAsItIs)
{
    const QString own = dir.filePath("own.sqlite");
    // Every field is set, so this snapshot is complete; the copy below lacks only its temperature,
    // which makes it incomplete.
    QVSnapshot complete;
    complete.date = 1500000000.123;   // instants are kept to the millisecond
    complete.chargeLevel = 99.9;
    complete.currentCharge = 5000;
    complete.maxCharge = 5100;
    complete.maxCapacity = 6000;
    complete.cycles = 42;
    complete.isCharging = false;
    complete.isConnectedToPowerSource = true;
    complete.isFullyCharged = false;
    complete.osxHealth = QString();   // the recorder's empty health text is a value
    complete.powerUsageWatts = 0.5;
    complete.temperature = 28.0;
    complete.timeRemainingEstimate = -2;
    QVSnapshot incomplete = complete;
    incomplete.date = 1500000060.0;
    incomplete.temperature.reset();
    {
        QVHistoryStore source;
        ASSERT_TRUE(source.openAtPath(own));
        source.saveSnapshot(complete);
        source.saveSnapshot(incomplete);
    }
    // The store is moved alone into its own folder, so the hash covers just this store and any
    // side files it left.
    QDir().mkpath(dir.path() + "/own-only");
    QFile::rename(own, dir.path() + "/own-only/own.sqlite");
    const QByteArray sourceHash = hashOfFolder(dir.path() + "/own-only");

    importer().setUrl(dir.path() + "/own-only/own.sqlite");
    std::optional<QVImportResult> result;
    std::vector<std::int64_t> progress;
    importer().importWithProgressBlock(&importer(), [&](std::int64_t i) { progress.push_back(i); },
                                       [&](const QVImportResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->found, 2);
    EXPECT_EQ(result->imported, 1);
    EXPECT_EQ(result->incomplete, 1);
    // One progress call per row index, the skipped row included.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1}));
    // The stored snapshot equals the source one field for field, the millisecond part of the date
    // included.
    EXPECT_EQ(store.fetchSnapshots({}), std::vector<QVSnapshot>{complete});
    EXPECT_EQ(hashOfFolder(dir.path() + "/own-only"), sourceHash);
}

TEST_F(HistoryDataImporterTest, ASaveThatFailsIsNotShownAsSuccess)
{
    const QString container = dir.filePath("com.orlent.voltara");
    makeFirstGenerationStore(container, 10);
    QVHistoryStore unusable;   // never opened: keeps nothing
    importer().setStore(&unusable);
    QVImportWindowController* window = openWindowFor(container);
    ASSERT_NE(window, nullptr);
    // Every save into the never-opened store fails, and the done view must report that rather than
    // a success count.
    window->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window->currentView() == window->doneView(); }));
    EXPECT_EQ(window->doneLabel()->text(), "Import Failed");
    // The fixture's store is put back before TearDown detaches it.
    importer().setStore(&store);
}

TEST_F(HistoryDataImporterTest, RowsThatCannotBeReadAreNotShownAsSuccess)
{
    const QString container = dir.filePath("com.orlent.voltara");
    makeDamagedFirstGenerationStore(container, 200, StoreDamage::Rows);   // counted, but not readable
    QVImportWindowController* window = openWindowFor(container);
    ASSERT_NE(window, nullptr);
    // Counting still works, so the window opens with the count; the failure only shows after
    // Start.
    EXPECT_EQ(window->foundLabel()->text(), "Found 200 snapshots");
    window->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window->currentView() == window->doneView(); }));
    EXPECT_EQ(window->doneLabel()->text(), "Import Failed");
    EXPECT_EQ(store.count(), 0);
}

TEST_F(HistoryDataImporterTest, FolderPanelTakesOnlyTheContainerFolder)
{
    importer().setFolderPicker({});   // the real panel
    const QString container = QVHistoryDataImporter::defaultContainerPath();
    QDir().mkpath(container);
    const QString elsewhere = dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);

    bool checked = false;
    // selectFolder opens the dialog modally and blocks until it closes. The checks therefore run
    // from a zero-delay timer that fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowTitle(), "Click the Choose button");
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose");
        EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(QDir(panel->directory()).absolutePath(), QDir(container).absolutePath());
        bool hasMessage = false;
        for (QLabel* label : panel->findChildren<QLabel*>())
            hasMessage |= label->text() == "Click the Choose button to select the Voltara data.";
        EXPECT_TRUE(hasMessage);

        // Accepting a folder of another name leaves the dialog open; only the container folder
        // closes it.
        panel->setDirectory(dir.path());
        panel->selectFile(elsewhere);
        static_cast<QDialog*>(panel)->accept();
        EXPECT_TRUE(panel->isVisible()) << "a folder of another name is not taken";
        panel->setDirectory(QFileInfo(container).absolutePath());
        panel->selectFile(container);
        static_cast<QDialog*>(panel)->accept();
        EXPECT_FALSE(panel->isVisible());
        checked = true;
    });
    importer().selectFolder();
    // checked proves that the timer ran while the dialog was shown.
    EXPECT_TRUE(checked);
    EXPECT_EQ(QDir(importer().url()).absolutePath(), QDir(container).absolutePath());
    // The chosen folder holds no store: after a moment, the locate alert.
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts[0].contains("could not locate the Voltara database"));
}
