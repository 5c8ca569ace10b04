/*
 * Keeps one lazily created manager for the process and at most one rating window. Guarded pointers
 * make a deleted window read as null.
 */
#include "companion/KZCHappinessManager.h"

#include "companion/KZCRatingWindow.h"

#include <QGuiApplication>
#include <QScreen>

KZCHappinessManager& KZCHappinessManager::sharedInstance()
{
    // Created on first use and never deleted.
    static KZCHappinessManager* manager = new KZCHappinessManager;
    return *manager;
}

void KZCHappinessManager::showRatingWindow()
{
    if (!m_ratingWindow) {
        m_ratingWindow = new KZCRatingWindow;
        // Closing deletes the window and nulls m_ratingWindow, so the next call builds and places
        // a fresh one.
        m_ratingWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_ratingWindow->adjustSize();
        const QWidget* over = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
        const QRect area = over ? over->frameGeometry()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                    : QRect());
        // Centred over the visible main window, else over the primary screen's free area; with
        // neither, the window keeps its default place.
        if (area.isValid())
            m_ratingWindow->move(area.center() - m_ratingWindow->rect().center());
    }
    m_ratingWindow->show();
    m_ratingWindow->raise();
    m_ratingWindow->activateWindow();
}

KZCRatingWindow* KZCHappinessManager::ratingWindow() const
{
    return m_ratingWindow;
}

bool KZCHappinessManager::ratingWindowIsVisible() const
{
    return m_ratingWindow && m_ratingWindow->isVisible();
}
