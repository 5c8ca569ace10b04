/*
 * Runs the companion layer as a process-wide singleton. It keeps the configuration, creates the
 * welcome and mailing-list windows on demand, and records in an INI file under the generic config
 * location whether the welcome window was closed once. applicationDidLaunchWithConfig swaps in the
 * launch configuration before deciding on the welcome window, so that window is built with it.
 * Windows delete themselves on close and are held through QPointer, so a closed window reads as
 * null and the next request builds a fresh one.
 */
#include "companion/KZCore.h"

#include "companion/KZCHappinessManager.h"
#include "companion/KZCMailingListWindow.h"
#include "companion/KZCRatingWindow.h"
#include "companion/KZCWelcomeWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char* const kWelcomeShownKey = "welcomeWindowShown";

void centre(QWidget* window)
{
    window->adjustSize();
    // With no primary screen the window keeps its position; otherwise the move places its centre
    // on the centre of the available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
} // namespace

KZCore& KZCore::sharedInstance()
{
    // Created on first use and not deleted at exit, so it outlives the windows that call back into
    // it.
    static KZCore* core = new KZCore;
    return *core;
}

KZCore::KZCore()
    : m_config(new KZCConfig(this))
{
}

KZCWelcomeWindow* KZCore::welcomeWindow() const
{
    return m_welcomeWindow;
}

KZCMailingListWindow* KZCore::mailingListWindow() const
{
    return m_mailingListWindow;
}

QString KZCore::statePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Voltara/Companion.conf");
}

bool KZCore::hasShownWelcome() const
{
    return QSettings(statePath(), QSettings::IniFormat).value(QLatin1String(kWelcomeShownKey), false).toBool();
}

void KZCore::applicationDidLaunchWithConfig(KZCConfig* config)
{
    if (config && config != m_config) {
        // Only the default configuration this object created is deleted; one owned elsewhere is
        // left to its owner.
        if (m_config && m_config->parent() == this)
            m_config->deleteLater();
        m_config = config;
    }
    if (!hasShownWelcome())
        showWelcomeWindow();
}

void KZCore::showWelcomeWindow()
{
    // The QPointer turns null once the window deletes itself on close, so a later call builds a
    // new one.
    if (!m_welcomeWindow) {
        m_welcomeWindow = new KZCWelcomeWindow(m_config);
        m_welcomeWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_welcomeWindow, &KZCWelcomeWindow::closed, this, [] {
            // Remembered once the user has seen it through; a run that ends earlier shows it again.
            QSettings state(statePath(), QSettings::IniFormat);
            state.setValue(QLatin1String(kWelcomeShownKey), true);
            state.sync();
        });
        centre(m_welcomeWindow);
    }
    bringForward(m_welcomeWindow);
}

bool KZCore::canShowMainWindow() const
{
    // A welcome window that exists but is hidden does not block the main window.
    return !(m_welcomeWindow && m_welcomeWindow->isVisible());
}

void KZCore::showWindow()
{
    if (m_welcomeWindow && m_welcomeWindow->isVisible()) {
        bringForward(m_welcomeWindow);
        return;
    }
    if (!m_mailingListWindow) {
        m_mailingListWindow = new KZCMailingListWindow;
        m_mailingListWindow->setAttribute(Qt::WA_DeleteOnClose);
        centre(m_mailingListWindow);
    }
    bringForward(m_mailingListWindow);
}

void KZCore::showAnyVisibleWindows()
{
    for (QWidget* window : {static_cast<QWidget*>(m_welcomeWindow.data()),
                            static_cast<QWidget*>(m_mailingListWindow.data()),
                            static_cast<QWidget*>(KZCHappinessManager::sharedInstance().ratingWindow())}) {
        if (window && window->isVisible())
            bringForward(window);
    }
}

void KZCore::rateApp()
{
    KZCHappinessManager::sharedInstance().showRatingWindow();
}

void KZCore::bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
