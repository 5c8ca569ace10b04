#include "settings/QVUserDefaults.h"
#include "menubar/WQStatusItem.h"
#include "platform/notifications/NotificationCenter.h"
#include "toolkit/KZWindowController.h"
#include "window/QVWindow.h"
#include "window/ZSDockableWindowController.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTest>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A preferences window stand-in.
class PlainWindowController : public KZWindowController {};

class ZSDockableWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        ZSDockableWindowController::resetLastClickTime();
        ZSDockableWindowController::clickClock() = [this] { return now; };
    }
    void TearDown() override { ZSDockableWindowController::clickClock() = [] { return 0.0; }; }

    std::shared_ptr<ZSDockableWindowController> makeController()
    {
        auto controller = KZWindowController::controller<ZSDockableWindowController>();
        controller->window()->resize(300, 400);
        controller->setStatusItem(&item);
        return controller;
    }
    static void deactivate(QWidget* window)
    {
        QEvent event(QEvent::WindowDeactivate);
        QApplication::sendEvent(window, &event);
    }
    // The window counts as key once the platform has activated it.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        QApplication::processEvents();
    }

    double now = 100;
    WQStatusItem item;
};

TEST(ZSDockableWindowFrame, DockedFrameStaysOnTheScreenOfTheItem)
{
    const QRect screen(0, 0, 1440, 900);
    const QSize window(300, 400);
    struct Case {
        const char* name;
        QRect item;
        QRect expected;
    };
    const Case cases[] = {
        // Centred under the item, top edge on its bottom edge.
        {"bar at the top", QRect(1000, 0, 80, 22), QRect(890, 22, 300, 400)},
        // A tray in the lower half: the window stands on the item.
        {"bar at the bottom", QRect(1000, 878, 80, 22), QRect(890, 478, 300, 400)},
        // Pushed sideways at the screen's edges.
        {"right corner", QRect(1410, 878, 30, 22), QRect(1140, 478, 300, 400)},
        {"left corner", QRect(0, 0, 24, 22), QRect(0, 22, 300, 400)},
        // A side panel: below the item, pushed in from the screen edge.
        {"right side panel", QRect(1416, 430, 24, 24), QRect(1140, 454, 300, 400)},
        // No place known: an empty rectangle at the pointer.
        {"pointer at the top left", QRect(0, 0, 0, 0), QRect(0, 0, 300, 400)},
        {"pointer at the bottom", QRect(700, 890, 0, 0), QRect(550, 490, 300, 400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZSDockableWindowController::dockedWindowFrame(c.item, window, screen), c.expected) << c.name;
}

TEST(ZSDockableWindowFrame, FrameStringsRestoreTheFrame)
{
    const QRect frame(-40, 120, 300, 587);
    EXPECT_EQ(ZSDockableWindowController::frameFromString(ZSDockableWindowController::stringFromFrame(frame)), frame);
    for (const char* garbage : {"", "1 2 3", "a b c d", "1 2 0 5", "1 2 3 4 5"})
        EXPECT_FALSE(ZSDockableWindowController::frameFromString(QString::fromLatin1(garbage))) << garbage;
}

TEST_F(ZSDockableWindowControllerTest, LoadingMakesTheControllerTheItemsDelegateWithAHiddenWindow)
{
    auto controller = makeController();
    EXPECT_TRUE(controller->kz_isLoaded());
    EXPECT_TRUE(controller->canHide());
    EXPECT_EQ(item.delegate(), controller.get());
    EXPECT_FALSE(controller->window()->isVisible());

    // A new item takes the delegate over; the old one is let go.
    WQStatusItem other;
    controller->setStatusItem(&other);
    EXPECT_EQ(item.delegate(), nullptr);
    EXPECT_EQ(other.delegate(), controller.get());
    controller->setStatusItem(&item);
}

TEST_F(ZSDockableWindowControllerTest, ClicksShowAndHideAndAQuickSecondClickDoesNotAnimate)
{
    QVUserDefaults::standardUserDefaults().setIsDocked(true);
    auto controller = makeController();
    QWidget* window = controller->window();

    // The first click shows the window and fades it in.
    EXPECT_TRUE(controller->menuIconWasClicked());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(item.active());
    EXPECT_LT(window->windowOpacity(), 1.0);
    activate(window);

    // A second click 0.1 s later hides it at once, without a fade.
    now += 0.1;
    controller->menuIconWasClicked();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(item.active());
    EXPECT_EQ(window->windowOpacity(), 0.0);

    // Within 0.2 s again: shown at once, fully opaque.
    now += 0.15;
    controller->menuIconWasClicked();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowOpacity(), 1.0);

    // Showing a window that is already opaque does not fade it again.
    now += 1;
    controller->actuallyShowWindow(true);
    EXPECT_EQ(window->windowOpacity(), 1.0);
}

TEST_F(ZSDockableWindowControllerTest, LosingFocusHidesUnlessKeptOpen)
{
    auto controller = makeController();
    QWidget* window = controller->window();
    controller->actuallyShowWindow(false);
    ASSERT_TRUE(window->isVisible());

    // A background window stays, but the item turns inactive.
    QVUserDefaults::standardUserDefaults().setIsBackgroundApp(true);
    deactivate(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(item.active());
    QVUserDefaults::standardUserDefaults().setIsBackgroundApp(false);

    // While something asked to keep the window open, nothing changes at all.
    item.setActive(true);
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification.disableWindowClosing"));
    EXPECT_FALSE(controller->canHide());
    deactivate(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(item.active());

    // Once allowed again, losing focus hides the window without a fade.
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification.enableWindowClosing"));
    deactivate(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(item.active());

    // The click that took the focus away does not bring the window straight back.
    now += 0.05;
    controller->menuIconWasClicked();
    EXPECT_FALSE(window->isVisible());
    now += 1;
    controller->menuIconWasClicked();
    EXPECT_TRUE(window->isVisible());
}

// An ordered-out window may still hold the toolkit's focus when a quick click shows it again; the
// toolkit then sends it no activation. It still counts as the key window (a click hides it), and it
// still hides when another window takes the focus.
TEST_F(ZSDockableWindowControllerTest, ShownWhileStillHoldingTheFocusItStillHidesOnLosingIt)
{
    auto controller = makeController();
    QWidget* window = controller->window();
    QWidget other;
    other.resize(100, 100);
    other.show();

    for (const bool clickFirst : {true, false}) {
        SCOPED_TRACE(clickFirst ? "a click while it has the focus" : "another window takes the focus");
        controller->actuallyShowWindow(false);
        activate(window);
        controller->actuallyHideWindow(false);
        // Like the platform before its late report, this one never takes the focus from a hidden window.
        ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
        now += 1;
        controller->menuIconWasClicked();
        ASSERT_TRUE(window->isVisible());
        QTest::qWait(700);   // the toolkit's late report would have come by now
        ASSERT_FALSE(window->isActiveWindow());
        if (clickFirst) {
            now += 1;
            controller->menuIconWasClicked();   // hides with a fade
        } else {
            activate(&other);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
    }
}

TEST_F(ZSDockableWindowControllerTest, WithPreferencesOpenAClickShowsTheWindowBehindThem)
{
    auto controller = makeController();
    auto preferences = KZWindowController::controller<PlainWindowController>();
    preferences->showWindow();
    controller->setPreferencesWindowController(preferences);
    controller->actuallyShowWindow(false);
    activate(controller->window());

    // Even a key, visible main window is shown again (not hidden), and the preferences stay.
    now += 1;
    controller->menuIconWasClicked();
    EXPECT_TRUE(controller->window()->isVisible());
    // Losing focus with the preferences open hides nothing and leaves the item active.
    deactivate(controller->window());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(item.active());
    controller->setPreferencesWindowController(nullptr);
}

// A detached window with no saved place opens in the middle of the pointer's screen, even when
// building its content moved it first; once placed, it keeps its place.
TEST_F(ZSDockableWindowControllerTest, DetachedWindowWithoutAPlaceOpensInTheMiddle)
{
    QVUserDefaults::standardUserDefaults().setIsDocked(false);
    auto controller = makeController();
    QWidget* window = controller->window();
    window->move(0, 0);   // as laying out the content can
    controller->actuallyShowWindow(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window->geometry().center().y() - screen.center().y()), 1);

    controller->actuallyHideWindow(false);
    window->move(40, 30);
    controller->actuallyShowWindow(false);
    EXPECT_EQ(window->pos(), QPoint(40, 30));
}

TEST_F(ZSDockableWindowControllerTest, DetachingRestoresTheSavedPlaceAndDockingSavesIt)
{
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    defaults.setIsDocked(false);
    auto controller = makeController();
    auto* window = static_cast<QVWindow*>(controller->window());
    EXPECT_FALSE(controller->docked());
    EXPECT_TRUE(window->isMovableByWindowBackground());

    // With no saved place the window stays where it is.
    window->move(200, 150);
    controller->undockWindowAnimated(false);
    EXPECT_EQ(window->pos(), QPoint(200, 150));

    // Docking saves the detached place; detaching again brings the window back to it.
    controller->toggleDocked();
    EXPECT_TRUE(controller->docked());
    EXPECT_TRUE(defaults.isDocked());
    EXPECT_FALSE(window->isMovableByWindowBackground());
    EXPECT_EQ(ZSDockableWindowController::frameFromString(defaults.undockedFrame())->topLeft(), QPoint(200, 150));
    window->move(10, 10);
    controller->toggleDocked();
    EXPECT_FALSE(defaults.isDocked());
    EXPECT_EQ(window->pos(), QPoint(200, 150));
    EXPECT_TRUE(window->isMovableByWindowBackground());

    // A detached window that is moved remembers its new place.
    controller->actuallyShowWindow(false);
    window->move(321, 123);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ZSDockableWindowController::frameFromString(defaults.undockedFrame())->topLeft() == QPoint(321, 123); },
        5000));
}

// A drag moves the window in many small steps; its place is written once, when the moves settle,
// and a hide with a move still waiting writes it at once.
TEST_F(ZSDockableWindowControllerTest, AMoveWritesThePlaceOnceWhenItEnds)
{
    QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    defaults.setIsDocked(false);
    auto controller = makeController();
    QWidget* window = controller->window();
    controller->actuallyShowWindow(false);
    QApplication::processEvents();
    QStringList written;
    QObject owner;
    defaults.addObserver("undockedFrame", [&](const QVariant& v) { written << v.toString(); }, &owner);

    for (int step = 1; step <= 30; ++step) {
        window->move(100 + step, 50 + step);
        QApplication::processEvents();
    }
    EXPECT_TRUE(written.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !written.isEmpty(); }, 5000));
    QTest::qWait(ZSDockableWindowController::kMoveSettleMs + 200);
    ASSERT_EQ(written.size(), 1) << written.join(" | ").toStdString();
    EXPECT_EQ(ZSDockableWindowController::frameFromString(written[0])->topLeft(), QPoint(130, 80));

    window->move(200, 210);
    QApplication::processEvents();
    controller->actuallyHideWindow(false);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(ZSDockableWindowController::frameFromString(written[1])->topLeft(), QPoint(200, 210));
    QTest::qWait(ZSDockableWindowController::kMoveSettleMs + 200);
    EXPECT_EQ(written.size(), 2);
}

TEST_F(ZSDockableWindowControllerTest, KeepAboveFollowsTheSetting)
{
    auto controller = makeController();
    QVUserDefaults::standardUserDefaults().setShouldKeepAbove(true);
    EXPECT_TRUE(controller->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVUserDefaults::standardUserDefaults().setShouldKeepAbove(false);
    EXPECT_FALSE(controller->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
