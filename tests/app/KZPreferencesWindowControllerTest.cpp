/*
 * Drives the preferences window as a person would: opening it, clicking its check boxes, switches
 * and buttons, moving sliders and choosing toolbar panes, then checking the standard settings and
 * what follows from them in the tray item, the window and the panes. SetUp deletes the settings
 * file so every test starts from defaults. Several tests hook shared singletons (the history
 * importer, snapshot recorder and history store), and TearDown undoes those hooks and drains
 * pending events so no test leaks into the next. settle() gives queued work such as toolbar
 * changes, fades and delayed writes a chance to run before a check.
 */
#include "../menubar/PowerSupplyTree.h"

#include "importui/QVHistoryDataImporter.h"
#include "importui/QVImportWindowController.h"
#include "app/preferences/JXSwitchView.h"
#include "app/preferences/KZAboutViewController.h"
#include "app/preferences/KZPreferencesWindowController.h"
#include "app/preferences/QVExtrasPreferencesViewController.h"
#include "app/preferences/QVNotificationsPreferencesViewController.h"
#include "app/preferences/QVBatteryCareSection.h"
#include "app/preferences/TJGeneralPreferencesViewController.h"
#include "settings/QVUserDefaults.h"
#include "history/recorder/QVSnapshotRecorder.h"
#include "history/store/QVHistoryStore.h"
#include "menubar/RWStatusItemController.h"
#include "toolkit/KZAnimationContext.h"
#include "support/FirstGenerationStore.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using Controller = KZPreferencesWindowController;

// Receives URLs that QDesktopServices hands to the slot named "open", so links are recorded
// instead of opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A click on the box itself (a wide check box reacts only to its box and its text).
void clickBox(QCheckBox* box)
{
    // x = 8 lands on the box indicator at the left, at half the height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KZPreferencesWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override
    {
        // An import window left open by a test is finished here, then the alert and folder hooks
        // are cleared so later tests get the real panels.
        QVHistoryDataImporter& importer = QVHistoryDataImporter::sharedInstance();
        if (importer.importWindowController())
            importer.finish();
        importer.setAlertPresenter({});
        importer.setFolderPicker({});
        // The recorder is stopped and detached from any store a test gave it.
        QVSnapshotRecorder::sharedInstance().stop();
        QVSnapshotRecorder::sharedInstance().setStore(nullptr);
        settle();
    }
    QVUserDefaults& defaults() { return QVUserDefaults::standardUserDefaults(); }
    std::shared_ptr<Controller> openWindow()
    {
        // The controller comes from its factory, and the wait makes sure the window is on screen
        // before a test clicks in it.
        auto controller = KZWindowController::controller<Controller>();
        controller->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        return controller;
    }
    static void settle()
    {
        // Five passes let events queued by earlier events run as well.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// A person clicks each check box of the general pane: its setting follows at once, and so does
// the tray item for the settings it shows.
TEST_F(KZPreferencesWindowControllerTest, GeneralCheckBoxesWriteTheirSettingsAndTheTrayFollows)
{
    PowerSupplyTree tree;
    // The fake power supply gives the tray item something to show, here the badge "42%".
    tree.apply({true, 42, "Discharging", false, 7200});
    RWStatusItemController tray;
    tray.loadViewIfNeeded();
    tray.update();
    ASSERT_EQ(tray.statusItem()->badge(), "42%");

    auto controller = openWindow();
    TJGeneralPreferencesViewController* general = controller->generalViewController();
    ASSERT_NE(general, nullptr);
    defaults().setIsBackgroundApp(true);
    // updateUI() makes the pane reflect the background setting written just before.
    general->updateUI();
    // The pane holds the battery care section; this tree's battery has no charge limit to set.
    ASSERT_NE(general->batteryCareSection(), nullptr);
    EXPECT_TRUE(general->view()->isAncestorOf(general->batteryCareSection()));
    EXPECT_FALSE(general->batteryCareSection()->limitCheckBox()->isEnabled());

    struct Case {
        const char* key;
        QCheckBox* box;
    };
    const Case cases[] = {
        {QVUserDefaults::kStartAtLogin, general->startAtLoginCheckBox()},
        {QVUserDefaults::kHideWindowAtStartup, general->hideWindowCheckBox()},
        {QVUserDefaults::kIsBackgroundApp, general->backgroundCheckBox()},
        {QVUserDefaults::kShowDockIcon, general->dockIconCheckBox()},
        {QVUserDefaults::kMenuBarShowInfo, general->showTimeRemainingCheckBox()},
    };
    // Each box is clicked twice, so each setting returns to what it was and the next case starts
    // from defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool before = defaults().boolForKey(c.key);
        ASSERT_EQ(c.box->isChecked(), before);
        clickBox(c.box);
        EXPECT_EQ(defaults().boolForKey(c.key), !before);
        if (c.box == general->dockIconCheckBox()) {
            // The taskbar check box rests a moment after a change.
            EXPECT_FALSE(c.box->isEnabled());
            // The taskbar box is enabled again within five seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.box->isEnabled(); }, 5000));
        }
        clickBox(c.box);
        EXPECT_EQ(defaults().boolForKey(c.key), before);
    }

    // The tray text goes and comes with "menuBarShowInfo".
    clickBox(general->showTimeRemainingCheckBox());
    EXPECT_TRUE(tray.statusItem()->badge().isEmpty());
    clickBox(general->showTimeRemainingCheckBox());
    EXPECT_EQ(tray.statusItem()->badge(), "42%");

    // The pop-up: the tray shows the time, and the red check box names the time rule.
    QComboBox* dropdown = general->menubarDropdown();
    EXPECT_EQ(general->redIconCheckBox()->text(), "Turn text red when charge is below 10%");
    dropdown->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which fires only on user interaction, so the
    // test emits it as a choice would.
    emit dropdown->activated(1);
    EXPECT_EQ(defaults().menuBarDisplay(), 1);
    EXPECT_NE(tray.statusItem()->badge(), "42%");
    // Display index 1 puts the time in the tray, and the red-text rule follows it.
    EXPECT_EQ(general->redIconCheckBox()->text(), "Turn text red when remaining time is below 5 mins");

    // Red text: 1 or 0.
    ASSERT_TRUE(general->redIconCheckBox()->isChecked());
    // Red text starts on, so one click stores 0.
    clickBox(general->redIconCheckBox());
    EXPECT_EQ(defaults().menuBarColor(), 0);

    // The refresh interval pop-up offers 1 to 60 s and writes seconds.
    QComboBox* interval = general->refreshIntervalPopUpButton();
    ASSERT_EQ(interval->count(), 6);
    EXPECT_EQ(interval->currentText(), "30 seconds");
    interval->setCurrentIndex(2);
    // Index 2 of the six intervals stores 5 seconds.
    emit interval->activated(2);
    EXPECT_DOUBLE_EQ(defaults().refreshInterval(), 5);
}

TEST_F(KZPreferencesWindowControllerTest, TurningBackgroundOffClearsKeepAboveAndTheWindowLevel)
{
    defaults().setIsBackgroundApp(true);
    auto controller = openWindow();
    TJGeneralPreferencesViewController* general = controller->generalViewController();
    QWidget* window = controller->window();
    // Keep-above can be set only while the program runs in the background.
    ASSERT_TRUE(general->keepAboveCheckBox()->isEnabled());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    clickBox(general->keepAboveCheckBox());
    EXPECT_TRUE(defaults().shouldKeepAbove());
    // Qt hides a window when its flags change, so the window being still visible shows the
    // controller showed it again.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible());

    // Turning the background setting off also turns keep-above off and disables its box.
    clickBox(general->backgroundCheckBox());
    EXPECT_FALSE(defaults().isBackgroundApp());
    EXPECT_FALSE(defaults().shouldKeepAbove());
    EXPECT_FALSE(general->keepAboveCheckBox()->isChecked());
    EXPECT_FALSE(general->keepAboveCheckBox()->isEnabled());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible());

    // Another writer of "shouldKeepAbove" is followed too.
    defaults().setIsBackgroundApp(true);
    // The box and the window flag follow the setting even when it is written outside the pane.
    defaults().setShouldKeepAbove(true);
    EXPECT_TRUE(general->keepAboveCheckBox()->isChecked());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(KZPreferencesWindowControllerTest, PanesAreMadeOnFirstUseAndTheWindowFitsEach)
{
    auto controller = openWindow();
    // Only the general pane exists after opening; the other three are made when first chosen.
    EXPECT_TRUE(controller->isLoaded());
    EXPECT_EQ(controller->selectedItemIdentifier(), "General");
    EXPECT_EQ(controller->currentView(), controller->generalView());
    EXPECT_EQ(controller->notificationsViewController(), nullptr);
    EXPECT_EQ(controller->extrasViewController(), nullptr);
    EXPECT_EQ(controller->aboutViewController(), nullptr);
    // The first pane is shown as it is: no fade.
    EXPECT_EQ(controller->generalView()->graphicsEffect(), nullptr);
    // The window is sized to fit the general view.
    EXPECT_EQ(controller->window()->size(), controller->windowSizeForContentSize(controller->generalView()->size()));

    // "Notifications" joins the toolbar right after "General" on the next turn.
    settle();
    // Four toolbar items once the notifications item has been added after settle().
    QList<QAction*> items = controller->toolbar()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1], controller->notificationsItem());
    EXPECT_EQ(controller->itemForItemIdentifier("Notifications", true), controller->notificationsItem());
    // The selectable identifiers come in this order, unlike the toolbar, which shows Notifications
    // second.
    EXPECT_EQ(controller->toolbarSelectableItemIdentifiers(),
              QStringList({"General", "Extras", "Notifications", "About"}));

    const std::pair<QAction*, std::function<QWidget*()>> panes[] = {
        {items[1], [&] { return controller->notificationsViewController()->view(); }},
        {items[2], [&] { return controller->extrasViewController()->view(); }},
        {items[3], [&] { return controller->aboutViewController()->view(); }},
        {items[0], [&] { return controller->generalView(); }},
    };
    // Each trigger makes the pane if needed, shows it, sets the title, fades it in and resizes the
    // window to it; the fade effect is removed once it ends.
    for (const auto& [item, paneView] : panes) {
        SCOPED_TRACE(item->text().toStdString());
        item->trigger();
        QWidget* view = paneView();
        EXPECT_EQ(controller->currentView(), view);
        EXPECT_EQ(controller->selectedItemIdentifier(), item->data().toString());
        EXPECT_EQ(controller->window()->windowTitle(), item->text());
        // Faded in, then drawn directly again.
        EXPECT_NE(view->graphicsEffect(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->graphicsEffect() == nullptr; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return controller->window()->size() == controller->windowSizeForContentSize(view->size()); }, 5000));
        EXPECT_TRUE(view->isVisible());
    }
    // Choosing a pane again reuses it.
    KZAboutViewController* about = controller->aboutViewController();
    // Opening About again returns the pane made in the loop.
    controller->openAbout(false);
    EXPECT_EQ(controller->aboutViewController(), about);
}

TEST_F(KZPreferencesWindowControllerTest, SliderTitlesItsPresetLevelAndStoresItAfterTheDelay)
{
    auto controller = openWindow();
    controller->openNotifications();
    QVNotificationsPreferencesViewController* pane = controller->notificationsViewController();
    ASSERT_NE(pane, nullptr);
    int changes = 0;
    defaults().addObserver(QVUserDefaults::kNotifications, [&](const QVariant&) { ++changes; }, pane);

    // 47 is snapped to the 50% preset in the title at once, while the write waits for the delay.
    pane->onBatteryLevelSlider()->setValue(47);
    EXPECT_EQ(pane->onBatteryLevelTitle()->text(), "When battery level drops below 50%");
    EXPECT_TRUE(pane->hasPendingPreferences());
    EXPECT_EQ(changes, 0);
    // The observer counts writes of the notifications setting, which arrive once after the delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    EXPECT_EQ(defaults().notifications()["Battery"].toMap()["level-amount"].toLongLong(), 50);
    EXPECT_EQ(changes, 1);

    pane->chargingLevelSlider()->setValue(83);
    // 83 is snapped to the 80% preset.
    EXPECT_EQ(pane->chargingLevelTitle()->text(), "When charge level reaches 80%");
}

// A switch turned and a slider moved right after it are both stored, in one change.
TEST_F(KZPreferencesWindowControllerTest, SwitchAndSliderWithinTheDelayAreBothStored)
{
    // Charging level alerts are turned off before the window opens, so the click below turns them
    // on.
    QVariantMap notifications = defaults().notifications();
    QVariantMap charging = notifications["Charging"].toMap();
    charging["level-enabled"] = 0;
    notifications["Charging"] = charging;
    defaults().setNotifications(notifications);

    auto controller = openWindow();
    controller->openNotifications();
    QVNotificationsPreferencesViewController* pane = controller->notificationsViewController();
    ASSERT_FALSE(pane->chargingLevelButton()->isOn());
    int changes = 0;
    defaults().addObserver(QVUserDefaults::kNotifications, [&](const QVariant&) { ++changes; }, pane);

    // No slide, so the switch reaches its new state inside the click.
    KZAnimationContext::Scope noSlide(0);
    QTest::mouseClick(pane->chargingLevelButton(), Qt::LeftButton, {}, pane->chargingLevelButton()->rect().center());
    ASSERT_TRUE(pane->chargingLevelButton()->isOn());
    pane->onBatteryLevelSlider()->setValue(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    settle();
    // Both changes land in one write of the setting.
    EXPECT_EQ(changes, 1);
    const QVariantMap stored = defaults().notifications();
    EXPECT_EQ(stored["Charging"].toMap()["level-enabled"].toLongLong(), 1);
    EXPECT_EQ(stored["Battery"].toMap()["level-amount"].toLongLong(), 30);
    // The entries nobody touched keep their values.
    EXPECT_EQ(stored["Charging"].toMap()["level-amount"], notifications["Charging"].toMap()["level-amount"]);

    // A change still pending when the window goes is stored too.
    pane->fullChargeButton()->setOn(!pane->fullChargeButton()->isOn());
    // The wanted value is taken after the toggle, whichever way it went.
    const qint64 wanted = pane->fullChargeButton()->isOn() ? 1 : 0;
    // Destroying the controller closes the window, and the pending change is written then.
    controller.reset();
    EXPECT_EQ(defaults().notifications()["Charging"].toMap()["fully-charged-enabled"].toLongLong(), wanted);
}

// Reports that a notification service and its settings exist, so the pane includes the section
// leading to the desktop settings.
class NotificationsPaneWithService : public QVNotificationsPreferencesViewController {
    Q_OBJECT
public:
    bool notificationServiceExists() const override { return true; }
    bool notificationSettingsExist() const override { return true; }
};

TEST_F(KZPreferencesWindowControllerTest, SoundsAndTheWayToTheDesktopSettings)
{
    // A sound name that is not in the library.
    defaults().setSoundName("No Such Sound");
    auto without = KZViewController::controller<QVNotificationsPreferencesViewController>();
    auto with = KZViewController::controller<NotificationsPaneWithService>();

    // The test session has no notification service: the way to its settings is left out.
    EXPECT_EQ(without->systemPrefContainerView(), nullptr);
    EXPECT_EQ(without->view()->findChild<QWidget*>("systemPrefContainerView"), nullptr);
    ASSERT_NE(with->systemPrefContainerView(), nullptr);
    // The pane without that section is shorter.
    EXPECT_LT(without->view()->height(), with->view()->height());

    QComboBox* sounds = without->soundPopUpButton();
    ASSERT_GT(sounds->findText("Submarine"), -1);
    // An unknown stored name shows Submarine, and no entry carries a check mark.
    EXPECT_EQ(sounds->currentText(), "Submarine");
    for (int i = 0; i < sounds->count(); ++i)
        EXPECT_FALSE(sounds->itemData(i, Qt::CheckStateRole).isValid()) << sounds->itemText(i).toStdString();

    // Choosing a sound stores it and marks it.
    const int submarine = sounds->findText("Submarine");
    sounds->setCurrentIndex(submarine);
    // Emitting activated stands in for a choice, as setCurrentIndex emits nothing of its own.
    emit sounds->activated(submarine);
    EXPECT_EQ(defaults().soundName(), "Submarine");
    EXPECT_EQ(sounds->itemData(submarine, Qt::CheckStateRole), QVariant(Qt::Checked));

    auto marked = KZViewController::controller<QVNotificationsPreferencesViewController>();
    // A pane made after the choice marks the stored sound.
    EXPECT_EQ(marked->soundPopUpButton()->currentData(Qt::CheckStateRole), QVariant(Qt::Checked));
}

// A file edited by hand with values out of range or of the wrong kind: the panes show the value
// the program really uses, nothing crashes, and the file stays as it was until a person changes
// something.
TEST_F(KZPreferencesWindowControllerTest, BadValuesShowTheNearestValidValueAndTheFileIsLeftAlone)
{
    const QString path = QVUserDefaults::standardFilePath();
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Every value here is out of range, of the wrong kind or empty.
        file.write("[General]\nrefreshInterval=-5\nmenuBarDisplay=7\nmenuBarColor=banana\n"
                   "soundName=\n"
                   "[notifications]\nBattery\\level-amount=250\nBattery\\reminder-amount=abc\n"
                   "Battery\\level-enabled=yes please\nCharging\\level-amount=-40\n");
    }
    QVUserDefaults::resetStandardUserDefaults();
    // Reading happens here, before the bytes are saved, so anything written while reading is
    // already in `before`.
    defaults();   // the settings object reads (and upgrades) the file once
    const QByteArray before = fileBytes(path);

    auto controller = openWindow();
    TJGeneralPreferencesViewController* general = controller->generalViewController();
    // -5 seconds is shown as the shortest interval, 1 second.
    EXPECT_EQ(general->refreshIntervalPopUpButton()->currentText(), "1 second");
    EXPECT_EQ(general->menubarDropdown()->currentIndex(), 1);
    EXPECT_TRUE(general->redIconCheckBox()->isChecked());   // no number: the default

    controller->openNotifications();
    QVNotificationsPreferencesViewController* pane = controller->notificationsViewController();
    // 250 is shown as 99, the highest level; -40 for charging is shown as 1.
    EXPECT_EQ(pane->onBatteryLevelSlider()->value(), 99);
    EXPECT_EQ(pane->onBatteryLevelTitle()->text(), "When battery level drops below 99%");
    EXPECT_EQ(pane->onBatteryReminderSlider()->value(), 10);   // no number: the default
    EXPECT_EQ(pane->chargingLevelSlider()->value(), 1);
    // An empty sound name shows Submarine.
    EXPECT_EQ(pane->soundPopUpButton()->currentText(), "Submarine");
    controller->openExtras(false);
    controller->openAbout(false);
    settle();
    // Showing every pane writes nothing to the file.
    EXPECT_EQ(fileBytes(path), before);

    // The first change rewrites the file with valid values.
    pane->onBatteryLevelSlider()->setValue(60);
    // Moving the slider writes the file after the delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(path) != before; }, 5000));
    EXPECT_EQ(defaults().notifications()["Battery"].toMap()["level-amount"].toLongLong(), 60);
}

// A store whose rows cannot be counted (here its table is gone) gets a message with the reason,
// not a count that never ends.
TEST_F(KZPreferencesWindowControllerTest, ExtrasSaysWhenTheSnapshotsCannotBeCounted)
{
    QVHistoryStore& store = *QVHistoryStore::sharedStore();
    // The process id keeps this store apart from stores of other test processes.
    const QString storePath = QDir::tempPath() + "/voltara-prefs-count-" + QString::number(QCoreApplication::applicationPid())
        + ".sqlite";
    QFile::remove(storePath);
    ASSERT_TRUE(store.openAtPath(storePath));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &other), SQLITE_OK);
    // A second connection drops the table behind the store's back, so the count the pane asks for
    // fails.
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE QVSnapshot", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    auto controller = openWindow();
    controller->openExtras(false);
    QVExtrasPreferencesViewController* extras = controller->extrasViewController();
    QLabel* label = extras->snapshotCountLabel();
    // Counting ends in a message within ten seconds rather than staying at "Counting snapshots…".
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() != "Counting snapshots…"; }, 10000));
    EXPECT_TRUE(label->text().startsWith("The snapshots could not be counted: ")) << label->text().toStdString();
    // The reason names the missing table.
    EXPECT_TRUE(label->text().contains("QVSnapshot")) << label->text().toStdString();
    store.close();
    QFile::remove(storePath);
}

TEST_F(KZPreferencesWindowControllerTest, ExtrasShowsTheStoreAndCountsItsSnapshots)
{
    QVHistoryStore& store = *QVHistoryStore::sharedStore();
    const QString storePath = QDir::tempPath() + "/voltara-prefs-test-" + QString::number(QCoreApplication::applicationPid())
        + ".sqlite";
    QFile::remove(storePath);
    ASSERT_TRUE(store.openAtPath(storePath));
    for (int i = 0; i < 3; ++i) {
        QVSnapshot snapshot;
        // Three snapshots one minute apart.
        snapshot.date = 1.7e9 + i * 60;
        snapshot.chargeLevel = 50;
        store.saveSnapshot(snapshot);
    }
    auto controller = openWindow();
    controller->openExtras(false);
    QVExtrasPreferencesViewController* extras = controller->extrasViewController();
    EXPECT_TRUE(extras->storePathLabel()->text().contains(QDir::toNativeSeparators(storePath)));
    // A negative count means the count has not arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return extras->snapshotCount() >= 0; }, 10000));
    EXPECT_EQ(extras->snapshotCount(), 3);
    EXPECT_EQ(extras->snapshotCountLabel()->text(), "It holds 3 snapshots.");
}

// The first generation's data outlives its program: without the program the import command still
// offers the folder panel. A folder without the old store gets the locate alert and imports nothing;
// a folder holding one opens the import window, and its complete rows reach the history store.
TEST_F(KZPreferencesWindowControllerTest, ExtrasImportsTheFirstGenerationsDataWithoutItsProgram)
{
    QTemporaryDir dir;
    QVHistoryStore& store = *QVHistoryStore::sharedStore();
    ASSERT_TRUE(store.openAtPath(dir.filePath("history.sqlite")));
    QVHistoryStore closed;   // the recorder, restarted at the end of every run, keeps nothing
    QVSnapshotRecorder::sharedInstance().setStore(&closed);
    QVHistoryDataImporter& importer = QVHistoryDataImporter::sharedInstance();
    // The importer finds no installed first-generation program, yet the import button still offers
    // the folder panel.
    ASSERT_FALSE(importer.voltaraInstalled());
    QStringList alerts;
    int panels = 0;
    std::optional<QString> picked;
    // The alert presenter records the title and message and answers with the first button, so no
    // dialog blocks the test.
    importer.setAlertPresenter([&](const QString& title, const QString& message, const QStringList&) {
        alerts << title + ": " + message;
        return 0;
    });
    // Every panel is counted, and the picker returns whatever `picked` holds at that moment.
    importer.setFolderPicker([&](QVHistoryDataImporter&) {
        ++panels;
        return picked;
    });

    auto controller = openWindow();
    controller->openExtras(false);
    QPushButton* importButton = controller->extrasViewController()->importButton();

    const QString empty = dir.filePath("empty/com.orlent.voltara");
    QDir().mkpath(empty);
    struct Case {
        std::optional<QString> folder;
        QStringList alerts;
    };
    const Case cases[] = {
        {std::nullopt, {}},   // the panel cancelled
        {empty, {"Import Failed: The import could not continue because I could not locate the Voltara database."}},
    };
    // Each case must open one panel and leave no import window and an empty history store.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.value_or(QStringLiteral("(cancelled)")).toStdString());
        alerts.clear();
        panels = 0;
        picked = c.folder;
        QTest::mouseClick(importButton, Qt::LeftButton);
        EXPECT_EQ(panels, 1);
        if (!c.alerts.isEmpty())
            ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 5000));
        else
            QTest::qWait(500);   // longer than the panel's pause before the folder is read
        EXPECT_EQ(alerts, c.alerts) << alerts.join(" | ").toStdString();
        EXPECT_EQ(importer.importWindowController(), nullptr);
        EXPECT_EQ(store.count(), 0);
    }

    const QString container = dir.filePath("old/com.orlent.voltara");
    makeFirstGenerationStore(container, 30, 10);   // 3 of the rows lack their health
    alerts.clear();
    panels = 0;
    picked = container;
    QTest::mouseClick(importButton, Qt::LeftButton);
    // A folder holding the old store opens the import window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return importer.importWindowController() != nullptr; }, 5000));
    QVImportWindowController* window = importer.importWindowController();
    EXPECT_EQ(window->foundLabel()->text(), "Found 30 snapshots");
    // A second press while the window is open brings it forward rather than another panel.
    QTest::mouseClick(importButton, Qt::LeftButton);
    // The second press opened no second panel.
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(importer.importWindowController(), window);

    window->startButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->currentView() == window->doneView(); }, 20000));
    // 27 of the 30 rows are complete and are imported.
    EXPECT_EQ(window->doneLabel()->text(), "Successfully imported 27 items");
    EXPECT_EQ(store.count(), 27);
    EXPECT_TRUE(alerts.isEmpty());
    window->window()->close();
    // Closing the window clears the importer's window controller.
    EXPECT_EQ(importer.importWindowController(), nullptr);
    store.close();
}

TEST_F(KZPreferencesWindowControllerTest, AboutShowsNameVersionYearAndOpensItsLinks)
{
    auto about = KZViewController::controller<KZAboutViewController>();
    EXPECT_EQ(about->appVersionLabel()->text(), QString("Version ") + VOLTARA_VERSION);
    EXPECT_TRUE(about->copyrightLabel()->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_FALSE(about->copyrightLabel()->text().contains("CURRENT_YEAR"));
    // Each placeholder is replaced by the given year.
    EXPECT_EQ(KZAboutViewController::copyrightText("© CURRENT_YEAR–CURRENT_YEAR", 2031), "© 2031–2031");
    EXPECT_FALSE(about->appNameLabel()->text().isEmpty());

    UrlCatcher catcher;
    // The handlers catch each of the four links, so nothing is opened outside the test.
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    for (QPushButton* button : {about->faqButton(), about->fanButton(), about->twitterButton(), about->orlentButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
    // The links arrive in the order of the button clicks.
    EXPECT_EQ(catcher.urls, QList<QUrl>({QUrl(VOLTARA_FAQ_URL), QUrl(VOLTARA_FAN_URL), QUrl(VOLTARA_SOCIAL_URL),
                                         QUrl(VOLTARA_MAKER_URL)}));
}

// The metrics switch and folder of Extras write the settings the tray's exporter follows; the line
// under them says how the writes go.
TEST_F(KZPreferencesWindowControllerTest, ExtrasTurnsTheMetricsForNodeExporterOnAndOff)
{
    QTemporaryDir folder;
    auto controller = openWindow();
    controller->openExtras(false);
    QVExtrasPreferencesViewController* extras = controller->extrasViewController();
    EXPECT_FALSE(extras->metricsSwitch()->isOn());
    EXPECT_EQ(extras->metricsFolderField()->text(), "/var/lib/prometheus/node-exporter");
    EXPECT_EQ(extras->metricsStatusLabel()->text(), "");

    // The trailing "/ " is dropped, and the setting holds the cleaned folder path.
    extras->metricsFolderField()->setText(folder.path() + "/ ");
    emit extras->metricsFolderField()->editingFinished();
    EXPECT_EQ(defaults().textfileMetricsFolder(), QDir::cleanPath(folder.path()));
    {
        KZAnimationContext::Scope noSlide(0);
        QTest::mouseClick(extras->metricsSwitch(), Qt::LeftButton, {}, extras->metricsSwitch()->rect().center());
    }
    // The write of the setting is awaited, for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return defaults().writesTextfileMetrics(); }, 5000));
    EXPECT_TRUE(extras->metricsStatusLabel()->text().startsWith("The metrics are written once a minute"));
    // A change made elsewhere (another window, the settings file through this object) shows.
    defaults().setWritesTextfileMetrics(false);
    EXPECT_FALSE(extras->metricsSwitch()->isOn());
    EXPECT_EQ(extras->metricsStatusLabel()->text(), "");

    const QDateTime at(QDate(2026, 3, 1), QTime(14, 5));
    // metricsStatusText is static: off gives an empty line whatever else is passed; on adds the
    // last time in the locale's short format when there is one, and an error replaces the whole
    // line.
    EXPECT_EQ(QVExtrasPreferencesViewController::metricsStatusText(false, QStringLiteral("x"), at), "");
    EXPECT_EQ(QVExtrasPreferencesViewController::metricsStatusText(true, std::nullopt, QDateTime()),
              "The metrics are written once a minute.");
    EXPECT_EQ(QVExtrasPreferencesViewController::metricsStatusText(true, std::nullopt, at),
              "The metrics are written once a minute, last at " + QLocale().toString(at.time(), QLocale::ShortFormat)
                  + ".");
    EXPECT_EQ(QVExtrasPreferencesViewController::metricsStatusText(true, QStringLiteral("the folder /x does not exist"), at),
              "The metrics could not be written: the folder /x does not exist.");
}

// Every control can be found by a screen reader under a name.
TEST_F(KZPreferencesWindowControllerTest, EveryControlHasAnAccessibleName)
{
    auto controller = openWindow();
    controller->openNotifications();
    controller->openExtras(false);
    controller->openAbout(false);
    // Every pane is made first, so all their controls are in the window.
    for (QWidget* widget : controller->window()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QSlider*>(widget) || qobject_cast<JXSwitchView*>(widget);
        // Toolbar buttons are skipped; the check covers buttons, pop-ups, sliders and switches.
        if (!control || widget->parentWidget() == controller->toolbar())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
}

} // namespace

#include "KZPreferencesWindowControllerTest.moc"
