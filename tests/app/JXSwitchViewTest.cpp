/*
 * Tests the on-off switch control: where its background and handle sit at each end, how each kind
 * of change moves them and reports, how its state is kept under a "Switch_" key in the standard
 * settings, and how it behaves when disabled and to assistive technology. SetUp deletes the
 * settings file and resets the shared settings object, so no stored switch state leaks between
 * tests.
 */
#include "app/preferences/JXSwitchView.h"
#include "settings/QVUserDefaults.h"
#include "toolkit/KZAnimationContext.h"

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

class JXSwitchViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
    }
    QVUserDefaults& defaults() { return QVUserDefaults::standardUserDefaults(); }

    // Counts calls to the state-change block and keeps the last state it reported.
    struct Recorder {
        int blockCalls = 0;
        bool lastState = true;
    };
    void record(JXSwitchView& view, Recorder& recorder)
    {
        // The recorder is captured by reference, so it must stay alive while the view can still
        // call the block.
        view.setStateDidChangeBlock([&recorder](JXSwitchView&, bool on) {
            ++recorder.blockCalls;
            recorder.lastState = on;
        });
    }
    static bool settle(JXSwitchView& view)
    {
        // Waits up to five seconds for the slide to finish; false means it was still animating,
        // which callers turn into a failed assertion.
        return QTest::qWaitFor([&] { return !view.isAnimating(); }, 5000);
    }
};

TEST_F(JXSwitchViewTest, StartsOnWithItsPartsAtTheEnds)
{
    JXSwitchView view;
    view.setObjectName("lowBattery");
    EXPECT_TRUE(view.isOn());
    EXPECT_EQ(view.size(), view.sizeHint());
    const int w = view.width();
    // The frames follow the width: with a width of 50, the off background starts at -47, so it
    // sits mostly outside the control.
    EXPECT_EQ(view.backgroundOffFrame().x(), 3 - w);
    EXPECT_EQ(view.handleOnFrame().x(), w - view.handleOnFrame().width() + 3);
    EXPECT_EQ(view.handleOffFrame().x(), -3);
    EXPECT_EQ(view.handleImageView()->geometry(), view.handleOnFrame());
    EXPECT_EQ(view.backgroundImageView()->geometry(), view.backgroundOnFrame());
    // The settings key is "Switch_" followed by the object name.
    EXPECT_EQ(view.defaultsKey(), "Switch_lowBattery");
    // Hit testing lands on the control, never on a part.
    EXPECT_EQ(view.childAt(view.rect().center()), nullptr);
}

// How each kind of change moves the parts and what it reports.
TEST_F(JXSwitchViewTest, ChangesMoveThePartsAndReportAsAsked)
{
    // Each case names what it expects: `jumps` means the handle is at its end as soon as setOn
    // returns, and `reports` means the block, the action signal and the stored value all follow.
    struct Case {
        const char* name;
        double contextDuration;   // < 0: no animation context
        bool silent;
        bool animated;
        bool jumps;
        bool reports;
    };
    const Case cases[] = {
        {"click-like change slides and reports", -1, false, true, false, true},
        {"duration-0 context jumps but reports", 0, false, true, true, true},
        {"unanimated change jumps and reports", -1, false, false, true, true},
        {"silent change moves and reports nothing", -1, true, true, false, false},
        {"silent change without animation", -1, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the settings file again, because a reporting case stores its state.
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        JXSwitchView view;
        view.setObjectName("table");
        view.setPersistValue(true);
        Recorder recorder;
        record(view, recorder);
        QSignalSpy actions(&view, &JXSwitchView::action);
        {
            // The scope is ended at the closing brace, before the checks, so only setOn runs
            // inside an animation context.
            std::optional<KZAnimationContext::Scope> scope;
            if (c.contextDuration >= 0)
                scope.emplace(c.contextDuration);
            view.setOn(false, c.silent, c.animated);
        }
        EXPECT_FALSE(view.isOn());
        // A jumping change ends at the off frame right away; a sliding one is still animating and
        // only reaches it after settle().
        EXPECT_EQ(view.handleImageView()->geometry() == view.handleOffFrame(), c.jumps);
        EXPECT_EQ(view.isAnimating(), !c.jumps);
        ASSERT_TRUE(settle(view));
        EXPECT_EQ(view.handleImageView()->geometry(), view.handleOffFrame());
        EXPECT_EQ(view.backgroundImageView()->geometry(), view.backgroundOffFrame());
        EXPECT_EQ(recorder.blockCalls, c.reports ? 1 : 0);
        EXPECT_EQ(actions.size(), c.reports ? 1 : 0);
        if (c.reports) {
            EXPECT_FALSE(recorder.lastState);
            EXPECT_FALSE(actions[0][0].toBool());
        }
        // Persistence goes with the report.
        EXPECT_EQ(defaults().objectForKey("Switch_table").isValid(), c.reports);
        EXPECT_EQ(view.accessibilityTitle(), "Switch View: Off");
    }
}

TEST_F(JXSwitchViewTest, PersistedStateIsLoadedAndClicksAreSaved)
{
    defaults().setObject(false, "Switch_remembered");
    JXSwitchView view;
    view.setIdentifier("remembered");
    Recorder recorder;
    record(view, recorder);
    // The stored false is not read until persistence is turned on.
    EXPECT_TRUE(view.isOn());   // nothing is read before it persists
    view.setPersistValue(true);
    EXPECT_FALSE(view.isOn());
    EXPECT_EQ(view.handleImageView()->geometry(), view.handleOffFrame());
    // Loading the stored state moves the handle but calls no block.
    EXPECT_EQ(recorder.blockCalls, 0);   // loading is silent

    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
    ASSERT_TRUE(settle(view));
    EXPECT_TRUE(view.isOn());
    EXPECT_EQ(recorder.blockCalls, 1);
    // Resetting makes the shared settings read the file again, proving the click was written to
    // disk.
    QVUserDefaults::resetStandardUserDefaults();   // read the file again
    EXPECT_TRUE(defaults().boolForKey("Switch_remembered"));

    // Setting the flag to its current value loads nothing again.
    defaults().setObject(false, "Switch_remembered");
    // Turning persistence on when it is already on loads nothing, so the stored false does not
    // override the clicked on state.
    view.setPersistValue(true);
    EXPECT_TRUE(view.isOn());
    // No stored value: the state stays.
    JXSwitchView fresh;
    fresh.setIdentifier("never-stored");
    fresh.setPersistValue(true);
    // Without a stored value, the switch keeps its default on state.
    EXPECT_TRUE(fresh.isOn());
}

TEST_F(JXSwitchViewTest, DisabledSwitchIgnoresClicksAtHalfOpacity)
{
    JXSwitchView view;
    QSignalSpy actions(&view, &JXSwitchView::action);
    view.setEnabled(false);
    // A disabled switch draws at half opacity.
    EXPECT_DOUBLE_EQ(view.drawnOpacity(), 0.5);
    // Mouse, keyboard and accessibility presses are all ignored while disabled.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
    QTest::keyClick(&view, Qt::Key_Space);
    view.accessibilityPerformPress();
    EXPECT_TRUE(view.isOn());
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(actions.size(), 0);

    view.setEnabled(true);
    EXPECT_DOUBLE_EQ(view.drawnOpacity(), 1.0);
    // A press without a release does nothing; the release toggles.
    QTest::mousePress(&view, Qt::LeftButton, {}, view.rect().center());
    EXPECT_TRUE(view.isOn());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, view.rect().center());
    EXPECT_FALSE(view.isOn());
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(actions.size(), 1);
}

TEST_F(JXSwitchViewTest, AssistiveTechnologySeesAPressableButtonWithItsState)
{
    JXSwitchView view;
    view.show();
    // The view is shown first so Qt builds its accessible interface for a visible widget.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // The accessible name carries the state, and the description is the bare title.
    EXPECT_EQ(accessible->text(QAccessible::Name), "Switch View: On");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Switch View");
    EXPECT_TRUE(accessible->state().checked);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press action toggles the switch just as a click does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(view.isOn());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Switch View: Off");
    EXPECT_FALSE(accessible->state().checked);
    // The switch can be reached with the Tab key.
    EXPECT_TRUE(view.focusPolicy() & Qt::TabFocus);
}

} // namespace
