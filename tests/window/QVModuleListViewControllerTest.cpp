/*
 * Tests the module list view controller on its own, without a window. Loading creates a status
 * item controller that shares the list's settings menu, and a repeating refresh timer. The badge
 * follows the battery reading, the refresh interval, the menu-bar display setting and power-source
 * notifications. Changing the interval replaces the timer, while a missing battery means no timer
 * at all until a battery turns up. The settings menu test walks the battery rows and each named
 * action, from preferences to quit.
 */
#include "../menubar/PowerSupplyTree.h"

#include "companion/KZCHappinessManager.h"
#include "companion/KZCMailingListWindow.h"
#include "companion/KZCRatingWindow.h"
#include "companion/KZCore.h"
#include "settings/QVUserDefaults.h"
#include "battery/KZTimer.h"
#include "menubar/RWStatusItemController.h"
#include "platform/notifications/NotificationCenter.h"
#include "window/QVModuleListViewController.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class QVModuleListViewControllerTest : public ::testing::Test {
protected:
    // Each test starts from default settings and a discharging battery at 42 percent, so badge
    // expectations start from a known reading.
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        tree.apply({true, 42, "Discharging", false, 7200});
    }
    QVUserDefaults& defaults() { return QVUserDefaults::standardUserDefaults(); }
    QString badge(const QVModuleListViewController& list) const
    {
        return list.statusItemController()->statusItem()->badge();
    }
    // Finds a settings-menu action by its object name, giving null if no action carries that name.
    QAction* action(const QVModuleListViewController& list, const char* name) const
    {
        return list.settingsMenu()->findChild<QAction*>(QLatin1String(name));
    }
    PowerSupplyTree tree;
};

TEST_F(QVModuleListViewControllerTest, LoadingBringsTheStatusItemAndTheTimer)
{
    auto list = KZViewController::controller<QVModuleListViewController>();
    ASSERT_TRUE(list->statusItemController());
    EXPECT_EQ(list->statusItemController()->statusMenu(), list->settingsMenu());
    EXPECT_EQ(list->statusItemController()->statusItem()->contextMenu(), list->settingsMenu());
    EXPECT_EQ(badge(*list), "42%");
    ASSERT_TRUE(list->updateTimer());
    EXPECT_TRUE(list->updateTimer()->isScheduled());
    EXPECT_TRUE(list->updateTimer()->repeats());
    EXPECT_EQ(list->updateTimer()->interval(), 30);

    // A tick reads the battery again and refreshes the status item, also in the background.
    list->stopUpdating();
    tree.apply({true, 55, "Discharging", false, 7200});
    list->updateTimer()->timerDidFinish(nullptr);
    EXPECT_EQ(badge(*list), "55%");
}

TEST_F(QVModuleListViewControllerTest, RefreshIntervalIsAtLeastOneSecondAndRestartsTheTimer)
{
    auto list = KZViewController::controller<QVModuleListViewController>();
    for (double interval : {0.0, 0.5, 2.5}) {
        const auto previous = list->updateTimer();
        // Gives each round its own charge, int(10 + interval × 10): 10, 15 and 35 percent. The
        // badge check therefore proves that this interval change refreshed at once.
        tree.apply({true, int(10 + interval * 10), "Discharging", false, 7200});
        defaults().setRefreshInterval(interval);
        ASSERT_TRUE(list->updateTimer());
        EXPECT_NE(list->updateTimer(), previous);
        EXPECT_FALSE(previous->isScheduled());
        // Read back as the nearest offered interval, 1 s at least.
        EXPECT_EQ(list->updateTimer()->interval(), QVUserDefaults::nearestRefreshInterval(interval));
        EXPECT_EQ(badge(*list), QString("%1%").arg(int(10 + interval * 10)));   // refreshed at once
    }
}

TEST_F(QVModuleListViewControllerTest, DisplayChangeAndPowerSourceChangeRefreshAtOnce)
{
    auto list = KZViewController::controller<QVModuleListViewController>();
    tree.apply({true, 30, "Discharging", false, 5400});
    // Display mode 1 shows the time left; 5400 seconds becomes 01:30.
    defaults().setMenuBarDisplay(1);
    EXPECT_EQ(badge(*list), "01:30");

    // The power-source change runs the same refresh (the manager reads anew).
    QVUserDefaults::standardUserDefaults().settings().setValue("menuBarDisplay", 0);   // not observed
    EXPECT_EQ(badge(*list), "01:30");
    // Posting the notification runs the refresh. The mode 0 written directly to the settings now
    // takes effect, and the badge shows the charge, 30%.
    NotificationCenter::defaultCenter().post("QVNotificationPowerSourceDidChange");
    EXPECT_EQ(badge(*list), "30%");
}

TEST_F(QVModuleListViewControllerTest, WithoutBatteryThereIsNoTimer)
{
    // With no battery the list makes no timer and leaves the badge empty, and a later interval
    // change still creates none.
    tree.apply({false});
    auto list = KZViewController::controller<QVModuleListViewController>();
    EXPECT_FALSE(list->updateTimer());
    EXPECT_TRUE(badge(*list).isEmpty());
    defaults().setRefreshInterval(5);
    EXPECT_FALSE(list->updateTimer());

    // A battery that appears is shown on the next power-source change.
    tree.apply({true, 64, "Discharging", false, 7200});
    NotificationCenter::defaultCenter().post("QVNotificationPowerSourceDidChange");
    EXPECT_EQ(badge(*list), "64%");
}

TEST_F(QVModuleListViewControllerTest, SettingsMenuActions)
{
    auto list = KZViewController::controller<QVModuleListViewController>();
    // Collects the titles of the actions whose data is 1002, the tag the three battery rows carry.
    const auto batteryRows = [&list] {
        QStringList rows;
        for (QAction* item : list->settingsMenu()->actions()) {
            if (item->data().toInt() == 1002)
                rows << item->text();
        }
        return rows;
    };
    // The charge, health and time rows stand under their anchor at the top, with the reading of the
    // moment the menu opens, even while the modules were never made.
    EXPECT_TRUE(batteryRows().isEmpty());
    tree.apply({true, 57, "Discharging", false, 7200});
    list->updateModules();
    // Emitting aboutToShow acts as opening the menu. The rows are filled although the modules
    // themselves stay unloaded.
    emit list->settingsMenu()->aboutToShow();
    EXPECT_FALSE(list->modulesLoaded());
    ASSERT_EQ(batteryRows().size(), 3);
    EXPECT_EQ(batteryRows().first(), "Current Charge: 57%");
    // A second reading and opening updates the same three rows rather than adding more, so the
    // list now reads 58%.
    tree.apply({true, 58, "Discharging", false, 7200});
    list->updateModules();
    emit list->settingsMenu()->aboutToShow();
    EXPECT_EQ(batteryRows(), (QStringList{"Current Charge: 58%", "Health: 100%", "Time Remaining: 2h"}));
    QStringList names;
    // Every other action that is not a separator must appear in this order, with the anchor first.
    for (QAction* item : list->settingsMenu()->actions()) {
        if (item->data().toInt() != 1002 && !item->isSeparator())
            names << item->objectName();
    }
    EXPECT_EQ(names, (QStringList{"batteryRowsAnchor", "openPreferences", "resetAppWindow", "openCustomerSupport", "rateApp",
                                  "openMailingList", "quit"}));

    int preferences = 0;
    // The observer checks that the preferences notification carries no object. The token removes
    // the observer afterwards, so later posts do not reach a lambda holding a reference to this
    // local counter.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        "Notification.openPreferences", nullptr, [&](const Notification& n) {
            ++preferences;
            EXPECT_EQ(n.object, nullptr);
        });
    action(*list, "openPreferences")->trigger();
    EXPECT_EQ(preferences, 1);
    NotificationCenter::defaultCenter().removeObserver(token);

    action(*list, "rateApp")->trigger();
    EXPECT_TRUE(KZCHappinessManager::sharedInstance().ratingWindowIsVisible());
    // The rating and mailing list actions open shared windows, which are closed here so they do
    // not stay open for later tests.
    KZCHappinessManager::sharedInstance().ratingWindow()->close();

    action(*list, "openMailingList")->trigger();
    ASSERT_TRUE(KZCore::sharedInstance().mailingListWindow());
    EXPECT_TRUE(KZCore::sharedInstance().mailingListWindow()->isVisible());
    KZCore::sharedInstance().mailingListWindow()->close();

    // Reset centres the window that shows the list.
    QWidget window;
    window.resize(200, 100);
    window.move(0, 0);
    // Sets the window that the reset action centres. A tolerance of 2 pixels allows for the
    // rounding of the centre points.
    list->setParentWindow(&window);
    action(*list, "resetAppWindow")->trigger();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);

    // Quit ends the running event loop.
    QEventLoop loop;
    bool ended = false;
    // The quit action fires from inside the loop. If the loop is still running after 5 seconds,
    // the fallback exits it with 1 and the test fails.
    QTimer::singleShot(0, [&] { action(*list, "quit")->trigger(); });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    ended = loop.exec() == 0;
    EXPECT_TRUE(ended);
}

TEST_F(QVModuleListViewControllerTest, SupportAddressIsTheBuildSetting)
{
    // The address comes from the compile-time macro, so an empty definition fails the second
    // check.
    EXPECT_EQ(QVModuleListViewController::customerSupportAddress(), QString(VOLTARA_SUPPORT_URL));
    EXPECT_FALSE(QVModuleListViewController::customerSupportAddress().isEmpty());
}

} // namespace
