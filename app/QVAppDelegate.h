#pragma once

#include "platform/notifications/NotificationCenter.h"
#include "window/touchbar/TouchBarStripWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVMainWindowController;
class KZPreferencesWindowController;
class QVModuleListViewController;
class TouchBar;

// The application's delegate: the launch order of the subsystems, the taskbar mode, reopening,
// and the preferences, about and help actions. Main thread only.
class QVAppDelegate : public QObject {
    Q_OBJECT
public:
    // The store identifier handed to the companion layer.
    static constexpr const char* kAppStoreID = "1084287491";

    explicit QVAppDelegate(QObject* parent = nullptr);
    ~QVAppDelegate() override;

    // Platform callbacks.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate();

    // Actions.
    void openPreferences();
    void openAbout();
    void openHelp();

    QVMainWindowController* mainWindowController() const { return m_mainWindowController.get(); }
    QVModuleListViewController* moduleListViewController() const;
    QWidget* window() const { return m_window; }
    TouchBar* touchBar() const { return m_touchBar; }
    // Shows the touch bar's stats item in a strip window above the other windows.
    void showTouchBarStrip();
    TouchBarStripWindow* touchBarStrip() const { return m_touchBarStrip; }
    // The preferences window while it is open.
    KZPreferencesWindowController* preferencesWindowController() const { return m_preferencesWindowController.get(); }

    // Taskbar mode: a normal window with a taskbar entry ("showDockIcon" on) or a tool window
    // without one (off). New top-level windows follow the mode when they are first shown.
    void showHideDockIcon();
    static void applyDockMode(QWidget* window, bool showDockIcon);
    // The help page (the VOLTARA_HELP_URL build setting).
    static QString helpAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupCoreData();
    void startSnapshotRecorder();
    void startAlertEngine();
    void addNotificationObservers();
    void addKZCNotificationObservers();
    void makeMainWindowController();
    void configureCompanion();
    void showOrHideMainWindowAtLaunch();
    void startHistoryImporter();
    void updateKZCRunAtLogin();
    void makePreferencesControllerIfNeeded();
    void preferenceWindowDidClose();
    void welcomeWindowDidOpen();
    void welcomeWindowDidClose();
    void didToggleRunAtLogin(const Notification& notification);
    void showMainWindow(bool animated);
    void hideMainWindow(bool animated);

    TouchBar* m_touchBar = nullptr;
    std::shared_ptr<QVMainWindowController> m_mainWindowController;
    QPointer<TouchBarStripWindow> m_touchBarStrip;
    QPointer<QWidget> m_window;
    std::shared_ptr<KZPreferencesWindowController> m_preferencesWindowController;
    NotificationCenter::Token m_welcomeDidCloseToken = 0;
    bool m_showDockIcon = false;
};
