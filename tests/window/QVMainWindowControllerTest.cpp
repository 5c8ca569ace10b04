/*
 * Builds the main window controller over a fixture power-supply tree and checks how it wires the
 * module list to the status item and the touch bar. It also covers when the five battery modules,
 * or the single no-battery module, are made, and what refreshes while the window is shown or
 * hidden. Each test starts from an empty defaults file and a discharging battery at 42 percent
 * with 7200 seconds left. Refresh ticks update the status item badge at once, but modules appear
 * only on the first show and are brought up to date on each later show.
 */
#include "../menubar/PowerSupplyTree.h"

#include "settings/QVUserDefaults.h"
#include "battery/KZTimer.h"
#include "menubar/RWStatusItemController.h"
#include "platform/notifications/NotificationCenter.h"
#include "window/QVMainWindowController.h"
#include "window/QVModuleListViewController.h"
#include "window/QVWindow.h"
#include "window/modules/QVBatteryDetailsModuleViewController.h"
#include "window/modules/QVChargeDetailsModuleViewController.h"
#include "window/modules/QVNoBatteryModuleViewController.h"
#include "window/modules/QVPowerHistoryModuleViewController.h"
#include "window/modules/QVTimeRemainingModuleViewController.h"
#include "window/modules/QVValuesModuleViewController.h"
#include "window/touchbar/CustomTouchBarItem.h"
#include "window/touchbar/QVTouchBarViewController.h"
#include "window/touchbar/TouchBar.h"
#include "window/touchbar/TouchBarStripWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class QVMainWindowControllerTest : public ::testing::Test {
protected:
    // Removing the stored file and resetting the shared defaults keeps settings written by one
    // test, such as shouldKeepAbove, out of the next.
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        tree.apply({true, 42, "Discharging", false, 7200});
    }
    template <class T>
    static T* module(QVModuleListViewController* list, size_t row)
    {
        // Returns the module at that row cast to T, or null when the row holds another module
        // type; this is how the tests check the order of modules.
        return dynamic_cast<T*>(list->modulesArray().at(row).get());
    }
    PowerSupplyTree tree;
};

TEST_F(QVMainWindowControllerTest, TheWindowShowsTheFiveModulesAndAnswersTheStatusItem)
{
    TouchBar touchBar;
    // The touch bar passed here ends up with the module list as its delegate, as checked just
    // below.
    auto controller = KZWindowController::controller<QVMainWindowController>(&touchBar);
    QVModuleListViewController* list = controller->moduleListViewController();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->statusItemController()->statusItem()->delegate(), controller.get());
    EXPECT_EQ(touchBar.delegate(), list);

    // Until the window first shows it has no content; refreshes do not make it.
    tree.apply({true, 40, "Discharging", false, 7200});
    // Calls the timer's callback directly, so a refresh runs at once rather than after the timer's
    // interval.
    list->updateTimer()->timerDidFinish(nullptr);
    EXPECT_EQ(list->statusItemController()->statusItem()->badge(), "40%");
    EXPECT_TRUE(list->modulesArray().empty());
    EXPECT_FALSE(controller->currentViewController());
    EXPECT_FALSE(controller->dockButton());

    // Showing announces itself with the window as object.
    QObject* shown = nullptr;
    // Serves as the context object for the observer registered next.
    QObject observation;
    NotificationCenter::defaultCenter().addObserver(
        "QVNotification.windowDidShow", nullptr, [&shown](const Notification& n) { shown = n.object; }, &observation);
    tree.apply({true, 42, "Discharging", false, 7200});
    controller->actuallyShowWindow(false);
    EXPECT_EQ(shown, controller->window());
    EXPECT_EQ(controller->currentViewController(), list);
    EXPECT_EQ(controller->currentView(), list->view());
    ASSERT_TRUE(controller->dockButton());
    EXPECT_TRUE(controller->dockButton()->isVisible());

    // The battery modules come in a fixed order: values, charge details, battery details, time
    // remaining, then power history.
    ASSERT_EQ(list->modulesArray().size(), 5u);
    EXPECT_TRUE(module<QVValuesModuleViewController>(list, 0));
    EXPECT_TRUE(module<QVChargeDetailsModuleViewController>(list, 1));
    EXPECT_TRUE(module<QVBatteryDetailsModuleViewController>(list, 2));
    EXPECT_TRUE(module<QVTimeRemainingModuleViewController>(list, 3));
    EXPECT_TRUE(module<QVPowerHistoryModuleViewController>(list, 4));
    // These two modules are handed the list's own settings menu rather than one of their own.
    EXPECT_EQ(module<QVValuesModuleViewController>(list, 0)->settingsMenu(), list->settingsMenu());
    EXPECT_EQ(module<QVChargeDetailsModuleViewController>(list, 1)->settingsMenu(), list->settingsMenu());

    // The list is as high as its modules, and the window's content as high as the list.
    int height = 0;
    // Sums the row heights while checking that every module view is a child of the table view. The
    // list must be exactly that tall, and the window that tall and 300 pixels wide.
    for (int row = 0; row < list->numberOfRowsInTableView(); ++row) {
        EXPECT_EQ(list->modulesArray().at(size_t(row))->view()->parentWidget(), list->tableView());
        height += list->heightOfRow(row);
    }
    EXPECT_EQ(list->view()->height(), height);
    EXPECT_EQ(controller->window()->size(), QSize(300, height));
    // The values module shows 42%, the reading applied just before the show, not the 40% of the
    // earlier tick.
    EXPECT_EQ(module<QVValuesModuleViewController>(list, 0)->chargeLabel()->text(), "42%");
}

TEST_F(QVMainWindowControllerTest, HiddenWindowRefreshesTheStatusItemButNoModule)
{
    auto controller = KZWindowController::controller<QVMainWindowController>();
    controller->actuallyShowWindow(false);
    QVModuleListViewController* list = controller->moduleListViewController();
    auto* values = module<QVValuesModuleViewController>(list, 0);
    auto* details = module<QVBatteryDetailsModuleViewController>(list, 2);

    // Hiding puts the list into background mode, and the battery details module loses its own
    // timer.
    controller->actuallyHideWindow(false);
    EXPECT_TRUE(list->isBackground());
    EXPECT_FALSE(details->updateTimer());
    tree.apply({true, 55, "Discharging", false, 7200});
    // In the background a tick still moves the badge to 55%, while the values module keeps the 42%
    // from the last show.
    list->updateTimer()->timerDidFinish(nullptr);
    EXPECT_EQ(list->statusItemController()->statusItem()->badge(), "55%");
    EXPECT_EQ(values->chargeLabel()->text(), "42%");

    // Showing refreshes every module before the window appears, and restarts the details timer.
    tree.apply({true, 61, "Discharging", false, 7200});
    controller->actuallyShowWindow(false);
    EXPECT_EQ(values->chargeLabel()->text(), "61%");
    EXPECT_TRUE(details->updateTimer());
}

TEST_F(QVMainWindowControllerTest, WithoutBatteryOnlyTheNoBatteryModule)
{
    // With no battery the list builds only the no-battery module, and the window takes that
    // module's height.
    tree.apply({false});
    auto controller = KZWindowController::controller<QVMainWindowController>();
    controller->actuallyShowWindow(false);
    QVModuleListViewController* list = controller->moduleListViewController();
    ASSERT_EQ(list->modulesArray().size(), 1u);
    auto* noBattery = module<QVNoBatteryModuleViewController>(list, 0);
    ASSERT_TRUE(noBattery);
    EXPECT_EQ(noBattery->settingsMenu(), list->settingsMenu());
    EXPECT_EQ(controller->window()->height(), noBattery->view()->height());
}

TEST_F(QVMainWindowControllerTest, EachTouchBarRequestMakesANewItem)
{
    TouchBar touchBar;
    auto controller = KZWindowController::controller<QVMainWindowController>(&touchBar);
    QVModuleListViewController* list = controller->moduleListViewController();
    // An identifier the list does not know gives no item.
    EXPECT_FALSE(touchBar.itemForIdentifier("com.example.other"));
    const auto first = touchBar.itemForIdentifier(QVModuleListViewController::kStatsItemIdentifier);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->customizationLabel(), "Voltara 2");
    EXPECT_EQ(first->viewController().get(), list->touchBarViewController());
    // Each request for the stats identifier makes a fresh item. The list keeps the latest one, and
    // every item shares the list's touch bar view controller.
    const auto second = touchBar.itemForIdentifier(QVModuleListViewController::kStatsItemIdentifier);
    EXPECT_NE(second, first);
    EXPECT_EQ(list->touchBarItem(), second);
    EXPECT_EQ(second->viewController().get(), list->touchBarViewController());

    // The item follows the refresh, also while the window is hidden.
    controller->actuallyHideWindow(false);
    tree.apply({true, 73, "Discharging", false, 7200});
    // updateModules refreshes the touch bar view controller even though the window is hidden, so
    // its label reads the new 73%.
    list->updateModules();
    EXPECT_EQ(list->touchBarViewController()->chargeLabel()->text(), "73% charged");

    // The strip shows the item above the other windows.
    TouchBarStripWindow strip;
    // After adding, the touch bar view controller's view lives in the strip window.
    strip.addItem(touchBar.itemForIdentifier(QVModuleListViewController::kStatsItemIdentifier));
    EXPECT_EQ(strip.itemCount(), 1);
    EXPECT_TRUE(strip.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(list->touchBarViewController()->view()->window(), &strip);
    EXPECT_EQ(strip.height(), TouchBarStripWindow::kBarHeight + 8);
}

// The history button with a plain window standing in for the charts.
class TestHistoryModule : public QVPowerHistoryModuleViewController {
public:
    // Counts calls to the factory, so the test can check that repeated clicks create only one
    // chart window.
    int made = 0;

protected:
    // Returns a plain window controller, so no chart content is built.
    std::shared_ptr<KZWindowController> makeChartWindowController() override
    {
        ++made;
        return KZWindowController::controller<KZWindowController>();
    }
};

TEST_F(QVMainWindowControllerTest, HistoryButtonOpensOneChartWindowAndKeepsTheMainWindowOpen)
{
    auto controller = KZWindowController::controller<QVMainWindowController>();
    auto history = KZViewController::controller<TestHistoryModule>();
    // The second click finds the chart window already open and makes no other, so made stays at 1.
    history->viewButton()->click();
    history->viewButton()->click();
    EXPECT_EQ(history->made, 1);
    ASSERT_TRUE(history->chartWindowController());
    EXPECT_TRUE(history->chartWindowController()->window()->isVisible());
    // While a chart window is open, the main window controller refuses to hide.
    EXPECT_FALSE(controller->canHide());

    // The chart window follows "shouldKeepAbove".
    QVUserDefaults::standardUserDefaults().setShouldKeepAbove(true);
    EXPECT_TRUE(history->chartWindowController()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Closing the chart window clears the module's reference to it and allows hiding again.
    history->chartWindowController()->window()->close();
    EXPECT_FALSE(history->chartWindowController());
    EXPECT_TRUE(controller->canHide());
    // Runs the events queued by the close before the controllers go out of scope.
    QApplication::processEvents();
}

TEST_F(QVMainWindowControllerTest, ResetWindowCentresIt)
{
    auto controller = KZWindowController::controller<QVMainWindowController>();
    QWidget* window = controller->window();
    controller->actuallyShowWindow(false);
    // The window is moved to the corner first, so centring must really move it. The check uses the
    // available geometry of the window's own screen.
    window->move(0, 0);
    controller->moduleListViewController()->resetAppWindow();
    EXPECT_EQ(window->frameGeometry().center(), window->screen()->availableGeometry().center());
}

} // namespace
