/*
 * Tests the centre's own notification windows and the window controller's layout, using a centre
 * built with no service, so every delivery becomes a window. Helpers compute where a window should
 * sit: 14 points in from the right of the primary screen's available area, 10 below its top, with
 * each further slot stepping down by the window's height plus 10. Gestures are simulated by
 * sending mouse events straight to a controller's background view, which the centre turns into
 * delegate calls for activation or dismissal. The controller tests call window() before reading
 * labels or buttons, then check truncation, hiding and repositioning of labels, window growth for
 * long text, and button widths.
 */
#include "alerts/KZNBackgroundView.h"
#include "alerts/KZUserNotification.h"
#include "alerts/KZUserNotificationCenter.h"
#include "alerts/KZUserNotificationWindowController.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Unlike the other test file, the action button keeps its default here, which the action-button
// test relies on.
std::shared_ptr<KZUserNotification> makeNotification(const QString& subtitle, const QString& text = QString())
{
    auto n = std::make_shared<KZUserNotification>();
    n->setTitle("Voltara");
    n->setSubtitle(subtitle);
    n->setInformativeText(text);
    return n;
}

// Records activations and dismissals separately, so tests can check that a gesture produced
// exactly one of them.
class RecordingDelegate : public KZUserNotificationCenterDelegate {
public:
    bool kz_userNotificationCenterDidActivateNotification(KZUserNotificationCenter&,
                                                          const std::shared_ptr<KZUserNotification>& n) override
    {
        activated.push_back(n);
        return true;
    }
    bool kz_userNotificationCenterDidDismissNotification(KZUserNotificationCenter&,
                                                         const std::shared_ptr<KZUserNotification>& n) override
    {
        dismissed.push_back(n);
        return true;
    }
    std::vector<std::shared_ptr<KZUserNotification>> activated;
    std::vector<std::shared_ptr<KZUserNotification>> dismissed;
};

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The expected top-left corner of a window of that size in slot `index`.
QPoint slot(const QWidget* window, int index)
{
    return QPoint(available().right() + 1 - window->width() - 14, available().top() + 10 + index * (window->height() + 10));
}

bool shownAt(KZUserNotificationWindowController& controller, int index)
{
    QWidget* w = controller.window();
    // Full opacity means the fade-in has finished, not just that the window is visible.
    return w->isVisible() && qFuzzyCompare(w->windowOpacity(), 1.0) && w->pos() == slot(w, index);
}

class KZUserNotificationCenterTest : public ::testing::Test {
protected:
    // The fixture's centre has no service, so the delegate set here receives every window gesture.
    void SetUp() override { center.setDelegate(&delegate); }

    std::shared_ptr<KZUserNotificationWindowController> deliverAndWait(const std::shared_ptr<KZUserNotification>& n)
    {
        center.deliverNotification(n);
        // The newest window is at index 0, which is slot 0 when it is the only one.
        auto controller = center.windowControllers().front();
        EXPECT_EQ(controller->notification(), n);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(*controller, 0); }));
        return controller;
    }

    // Sends a mouse event to the background view at a global position.
    static void mouse(KZNBackgroundView* view, QEvent::Type type, const QPoint& global)
    {
        // A move has no triggering button, and after a release no button is held, matching what Qt
        // sends for a real press, drag and release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(view->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        // sendEvent delivers synchronously to the view, with no real pointer or window-system
        // input involved.
        QApplication::sendEvent(view, &event);
    }

    // Presses in the middle of the window, drags `distance` points to the right in steps of
    // `step`, and lets go.
    static void drag(KZUserNotificationWindowController& controller, int distance, int step)
    {
        KZNBackgroundView* view = controller.contentView();
        QPoint global = view->mapToGlobal(view->rect().center());
        mouse(view, QEvent::MouseButtonPress, global);
        // With distance 150 and step 5 this sends 30 moves; with distance 60 and step 60 it sends
        // a single jump, which reads as a fast flick.
        for (int moved = 0; moved < distance; moved += step) {
            global.rx() += step;
            mouse(view, QEvent::MouseMove, global);
        }
        mouse(view, QEvent::MouseButtonRelease, global);
    }

    KZUserNotificationCenter center{nullptr};
    RecordingDelegate delegate;
};

TEST_F(KZUserNotificationCenterTest, WindowsStackNewestOnTopAndCloseUpTheGap)
{
    EXPECT_FALSE(center.supportsNotificationCenter());
    auto first = makeNotification("first");
    auto second = makeNotification("second");
    auto third = makeNotification("third");
    for (const auto& n : {first, second, third})
        center.deliverNotification(n);

    ASSERT_EQ(center.windowControllers().size(), 3u);
    const auto top = center.windowControllers()[0];
    const auto middle = center.windowControllers()[1];
    const auto bottom = center.windowControllers()[2];
    // Deliveries stack newest first, so the last one delivered is on top.
    EXPECT_EQ(top->notification(), third);
    EXPECT_EQ(middle->notification(), second);
    EXPECT_EQ(bottom->notification(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(*top, 0) && shownAt(*middle, 1) && shownAt(*bottom, 2); }));
    EXPECT_EQ(top->subtitleLabel()->text(), "third");
    // 10 points under the top of the available area, 14 from its right edge.
    EXPECT_EQ(top->window()->geometry().top(), available().top() + 10);
    // geometry().right() is x + width − 1, which the slot formula places at the available right
    // edge minus 14.
    EXPECT_EQ(top->window()->geometry().right(), available().right() - 14);

    QTest::mouseClick(middle->otherButton(), Qt::LeftButton);
    // The controller is removed at once on the click; the window's fade and the move-up of the one
    // below follow later.
    ASSERT_EQ(center.windowControllers().size(), 2u);
    EXPECT_EQ(delegate.dismissed, std::vector<std::shared_ptr<KZUserNotification>>{second});
    EXPECT_TRUE(delegate.activated.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(*top, 0) && shownAt(*bottom, 1) && !middle->window()->isVisible(); }));
    EXPECT_EQ(center.windowControllers()[1], bottom);
}

TEST_F(KZUserNotificationCenterTest, ClickActivatesSlowDragSpringsBackLongDragDismisses)
{
    auto n = makeNotification("swipe me");
    auto controller = deliverAndWait(n);
    QWidget* window = controller->window();
    const QPoint home = window->pos();

    // A slow 150-point drag counts as a drag but not a dismissal, so the window springs back home
    // at full opacity.
    drag(*controller, 150, 5);
    EXPECT_TRUE(controller->contentView()->didDrag());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == home && qFuzzyCompare(window->windowOpacity(), 1.0); }));
    EXPECT_EQ(center.windowControllers().size(), 1u);
    EXPECT_TRUE(delegate.dismissed.empty());

    // A 250-point slow drag dismisses.
    drag(*controller, 250, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.windowControllers().empty(); }));
    EXPECT_EQ(delegate.dismissed, std::vector<std::shared_ptr<KZUserNotification>>{n});
    EXPECT_TRUE(delegate.activated.empty());
    // Dismissed where it was let go, not sent to the screen's edge.
    EXPECT_GE(window->x(), home.x() + 250);
    EXPECT_LT(window->x(), available().right());

    auto clicked = makeNotification("click me");
    auto other = deliverAndWait(clicked);
    KZNBackgroundView* view = other->contentView();
    // A press and release with no move between counts as a click, which activates and removes the
    // window.
    const QPoint global = view->mapToGlobal(QPoint(20, 20));
    mouse(view, QEvent::MouseButtonPress, global);
    mouse(view, QEvent::MouseButtonRelease, global);
    EXPECT_EQ(delegate.activated, std::vector<std::shared_ptr<KZUserNotification>>{clicked});
    EXPECT_TRUE(center.windowControllers().empty());
}

TEST_F(KZUserNotificationCenterTest, QuickFlickDismissesToTheScreenEdge)
{
    auto n = makeNotification("flick");
    auto controller = deliverAndWait(n);
    // One 60-point jump is fast enough to dismiss, and the window slides out to x = screen right +
    // 1. This uses the full screen geometry, so it lands just off screen.
    drag(*controller, 60, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.windowControllers().empty(); }));
    EXPECT_EQ(controller->window()->x(), QGuiApplication::primaryScreen()->geometry().right() + 1);
    EXPECT_EQ(delegate.dismissed.size(), 1u);
}

TEST_F(KZUserNotificationCenterTest, ActionButtonActivates)
{
    auto n = makeNotification("act");
    auto controller = deliverAndWait(n);
    // Visible because makeNotification in this file leaves the action button on.
    ASSERT_FALSE(controller->actionButton()->isHidden());
    QTest::mouseClick(controller->actionButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.activated, std::vector<std::shared_ptr<KZUserNotification>>{n});
    EXPECT_TRUE(center.windowControllers().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->window()->isVisible(); }));
}

TEST_F(KZUserNotificationCenterTest, FutureDeliveryDateWaitsAndIndexRemovalIgnoresNotFound)
{
    auto n = makeNotification("later");
    n->setDeliveryDate(QDateTime::currentDateTimeUtc().addMSecs(300));
    center.deliverNotification(n);
    // The delivery date is 300 ms ahead, so no window exists until the timer fires.
    EXPECT_TRUE(center.windowControllers().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.windowControllers().size() == 1; }));
    EXPECT_EQ(center.windowControllers().front()->notification(), n);

    // kNotFound and the out-of-range index 1 are both ignored; only index 0 removes the one
    // window.
    center.removeNotificationWindowControllerWithIndex(KZUserNotificationCenter::kNotFound);
    center.removeNotificationWindowControllerWithIndex(1);
    EXPECT_EQ(center.windowControllers().size(), 1u);
    center.removeNotificationWindowControllerWithIndex(0);
    EXPECT_TRUE(center.windowControllers().empty());
}

// What a centre left to do later ends with it: a notification still waiting for its date is never
// shown, and the reposition after a window's close does not run.
TEST(KZUserNotificationCenterLifetime, ACentreGoneLeavesNoWorkBehind)
{
    const auto visibleWindows = [] {
        int count = 0;
        for (const QWidget* w : QApplication::topLevelWidgets())
            count += w->isVisible() ? 1 : 0;
        return count;
    };
    // Windows from earlier tests may still be visible, so the count is compared with its starting
    // value rather than with zero.
    const int before = visibleWindows();
    auto center = std::make_unique<KZUserNotificationCenter>(nullptr);
    auto shown = makeNotification("shown");
    center->deliverNotification(shown);
    auto controller = center->windowControllers().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(*controller, 0); }));
    // Drops the test's own handle so it does not keep the controller alive after the centre goes.
    controller.reset();

    auto later = makeNotification("later");
    later->setDeliveryDate(QDateTime::currentDateTimeUtc().addMSecs(50));
    center->deliverNotification(later);
    center->removeNotificationWindowControllerWithIndex(0);   // closes; the reposition comes 0.09 s later
    center.reset();
    QTest::qWait(600);   // past the date, the close's fade and the reposition a delivered window would wait for
    EXPECT_EQ(visibleWindows(), before);
}

TEST(KZUserNotificationCenterGeometry, SlotsStepDownByEachWindowsOwnHeight)
{
    KZUserNotificationCenter center(nullptr);
    const QRect a = available();
    EXPECT_EQ(center.screenFrameWithWindowFrame(QRect(5, 5, 300, 80), 0), QRect(a.right() + 1 - 314, a.top() + 10, 300, 80));
    EXPECT_EQ(center.screenFrameWithWindowFrame(QRect(0, 0, 300, 80), 2), QRect(a.right() + 1 - 314, a.top() + 190, 300, 80));
    EXPECT_EQ(center.screenFrameWithWindowFrame(QRect(0, 0, 200, 40), 2).topLeft(), QPoint(a.right() + 1 - 214, a.top() + 110));
}

TEST(KZUserNotificationWindowControllerTest, InformativeTextIsCutAfterSixtyCharacters)
{
    // The table maps each input to the text shown. At exactly 60 characters the text is kept; past
    // 60 it is cut to 60 and "..." is added. Trailing whitespace at the cut is dropped, so 59
    // letters plus a space give 59 letters and "...". Short text keeps its spaces. In the last
    // entry the cut at 60 would land between the two UTF-16 units of one character, and the
    // expected text drops that character whole.
    const QString sixty = QString(59, 'a') + 'b';
    const QString withSpace = QString(59, 'a') + ' ' + "tail";
    const QString surrogate = QString(59, 'a') + QString::fromUtf8("\xF0\x9F\x94\x8B") + "x";
    const std::vector<std::pair<QString, QString>> table{
        {sixty, sixty},
        {sixty + "c", sixty + "..."},
        {withSpace, QString(59, 'a') + "..."},
        {"  short  ", "  short  "},
        {surrogate, QString(59, 'a') + "..."},
    };
    for (const auto& [text, shown] : table) {
        EXPECT_EQ(KZUserNotificationWindowController::truncatedInformativeText(text), shown) << text.toStdString();
        // The same text must also reach the controller's label unchanged from what
        // truncatedInformativeText returns.
        auto controller = KZUserNotificationWindowController::controllerWithUserNotification(makeNotification("s", text));
        ASSERT_TRUE(controller->window());
        EXPECT_EQ(controller->informativeTextLabel()->text(), shown);
    }
}

TEST(KZUserNotificationWindowControllerTest, LayoutFollowsTheNotification)
{
    // Without a subtitle the text takes the subtitle's place; without an action button only the
    // other button shows.
    auto n = makeNotification(QString(), "Your computer will sleep soon unless plugged into a power outlet.");
    n->setHasActionButton(false);
    auto controller = KZUserNotificationWindowController::controllerWithUserNotification(n);
    QWidget* window = controller->window();
    ASSERT_TRUE(window);
    // A new window starts fully transparent and frameless, and stays on top of other windows.
    EXPECT_EQ(window->windowOpacity(), 0.0);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(controller->subtitleLabel()->isHidden());
    EXPECT_FALSE(controller->informativeTextLabel()->isHidden());
    // With no subtitle, the text label moves up into the subtitle's position.
    EXPECT_EQ(controller->informativeTextLabel()->pos(), controller->subtitleLabel()->pos());
    EXPECT_TRUE(controller->actionButton()->isHidden());
    EXPECT_FALSE(controller->otherButton()->isHidden());
    EXPECT_EQ(controller->titleLabel()->text(), "Voltara");

    // A subtitle and a text: both show, the text in its own place.
    auto both = KZUserNotificationWindowController::controllerWithUserNotification(makeNotification("Sub", "Text"));
    // window() is called first so the labels are laid out before they are read.
    both->window();
    EXPECT_FALSE(both->subtitleLabel()->isHidden());
    EXPECT_EQ(both->subtitleLabel()->text(), "Sub");
    EXPECT_GT(both->informativeTextLabel()->y(), both->subtitleLabel()->y());
    EXPECT_FALSE(both->actionButton()->isHidden());

    // No text at all: the label hides and the window keeps its designed height.
    auto none = KZUserNotificationWindowController::controllerWithUserNotification(makeNotification("Only"));
    none->window();
    EXPECT_TRUE(none->informativeTextLabel()->isHidden());
    // Hiding an empty text label does not shrink the window below its designed height.
    EXPECT_EQ(none->window()->height(), both->window()->height());
}

TEST(KZUserNotificationWindowControllerTest, LongTextGrowsTheLabelAndTheWindow)
{
    auto shortOne = KZUserNotificationWindowController::controllerWithUserNotification(makeNotification("s", "Short"));
    auto longOne = KZUserNotificationWindowController::controllerWithUserNotification(
        makeNotification("s", "Mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm"));
    const int designHeight = shortOne->window()->height();
    ASSERT_TRUE(longOne->window());
    QLabel* label = longOne->informativeTextLabel();
    // The height the text needs at the label's width with word wrap; the label is expected to be
    // that plus 4.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
    ASSERT_GT(needed.height() + 4, shortOne->informativeTextLabel()->height()) << "the text must need more than one line";
    EXPECT_EQ(label->height(), needed.height() + 4);
    const int d = label->height() - shortOne->informativeTextLabel()->height();
    // For example, a short label of 17 and a needed 32 give a label of 36 and d = 19, so the
    // window grows by 19 + 4 = 23.
    EXPECT_EQ(longOne->window()->height(), designHeight + d + 4);
    // The text stays inside its container.
    EXPECT_LE(label->geometry().bottom(), longOne->containerView()->height());
}

TEST(KZUserNotificationWindowControllerTest, ButtonsGrowLeftwardsUpTo104Points)
{
    auto plain = KZUserNotificationWindowController::controllerWithUserNotification(makeNotification("s", "t"));
    plain->window();
    const QRect designAction = plain->actionButton()->geometry();
    const QRect designOther = plain->otherButton()->geometry();
    const int designContainer = plain->containerView()->width();

    // What a title needs decides between the designed width and the cap; both buttons share it.
    enum class Width { Design, Between, Cap };
    const std::vector<std::tuple<QString, QString, Width>> cases{
        {"OK", "No", Width::Design},
        {"Remind later", "", Width::Between},
        {"", "Remind later", Width::Between},
        {"A very long action button title", "Dismiss", Width::Cap},
    };
    for (const auto& [action, other, expected] : cases) {
        auto n = makeNotification("s", "t");
        n->setActionButtonTitle(action);
        n->setOtherButtonTitle(other);
        auto controller = KZUserNotificationWindowController::controllerWithUserNotification(n);
        controller->window();
        // The action button's width stands for both, since both buttons are checked to share it
        // below.
        const int w = controller->actionButton()->width();
        const std::string name = (action + "/" + other).toStdString();
        switch (expected) {
        case Width::Design: EXPECT_EQ(w, designAction.width()) << name; break;
        case Width::Between:
            // A title wider than the design but within the cap sets the width. An empty action
            // title still allows growth from the other button's title.
            EXPECT_GT(w, designAction.width()) << name;
            EXPECT_LT(w, 104) << name;
            break;
        case Width::Cap: EXPECT_EQ(w, 104) << name; break;
        }
        for (auto [button, design] : {std::pair{controller->actionButton(), designAction},
                                      std::pair{controller->otherButton(), designOther}}) {
            EXPECT_EQ(button->width(), w) << name;
            // The right edges stay where they were designed, so growth goes leftwards and the
            // container narrows by the same amount.
            EXPECT_EQ(button->geometry().right(), design.right()) << name;
        }
        EXPECT_EQ(controller->containerView()->width(), designContainer - (w - designAction.width())) << name;
        // Empty titles fall back to "Show" for the action button and "Close" for the other button.
        EXPECT_EQ(controller->actionButton()->text(), action.isEmpty() ? QString("Show") : action);
        EXPECT_EQ(controller->otherButton()->text(), other.isEmpty() ? QString("Close") : other);
    }
}

} // namespace
