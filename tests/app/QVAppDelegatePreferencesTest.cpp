#include "../menubar/PowerSupplyTree.h"

#include "app/QVAppDelegate.h"
#include "app/QVSingleInstance.h"
#include "app/preferences/KZPreferencesWindowController.h"
#include "platform/dispatch/Background.h"
#include "settings/QVUserDefaults.h"
#include "window/QVModuleListViewController.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The settings menu's "Preferences…" opens the window on the general pane; closing it lets the
// controller go, and the next request builds a fresh one. "About" opens the same window on its pane.
TEST(QVAppDelegatePreferencesTest, SettingsMenuOpensThePreferencesAndClosingDropsThem)
{
    QFile::remove(QVUserDefaults::standardFilePath());
    QVUserDefaults::resetStandardUserDefaults();
    PowerSupplyTree tree;
    tree.apply({true, 42, "Discharging", false, 7200});

    QVAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.moduleListViewController());
    QAction* preferences = delegate.moduleListViewController()->settingsMenu()->findChild<QAction*>("openPreferences");
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(delegate.preferencesWindowController(), nullptr);

    preferences->trigger();
    QPointer<KZPreferencesWindowController> first = delegate.preferencesWindowController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(first->selectedItemIdentifier(), "General");

    first->openAbout(false);
    first->window()->close();
    EXPECT_EQ(delegate.preferencesWindowController(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));

    preferences->trigger();
    KZPreferencesWindowController* second = delegate.preferencesWindowController();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->selectedItemIdentifier(), "General");
    EXPECT_EQ(second->aboutViewController(), nullptr);

    delegate.openAbout();
    EXPECT_EQ(delegate.preferencesWindowController(), second);
    EXPECT_EQ(second->selectedItemIdentifier(), "About");
    EXPECT_TRUE(second->window()->isVisible());
}

// voltara --preferences started while Voltara runs: the running one hears the request.
TEST(QVAppDelegatePreferencesTest, PreferencesRequestReachesTheRunningVoltara)
{
    QVSingleInstance primary;
    ASSERT_TRUE(primary.becomePrimary());
    int reopened = 0;
    int preferences = 0;
    QObject::connect(&primary, &QVSingleInstance::requested, [&](QVSingleInstance::Request request) {
        ++(request == QVSingleInstance::Request::Preferences ? preferences : reopened);
    });

    // Asked from another thread: the answer needs this thread's event loop.
    QObject receiver;
    std::optional<bool> answered;
    runInBackground(
        QStringLiteral("asker"), &receiver,
        [] { return QVSingleInstance().notifyPrimary(5000, QVSingleInstance::Request::Preferences); },
        [&](bool ok) { answered = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 10000));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(preferences, 1);
    EXPECT_EQ(reopened, 0);
}

} // namespace
